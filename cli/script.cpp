// SPDX-FileCopyrightText: 2026 the alarm-tester authors
//
// SPDX-License-Identifier: MIT

#include "cli/script.h"

#include <QCommandLineParser>
#include <QCoreApplication>
#include <QRegularExpression>
#include <algorithm>
#include <cmath>
#include <cstring>
#include <map>
#include <string>

#include "commandline/commandline.h"

#include "protocol/crc16.h"
#include "protocol/hex.h"

namespace cli {
namespace {
using protocol::kFirstAddress;
using protocol::kLastAddress;
// Turns command-line arguments and script lines into a plan of frames and rate changes, and builds
// the help text from the same tables. parseArguments sorts the words into CommandText entries and
// fills Options, while readScript cuts a device into lines and hands them to Planner::scriptLine.
// Planner::add checks a command against the tables and packs it into a small Planned entry, which
// Plan::step later unpacks into the bytes to send and the reply to expect. Commands must reach the
// planner in their written order, because it carries the current address and the last command
// along. A returned Message means failure and an empty optional means success.
constexpr int kLastPort = 128;
// Upper bound for both --wait and --gap; --wait may be 0, while --gap must be at least 1.
constexpr int kLongestMs = 60000;
constexpr int kIdDigits = protocol::kIdDigitCount;
// How much of a bad word a message quotes.
constexpr int kExcerpt = 40;

QString ratesText()
{
    QStringList rates;
    for (int rate : protocol::kBaudRates)
        rates << QString::number(rate);
    return rates.join(QStringLiteral(", "));
}

QString modesText()
{
    QStringList names;
    for (const ModeInfo &m : modeTable())
        names << QString::fromLatin1(m.name);
    return names.join(QStringLiteral("|"));
}

// Accepts only 0 to 9. QChar::isDigit would also let through digits of other scripts, which
// idNumber would turn into wrong numbers when it subtracts '0'.
bool isAsciiDigit(QChar c)
{
    return c >= QLatin1Char('0') && c <= QLatin1Char('9');
}

using commandline::decimal;

// Looks a rate up in kBaudRates and returns its index there, which is also what Planned::value
// stores for a rate. The same lookup serves as the validity test for --baud, --bauds and the baud
// directive.
std::optional<int> baudCode(QStringView text)
{
    const auto rate = decimal(text, 1, 1 << 30);
    const auto *end = protocol::kBaudRates.end();
    // Text that is no number takes the same way out as a rate that is not in the table: found
    // becomes end.
    const auto *found = rate ? std::find(protocol::kBaudRates.begin(), end, *rate) : end;
    if (found == end)
        return std::nullopt;
    return static_cast<int>(found - protocol::kBaudRates.begin());
}

bool isDirective(Command command)
{
    // A Command value other than Frame counts as a directive, so a newly added one is left out of
    // framesFrom without a change here.
    return command != Command::Frame;
}

const CommandInfo &directiveFor(Command command)
{
    const auto &directives = directiveTable();
    const auto found =
        std::find_if(directives.begin(), directives.end(),
                     [command](const CommandInfo &info) { return info.command == command; });
    // The fallback to the first row keeps the returned reference valid for a Command that has no
    // directive row, such as Frame.
    return found == directives.end() ? directives.front() : *found;
}

const CommandInfo *findCommand(QStringView name)
{
    // Names match exactly, case included, and the protocol commands are tried before the
    // directives. The returned pointer goes into a static table, so callers may keep it.
    for (const auto *table : {&commandTable(), &directiveTable()}) {
        for (const CommandInfo &info : *table) {
            if (name == QLatin1String(info.name))
                return &info;
        }
    }
    return nullptr;
}

// Gives the placeholder shown for an argument in the help and in the "needs" message. For a mode
// it is the list of choices itself; an empty result means the command takes no argument.
QString argumentName(Argument argument)
{
    switch (argument) {
    case Argument::None:
        return {};
    case Argument::Mode:
        return modesText();
    case Argument::Address:
        return QStringLiteral("NEW");
    case Argument::Id:
        return QStringLiteral("DIGITS");
    case Argument::Rate:
        return QStringLiteral("RATE");
    }
    return {};
}

Message usage(QString english, QString chinese, int line = 0)
{
    return {std::move(english), std::move(chinese), line};
}

// Takes a command's name and its argument from words[at...], moving at past them.
std::optional<Message> takeCommand(const QStringList &words, qsizetype &at, int line,
                                   CommandText &out)
{
    // The caller must make sure that at is inside the list. The reference stays good while at
    // moves on, since the list itself is not changed.
    const QString &name = words[at];
    const CommandInfo *info = findCommand(name);
    if (!info)
        return usage(QStringLiteral("unknown command '%1'").arg(quoted(name)),
                     QStringLiteral("未知命令 '%1'").arg(quoted(name)), line);
    // Assigns the whole struct, so no expectation or word left in out from an earlier use
    // survives.
    out = {{name}, std::nullopt, line};
    ++at;
    if (info->argument == Argument::None)
        return std::nullopt;
    if (at >= words.size())
        return usage(QStringLiteral("%1 needs %2").arg(name, argumentName(info->argument)),
                     QStringLiteral("%1 缺少参数 %2").arg(name, argumentName(info->argument)),
                     line);
    // The next word is taken as the argument whatever it looks like; its value is checked later,
    // in Planner::add. A command that needs an argument and is followed by --json therefore takes
    // "--json" as that argument and is refused there.
    out.words << words[at++];
    return std::nullopt;
}

// An expectation for the last of the first count commands.
std::optional<Message> attachExpectation(std::vector<CommandText> &commands, std::size_t count,
                                         const QString &text, int line)
{
    // count is how many commands stood before the option, not how many there are in all. With
    // three commands and --expect after the second, count is 2 and the expectation goes to
    // commands[1].
    if (count == 0)
        return usage(QStringLiteral("expect follows the command whose reply it checks"),
                     QStringLiteral("expect 须跟在它所检查的命令之后"), line);
    CommandText &command = commands[count - 1];
    if (command.expect)
        return usage(QStringLiteral("one expectation per command"),
                     QStringLiteral("每条命令只能有一个 expect"), line);
    command.expect = text;
    return std::nullopt;
}

// Words the refusal by the kind of argument the command takes. Rate leaves the switch for the
// shared text at the end; None does too, but Planner::add does not refuse a command without an
// argument.
Message badArgument(const CommandInfo &info, const QString &argument, int line)
{
    const QString word = quoted(argument);
    const QString name = QLatin1String(info.name);
    switch (info.argument) {
    case Argument::Mode:
        // The multi-argument arg() fills its places in one pass, so a "%1" inside the user's word
        // is not replaced in turn. The chained calls below get the same effect by putting the word
        // in last.
        return usage(QStringLiteral("%1 takes one of %2, not '%3'").arg(name, modesText(), word),
                     QStringLiteral("%1 须为 %2 之一，而不是 '%3'").arg(name, modesText(), word),
                     line);
    case Argument::Address:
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
    case Argument::Id:
        return usage(
            QStringLiteral("%1 takes exactly %2 digits, not '%3'")
                .arg(name)
                .arg(kIdDigits)
                .arg(word),
            QStringLiteral("%1 须为 %2 位数字，而不是 '%3'").arg(name).arg(kIdDigits).arg(word),
            line);
    case Argument::Rate:
    case Argument::None:
        break;
    }
    return usage(QStringLiteral("%1 takes one of %2, not '%3'").arg(name, ratesText(), word),
                 QStringLiteral("%1 须为 %2 之一，而不是 '%3'").arg(name, ratesText(), word), line);
}

// The set-id digits as one number, or none unless exactly 15 ASCII digits.
std::optional<std::uint64_t> idNumber(QStringView text)
{
    if (text.size() != kIdDigits || !std::all_of(text.begin(), text.end(), isAsciiDigit))
        return std::nullopt;
    // Needs no overflow check: fifteen nines are below 10^15, far under what 64 bits hold.
    std::uint64_t id = 0;
    for (QChar c : text)
        id = id * 10 + static_cast<std::uint64_t>(c.unicode() - '0');
    return id;
}

// The reverse of idNumber: splits the number into digit values 0 to 9, not characters, from the
// last place to the first. Places the number does not reach become 0, so leading zeros survive the
// trip: 42 gives thirteen zeros, then 4 and 2.
protocol::IdDigits idDigits(std::uint64_t id)
{
    protocol::IdDigits digits{};
    for (int k = kIdDigits - 1; k >= 0; --k) {
        digits[static_cast<std::size_t>(k)] = static_cast<std::uint8_t>(id % 10);
        id /= 10;
    }
    return digits;
}

// The options, read by QCommandLineParser; those with a value take it as
// the next argument or after "=". Their help comes from the same rows.
enum class Opt {
    Com,
    Device,
    Baud,
    Address,
    Wait,
    Gap,
    Expect,
    Script,
    Bauds,
    Addresses,
    All,
    Json,
    Quiet,
    DryRun,
    Help,
    Version
};
// Ties an option's enum value to its Qt description, so that applyOption can switch on opt while
// the parser and the help use option.
struct OptionInfo {
    Opt opt;
    QCommandLineOption option;
};
// The one list of options: findOption recognises words by it, parseArguments sets up the parser
// from it and helpText prints it. A new option needs a row here, an Opt value and a case in
// applyOption.
const std::vector<OptionInfo> &optionTable()
{
    const auto row = [](Opt opt, const QStringList &names, const QString &valueName,
                        const QString &description) {
        // QCommandLineOption takes the description before the value name, the other way round from
        // row. An empty value name makes the option a plain flag, which takeOption relies on.
        return OptionInfo{opt, QCommandLineOption(names, description, valueName)};
    };
    // Built once, on first use, and not changed afterwards, so the OptionInfo pointers kept in
    // Given stay valid.
    static const std::vector<OptionInfo> table = {
        row(Opt::Com, {QStringLiteral("com")}, QStringLiteral("N"),
            QStringLiteral("port COMn, mapped as the window maps it (1 to %1, default 1)")
                .arg(kLastPort)),
        row(Opt::Device, {QStringLiteral("device")}, QStringLiteral("PATH"),
            QStringLiteral("open this device instead of a COMn")),
        row(Opt::Baud, {QStringLiteral("baud")}, QStringLiteral("RATE"),
            QStringLiteral("line rate, 8N1, no flow control (default 9600; one of %1)")
                .arg(ratesText())),
        row(Opt::Address, {QStringLiteral("address")}, QStringLiteral("A"),
            QStringLiteral("address of the frames until an 'address' directive (%1 to %2, "
                           "default 1)")
                .arg(kFirstAddress)
                .arg(kLastAddress)),
        row(Opt::Wait, {QStringLiteral("wait")}, QStringLiteral("MS"),
            QStringLiteral("how long to wait for a reply once the frame has left (default 300)")),
        row(Opt::Gap, {QStringLiteral("gap")}, QStringLiteral("MS"),
            QStringLiteral("silence that ends a reply that is not yet a whole frame (default by "
                           "rate: 3.5 characters, 1.75 ms above 19200, plus 16 ms for a USB "
                           "adapter's latency: 46 ms at 1200, 20 ms at 9600, 18 ms at 19200 "
                           "and above)")),
        row(Opt::Expect, {QStringLiteral("expect")}, QStringLiteral("WHAT"),
            QStringLiteral("what the command before it must get back: 'reply' (any, the "
                           "default), 'valid' (a whole frame: its first byte the frame's, its "
                           "CRC-16/MODBUS last), 'echo' (the frame sent), 'none' (no reply) or "
                           "hex digit pairs (exactly those bytes)")),
        row(Opt::Script, {QStringLiteral("script")}, QStringLiteral("FILE"),
            QStringLiteral("run the commands in FILE, one per line ('-': standard input); '#' "
                           "starts a comment, a line 'expect WHAT' checks the command above; "
                           "lines of at most %1 bytes")
                .arg(kLongestLine)),
        row(Opt::Bauds, {QStringLiteral("bauds")}, QStringLiteral("LIST"),
            QStringLiteral("scan only these rates (comma-separated)")),
        row(Opt::Addresses, {QStringLiteral("addresses")}, QStringLiteral("FROM-TO"),
            QStringLiteral("scan only these addresses (default %1-%2)")
                .arg(kFirstAddress)
                .arg(kLastAddress)),
        row(Opt::All, {QStringLiteral("all")}, {},
            QStringLiteral("scan on after the first unit found")),
        row(Opt::Json, {QStringLiteral("json")}, {},
            QStringLiteral("print JSON Lines: one JSON object per line, for each command, each "
                           "error and each scan hit, errors with an 'error' member")),
        row(Opt::Quiet, {QStringLiteral("q"), QStringLiteral("quiet")}, {},
            QStringLiteral("print only failures")),
        row(Opt::DryRun, {QStringLiteral("dry-run")}, {},
            QStringLiteral("print the frames; open no port")),
        {Opt::Help, commandline::helpOption()},
        {Opt::Version, commandline::versionOption({QStringLiteral("V")})},
    };
    return table;
}

// An option as written, "--com" or "-q", from the table.
const OptionInfo *findOption(const QString &written)
{
    // Compares whole spellings, so a shortened name does not match, and a form with "=VALUE" must
    // have that part cut off first, as takeOption does.
    for (const OptionInfo &o : optionTable()) {
        const QStringList names = o.option.names();
        if (std::any_of(names.begin(), names.end(),
                        [&](const QString &name) { return commandline::spelled(name) == written; }))
            return &o;
    }
    return nullptr;
}

Message outOfRange(const QString &option, int low, int high, const QString &what,
                   const QString &chineseWhat)
{
    return usage(
        QStringLiteral("%1 takes %2 from %3 to %4").arg(option, what).arg(low).arg(high),
        QStringLiteral("%1 须为 %2 到 %3 的%4").arg(option).arg(low).arg(high).arg(chineseWhat));
}

// Writes target only when the number is in range; after an error the earlier value or the default
// is still there.
std::optional<Message> applyNumber(const QString &option, const QString &value, int low, int high,
                                   const QString &what, const QString &chineseWhat, int &target)
{
    const auto number = decimal(value, low, high);
    if (!number)
        return outOfRange(option, low, high, what, chineseWhat);
    target = *number;
    return std::nullopt;
}

std::optional<Message> applyRates(const QString &value, Options &options)
{
    // Starting from an empty list makes a repeated --bauds replace the earlier one instead of
    // adding to it. The order given is kept, and so are duplicates.
    options.scanRates.clear();
    for (const QString &rate : value.split(QLatin1Char(','))) {
        if (!baudCode(rate))
            return usage(QStringLiteral("--bauds takes rates from %1, not '%2'")
                             .arg(ratesText(), quoted(rate)),
                         QStringLiteral("--bauds 须为 %1 中的速率，而不是 '%2'")
                             .arg(ratesText(), quoted(rate)));
        options.scanRates.push_back(rate.toInt());
    }
    return std::nullopt;
}

std::optional<Message> applyAddresses(const QString &value, Options &options)
{
    // A single number stands for a range of one: "7" gives 7 for both ends, and "3-9" gives 3 and
    // 9. "9-3" is refused because it runs backwards, and "1-2-3" because it splits into three
    // parts.
    const QStringList ends = value.split(QLatin1Char('-'));
    const auto from = decimal(ends.value(0), kFirstAddress, kLastAddress);
    const auto to = ends.size() == 2 ? decimal(ends[1], kFirstAddress, kLastAddress) : from;
    if (ends.size() > 2 || !from || !to || *from > *to)
        return usage(QStringLiteral("--addresses takes FROM-TO, from %1 to %2, not '%3'")
                         .arg(kFirstAddress)
                         .arg(kLastAddress)
                         .arg(quoted(value)),
                     QStringLiteral("--addresses 须为 %1 到 %2 的 起-止，而不是 '%3'")
                         .arg(kFirstAddress)
                         .arg(kLastAddress)
                         .arg(quoted(value)));
    options.scanFrom = *from;
    options.scanTo = *to;
    return std::nullopt;
}

// An option where it stands: the commands before it are the first
// commandsBefore.
struct Given {
    // Points into the static option table and is not owned.
    const OptionInfo *info;
    std::size_t commandsBefore;
};

// Applies one option as it was given; parseArguments calls this in command-line order, so a later
// use of the same option overrides an earlier one. --expect is the exception: it belongs to a
// command, and a second one for the same command is an error.
std::optional<Message> applyOption(const Given &given, const QString &value, Options &options,
                                   std::vector<CommandText> &commands)
{
    const OptionInfo &info = *given.info;
    // Messages name the option by its last listed name, so -q is reported as --quiet.
    const QString name = commandline::spelled(info.option.names().constLast());
    switch (info.opt) {
    case Opt::Com:
        return applyNumber(name, value, 1, kLastPort, QStringLiteral("a port number"),
                           QStringLiteral("端口号"), options.com);
    case Opt::Address:
        return applyNumber(name, value, kFirstAddress, kLastAddress, QStringLiteral("an address"),
                           QStringLiteral("地址"), options.address);
    case Opt::Wait:
        // Lets an explicit --wait be told from the default, even when both have the same value.
        options.waitGiven = true;
        return applyNumber(name, value, 0, kLongestMs, QStringLiteral("milliseconds"),
                           QStringLiteral("毫秒数"), options.waitMs);
    case Opt::Gap: {
        // applyNumber writes through an int reference, so the value passes through a local. After
        // a refused value gapMs holds 0, which does not matter because parseArguments stops at the
        // returned error.
        int gap = 0;
        auto error = applyNumber(name, value, 1, kLongestMs, QStringLiteral("milliseconds"),
                                 QStringLiteral("毫秒数"), gap);
        options.gapMs = gap;
        return error;
    }
    case Opt::Baud:
        if (!baudCode(value))
            return usage(QStringLiteral("--baud takes one of %1").arg(ratesText()),
                         QStringLiteral("--baud 须为 %1 之一").arg(ratesText()));
        options.baud = value.toInt();
        return std::nullopt;
    case Opt::Device:
        if (value.isEmpty())
            return usage(QStringLiteral("--device takes a device path"),
                         QStringLiteral("--device 须为设备路径"));
        options.device = value;
        return std::nullopt;
    case Opt::Script:
        options.script = value;
        return std::nullopt;
    case Opt::Expect:
        return attachExpectation(commands, given.commandsBefore, value, 0);
    case Opt::Bauds:
        return applyRates(value, options);
    case Opt::Addresses:
        return applyAddresses(value, options);
    case Opt::All:
        options.all = true;
        return std::nullopt;
    case Opt::Quiet:
        options.quiet = true;
        return std::nullopt;
    case Opt::Json:
        options.json = true;
        return std::nullopt;
    case Opt::DryRun:
        options.dryRun = true;
        return std::nullopt;
    case Opt::Help:
        options.help = true;
        return std::nullopt;
    case Opt::Version:
        options.version = true;
        return std::nullopt;
    }
    return std::nullopt;
}

// Takes an option and its value from arguments[at...] as they are written,
// moving at past them, into what QCommandLineParser is given.
std::optional<Message> takeOption(const QStringList &arguments, qsizetype &at,
                                  QStringList &forParser, const OptionInfo *&found)
{
    // Steps past the option at once, so that at then points at a possible separate value.
    const QString &argument = arguments[at++];
    // Only the first "=" separates name and value, so a value may contain more of them:
    // "--device=/dev/a=b" has the name --device.
    const qsizetype equals = argument.indexOf(QLatin1Char('='));
    const QString name = equals < 0 ? argument : argument.left(equals);
    found = findOption(name);
    if (!found)
        return usage(QStringLiteral("unknown option '%1'").arg(quoted(name)),
                     QStringLiteral("未知选项 '%1'").arg(quoted(name)));
    const bool takesValue = !found->option.valueName().isEmpty();
    // This check and the next one catch a superfluous or missing value before the parser sees it,
    // so that the user gets a message in both languages.
    if (!takesValue && equals >= 0)
        return usage(QStringLiteral("%1 takes no value").arg(name),
                     QStringLiteral("%1 不带取值").arg(name));
    if (takesValue && equals < 0 && at >= arguments.size())
        return usage(QStringLiteral("%1 needs a value").arg(name),
                     QStringLiteral("%1 缺少取值").arg(name));
    // The argument goes on as written; when the value is joined with "=", the parser splits it
    // again itself.
    forParser << argument;
    // A separate value is taken even if it looks like an option, and is moved along with its
    // option so that it is not read as a command.
    if (takesValue && equals < 0)
        forParser << arguments[at++];
    return std::nullopt;
}

// Which of the options that go together, or not at all, were given.
struct Combination {
    // These record that an option was given at all. The values in Options cannot show it, because
    // com, for one, has a default.
    bool port = false;
    bool device = false;
    bool scanOption = false;
};

std::optional<Message> checkCombination(const Options &options,
                                        const std::vector<CommandText> &commands,
                                        const Combination &given)
{
    // The tests run in order and the first that fails is reported. They need all options applied
    // and all commands collected, which is why parseArguments calls this last.
    if (given.port && given.device)
        return usage(QStringLiteral("give --com or --device, not both"),
                     QStringLiteral("--com 与 --device 只能给一个"));
    if (options.scan && (options.script || !commands.empty()))
        return usage(QStringLiteral("scan runs alone, without other commands or --script"),
                     QStringLiteral("scan 须单独运行，不能带其他命令或 --script"));
    if (options.scan && options.dryRun)
        return usage(QStringLiteral("scan has no dry run: it is all replies"),
                     QStringLiteral("scan 没有试运行：它只看回复"));
    if (!options.scan && given.scanOption)
        return usage(QStringLiteral("--bauds, --addresses and --all go with scan"),
                     QStringLiteral("--bauds、--addresses 和 --all 只用于 scan"));
    if (options.script && !commands.empty())
        return usage(QStringLiteral("give commands on the command line or in --script, not both"),
                     QStringLiteral("命令须在命令行或 --script 中给出，不能两者都有"));
    // Scan is the one way to run with neither a command nor a script.
    if (!options.scan && !options.script && commands.empty())
        return usage(QStringLiteral("no command given (see --help)"),
                     QStringLiteral("没有给出命令（见 --help）"));
    return std::nullopt;
}
} // namespace

QString formatMessage(const Message &message)
{
    if (message.line > 0)
        return QStringLiteral("alarm-cli: line %1: %2 / 第 %1 行：%3")
            .arg(message.line)
            .arg(message.english, message.chinese);
    return QStringLiteral("alarm-cli: %1 / %2").arg(message.english, message.chinese);
}

// Makes a word from the user fit to print inside a message: control characters become visible
// escapes, so an ESC shows as \x1b and cannot steer the terminal. Backslashes are doubled, which
// keeps a typed "\x1b" distinct from an escaped one. The cut at kExcerpt comes before the
// escaping, so the result can be longer than 40 characters.
QString quoted(QStringView word)
{
    QString text;
    const QStringView excerpt = word.left(kExcerpt);
    for (QChar c : excerpt) {
        const char16_t u = c.unicode();
        if (u == '\\')
            text += QStringLiteral("\\\\");
        else if (u < 0x20 || (u >= 0x7f && u < 0xa0))
            text += QStringLiteral("\\x%1").arg(static_cast<ushort>(u), 2, 16, QLatin1Char('0'));
        else if (!c.isPrint() && !c.isSurrogate())
            text += QStringLiteral("\\u%1").arg(static_cast<ushort>(u), 4, 16, QLatin1Char('0'));
        else
            text += c;
    }
    if (word.size() > excerpt.size())
        text += QStringLiteral("…");
    return text;
}

namespace {
// Translates the protocol's argument kinds into the ones used here. Argument::Mode has no
// counterpart: it belongs to the single "mode" row that commandTable makes itself.
Argument argumentOf(const protocol::CommandSpec &spec)
{
    switch (spec.argument) {
    case protocol::ArgumentKind::None:
        return Argument::None;
    case protocol::ArgumentKind::Address:
        return Argument::Address;
    case protocol::ArgumentKind::Id:
        return Argument::Id;
    case protocol::ArgumentKind::BaudCode:
        return Argument::Rate;
    }
    return Argument::None;
}

// A command's help line, with the range of its argument where that is not
// one of a list.
QString summaryOf(const protocol::CommandSpec &spec)
{
    QString summary = QString::fromLatin1(spec.summary);
    switch (spec.argument) {
    case protocol::ArgumentKind::Address:
        // Shows the same low and high that Planner::add checks the argument against, so help and
        // check agree.
        return QStringLiteral("%1 (%2 to %3)").arg(summary).arg(spec.low).arg(spec.high);
    case protocol::ArgumentKind::Id:
        return QStringLiteral("%1 (exactly %2 digits)").arg(summary).arg(kIdDigits);
    case protocol::ArgumentKind::None:
    case protocol::ArgumentKind::BaudCode:
        break;
    }
    return summary;
}

// The word after "mode" in a mode command's words.
const char *modeWord(const protocol::CommandSpec &spec)
{
    // The result points into spec.word and is not a copy. A word without a space is returned
    // whole.
    const char *space = std::strchr(spec.word, ' ');
    return space ? space + 1 : spec.word;
}
} // namespace

const std::vector<CommandInfo> &commandTable()
{
    // The mode commands' first word, "mode".
    static const std::string modeName = [] {
        const char *word = modeTable().front().spec->word;
        // Copies up to, but not including, the space: for "mode x", modeWord points at offset 5,
        // and one less ends the copy after "mode". This needs at least one mode command, and a
        // space in its word.
        return std::string(word, modeWord(*modeTable().front().spec) - 1);
    }();
    static const std::vector<CommandInfo> table = [] {
        // The mode row comes first, and helpText depends on that position. Its spec is null
        // because the frame depends on the argument; Planner::add takes the command from modeTable
        // instead. The row keeps modeName's c_str(), so modeName has to be static as well.
        std::vector<CommandInfo> t = {{modeName.c_str(), Command::Frame, Argument::Mode, "",
                                       QLatin1String(modeTable().front().spec->summary), nullptr}};
        for (const protocol::CommandSpec &spec : protocol::commandSet()) {
            if (!protocol::isModeCommand(spec))
                t.push_back({spec.word, Command::Frame, argumentOf(spec), spec.caption,
                             summaryOf(spec), &spec});
        }
        return t;
    }();
    return table;
}

const std::vector<CommandInfo> &directiveTable()
{
    // helpText reads these rows by position, address first and baud second, and directiveFor falls
    // back to the first; keep the order when adding one.
    static const std::vector<CommandInfo> table = {
        {"address", Command::Address, Argument::Address, "",
         QStringLiteral("frames after it go to address N (%1 to %2)")
             .arg(kFirstAddress)
             .arg(kLastAddress),
         nullptr},
        {"baud", Command::Baud, Argument::Rate, "",
         QStringLiteral("the open port changes to RATE for the frames after it"), nullptr},
    };
    return table;
}

const std::vector<ModeInfo> &modeTable()
{
    // Takes the mode commands out of the protocol's command set, in its order. Rows keep pointers
    // to the specs, so the set has to stay where it is. commandTable builds on this table, so this
    // one must not use commandTable in turn.
    static const std::vector<ModeInfo> table = [] {
        std::vector<ModeInfo> t;
        for (const protocol::CommandSpec &spec : protocol::commandSet()) {
            if (protocol::isModeCommand(spec))
                t.push_back({modeWord(spec), spec.mode, spec.caption, &spec});
        }
        return t;
    }();
    return table;
}

// Tells whether the bytes so far form a frame that starts with the given byte and ends in a
// matching CRC. The check needs no length field: it looks at the last two bytes, wherever the
// buffer ends at the moment.
bool isWholeFrame(const protocol::Bytes &bytes, std::uint8_t first)
{
    // The shortest frame accepted is the first byte, one more and the two CRC bytes. Testing the
    // size first also keeps front() off an empty buffer.
    if (bytes.size() < 4 || bytes.front() != first)
        return false;
    const std::size_t body = bytes.size() - 2;
    const std::uint16_t crc = protocol::crc16Modbus(bytes.data(), body);
    // The CRC's low byte comes first. In an 8-byte frame it covers bytes 0 to 5, and a CRC of
    // 0x1234 must show as 0x34 in byte 6 and 0x12 in byte 7.
    return bytes[body] == (crc & 0xff) && bytes[body + 1] == (crc >> 8);
}

int defaultGapMs(int rate)
{
    // Modbus RTU ends a frame at 3.5 character times of silence (a
    // character is 10 bits on an 8N1 line), fixed at 1.75 ms above 19200
    // baud; a USB adapter may hold received bytes for its latency timer
    // (16 ms by default) before the host sees them, so a silence shorter
    // than that can be the adapter, not the device.
    constexpr double kAdapterLatencyMs = 16.0;
    // At 9600 baud 3.5 characters last 35000 / 9600 = 3.65 ms, with the adapter 19.65, rounded up
    // to 20; at 1200 it is 29.17 + 16, so 46. The help text for --gap quotes these results and has
    // to change with them.
    const double characters = rate > 19200 ? 1.75 : 3.5 * 10.0 * 1000.0 / rate;
    return static_cast<int>(std::ceil(characters + kAdapterLatencyMs));
}

// Time the bytes take on the line at 10 bits each, rounded up to whole milliseconds. Eight bytes
// at 9600 baud take 8.33 ms, and (80000 + 9599) / 9600 gives 9. The product is formed in 64 bits
// so that a long frame cannot overflow it; rate must be above 0.
int lineTimeMs(std::size_t bytes, int rate)
{
    return static_cast<int>((static_cast<qint64>(bytes) * 10 * 1000 + rate - 1) / rate);
}

Step Plan::step(std::size_t index) const
{
    using namespace protocol;
    // index must be below the number of steps; it is not checked here.
    const Planned &p = m_steps[index];
    Step step;
    step.line = static_cast<int>(p.line);
    step.kind = p.command;
    step.expect = p.expect;
    QString argument;
    if (p.command == Command::Frame) {
        const CommandSpec &spec = protocol::command(p.commandId);
        // Address, value and digits are all passed, whichever of them the command uses; the switch
        // below only builds the text shown for the argument.
        step.sent = lineBytes(spec, {p.address, p.value, idDigits(p.id)});
        step.command = QLatin1String(spec.word);
        switch (spec.argument) {
        case ArgumentKind::None:
            break;
        case ArgumentKind::Address:
            argument = QString::number(p.value);
            break;
        case ArgumentKind::Id:
            // Pads with zeros to the full digit count, since the number itself has lost its
            // leading zeros: 42 is shown with thirteen zeros before it.
            argument = QStringLiteral("%1").arg(p.id, kIdDigits, 10, QLatin1Char('0'));
            break;
        case ArgumentKind::BaudCode:
            // For a rate, value is the index that baudCode returned, not the rate.
            argument = QString::number(kBaudRates[p.value]);
            break;
        }
        if (spec.addressed)
            step.address = p.address;
    } else {
        // Only baud gets here: Planner::add handles an address directive on the spot and stores no
        // step for it. value is therefore a rate index.
        step.rate = kBaudRates[p.value];
        argument = QString::number(step.rate);
        step.command = QLatin1String(directiveFor(p.command).name);
    }
    // A mode command needs no argument added, because its word already contains the mode.
    if (!argument.isEmpty())
        step.command += QLatin1Char(' ') + argument;
    // Fills expected only where the exact bytes are known in advance. None sets it to an empty
    // sequence, meaning no bytes at all, while Reply and Valid leave it as it was, since many
    // replies can satisfy them.
    switch (p.expect) {
    case Expect::Echo:
        step.expected = step.sent;
        break;
    case Expect::None:
        step.expected = Bytes{};
        break;
    case Expect::Bytes:
        // The expected bytes of all steps lie in one shared buffer; each step holds only its
        // offset and size in it.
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
    // Counts the steps that send something, from index to the end, and so skips rate changes. An
    // index equal to the number of steps gives 0; a larger one is not allowed.
    return static_cast<std::size_t>(
        std::count_if(m_steps.begin() + static_cast<std::ptrdiff_t>(index), m_steps.end(),
                      [](const Planned &p) { return !isDirective(p.command); }));
}

// Checks one command and appends it to the plan. Nothing is stored until its argument has passed,
// and commands have to arrive in order because address directives act on the ones after them.
// words must hold at least the name.
std::optional<Message> Planner::add(const CommandText &command)
{
    const CommandInfo *info = findCommand(command.words.front());
    if (!info)
        return usage(QStringLiteral("unknown command '%1'").arg(quoted(command.words.front())),
                     QStringLiteral("未知命令 '%1'").arg(quoted(command.words.front())),
                     command.line);
    // value(1) gives an empty string for a command without an argument, where an index would run
    // past the end.
    const QString argument = command.words.value(1);
    Plan::Planned p;
    p.line = static_cast<std::uint32_t>(command.line);
    p.command = info->command;
    // Unset for directives and for the mode row; a mode's command id is filled in once its
    // argument is known.
    if (info->spec)
        p.commandId = info->spec->id;
    // Each step keeps the address in force when it was added, so a later address directive does
    // not change it.
    p.address = static_cast<std::uint8_t>(m_address);
    bool good = true;
    switch (info->argument) {
    case Argument::None:
        break;
    case Argument::Mode: {
        const auto &modes = modeTable();
        const auto found = std::find_if(modes.begin(), modes.end(), [&](const ModeInfo &m) {
            return argument == QLatin1String(m.name);
        });
        good = found != modes.end();
        if (good)
            p.commandId = found->spec->id;
        break;
    }
    case Argument::Address: {
        // Two different things take an address: a command that carries one in its frame, with
        // limits from its spec, and the address directive, which has no spec and uses the general
        // range.
        const auto next = info->spec ? decimal(argument, info->spec->low, info->spec->high)
                                     : decimal(argument, kFirstAddress, kLastAddress);
        good = next.has_value();
        // The 0 for a refused argument is only a filler; the check after the switch returns before
        // p is stored.
        p.value = static_cast<std::uint8_t>(next.value_or(0));
        break;
    }
    case Argument::Id: {
        const auto id = idNumber(argument);
        good = id.has_value();
        p.id = id.value_or(0);
        break;
    }
    case Argument::Rate: {
        const auto code = baudCode(argument);
        good = code.has_value();
        p.value = static_cast<std::uint8_t>(code.value_or(0));
        break;
    }
    }
    if (!good)
        return badArgument(*info, argument, command.line);
    // The directive takes effect during planning: it changes m_address for the commands that
    // follow and adds no step, so it does not count towards kMostSteps either.
    if (info->command == Command::Address) {
        m_address = p.value;
        // Without this, an expect line after the directive would attach itself to the command
        // before it.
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
    // A rate change is a step of its own, but it has no reply to check, so an expectation after it
    // is refused.
    m_lastIsCommand = info->command != Command::Baud;
    m_lastExpected = false;
    // Has to come after the step was pushed and the flags were set, because expect() works on the
    // last step.
    if (command.expect)
        return expect(*command.expect, command.line);
    return std::nullopt;
}

// Attaches an expectation to the step added last, whether it comes from the command itself or from
// a script line of its own.
std::optional<Message> Planner::expect(const QString &text, int line)
{
    // Also guards back() below: add sets this flag only after pushing a step, and clears it for
    // address and baud.
    if (!m_lastIsCommand)
        return usage(QStringLiteral("expect follows the command whose reply it checks"),
                     QStringLiteral("expect 须跟在它所检查的命令之后"), line);
    if (m_lastExpected)
        return usage(QStringLiteral("one expectation per command"),
                     QStringLiteral("每条命令只能有一个 expect"), line);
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
        // Whatever is not one of the four words must be hex pairs, so a misspelt word ends in the
        // message below.
        const auto bytes = protocol::parseHexPairs(text.toStdString());
        if (bytes && m_plan.m_expected.size() + bytes->size() > kMostExpectedBytes)
            return usage(QStringLiteral("more than %1 bytes of expected replies in one run")
                             .arg(kMostExpectedBytes),
                         QStringLiteral("一次运行的预期回复超过 %1 字节").arg(kMostExpectedBytes),
                         line);
        // Empty bytes are refused because "none" is the way to expect no reply. The size is stored
        // in 16 bits and the offset in 32, so kLongestReply and kMostExpectedBytes have to stay
        // within those.
        if (!bytes || bytes->empty() || bytes->size() > kLongestReply)
            return usage(
                QStringLiteral("expect takes hex digit pairs, reply, valid, echo or none, not '%1'")
                    .arg(quoted(text)),
                QStringLiteral("expect 须为十六进制数字对、reply、valid、echo 或 none，而不是 '%1'")
                    .arg(quoted(text)),
                line);
        p.expect = Expect::Bytes;
        // The offset must be taken before the bytes are appended. With 6 bytes already stored, a
        // 4-byte expectation gets offset 6 and size 4, and Plan::step later copies bytes 6 to 9.
        p.expectedAt = static_cast<std::uint32_t>(m_plan.m_expected.size());
        p.expectedSize = static_cast<std::uint16_t>(bytes->size());
        m_plan.m_expected.insert(m_plan.m_expected.end(), bytes->begin(), bytes->end());
    }
    return std::nullopt;
}

std::optional<Message> Planner::scriptLine(QStringView text, int line)
{
    static const QRegularExpression blanks(QStringLiteral("\\s+"));
    // A '#' starts a comment anywhere, even inside a word. The split counts a carriage return as a
    // blank, so lines ending in CR LF read the same as those ending in LF.
    const qsizetype hash = text.indexOf(QLatin1Char('#'));
    const QStringList words =
        (hash < 0 ? text : text.left(hash)).toString().split(blanks, Qt::SkipEmptyParts);
    if (words.isEmpty())
        return std::nullopt;
    if (words.front() == QLatin1String("expect")) {
        // Because the line is split at blanks, hex pairs have to be written without them: "expect
        // 01 06" is three words and is refused.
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
    // In a script, --expect is accepted only as the last two words after the command; any other
    // option falls through to the refusal below.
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
    // Left uninitialised because read() fills it; only the first n bytes are looked at.
    QByteArray block(kBlock, Qt::Uninitialized);
    QByteArray pending; // the line so far, never more than kLongestLine + 1 bytes
    int line = 0;
    bool atEnd = false;
    while (!atEnd) {
        const qint64 n = in.read(block.data(), kBlock);
        atEnd = n <= 0;
        // On the last pass n may be 0 or negative. The limit keeps the view's length from going
        // below zero and leaves it empty, so that only a line still pending is handled.
        QByteArrayView rest(block.constData(), std::max<qint64>(n, 0));
        while (!rest.isEmpty() || (atEnd && !pending.isEmpty())) {
            const qsizetype newline = rest.indexOf('\n');
            const QByteArrayView piece = newline < 0 ? rest : rest.first(newline);
            // Checked before the piece is appended, so an endless line cannot make pending grow.
            // The limit counts bytes without the newline, and line + 1 is the number of the line
            // still being read.
            if (pending.size() + piece.size() > kLongestLine)
                return usage(QStringLiteral("the line is longer than %1 bytes").arg(kLongestLine),
                             QStringLiteral("该行超过 %1 字节").arg(kLongestLine), line + 1);
            pending += piece;
            // The block ended in the middle of a line: keep the piece and read on.
            if (newline < 0 && !atEnd)
                break;
            rest = newline < 0 ? QByteArrayView() : rest.sliced(newline + 1);
            ++line;
            // Decoding waits for the whole line, so a UTF-8 character cut by the edge of a block
            // is joined again first.
            if (auto error = planner.scriptLine(QString::fromUtf8(pending), line))
                return error;
            pending.clear();
        }
    }
    // Directives alone do not count, since framesFrom leaves them out: a script with nothing but
    // rate and address changes is refused.
    if (planner.plan().framesFrom(0) == 0)
        return usage(QStringLiteral("the script holds no command"),
                     QStringLiteral("脚本中没有命令"));
    return std::nullopt;
}

std::optional<Message> parseArguments(const QStringList &arguments, Options &options,
                                      std::vector<CommandText> &commands)
{
    // Commands and options mix: a command's words, and the --expect after
    // it, belong where they stand, and "--" ends the options. This pass sorts
    // the arguments, in order, into commands and the options it hands to
    // QCommandLineParser; it stops at the first fault in the words, which
    // is reported unless an option's value before it is at fault.
    std::vector<Given> given;
    // The parser skips the first entry as the program name.
    QStringList forParser{QStringLiteral("alarm-cli")};
    std::optional<Message> fault;
    bool optionsEnded = false;
    qsizetype at = 0;
    while (at < arguments.size() && !fault) {
        const QString &argument = arguments[at];
        if (!optionsEnded && argument == QLatin1String("--")) {
            optionsEnded = true;
            ++at;
            continue;
        }
        // A word starting with two dashes is always treated as an option, so a misspelt one is
        // reported as an unknown option. One with a single dash must match the table exactly,
        // otherwise it is read as a command.
        const bool isOption =
            !optionsEnded && (argument.startsWith(QLatin1String("--")) || findOption(argument));
        // Scan only sets a flag and does not enter the command list; checkCombination turns down a
        // mix of the two.
        if (!isOption && argument == QLatin1String("scan")) {
            options.scan = true;
            ++at;
            continue;
        }
        if (isOption) {
            const OptionInfo *info = nullptr;
            fault = takeOption(arguments, at, forParser, info);
            // Keeps how many commands came before the option, which is what lets --expect find its
            // command later.
            if (!fault)
                given.push_back({info, commands.size()});
            continue;
        }
        CommandText command;
        fault = takeCommand(arguments, at, 0, command);
        if (!fault)
            commands.push_back(command);
    }

    QCommandLineParser parser;
    for (const OptionInfo &info : optionTable())
        parser.addOption(info.option);
    // parse() only reports a failure, whereas process() would print and exit by itself. Its text
    // exists in one language, so it fills both halves of the message.
    if (!parser.parse(forParser))
        return usage(parser.errorText(), parser.errorText());
    // Each option's values in the order given, the last one holding.
    std::map<Opt, qsizetype> taken;
    Combination combination;
    for (const Given &g : given) {
        const QStringList values = parser.values(g.info->option);
        // The parser returns the values of one option in order, and taken counts how many were
        // used. With "--expect echo" after the first command and "--expect none" after the second,
        // the first use gets index 0 and the second index 1. A flag has no values, so value()
        // gives an empty string.
        const QString value = values.value(taken[g.info->opt]++);
        if (auto error = applyOption(g, value, options, commands))
            return error;
        combination.port = combination.port || g.info->opt == Opt::Com;
        combination.device = combination.device || g.info->opt == Opt::Device;
        combination.scanOption = combination.scanOption || g.info->opt == Opt::Bauds
            || g.info->opt == Opt::Addresses || g.info->opt == Opt::All;
    }
    // Comes after the loop on purpose: a bad option value that stands before the faulty word is
    // reported first.
    if (fault)
        return fault;
    // Skips the check of combinations, because --help alone would otherwise be refused for having
    // no command. A fault in the words before this point is still reported.
    if (options.help || options.version)
        return std::nullopt;
    return checkCombination(options, commands, combination);
}

QString helpText()
{
    // This parser only formats the usage line and the options and parses nothing; the sections on
    // commands, directives, scan and exit status are appended to its text.
    QCommandLineParser parser;
    for (const OptionInfo &info : optionTable())
        parser.addOption(info.option);
    const QString program = QCoreApplication::arguments().value(0, QStringLiteral("alarm-cli"));
    // Qt prints the description right under its own "Usage:" line, so the first two lines continue
    // that line with the other ways to call the program.
    parser.setApplicationDescription(
        QStringLiteral(
            "   or: %1 [options] --script FILE\n"
            "   or: %1 [--bauds LIST] [--addresses FROM-TO] [--all] [options] scan\n"
            "Sends the alarm tester's command frames from the command line or a script,\n"
            "one after another on one open port, and prints each frame sent with the\n"
            "reply that came back, in hex as the window shows them. A command counts as\n"
            "sent once all its bytes have left for the line; each must get a reply\n"
            "unless its expectation says none.")
            .arg(program));
    parser.addPositionalArgument(QStringLiteral("--"),
                                 QStringLiteral("the arguments after it are commands"),
                                 QStringLiteral("[--]"));
    parser.addPositionalArgument(QStringLiteral("COMMAND"),
                                 QStringLiteral("a command or a directive, below"),
                                 QStringLiteral("COMMAND [ARG] [--expect WHAT] [COMMAND...]"));
    QString text = parser.helpText();
    text += QStringLiteral("\nCommands (in brackets, the window's button that sends the same "
                           "frame):\n");
    auto row = [&text](const QString &usageText, const QString &caption, const QString &summary) {
        text +=
            QStringLiteral("  %1 %2%3\n")
                .arg(usageText, -26)
                .arg(summary, caption.isEmpty() ? QString() : QStringLiteral(" [%1]").arg(caption));
    };
    // Each mode gets a line of its own with its button's caption, but all share the summary of the
    // table's mode row. That row is then skipped in the loop below, which would otherwise list the
    // modes again.
    for (const ModeInfo &m : modeTable())
        row(QLatin1String(m.spec->word), QString::fromUtf8(m.caption), commandTable()[0].summary);
    for (const CommandInfo &info : commandTable()) {
        if (info.argument == Argument::Mode)
            continue;
        const QString arg = argumentName(info.argument);
        row(arg.isEmpty() ? QLatin1String(info.name)
                          : QStringLiteral("%1 %2").arg(QLatin1String(info.name), arg),
            QString::fromUtf8(info.caption), info.summary);
    }
    text += QStringLiteral("\nDirectives (on the command line or a script line of their own):\n");
    // The placeholders are written out here, as argumentName would give NEW for an address, and
    // the summaries are fetched by their position in directiveTable.
    row(QStringLiteral("address N"), {}, directiveTable()[0].summary);
    row(QStringLiteral("baud RATE"), {}, directiveTable()[1].summary);
    text += QStringLiteral("\nScan:\n");
    row(QStringLiteral("scan"), {},
        QStringLiteral("list the units that answer %1, rate by rate")
            .arg(QLatin1String(protocol::command(protocol::CommandId::ReadAddress).word)));
    text += QStringLiteral(
                "\nExit status: 0 all done and every expectation met (scan: a unit found),\n"
                "1 a reply missed its expectation or none came (the run stops there; scan:\n"
                "nothing answered), 2 bad usage, 3 the port could not be opened or would not\n"
                "take a rate, 4 the port was lost, 5 a frame did not leave for the line\n"
                "within %1 ms plus twice its time on the line (the far end takes no bytes),\n"
                "6 standard output or standard error could not be written.\n")
                .arg(kDrainBoundMs);
    return text;
}

} // namespace cli
