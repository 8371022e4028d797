// SPDX-FileCopyrightText: 2026 the alarm-tester authors
//
// SPDX-License-Identifier: MIT

#include "cli/messages.h"

namespace cli {
namespace {
// How much of a bad word a message quotes.
constexpr int kExcerpt = 40;
} // namespace

QString formatMessage(const Message &message)
{
    if (message.line > 0)
        return QStringLiteral("alarm-cli: line %1: %2 / 第 %1 行：%3")
            .arg(message.line)
            .arg(message.english, message.chinese);
    return QStringLiteral("alarm-cli: %1 / %2").arg(message.english, message.chinese);
}

QString quoted(QStringView word)
{
    QString text;
    // Cuts by UTF-16 units, not by characters, and before escaping, so the escaped text may be
    // longer than the limit.
    const QStringView excerpt = word.left(kExcerpt);
    for (QChar c : excerpt) {
        const char16_t u = c.unicode();
        // A backslash is doubled so that a typed \x0a cannot be mistaken for an escaped line feed.
        // Surrogates pass unchanged: alone they do not count as printable, but a pair is a
        // character.
        if (u == '\\')
            text += QStringLiteral("\\\\");
        else if (u < 0x20 || (u >= 0x7f && u < 0xa0))
            text += QStringLiteral("\\x%1").arg(static_cast<ushort>(u), 2, 16, QLatin1Char('0'));
        else if (!c.isPrint() && !c.isSurrogate())
            text += QStringLiteral("\\u%1").arg(static_cast<ushort>(u), 4, 16, QLatin1Char('0'));
        else
            text += c;
    }
    // Compares lengths before escaping, so the mark appears only when something was cut off.
    if (word.size() > excerpt.size())
        text += QStringLiteral("…");
    return text;
}

Message usage(QString english, QString chinese, int line)
{
    return {std::move(english), std::move(chinese), line};
}

Message noCommandMessage()
{
    return usage(QStringLiteral("no command given (see --help)"),
                 QStringLiteral("没有给出命令（见 --help）"));
}

Message expectWithoutCommandMessage(int line)
{
    return usage(QStringLiteral("expect follows the command whose reply it checks"),
                 QStringLiteral("expect 须跟在它所检查的命令之后"), line);
}

Message secondExpectationMessage(int line)
{
    return usage(QStringLiteral("one expectation per command"),
                 QStringLiteral("每条命令只能有一个 expect"), line);
}

} // namespace cli
