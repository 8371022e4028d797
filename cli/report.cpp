// SPDX-FileCopyrightText: 2026 the alarm-tester authors
//
// SPDX-License-Identifier: MIT

#include "cli/report.h"

#include <QJsonDocument>
#include <QJsonObject>

#include "protocol/hex.h"
#include "serial/errornumbers.h"

namespace cli {
namespace {
QString hex(const protocol::Bytes &bytes)
{
    return QString::fromStdString(protocol::hexBytes(bytes));
}

// The window's text for the number, with the number itself unless the text
// already shows it.
QString chineseReason(int errorNumber)
{
    const QString message = serial::errorMessage(errorNumber).trimmed();
    const QString number = QString::number(errorNumber);
    return message.contains(number) ? message
                                    : message + QStringLiteral("（错误号:%1）").arg(number);
}

// "what: error 8002, reason / 什么：原因（错误号:8002）"
Message errorNumberMessage(const QString &english, const QString &chinese, int errorNumber)
{
    return {QStringLiteral("%1: error %2, %3")
                .arg(english)
                .arg(errorNumber)
                .arg(serial::errorReason(errorNumber)),
            QStringLiteral("%1：%2").arg(chinese, chineseReason(errorNumber))};
}
} // namespace

std::optional<bool> matched(const Step &step, const Outcome &outcome)
{
    if (!step.expected || !outcome.received)
        return std::nullopt;
    return *step.expected == *outcome.received;
}

QString textLine(const Step &step, const Outcome &outcome)
{
    QString line = step.command + QStringLiteral(": ") + hex(step.sent);
    if (outcome.received)
        line += QStringLiteral(" ->");
    if (outcome.received && !outcome.received->empty())
        line += QLatin1Char(' ') + hex(*outcome.received);
    return line;
}

QString jsonLine(const Step &step, const Outcome &outcome)
{
    QJsonObject object;
    object.insert(QStringLiteral("command"), step.command);
    object.insert(QStringLiteral("address"),
                  step.address ? QJsonValue(*step.address) : QJsonValue(QJsonValue::Null));
    object.insert(QStringLiteral("sent"), hex(step.sent));
    object.insert(QStringLiteral("received"),
                  outcome.received ? QJsonValue(hex(*outcome.received))
                                   : QJsonValue(QJsonValue::Null));
    object.insert(QStringLiteral("expected"),
                  step.expected ? QJsonValue(hex(*step.expected)) : QJsonValue(QJsonValue::Null));
    object.insert(QStringLiteral("elapsed_ms"),
                  outcome.received ? QJsonValue(outcome.elapsedMs) : QJsonValue(QJsonValue::Null));
    const auto met = matched(step, outcome);
    object.insert(QStringLiteral("matched"), met ? QJsonValue(*met) : QJsonValue(QJsonValue::Null));
    return QString::fromUtf8(QJsonDocument(object).toJson(QJsonDocument::Compact));
}

Message mismatchMessage(const Step &step, const Outcome &outcome)
{
    const QString expected = hex(step.expected.value_or(protocol::Bytes{}));
    if (outcome.received && outcome.received->empty())
        return {QStringLiteral("%1: no reply, expected %2").arg(step.command, expected),
                QStringLiteral("%1：没有回复，预期 %2").arg(step.command, expected), step.line};
    const QString received = hex(outcome.received.value_or(protocol::Bytes{}));
    if (expected.isEmpty())
        return {QStringLiteral("%1: reply %2, expected none").arg(step.command, received),
                QStringLiteral("%1：回复 %2，预期没有回复").arg(step.command, received), step.line};
    return {QStringLiteral("%1: reply %2, expected %3").arg(step.command, received, expected),
            QStringLiteral("%1：回复 %2，预期 %3").arg(step.command, received, expected),
            step.line};
}

Message openFailedMessage(const QString &port, int errorNumber)
{
    return errorNumberMessage(QStringLiteral("cannot open ") + port,
                              QStringLiteral("无法打开 ") + port, errorNumber);
}

Message portLostMessage(const QString &port, int errorNumber)
{
    return errorNumberMessage(port, port, errorNumber);
}

} // namespace cli
