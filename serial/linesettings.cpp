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
    // The comparison is exact and case-sensitive, so an empty field, " 8" or "N" matches nothing
    // here.
    for (const auto &[name, value] : names) {
        if (field == QLatin1String(name))
            return value;
    }
    return std::nullopt;
}

// The name of value, or "?" for one no table holds.
template<typename T>
QString nameOf(T value, std::initializer_list<std::pair<const char *, T>> names)
{
    for (const auto &[name, named] : names) {
        if (named == value)
            return QLatin1String(name);
    }
    return QStringLiteral("?");
}

// These tables serve both directions, pick() for parse() and nameOf() for text(), so a new entry
// is read and written alike. Parity names must stay lower case, because parse() lowers the field
// before looking it up.
constexpr std::initializer_list<std::pair<const char *, QSerialPort::Parity>> kParities = {
    {"n", QSerialPort::NoParity},
    {"e", QSerialPort::EvenParity},
    {"o", QSerialPort::OddParity},
    {"m", QSerialPort::MarkParity},
    {"s", QSerialPort::SpaceParity}};
constexpr std::initializer_list<std::pair<const char *, QSerialPort::DataBits>> kDataBits = {
    {"5", QSerialPort::Data5},
    {"6", QSerialPort::Data6},
    {"7", QSerialPort::Data7},
    {"8", QSerialPort::Data8}};
constexpr std::initializer_list<std::pair<const char *, QSerialPort::StopBits>> kStopBits = {
    {"1", QSerialPort::OneStop}, {"1.5", QSerialPort::OneAndHalfStop}, {"2", QSerialPort::TwoStop}};
} // namespace

QString LineSettings::text() const
{
    // A value missing from its table shows as "?", which parse() then refuses.
    return QStringLiteral("%1,%2,%3,%4")
        .arg(baudRate)
        .arg(nameOf(parity, kParities), nameOf(dataBits, kDataBits), nameOf(stopBits, kStopBits));
}

std::optional<LineSettings> LineSettings::parse(const QString &text)
{
    // Empty fields are kept: "9600,,8,1" still makes four and fails at the parity lookup, while a
    // trailing comma makes five and fails the count.
    const QStringList fields = text.split(QLatin1Char(','));
    if (fields.size() != 4)
        return std::nullopt;
    LineSettings s;
    const QString &baud = fields[0];
    // Nine digits reach at most 999999999, which fits a qint32, so toInt() cannot overflow.
    // Allowing digits only also keeps out signs and blanks.
    if (baud.isEmpty() || baud.size() > 9 || !std::all_of(baud.begin(), baud.end(), [](QChar c) {
            return c >= QLatin1Char('0') && c <= QLatin1Char('9');
        }))
        return std::nullopt;
    s.baudRate = baud.toInt();
    // "0" or "000" passes the digit check and is stopped here.
    if (s.baudRate <= 0)
        return std::nullopt;

    const auto parity = pick(fields[1].toLower(), kParities);
    const auto dataBits = pick(fields[2], kDataBits);
    const auto stopBits = pick(fields[3], kStopBits);
    if (!parity || !dataBits || !stopBits)
        return std::nullopt;
    // flowControl keeps its default, NoFlowControl, so a caller that wants another sets it after
    // parsing.
    s.parity = *parity;
    s.dataBits = *dataBits;
    s.stopBits = *stopBits;
    return s;
}

} // namespace serial
