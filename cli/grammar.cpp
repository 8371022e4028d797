// SPDX-FileCopyrightText: 2026 the alarm-tester authors
//
// SPDX-License-Identifier: MIT

#include "cli/grammar.h"

#include "commandline/commandline.h"

#include <algorithm>

namespace cli {
namespace {
using protocol::ArgumentKind;
using protocol::kFirstAddress;
using protocol::kLastAddress;
// The width shared by everything that handles a set-id: idNumber checks it, idDigits fills it,
// shownCommand pads to it and the messages name it.
constexpr int kIdDigits = protocol::kIdDigitCount;

// Joins the modes' words in table order. The same text names the argument in help and in the error
// for a missing or wrong mode, so a mode added to the command set shows up in them all.
QString modesText()
{
    QStringList names;
    for (const ModeInfo &m : modeTable())
        names << QString::fromLatin1(m.name);
    return names.join(QStringLiteral("|"));
}

// QChar's own digit test also accepts other scripts' digits, whose code minus '0' is not a digit's
// value; idNumber relies on that subtraction.
bool isAsciiDigit(QChar c)
{
    return c >= QLatin1Char('0') && c <= QLatin1Char('9');
}

// The match is exact, case included. The pointer refers to a row of a static table that is never
// changed once built, so callers may keep it.
const CommandInfo *findWord(QStringView name)
{
    // Commands are searched before directives, so a word found in both would mean the command.
    for (const auto *table : {&commandTable(), &directiveTable()}) {
        for (const CommandInfo &info : *table) {
            if (name == QLatin1String(info.name))
                return &info;
        }
    }
    return nullptr;
}

// Meant for a directive's value. Frame has no row in this table and would get the first row
// instead.
const CommandInfo &directiveFor(Command command)
{
    const auto &directives = directiveTable();
    const auto found =
        std::find_if(directives.begin(), directives.end(),
                     [command](const CommandInfo &info) { return info.command == command; });
    return found == directives.end() ? directives.front() : *found;
}

} // namespace

// An empty result means the word takes no argument; helpText then prints the word alone. The mode
// test has to come first, since the mode row's argument is None and the switch would give it an
// empty name.
QString argumentName(const CommandInfo &info)
{
    if (info.takesMode())
        return modesText();
    switch (info.argument) {
    case ArgumentKind::None:
        return {};
    case ArgumentKind::Address:
        return QStringLiteral("NEW");
    case ArgumentKind::Id:
        return QStringLiteral("DIGITS");
    case ArgumentKind::BaudCode:
        return QStringLiteral("RATE");
    }
    return {};
}

namespace {
Message unknownCommand(const QString &name, int line)
{
    return usage(QStringLiteral("unknown command '%1'").arg(quoted(name)),
                 QStringLiteral("未知命令 '%1'").arg(quoted(name)), line);
}

// Called once readCommand has found the argument unfit. The kind of argument picks what the
// message asks for, and mode is again tested before the switch because its row says None.
Message badArgument(const CommandInfo &info, const QString &argument, int line)
{
    const QString word = quoted(argument);
    const QString name = QLatin1String(info.name);
    if (info.takesMode())
        return usage(QStringLiteral("%1 takes one of %2, not '%3'").arg(name, modesText(), word),
                     QStringLiteral("%1 须为 %2 之一，而不是 '%3'").arg(name, modesText(), word),
                     line);
    switch (info.argument) {
    case ArgumentKind::Address:
        // The user's word is filled in last. quoted leaves '%' as it is, and each arg call
        // replaces the lowest marker left, so a word such as '%3' put in earlier would itself be
        // replaced.
        return usage(QStringLiteral("%1 takes an address from %2 to %3, not '%4'")
                         .arg(name)
                         .arg(kFirstAddress)
                         .arg(kLastAddress)
                         .arg(word),
                     QStringLiteral("%1 须为 %2 到 %3 的地址，而不是 '%4'")
                         .arg(name)
                         .arg(kFirstAddress)
                         .arg(kLastAddress)
                         .arg(word),
                     line);
    case ArgumentKind::Id:
        return usage(
            QStringLiteral("%1 takes exactly %2 digits, not '%3'")
                .arg(name)
                .arg(kIdDigits)
                .arg(word),
            QStringLiteral("%1 须为 %2 位数字，而不是 '%3'").arg(name).arg(kIdDigits).arg(word),
            line);
    // Rates share the message after the switch. None does not get here from readCommand, which
    // accepts such a command without looking at its argument.
    case ArgumentKind::BaudCode:
    case ArgumentKind::None:
        break;
    }
    return usage(QStringLiteral("%1 takes one of %2, not '%3'").arg(name, ratesText(), word),
                 QStringLiteral("%1 须为 %2 之一，而不是 '%3'").arg(name, ratesText(), word), line);
}

// The set-id digits as one number, or none unless exactly 15 ASCII digits.
std::optional<std::uint64_t> idNumber(QStringView text)
{
    // The length check also keeps the sum below from overflowing: 15 digits stay under 10^15, far
    // below what 64 bits hold.
    if (text.size() != kIdDigits || !std::all_of(text.begin(), text.end(), isAsciiDigit))
        return std::nullopt;
    // Digits 0, 1, 2 at the end of a run of zeros give 0, then 1, then 1 * 10 + 2 = 12. The
    // leading zeros are lost here; shownCommand and idDigits put them back from the fixed width.
    std::uint64_t id = 0;
    for (QChar c : text)
        id = id * 10 + static_cast<std::uint64_t>(c.unicode() - '0');
    return id;
}

// A command's help line, with the range of its argument where that is not
// one of a list.
QString summaryOf(const protocol::CommandSpec &spec)
{
    // The range comes from the command's own low and high, the same bounds readCommand checks, so
    // the help and the check agree.
    QString summary = QString::fromLatin1(spec.summary);
    switch (spec.argument) {
    case ArgumentKind::Address:
        return QStringLiteral("%1 (%2 to %3)").arg(summary).arg(spec.low).arg(spec.high);
    case ArgumentKind::Id:
        return QStringLiteral("%1 (exactly %2 digits)").arg(summary).arg(kIdDigits);
    case ArgumentKind::None:
    case ArgumentKind::BaudCode:
        break;
    }
    return summary;
}
} // namespace

const std::vector<CommandInfo> &commandTable()
{
    // Built on the first call and constant afterwards. The mode row comes first, and helpText
    // reads its summary by index 0. Its null spec together with Command::Frame is what makes
    // takesMode true, so a Frame row for an ordinary command must carry its spec.
    static const std::vector<CommandInfo> table = [] {
        // kModeWord is a literal, so its data ends in a NUL.
        std::vector<CommandInfo> t = {{protocol::kModeWord.data(), Command::Frame,
                                       ArgumentKind::None, "",
                                       QLatin1String(modeTable().front().spec->summary), nullptr}};
        // Mode commands are left out as words of their own; they are reached through "mode" and
        // modeTable.
        for (const protocol::CommandSpec &spec : protocol::commandSet()) {
            if (!protocol::isModeCommand(spec))
                t.push_back({spec.word, Command::Frame, spec.argument, spec.caption,
                             summaryOf(spec), &spec});
        }
        return t;
    }();
    return table;
}

const std::vector<CommandInfo> &directiveTable()
{
    // The order matters: helpText takes address from index 0 and baud from index 1. The null spec
    // makes readCommand use the general address range for the address directive.
    static const std::vector<CommandInfo> table = {
        {"address", Command::Address, ArgumentKind::Address, "",
         QStringLiteral("frames after it go to address N (%1 to %2)")
             .arg(kFirstAddress)
             .arg(kLastAddress),
         nullptr},
        {"baud", Command::Baud, ArgumentKind::BaudCode, "",
         QStringLiteral("the open port changes to RATE for the frames after it"), nullptr},
    };
    return table;
}

const std::vector<ModeInfo> &modeTable()
{
    // Keeps the command set's order, which is also the order of the words in modesText.
    // commandTable calls this while building its own table, so this must not call commandTable in
    // turn.
    static const std::vector<ModeInfo> table = [] {
        std::vector<ModeInfo> t;
        for (const protocol::CommandSpec &spec : protocol::commandSet()) {
            if (spec.mode)
                t.push_back({spec.word, *spec.mode, spec.caption, &spec});
        }
        return t;
    }();
    return table;
}

// Only splits off the words; whether the argument fits is left to readCommand. With the words
// mode, off, baud, 9600 and at = 0, out gets mode and off, and at ends at 2, on the next command.
// The caller must ensure that at is within words.
std::optional<Message> takeCommand(const QStringList &words, qsizetype &at, int line,
                                   CommandText &out)
{
    const QString &name = words[at];
    const CommandInfo *info = findWord(name);
    // An unknown word leaves at where it was, so a caller has to stop on the error and not loop
    // on.
    if (!info)
        return unknownCommand(name, line);
    // Replaces all of out, so an expectation left from an earlier use is dropped.
    out = {{name}, std::nullopt, line};
    ++at;
    // The mode row has argument None but still needs a word, hence the second test.
    if (info->argument == ArgumentKind::None && !info->takesMode())
        return std::nullopt;
    if (at >= words.size())
        return usage(QStringLiteral("%1 needs %2").arg(name, argumentName(*info)),
                     QStringLiteral("%1 缺少参数 %2").arg(name, argumentName(*info)), line);
    // The next word is taken whatever it looks like, even if it is itself a command's word or
    // starts with dashes.
    out.words << words[at++];
    return std::nullopt;
}

// The words must not be empty. Meaning is filled in as the reading goes, so after an error its
// content is not to be used.
std::optional<Message> readCommand(const CommandText &command, Meaning &meaning)
{
    const CommandInfo *info = findWord(command.words.front());
    if (!info)
        return unknownCommand(command.words.front(), command.line);
    // A missing second word becomes an empty string here, so the checks below need no test of the
    // list's length.
    const QString argument = command.words.value(1);
    meaning.command = info->command;
    // Mode has no spec: its id is known only once the mode's word is found below. Directives have
    // none either and leave the id at its default.
    if (info->spec)
        meaning.id = info->spec->id;
    bool good = true;
    if (info->takesMode()) {
        const protocol::CommandSpec *spec = protocol::findModeCommand(argument.toStdString());
        good = spec != nullptr;
        if (good)
            meaning.id = spec->id;
    } else {
        switch (info->argument) {
        case ArgumentKind::None:
            break;
        case ArgumentKind::Address: {
            // A command with a spec brings its own bounds; the address directive, without one,
            // takes any address from kFirstAddress to kLastAddress.
            const auto next = info->spec ? decimal(argument, info->spec->low, info->spec->high)
                                         : decimal(argument, kFirstAddress, kLastAddress);
            good = next.has_value();
            // On failure 0 is stored only to have a value; good is already false and the error is
            // returned below.
            meaning.value = static_cast<std::uint8_t>(next.value_or(0));
            break;
        }
        case ArgumentKind::Id: {
            const auto id = idNumber(argument);
            good = id.has_value();
            meaning.idNumber = id.value_or(0);
            break;
        }
        case ArgumentKind::BaudCode: {
            // The value kept is the rate's code, its position in kBaudRates, not the rate itself.
            const auto code = baudCode(argument);
            good = code.has_value();
            meaning.value = static_cast<std::uint8_t>(code.value_or(0));
            break;
        }
        }
    }
    if (!good)
        return badArgument(*info, argument, command.line);
    return std::nullopt;
}

// The way back from readCommand: the id gives the words, and the spec's argument kind tells which
// field of meaning holds the value.
QString shownCommand(const Meaning &meaning)
{
    using protocol::kBaudRates;
    if (meaning.command != Command::Frame)
        return QStringLiteral("%1 %2")
            .arg(QLatin1String(directiveFor(meaning.command).name))
            .arg(kBaudRates[meaning.value]);
    const protocol::CommandSpec &spec = protocol::command(meaning.id);
    QString text = QString::fromStdString(protocol::commandWords(spec));
    switch (spec.argument) {
    case ArgumentKind::None:
        break;
    case ArgumentKind::Address:
        text += QStringLiteral(" %1").arg(meaning.value);
        break;
    case ArgumentKind::Id:
        // Pads with zeros to the full width, as the number has lost them: 12 is shown as
        // 000000000000012.
        text += QStringLiteral(" %1").arg(meaning.idNumber, kIdDigits, 10, QLatin1Char('0'));
        break;
    case ArgumentKind::BaudCode:
        text += QStringLiteral(" %1").arg(kBaudRates[meaning.value]);
        break;
    }
    return text;
}

// Fills the array from the last digit back, so a small number gets leading zeros: 12 ends in 1, 2
// with zeros before them. Digits beyond the width would be dropped from the front; numbers from
// idNumber cannot have any.
protocol::IdDigits idDigits(std::uint64_t idNumber)
{
    protocol::IdDigits digits{};
    for (int k = kIdDigits - 1; k >= 0; --k) {
        digits[static_cast<std::size_t>(k)] = static_cast<std::uint8_t>(idNumber % 10);
        idNumber /= 10;
    }
    return digits;
}

// Used in the option help as well as in error messages, so both follow kBaudRates.
QString ratesText()
{
    QStringList rates;
    for (int rate : protocol::kBaudRates)
        rates << QString::number(rate);
    return rates.join(QStringLiteral(", "));
}

std::optional<int> decimal(QStringView text, int low, int high)
{
    return commandline::decimal(text, low, high);
}

std::optional<int> baudCode(QStringView text)
{
    // The wide bounds only keep the number positive and within an int; whether it is a rate is
    // decided by the search in the table.
    const auto rate = decimal(text, 1, 1 << 30);
    const auto *end = protocol::kBaudRates.end();
    // Text that is no number gives end as well, so both failures leave through the one test below.
    const auto *found = rate ? std::find(protocol::kBaudRates.begin(), end, *rate) : end;
    if (found == end)
        return std::nullopt;
    // The distance from the start is the code: the second rate in the list gives 1. shownCommand
    // turns it back by indexing the same table.
    return static_cast<int>(found - protocol::kBaudRates.begin());
}

} // namespace cli
