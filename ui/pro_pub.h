// SPDX-FileCopyrightText: 2026 the alarm-tester authors
//
// SPDX-License-Identifier: MIT

// Shared routines of the program: hex rendering, and opening the port in
// the steps the window's algorithm names, each a thin wrapper over the
// protocol and the serial control.
#pragma once

#include <QSerialPort>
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

// Opens the port the lists show: the settings string, the port number and
// no handshaking, in that order, then the open; on failure tells the
// operator why, in a box over window, and shows the closed state again.
void Comm_Open(const ui::PortControls &controls, serial::SerialControl &comm,
               ui::Prompter &prompter, QWidget *window);

// What Comm_Open gives the serial control, as the window's algorithm names
// it: the settings string the lists show ("9600,n,8,1"), the port number
// the port list shows ("COM12" gives 12), the handshaking (none), and
// whether the port is open.
QString Settings(const ui::PortControls &controls);
std::int16_t CommPort(const ui::PortControls &controls);
QSerialPort::FlowControl Handshaking();
bool PortOpen(const serial::SerialControl &comm);

} // namespace Pro_Pub
