// SPDX-FileCopyrightText: 2026 the alarm-tester authors
//
// SPDX-License-Identifier: MIT

// Shared routines of the program: hex rendering, opening the port, and the
// serial control's properties under the names the window's algorithm uses.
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

// Opens the port the lists show with the line settings they show, no
// handshaking; on failure tells the operator why, in a box over window, and
// shows the closed state again.
void Comm_Open(const ui::PortControls &controls, serial::SerialControl &comm,
               ui::Prompter &prompter, QWidget *window);

// The control's properties as the window's algorithm names them: the line
// settings as text ("9600,n,8,1"), the port number, the handshaking, and
// whether the port is open.
QString Settings(const serial::SerialControl &comm);
int CommPort(const serial::SerialControl &comm);
QSerialPort::FlowControl Handshaking(const serial::SerialControl &comm);
bool PortOpen(const serial::SerialControl &comm);

} // namespace Pro_Pub
