// SPDX-FileCopyrightText: 2026 the alarm-tester authors
//
// SPDX-License-Identifier: MIT

#include "serial/errornumbers.h"

namespace serial {

SerialError openError(const NodeProbe &probe, QSerialPort::SerialPortError qtError)
{
    if (!probe.exists)
        return SerialError::InvalidPort;
    if (!probe.isCharDevice || !probe.isLine)
        return SerialError::DeviceNotOpen;
    if (!probe.readWriteAllowed)
        return SerialError::PermissionDenied;
    switch (qtError) {
    case QSerialPort::NoError:
        return SerialError::None;
    case QSerialPort::DeviceNotFoundError:
        return SerialError::InvalidPort;
    case QSerialPort::PermissionError: // access was granted, so this is the lock
    case QSerialPort::OpenError:
        return SerialError::PortAlreadyOpen;
    default:
        return SerialError::DeviceNotOpen;
    }
}

} // namespace serial
