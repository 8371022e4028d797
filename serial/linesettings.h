// SPDX-FileCopyrightText: 2026 the alarm-tester authors
//
// SPDX-License-Identifier: MIT

// How a port is set: rate, parity, data bits, stop bits and flow control, and
// the first four as text, "9600,n,8,1".
#pragma once

#include <QSerialPort>
#include <QString>
#include <optional>

namespace serial {

struct LineSettings {
    qint32 baudRate = 9600;
    QSerialPort::Parity parity = QSerialPort::NoParity;
    QSerialPort::DataBits dataBits = QSerialPort::Data8;
    QSerialPort::StopBits stopBits = QSerialPort::OneStop;
    QSerialPort::FlowControl flowControl = QSerialPort::NoFlowControl;

    // "9600,n,8,1": what parse() reads (flow control is not part of it).
    QString text() const;
    // Accepts any positive baud rate, parity n/e/o/m/s (either case), data
    // bits 5 to 8 and stop bits 1, 1.5 or 2. No blanks.
    static std::optional<LineSettings> parse(const QString &text);
};

} // namespace serial
