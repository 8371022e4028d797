// SPDX-FileCopyrightText: 2026 the alarm-tester authors
//
// SPDX-License-Identifier: MIT

#include "cli/report.h"

#include <QJsonDocument>

#include "protocol/frame.h"
#include "protocol/hex.h"
#include "serial/errornumbers.h"
#include "texts/texts.h"

namespace cli {
namespace {
// An exception answer: address, function | 0x80, its code, CRC-16/MODBUS.
constexpr std::size_t kExceptionBytes = 5;
// Or-ed into the function byte that was sent: a request with function 03 is refused with 83.
// Comparing against the sent byte keeps an exception to some other function from passing as this
// request's.
constexpr std::uint8_t kExceptionFlag = 0x80;

QString hex(const protocol::Bytes &bytes)
{
    return QString::fromStdString(protocol::hexBytes(bytes));
}

// Whether a reply is the addressed unit's: it begins with the frame's first
// byte, or noise on the line came first and a whole frame from there ends it.
bool fromTheUnit(const protocol::Bytes &reply, std::uint8_t first)
{
    // The reply must not be empty here; replyFault returns Missing for an empty one before it
    // calls this. A matching first byte is enough, with no CRC check.
    if (reply.front() == first)
        return true;
    // After noise a matching byte proves little, since the same value can turn up inside the
    // noise, so the rest of the reply from there must also be a whole frame. With first 01, the
    // reply FF 01 … is accepted if the bytes from 01 to the end form a whole frame.
    for (auto at = reply.begin() + 1; at != reply.end(); ++at) {
        if (*at == first && protocol::isWholeFrame(protocol::Bytes(at, reply.end()), first))
            return true;
    }
    return false;
}

// Why the port could not be used, for the English half of a message.
QString errorReason(int errorNumber)
{
    // The number need not be one of the cases below; what they do not name ends in default.
    switch (static_cast<serial::SerialError>(errorNumber)) {
    case serial::SerialError::InvalidPort:
        return QStringLiteral("invalid port: it maps to no device, or the device node is missing");
    case serial::SerialError::PortAlreadyOpen:
        return QStringLiteral("the port is already open: another program or another copy of the "
                              "tool holds it");
    case serial::SerialError::DeviceNotOpen:
        return QStringLiteral("the device was not opened: the node is not a usable serial port, "
                              "or it rejects the line settings");
    case serial::SerialError::PermissionDenied:
        return QStringLiteral("permission denied on the device node");
    case serial::SerialError::PortLost:
        return QStringLiteral("the connection was lost: the device went away");
    default:
        return QStringLiteral("other error");
    }
}

// The window's text for the number, with the number itself unless the text
// already shows it.
QString chineseReason(int errorNumber)
{
    // Trimmed so that the number's suffix follows the text directly. An empty text contains no
    // number, so the result is then the suffix alone.
    const QString message = texts::serialErrorMessage(errorNumber).trimmed();
    const QString number = QString::number(errorNumber);
    return message.contains(number) ? message
                                    : message + QStringLiteral("（错误号:%1）").arg(number);
}

// "what: error 8002, reason / 什么：原因（错误号:8002）"
Message errorNumberMessage(const QString &english, const QString &chinese, int errorNumber)
{
    // The English half prints the number itself, while the Chinese half leaves it to
    // chineseReason, which adds it if the text lacks it.
    return {QStringLiteral("%1: error %2, %3")
                .arg(english)
                .arg(errorNumber)
                .arg(errorReason(errorNumber)),
            QStringLiteral("%1：%2").arg(chinese, chineseReason(errorNumber))};
}

// " from address 9 (09)", or nothing for the maintenance sequences.
QString fromAddress(const Step &step)
{
    // The leading space belongs to the result, so messages put it straight after a word and no gap
    // is left when it is empty. The address appears in decimal and then in hex: 16 gives " from
    // address 16 (10)".
    if (!step.address)
        return {};
    return QStringLiteral(" from address %1 (%2)").arg(*step.address).arg(hex({*step.address}));
}
QString chineseAddress(const Step &step)
{
    if (!step.address)
        return {};
    return QStringLiteral("（地址 %1，%2）").arg(*step.address).arg(hex({*step.address}));
}

// These words are the values of "expect" in the JSON records, so changing one changes the output
// that programs read.
const char *expectName(Expect expect)
{
    switch (expect) {
    case Expect::Reply:
        return "reply";
    case Expect::Valid:
        return "valid";
    case Expect::Echo:
        return "echo";
    case Expect::None:
        return "none";
    case Expect::Bytes:
        return "bytes";
    }
    // Reached when the value matches none of the cases above, so that a string is returned even
    // then.
    return "";
}
} // namespace

std::optional<bool> matched(const Step &step, const Outcome &outcome)
{
    // An empty reply is not the same as none: received is then set, and it is compared below.
    // Empty expected bytes against an empty reply give true.
    if (!step.expected || !outcome.received)
        return std::nullopt;
    return *step.expected == *outcome.received;
}

// The first test that fails names the fault, so the order matters. Both met and mismatchMessage
// rely on this function, which keeps the verdict and its explanation in agreement.
ReplyFault replyFault(const Step &step, const Outcome &outcome)
{
    if (!outcome.received)
        return ReplyFault::None;
    const protocol::Bytes &reply = *outcome.received;
    switch (step.expect) {
    case Expect::Echo:
    case Expect::None:
    case Expect::Bytes:
        // A step without expected bytes gives no verdict, which counts here as a miss.
        // Expect::None is therefore met only if the step's expected bytes are set and empty.
        if (matched(step, outcome).value_or(false))
            return ReplyFault::None;
        return reply.empty() ? ReplyFault::Missing : ReplyFault::Differs;
    case Expect::Reply:
    case Expect::Valid:
        break;
    }
    if (reply.empty())
        return ReplyFault::Missing;
    // This must come before the checks below, because an echoed frame has the right first byte and
    // function and would pass them. It is limited to reads since the proper answer to a write can
    // equal the frame: set-address 5 gets back exactly the bytes it sent.
    if (step.reads && reply == step.sent)
        return ReplyFault::Echo;
    // Guards the front() calls below. With nothing sent, there is no first byte a reply could
    // match.
    if (step.sent.empty())
        return ReplyFault::OtherAddress;
    if (step.expect == Expect::Reply)
        return fromTheUnit(reply, step.sent.front()) ? ReplyFault::None : ReplyFault::OtherAddress;
    // Valid is stricter than Reply: noise before the frame is not skipped, so the frame must start
    // at the reply's first byte.
    if (reply.front() != step.sent.front())
        return ReplyFault::OtherAddress;
    if (!protocol::isWholeFrame(reply, step.sent.front()))
        return ReplyFault::NotWhole;
    // The function code follows the address; a maintenance sequence's
    // opcode follows its two lead bytes.
    const std::size_t at = step.address ? 1 : 2;
    // Both frames are indexed at this position next, so each must reach it: two bytes with an
    // address, three without.
    if (reply.size() <= at || step.sent.size() <= at)
        return ReplyFault::NotWhole;
    if (reply[at] == step.sent[at])
        return ReplyFault::None;
    // Asked for function 03 at address 01, a unit refuses with 01 83, one code byte and two CRC
    // bytes. The CRC was checked above. A reply of another length, or with the flag on a different
    // function, falls through to Function.
    if (step.address && reply.size() == kExceptionBytes
        && reply[at] == (step.sent[at] | kExceptionFlag))
        return ReplyFault::Exception;
    return ReplyFault::Function;
}

// A dry run counts as met, because replyFault finds no fault where nothing was received.
bool met(const Step &step, const Outcome &outcome)
{
    return replyFault(step, outcome) == ReplyFault::None;
}

QString textLine(const Step &step, const Outcome &outcome)
{
    QString line = step.command + QStringLiteral(": ") + hex(step.sent);
    if (outcome.received)
        line += QStringLiteral(" ->");
    // The space is added together with the bytes, so a line without a reply ends at the arrow with
    // no trailing blank.
    if (outcome.received && !outcome.received->empty())
        line += QLatin1Char(' ') + hex(*outcome.received);
    return line;
}

QJsonObject jsonError(const Failure &failure)
{
    QJsonObject error;
    error.insert(QStringLiteral("status"), failure.status);
    // Zero stands for no serial error number and becomes null, so the key stays present. The line
    // below is treated differently: its key is left out unless it is positive.
    error.insert(QStringLiteral("number"),
                 failure.number ? QJsonValue(failure.number) : QJsonValue(QJsonValue::Null));
    error.insert(QStringLiteral("message"), failure.message.english);
    error.insert(QStringLiteral("message_zh"), failure.message.chinese);
    if (failure.message.line > 0)
        error.insert(QStringLiteral("line"), failure.message.line);
    return error;
}

// Compact output has no line breaks, and those inside strings are escaped, so one object stays on
// one line. QJsonObject keeps its keys sorted, so the order of the insert calls does not show in
// the text.
QString jsonText(const QJsonObject &object)
{
    return QString::fromUtf8(QJsonDocument(object).toJson(QJsonDocument::Compact));
}

// Apart from "baud", each key is written in every record, with null where there is no value, so a
// reader need not test for its presence.
QString jsonLine(const Step &step, const Outcome &outcome, const std::optional<Failure> &failure)
{
    QJsonObject object;
    object.insert(QStringLiteral("command"), step.command);
    object.insert(QStringLiteral("address"),
                  step.address ? QJsonValue(*step.address) : QJsonValue(QJsonValue::Null));
    object.insert(QStringLiteral("sent"), hex(step.sent));
    if (step.rate > 0)
        object.insert(QStringLiteral("baud"), step.rate);
    // Null means that nothing was gathered, as in a dry run; a frame that went unanswered has an
    // empty reply instead.
    object.insert(QStringLiteral("received"),
                  outcome.received ? QJsonValue(hex(*outcome.received))
                                   : QJsonValue(QJsonValue::Null));
    object.insert(QStringLiteral("expect"), QLatin1String(expectName(step.expect)));
    object.insert(QStringLiteral("expected"),
                  step.expected ? QJsonValue(hex(*step.expected)) : QJsonValue(QJsonValue::Null));
    // Tied to the reply so that a dry run shows null and not the default 0, which would read as a
    // measured time.
    object.insert(QStringLiteral("elapsed_ms"),
                  outcome.received ? QJsonValue(outcome.elapsedMs) : QJsonValue(QJsonValue::Null));
    const auto same = matched(step, outcome);
    object.insert(QStringLiteral("matched"),
                  same ? QJsonValue(*same) : QJsonValue(QJsonValue::Null));
    object.insert(QStringLiteral("error"),
                  failure ? QJsonValue(jsonError(*failure)) : QJsonValue(QJsonValue::Null));
    return jsonText(object);
}

QString unsentLine(const Step &step, const Failure &failure)
{
    QJsonObject record;
    record.insert(QStringLiteral("command"), step.command);
    record.insert(QStringLiteral("address"),
                  step.address ? QJsonValue(*step.address) : QJsonValue(QJsonValue::Null));
    // Holds the whole frame even when part of it had already left; the count of waiting bytes is
    // in the message from unsentMessage. The key differs from "sent" so that the frame is not
    // taken for one that went out.
    record.insert(QStringLiteral("unsent"), hex(step.sent));
    record.insert(QStringLiteral("error"), jsonError(failure));
    return jsonText(record);
}

QString discardedLine(qint64 bytes)
{
    // There is no "error" member, as the run goes on after bytes are discarded.
    QJsonObject record;
    record.insert(QStringLiteral("discarded"), bytes);
    return jsonText(record);
}

QString jsonLine(const Failure &failure)
{
    QJsonObject object;
    object.insert(QStringLiteral("error"), jsonError(failure));
    return jsonText(object);
}

// Meant for an outcome that met has rejected. Missing replies are dealt with first, then replies
// where none was wanted, and the switch explains the rest. The wait is quoted only where no reply
// came.
Message mismatchMessage(const Step &step, const Outcome &outcome, int waitMs)
{
    const QString expected = hex(step.expected.value_or(protocol::Bytes{}));
    const QString from = fromAddress(step);
    const QString zh = chineseAddress(step);
    const QString received = hex(outcome.received.value_or(protocol::Bytes{}));
    const bool none = !outcome.received || outcome.received->empty();
    // Empty expected text means that the step named no particular bytes, so the message cannot
    // quote them.
    if (none && expected.isEmpty())
        return {QStringLiteral("%1: no reply%2 within %3 ms").arg(step.command, from).arg(waitMs),
                QStringLiteral("%1%2：%3 毫秒内没有回复").arg(step.command, zh).arg(waitMs),
                step.line};
    if (none)
        return {QStringLiteral("%1: no reply, expected %2%3 within %4 ms")
                    .arg(step.command, expected, from)
                    .arg(waitMs),
                QStringLiteral("%1%2：%3 毫秒内没有回复，预期 %4")
                    .arg(step.command, zh)
                    .arg(waitMs)
                    .arg(expected),
                step.line};
    // Handled before the switch, where replyFault would give Differs and the general text would
    // end in an empty "expected".
    if (step.expect == Expect::None)
        return {QStringLiteral("%1: reply %2%3, expected none").arg(step.command, received, from),
                QStringLiteral("%1%2：回复 %3，预期没有回复").arg(step.command, zh, received),
                step.line};
    // replyFault gives OtherAddress for an empty frame too, so front() needs this guard; 00 is
    // then printed.
    const QString first = hex({step.sent.empty() ? std::uint8_t(0) : step.sent.front()});
    // Must stay the same rule as in replyFault, or the Function message would quote the wrong
    // byte.
    const std::size_t at = step.address ? 1 : 2;
    switch (replyFault(step, outcome)) {
    case ReplyFault::Echo:
        return {QStringLiteral("%1: reply %2%3 is the frame sent: the line echoes what is sent "
                               "(a loopback plug or an adapter's local echo?)")
                    .arg(step.command, received, from),
                QStringLiteral("%1%2：回复 %3 就是所发送的帧：线路回送了所发送的内容（环回插头或"
                               "适配器的本地回显？）")
                    .arg(step.command, zh, received),
                step.line};
    case ReplyFault::OtherAddress:
        // The last marker follows "not" directly because both texts put there start with a space,
        // as in "it is not from address 9 (09)".
        return {QStringLiteral("%1: reply %2 does not begin with %3: it is not%4")
                    .arg(step.command, received, first,
                         step.address ? from : QStringLiteral(" an answer to this sequence")),
                QStringLiteral("%1%2：回复 %3 不以 %4 开头，不是本帧的回复")
                    .arg(step.command, zh, received, first),
                step.line};
    case ReplyFault::NotWhole:
        return {QStringLiteral("%1: reply %2%3 is not a whole frame (first byte %4, "
                               "CRC-16/MODBUS last)")
                    .arg(step.command, received, from, first),
                QStringLiteral("%1%2：回复 %3 不是完整的帧（首字节 %4，末尾为 CRC-16/MODBUS）")
                    .arg(step.command, zh, received, first),
                step.line};
    case ReplyFault::Exception:
        // Bytes 1 and 2 exist, since replyFault returns Exception only for an addressed reply of
        // five bytes. For 01 83 02 and its CRC this prints exception 02 and function 83, with the
        // flag still in it.
        return {QStringLiteral("%1: the unit%2 answered with exception %3 (function %4): %5")
                    .arg(step.command, from, hex({outcome.received->at(2)}),
                         hex({outcome.received->at(1)}), received),
                QStringLiteral("%1%2：设备以异常 %3 回复（功能码 %4）：%5")
                    .arg(step.command, zh, hex({outcome.received->at(2)}),
                         hex({outcome.received->at(1)}), received),
                step.line};
    case ReplyFault::Function:
        // Both at() calls are in range: replyFault returns Function only after checking that the
        // two frames reach this position.
        return {QStringLiteral("%1: reply %2%3 answers function %4, not %5")
                    .arg(step.command, received, from, hex({outcome.received->at(at)}),
                         hex({step.sent.at(at)})),
                QStringLiteral("%1%2：回复 %3 应答的是功能码 %4，而不是 %5")
                    .arg(step.command, zh, received, hex({outcome.received->at(at)}),
                         hex({step.sent.at(at)})),
                step.line};
    case ReplyFault::None:
    case ReplyFault::Missing:
    case ReplyFault::Differs:
        break;
    }
    // Echo and Bytes steps whose reply differs end up here, so both byte strings are there to
    // compare.
    return {
        QStringLiteral("%1: reply %2, expected %3%4").arg(step.command, received, expected, from),
        QStringLiteral("%1%2：回复 %3，预期 %4").arg(step.command, zh, received, expected),
        step.line};
}

Message unsentMessage(const Step &step, qint64 waiting, int boundMs, std::size_t unsent,
                      std::size_t frames)
{
    const QString to = step.address
        ? QStringLiteral(" to address %1 (%2)").arg(*step.address).arg(hex({*step.address}))
        : QString();
    // Each arg() fills the lowest-numbered marker left, wherever it stands. The Chinese text can
    // thus name %5 before %3 and %7 before %6 while both halves take the same values in the same
    // order. With 3 of 8 bytes waiting, they read "3 of its 8 bytes" and "3/8".
    return {QStringLiteral("%1%2: not sent: %3 of its %4 bytes had not left for the line after "
                           "%5 ms; %6 of the run's %7 frames not sent")
                .arg(step.command, to)
                .arg(waiting)
                .arg(step.sent.size())
                .arg(boundMs)
                .arg(unsent)
                .arg(frames),
            QStringLiteral("%1%2：未发出：%5 毫秒后仍有 %3/%4 字节未送上线路；本次运行 %7 帧中 %6 "
                           "帧未发出")
                .arg(step.command, chineseAddress(step))
                .arg(waiting)
                .arg(step.sent.size())
                .arg(boundMs)
                .arg(unsent)
                .arg(frames),
            step.line};
}

Message discardedMessage(qint64 bytes, const QString &command)
{
    return {QStringLiteral("discarded %1 bytes that came on the line before %2 was sent")
                .arg(bytes)
                .arg(command),
            QStringLiteral("已丢弃发送 %2 之前线路上收到的 %1 字节").arg(bytes).arg(command)};
}

Message echoingLineMessage()
{
    // Has no command prefix and starts in lower case, because the scan appends it after a
    // semicolon to its own message.
    return {QStringLiteral("every reply was the probe itself: the line echoes what is sent (a "
                           "loopback plug or an adapter's local echo?)"),
            QStringLiteral("每次回复都是探测帧本身：线路回送了所发送的内容（环回插头或适配器的本地"
                           "回显？）")};
}

Message openFailedMessage(const QString &port, int errorNumber)
{
    return errorNumberMessage(QStringLiteral("cannot open ") + port,
                              QStringLiteral("无法打开 ") + port, errorNumber);
}

Message portLostMessage(const QString &port, int errorNumber)
{
    // The port itself is the subject here, giving "port: error number, reason". No input line is
    // set; the runner adds that of the current step, if there is one.
    return errorNumberMessage(port, port, errorNumber);
}

Message rateRefusedMessage(const QString &port, int rate)
{
    // Carries no error number, so the JSON record made for this failure shows null there.
    return {QStringLiteral("%1 does not take the rate %2").arg(port).arg(rate),
            QStringLiteral("%1 不接受波特率 %2").arg(port).arg(rate)};
}

} // namespace cli
