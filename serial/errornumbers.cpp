// SPDX-FileCopyrightText: 2026 the alarm-tester authors
//
// SPDX-License-Identifier: MIT

#include "serial/errornumbers.h"

namespace serial {

int openErrorNumber(const NodeProbe &probe, QSerialPort::SerialPortError qtError)
{
    if (!probe.exists)
        return err::kInvalidPort;
    if (!probe.isCharDevice || !probe.isLine)
        return err::kDeviceNotOpen;
    if (!probe.readWriteAllowed)
        return err::kPermissionDenied;
    switch (qtError) {
    case QSerialPort::NoError:
        return err::kNone;
    case QSerialPort::DeviceNotFoundError:
        return err::kInvalidPort;
    case QSerialPort::PermissionError: // access was granted, so this is the lock
    case QSerialPort::OpenError:
        return err::kPortAlreadyOpen;
    default:
        return err::kDeviceNotOpen;
    }
}

} // namespace serial
