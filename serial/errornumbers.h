// SPDX-FileCopyrightText: 2026 the alarm-tester authors
//
// SPDX-License-Identifier: MIT

// Error numbers the serial control reports when a port cannot be opened or is lost.
//
//   8002  no such device: the port number maps to no device, or the node is missing
//   8005  the port is held: another program or another instance has it open (lock
//         file or exclusive-open refusal), or this control already has it open
//   8012  the node exists but cannot be used as a serial port (not a terminal, or
//         /dev/tty, /dev/console, /dev/ptmx), or it rejects the line settings
//     70  permission denied on the device node (e.g. not in the dialout group)
//   8090  the open port went away (adapter unplugged, far end hung up, write or
//         read failed because the device is gone)
#pragma once

#include <QSerialPort>

#include "serial/devicenode.h"

namespace serial {

// What went wrong with a port; the value is its error number.
enum class SerialError : int {
    None = 0,
    InvalidPort = 8002,
    PortAlreadyOpen = 8005,
    DeviceNotOpen = 8012,
    PermissionDenied = 70,
    PortLost = 8090,
};
constexpr int errorNumber(SerialError error)
{
    return static_cast<int>(error);
}

// The error of a failed open. qtError is QSerialPort's error after open()
// failed, or NoError when the probe alone already rules the port out.
// QSerialPort reports both a refused lock and a permission problem as
// PermissionError; the probe tells them apart.
SerialError openError(const NodeProbe &probe, QSerialPort::SerialPortError qtError);

} // namespace serial
