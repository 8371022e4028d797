// SPDX-FileCopyrightText: 2026 the alarm-tester authors
//
// SPDX-License-Identifier: MIT

// Shared routines of the program: hex rendering and opening the port.
#pragma once

#include <QString>
#include <cstdint>

class QWidget;

namespace serial {
class SerialControl;
}

namespace ui {
class Prompter;
struct PortControls;
} // namespace ui

namespace Pro_Pub {

// Uppercase hex digits of n without leading zeros; empty for zero and negatives.
QString Dec_Hex(std::int32_t n);
// Exactly two hex digits: the last two of "00" + Dec_Hex(n).
QString Dec_Hex2(std::int32_t n);

// Applies the line settings and port the lists show to the serial control and
// opens it; on failure tells the operator why, in a box over window, and
// shows the closed state again.
void Comm_Open(const ui::PortControls &controls, serial::SerialControl &comm,
               ui::Prompter &prompter, QWidget *window);

} // namespace Pro_Pub
