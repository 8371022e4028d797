// SPDX-FileCopyrightText: 2026 the alarm-tester authors
//
// SPDX-License-Identifier: MIT

#include "cli/plan.h"

#include <QRegularExpression>
#include <algorithm>

#include "protocol/hex.h"

namespace cli {

Step Plan::step(std::size_t index) const
{
    using protocol::Bytes;
    const Planned &p = m_steps[index];
    Step step;
    step.line = static_cast<int>(p.line);
    step.kind = p.command;
    step.expect = p.expect;
    step.command = shownCommand({p.command, p.commandId, p.value, p.id});
    if (p.command == Command::Frame) {
        const protocol::CommandSpec &spec = protocol::command(p.commandId);
        step.sent = protocol::lineBytes(spec, {p.address, p.value, idDigits(p.id)});
        if (spec.addressed)
            step.address = p.address;
        step.reads = protocol::readsBack(spec);
    } else {
        step.rate = protocol::kBaudRates[p.value];
    }
    switch (p.expect) {
    case Expect::Echo:
        step.expected = step.sent;
        break;
    case Expect::None:
        step.expected = Bytes{};
        break;
    case Expect::Bytes:
        step.expected = Bytes(m_expected.begin() + p.expectedAt,
                              m_expected.begin() + p.expectedAt + p.expectedSize);
        break;
    case Expect::Reply:
    case Expect::Valid:
        break;
    }
    return step;
}

std::size_t Plan::framesFrom(std::size_t index) const
{
    return static_cast<std::size_t>(
        std::count_if(m_steps.begin() + static_cast<std::ptrdiff_t>(index), m_steps.end(),
                      [](const Planned &p) { return p.command == Command::Frame; }));
}

std::optional<Message> Planner::add(const CommandText &command)
{
    Meaning meaning;
    if (auto error = readCommand(command, meaning))
        return error;
    Plan::Planned p;
    p.line = static_cast<std::uint32_t>(command.line);
    p.command = meaning.command;
    p.commandId = meaning.id;
    p.value = meaning.value;
    p.id = meaning.idNumber;
    p.address = static_cast<std::uint8_t>(m_address);
    if (meaning.command == Command::Address) {
        m_address = p.value;
        m_lastIsCommand = false;
        if (command.expect)
            return usage(QStringLiteral("address sends nothing: it has no reply to expect"),
                         QStringLiteral("address 不发送帧，没有可预期的回复"), command.line);
        return std::nullopt;
    }
    if (m_plan.m_steps.size() == kMostSteps)
        return usage(QStringLiteral("more than %1 commands in one run").arg(kMostSteps),
                     QStringLiteral("一次运行的命令超过 %1 条").arg(kMostSteps), command.line);
    m_plan.m_steps.push_back(p);
    m_lastIsCommand = meaning.command != Command::Baud;
    m_lastExpected = false;
    if (command.expect)
        return expect(*command.expect, command.line);
    return std::nullopt;
}

std::optional<Message> Planner::expect(const QString &text, int line)
{
    if (!m_lastIsCommand)
        return expectWithoutCommandMessage(line);
    if (m_lastExpected)
        return secondExpectationMessage(line);
    Plan::Planned &p = m_plan.m_steps.back();
    m_lastExpected = true;
    if (text == QLatin1String("echo")) {
        p.expect = Expect::Echo;
    } else if (text == QLatin1String("none")) {
        p.expect = Expect::None;
    } else if (text == QLatin1String("reply")) {
        p.expect = Expect::Reply;
    } else if (text == QLatin1String("valid")) {
        p.expect = Expect::Valid;
    } else {
        const auto bytes = protocol::parseHexPairs(text.toStdString());
        if (bytes && m_plan.m_expected.size() + bytes->size() > kMostExpectedBytes)
            return usage(QStringLiteral("more than %1 bytes of expected replies in one run")
                             .arg(kMostExpectedBytes),
                         QStringLiteral("一次运行的预期回复超过 %1 字节").arg(kMostExpectedBytes),
                         line);
        if (!bytes || bytes->empty() || bytes->size() > kLongestReply)
            return usage(
                QStringLiteral("expect takes hex digit pairs, reply, valid, echo or none, not '%1'")
                    .arg(quoted(text)),
                QStringLiteral("expect 须为十六进制数字对、reply、valid、echo 或 none，而不是 '%1'")
                    .arg(quoted(text)),
                line);
        p.expect = Expect::Bytes;
        p.expectedAt = static_cast<std::uint32_t>(m_plan.m_expected.size());
        p.expectedSize = static_cast<std::uint16_t>(bytes->size());
        m_plan.m_expected.insert(m_plan.m_expected.end(), bytes->begin(), bytes->end());
    }
    return std::nullopt;
}

std::optional<Message> Planner::scriptLine(QStringView text, int line)
{
    static const QRegularExpression blanks(QStringLiteral("\\s+"));
    const qsizetype hash = text.indexOf(QLatin1Char('#'));
    const QStringList words =
        (hash < 0 ? text : text.left(hash)).toString().split(blanks, Qt::SkipEmptyParts);
    if (words.isEmpty())
        return std::nullopt;
    if (words.front() == QLatin1String("expect")) {
        if (words.size() != 2)
            return usage(QStringLiteral("expect takes one hex text, reply, valid, echo or none"),
                         QStringLiteral("expect 须带一个十六进制文本、reply、valid、echo 或 none"),
                         line);
        return expect(words[1], line);
    }
    qsizetype at = 0;
    CommandText command;
    if (auto error = takeCommand(words, at, line, command))
        return error;
    if (at + 2 == words.size() && words[at] == QLatin1String("--expect")) {
        command.expect = words[at + 1];
        at += 2;
    }
    if (at < words.size())
        return usage(
            QStringLiteral("unexpected '%1' (one command per line)").arg(quoted(words[at])),
            QStringLiteral("多余的 '%1'（每行一条命令）").arg(quoted(words[at])), line);
    return add(command);
}

std::optional<Message> readScript(QIODevice &in, Planner &planner)
{
    // Read in blocks, cut into lines here: the line in hand is all that is
    // kept, and a NUL is a character like any other.
    constexpr qint64 kBlock = 64 * 1024;
    QByteArray block(kBlock, Qt::Uninitialized);
    QByteArray pending; // the line so far, never more than kLongestLine + 1 bytes
    int line = 0;
    bool atEnd = false;
    while (!atEnd) {
        const qint64 n = in.read(block.data(), kBlock);
        atEnd = n <= 0;
        QByteArrayView rest(block.constData(), std::max<qint64>(n, 0));
        while (!rest.isEmpty() || (atEnd && !pending.isEmpty())) {
            const qsizetype newline = rest.indexOf('\n');
            const QByteArrayView piece = newline < 0 ? rest : rest.first(newline);
            if (pending.size() + piece.size() > kLongestLine)
                return usage(QStringLiteral("the line is longer than %1 bytes").arg(kLongestLine),
                             QStringLiteral("该行超过 %1 字节").arg(kLongestLine), line + 1);
            pending += piece;
            if (newline < 0 && !atEnd)
                break;
            rest = newline < 0 ? QByteArrayView() : rest.sliced(newline + 1);
            ++line;
            if (auto error = planner.scriptLine(QString::fromUtf8(pending), line))
                return error;
            pending.clear();
        }
    }
    if (planner.plan().framesFrom(0) == 0)
        return usage(QStringLiteral("the script holds no command"),
                     QStringLiteral("脚本中没有命令"));
    return std::nullopt;
}

} // namespace cli
