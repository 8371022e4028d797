// SPDX-FileCopyrightText: 2026 the alarm-tester authors
//
// SPDX-License-Identifier: MIT

#include "serial/linesettings.h"

#include <QStringList>
#include <algorithm>
#include <initializer_list>
#include <utility>

namespace serial {
namespace {
// The value whose name the field is exactly.
template<typename T>
std::optional<T> pick(const QString &field, std::initializer_list<std::pair<const char *, T>> names)
{
    for (const auto &[name, value] : names) {
        if (field == QLatin1String(name))
            return value;
    }
    return std::nullopt;
}
} // namespace

std::optional<LineSettings> LineSettings::parse(const QString &text)
{
    const QStringList fields = text.split(QLatin1Char(','));
    if (fields.size() != 4)
        return std::nullopt;
    LineSettings s;
    const QString &baud = fields[0];
    if (baud.isEmpty() || baud.size() > 9 || !std::all_of(baud.begin(), baud.end(), [](QChar c) {
            return c >= QLatin1Char('0') && c <= QLatin1Char('9');
        }))
        return std::nullopt;
    s.baudRate = baud.toInt();
    if (s.baudRate <= 0)
        return std::nullopt;

    const auto parity = pick<QSerialPort::Parity>(fields[1].toLower(),
                                                  {{"n", QSerialPort::NoParity},
                                                   {"e", QSerialPort::EvenParity},
                                                   {"o", QSerialPort::OddParity},
                                                   {"m", QSerialPort::MarkParity},
                                                   {"s", QSerialPort::SpaceParity}});
    const auto dataBits = pick<QSerialPort::DataBits>(fields[2],
                                                      {{"5", QSerialPort::Data5},
                                                       {"6", QSerialPort::Data6},
                                                       {"7", QSerialPort::Data7},
                                                       {"8", QSerialPort::Data8}});
    const auto stopBits = pick<QSerialPort::StopBits>(fields[3],
                                                      {{"1", QSerialPort::OneStop},
                                                       {"1.5", QSerialPort::OneAndHalfStop},
                                                       {"2", QSerialPort::TwoStop}});
    if (!parity || !dataBits || !stopBits)
        return std::nullopt;
    s.parity = *parity;
    s.dataBits = *dataBits;
    s.stopBits = *stopBits;
    return s;
}

} // namespace serial
