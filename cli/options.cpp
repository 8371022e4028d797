// SPDX-FileCopyrightText: 2026 the alarm-tester authors
//
// SPDX-License-Identifier: MIT

#include "cli/options.h"

#include <QCommandLineParser>
#include <QCoreApplication>
#include <algorithm>
#include <map>

#include "cli/plan.h"
#include "cli/timing.h"
#include "commandline/commandline.h"

namespace cli {
namespace {
using protocol::kFirstAddress;
using protocol::kFirstPort;
using protocol::kLastAddress;
using protocol::kLastPort;
// The upper limit of both --wait and --gap: one minute.
constexpr int kLongestMs = 60000;

// An expectation for the last of the first count commands.
std::optional<Message> attachExpectation(std::vector<CommandText> &commands, std::size_t count,
                                         const QString &text, int line)
{
    // No command stands before the expectation, so there is nothing whose reply it could check.
    if (count == 0)
        return expectWithoutCommandMessage(line);
    // Counts the commands up to where the option stood, not all of them. In "mode off --expect
    // echo baud 9600" the count is 1, so the expectation goes to mode off although baud is in the
    // list by now. The count must not exceed the list's size.
    CommandText &command = commands[count - 1];
    if (command.expect)
        return secondExpectationMessage(line);
    // Stored as written; its wording is not checked here.
    command.expect = text;
    return std::nullopt;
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
// Ties the parser's option to a value applyOption can switch on.
struct OptionInfo {
    Opt opt;
    QCommandLineOption option;
};
// The one source for recognising options, setting up the parser and printing the help. It is
// static and constant, so the pointers that findOption returns and Given keeps stay valid.
const std::vector<OptionInfo> &optionTable()
{
    // An empty valueName marks an option that takes no value; takeOption and withClustersSplit
    // both go by that. The last two parameters change places because QCommandLineOption wants the
    // description before the value's name.
    const auto row = [](Opt opt, const QStringList &names, const QString &valueName,
                        const QString &description) {
        return OptionInfo{opt, QCommandLineOption(names, description, valueName)};
    };
    static const std::vector<OptionInfo> table = {
        row(Opt::Com, {QStringLiteral("com")}, QStringLiteral("N"),
            QStringLiteral("port COMn, mapped as the window maps it (%1 to %2, default 1)")
                .arg(kFirstPort)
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
                           "rate: 3.5 characters, 1.75 ms above 19200, plus what a receive FIFO "
                           "or a USB adapter's latency timer holds back: 46 ms at 1200, 61 at "
                           "2400, 20 ms at 9600, 18 ms at 19200 and above)")),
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
    // Compares the whole spelling, dashes included, so "-q" and "--quiet" both find the same row
    // while "-quiet" does not. Anything from "=" on has to be cut off before the call.
    for (const OptionInfo &o : optionTable()) {
        const QStringList names = o.option.names();
        if (std::any_of(names.begin(), names.end(),
                        [&](const QString &name) { return commandline::spelled(name) == written; }))
            return &o;
    }
    return nullptr;
}

// The Chinese text puts the kind of value after the range, so its markers are numbered in a
// different order from the English ones.
Message outOfRange(const QString &option, int low, int high, const QString &what,
                   const QString &chineseWhat)
{
    return usage(
        QStringLiteral("%1 takes %2 from %3 to %4").arg(option, what).arg(low).arg(high),
        QStringLiteral("%1 须为 %2 到 %3 的%4").arg(option).arg(low).arg(high).arg(chineseWhat));
}

// target is written only when the number is good, so a refused value leaves the earlier setting in
// place.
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
    // A later --bauds replaces the list of an earlier one instead of adding to it.
    options.scanRates.clear();
    // split keeps empty parts, so the gap in "9600,,1200" is checked as a rate like the others.
    // The order given is kept: "9600,1200,9600" becomes 9600, 1200.
    for (const QString &rate : value.split(QLatin1Char(','))) {
        if (!baudCode(rate))
            return usage(QStringLiteral("--bauds takes rates from %1, not '%2'")
                             .arg(ratesText(), quoted(rate)),
                         QStringLiteral("--bauds 须为 %1 中的速率，而不是 '%2'")
                             .arg(ratesText(), quoted(rate)));
        // A rate given twice is scanned once: a unit found twice is one unit.
        if (std::find(options.scanRates.begin(), options.scanRates.end(), rate.toInt())
            == options.scanRates.end())
            options.scanRates.push_back(rate.toInt());
    }
    return std::nullopt;
}

// Takes a range or a single address: "5-9" gives 5 to 9, and "5" gives 5 to 5.
std::optional<Message> applyAddresses(const QString &value, Options &options)
{
    const QStringList ends = value.split(QLatin1Char('-'));
    const auto from = decimal(ends.value(0), kFirstAddress, kLastAddress);
    // With anything but two parts, to copies from. That is right for one part; three or more, as
    // in "5-9-12", are refused by the size test below.
    const auto to = ends.size() == 2 ? decimal(ends[1], kFirstAddress, kLastAddress) : from;
    // Both ends must be present before they are compared, so the order of these tests matters.
    // "9-5" fails the last one.
    if (ends.size() > 2 || !from || !to || *from > *to)
        return usage(QStringLiteral("--addresses takes FROM-TO, from %1 to %2, not '%3'")
                         .arg(kFirstAddress)
                         .arg(kLastAddress)
                         .arg(quoted(value)),
                     QStringLiteral("--addresses 须为 %1 到 %2 的 起-止，而不是 '%3'")
                         .arg(kFirstAddress)
                         .arg(kLastAddress)
                         .arg(quoted(value)));
    // Set only once both ends are good, so scanFrom is at most scanTo and both are valid
    // addresses.
    options.scanFrom = *from;
    options.scanTo = *to;
    return std::nullopt;
}

// An option where it stands: the commands before it are the first
// commandsBefore.
struct Given {
    // Points into optionTable, which outlives the parsing.
    const OptionInfo *info;
    // Lets --expect find its command after the first pass has already collected all of them.
    std::size_t commandsBefore;
};

// Called by parseArguments for each option in the order given, so a repeated single-valued option
// ends with its last value. The returned error ends the parsing, and options may be partly filled
// by then.
std::optional<Message> applyOption(const Given &given, const QString &value, Options &options,
                                   std::vector<CommandText> &commands)
{
    const OptionInfo &info = *given.info;
    // Messages name the option by its last listed name, so "-q" is spoken of as "--quiet" because
    // the table lists the short name first.
    const QString name = commandline::spelled(info.option.names().constLast());
    switch (info.opt) {
    case Opt::Com:
        return applyNumber(name, value, kFirstPort, kLastPort, QStringLiteral("a port number"),
                           QStringLiteral("端口号"), options.com);
    case Opt::Address:
        return applyNumber(name, value, kFirstAddress, kLastAddress, QStringLiteral("an address"),
                           QStringLiteral("地址"), options.address);
    case Opt::Wait:
        // Records that --wait was on the command line, which the number alone cannot show when it
        // equals the default.
        options.waitGiven = true;
        return applyNumber(name, value, 0, kLongestMs, QStringLiteral("milliseconds"),
                           QStringLiteral("毫秒数"), options.waitMs);
    // Unlike --wait, which may be 0, a gap is at least 1 ms. A refused value leaves 0 in gapMs,
    // but the error returned with it ends the parsing.
    case Opt::Gap: {
        int gap = 0;
        auto error = applyNumber(name, value, 1, kLongestMs, QStringLiteral("milliseconds"),
                                 QStringLiteral("毫秒数"), gap);
        options.gapMs = gap;
        return error;
    }
    case Opt::Baud:
        // baudCode serves only as the check here; options keep the rate itself, not its code. The
        // text is known to be plain digits afterwards, so toInt cannot fail.
        if (!baudCode(value))
            return usage(QStringLiteral("--baud takes one of %1").arg(ratesText()),
                         QStringLiteral("--baud 须为 %1 之一").arg(ratesText()));
        options.baud = value.toInt();
        return std::nullopt;
    case Opt::Device:
        // An empty path can come from "--device=" with nothing after it, which takeOption lets
        // through because the "=" is there.
        if (value.isEmpty())
            return usage(QStringLiteral("--device takes a device path"),
                         QStringLiteral("--device 须为设备路径"));
        options.device = value;
        return std::nullopt;
    // The path is not looked at here, so a file that cannot be read shows up only when the script
    // is opened.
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
        // Only noted here; the options after it are still read and can still fail.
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
    // Moves past the option's name at once, so at already points at a possible value in the checks
    // below.
    const QString &argument = arguments[at++];
    // Only the first "=" separates, so a value may contain more: "--device=a=b" gives the path
    // "a=b".
    const qsizetype equals = argument.indexOf(QLatin1Char('='));
    const QString name = equals < 0 ? argument : argument.left(equals);
    found = findOption(name);
    if (!found)
        return usage(QStringLiteral("unknown option '%1'").arg(quoted(name)),
                     QStringLiteral("未知选项 '%1'").arg(quoted(name)));
    const bool takesValue = !found->option.valueName().isEmpty();
    // Tests for the sign, not for text after it, so "--json=" is refused just like "--json=1".
    if (!takesValue && equals >= 0)
        return usage(QStringLiteral("%1 takes no value").arg(name),
                     QStringLiteral("%1 不带取值").arg(name));
    // A separate value needs an argument after the name. Checking it here gives a message in both
    // languages before the parser sees the option.
    if (takesValue && equals < 0 && at >= arguments.size())
        return usage(QStringLiteral("%1 needs a value").arg(name),
                     QStringLiteral("%1 缺少取值").arg(name));
    // Passed on unchanged, with any "=value" still attached, as the parser splits it again itself.
    forParser << argument;
    // The next argument is the value whatever it looks like, which is how "--script -" gets its
    // dash.
    if (takesValue && equals < 0)
        forParser << arguments[at++];
    return std::nullopt;
}

// Single-letter options that take no value may be written together, "-qV"
// for "-q -V"; anything else stays as written (and is refused by name if it
// is no option).
QStringList withClustersSplit(const QStringList &arguments)
{
    // Goes letter by letter: "-qV" becomes "-q", "-V". In "-qx", x is no option, so the letters
    // found so far are thrown away and "-qx" stays whole.
    QStringList split;
    bool optionsEnded = false;
    for (const QString &argument : arguments) {
        // Stays true once "--" is seen, since everything after it is a command's word and must not
        // be split.
        optionsEnded = optionsEnded || argument == QLatin1String("--");
        // A candidate has one dash and at least two letters, and is not an option as it stands.
        const bool cluster = !optionsEnded && argument.size() > 2
            && argument.startsWith(QLatin1Char('-')) && argument[1] != QLatin1Char('-')
            && !findOption(argument);
        QStringList letters;
        // For anything that is no cluster the condition fails at once and letters stays empty,
        // which below means keeping the argument as written.
        for (qsizetype k = 1; cluster && k < argument.size(); ++k) {
            const QString letter = QStringLiteral("-") + argument[k];
            const OptionInfo *info = findOption(letter);
            // A letter whose option takes a value also stops the split, as it would be unclear
            // which text is the value.
            if (!info || !info->option.valueName().isEmpty()) {
                letters.clear();
                break;
            }
            letters << letter;
        }
        split << (letters.isEmpty() ? QStringList{argument} : letters);
    }
    return split;
}

// Which of the options that go together, or not at all, were given.
struct Combination {
    // Noted from the options given, since Options has a default port and so cannot tell whether
    // --com was written.
    bool port = false;
    bool device = false;
    // True after any of --bauds, --addresses or --all, which have no effect without scan.
    bool scanOption = false;
};

// The first rule broken is the one reported. It needs the complete list of commands and options,
// so it runs last.
std::optional<Message> checkCombination(const Options &options,
                                        const std::vector<CommandText> &commands,
                                        const Combination &given)
{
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
    // Reached only when nothing at all was asked for. Directives count as commands here; prepare
    // in cli/main.cpp refuses a command line that holds nothing but directives.
    if (!options.scan && !options.script && commands.empty())
        return noCommandMessage();
    return std::nullopt;
}
} // namespace

// Works in two passes: the first splits the arguments by place, the second applies the options'
// values. On an error, options and commands may be partly filled and are not to be used.
std::optional<Message> parseArguments(const QStringList &written, Options &options,
                                      std::vector<CommandText> &commands)
{
    const QStringList arguments = withClustersSplit(written);
    // Commands and options mix: a command's words, and the --expect after
    // it, belong where they stand, and "--" ends the options. This pass sorts
    // the arguments, in order, into commands and the options it hands to
    // QCommandLineParser; it stops at the first fault in the words, which
    // is reported unless an option's value before it is at fault.
    std::vector<Given> given;
    // QCommandLineParser::parse takes the first entry for the program's name and skips it, so
    // without this one the first option would be lost.
    QStringList forParser{QStringLiteral("alarm-cli")};
    std::optional<Message> fault;
    bool optionsEnded = false;
    qsizetype at = 0;
    while (at < arguments.size() && !fault) {
        const QString &argument = arguments[at];
        // Only the first "--" ends the options; another one after it is read as a command's word
        // and refused as unknown.
        if (!optionsEnded && argument == QLatin1String("--")) {
            optionsEnded = true;
            ++at;
            continue;
        }
        // Anything with two dashes counts as an option even if unknown, so the message speaks of
        // an option. With a single dash only known options do; the rest goes to takeCommand and is
        // refused as an unknown command.
        const bool isOption =
            !optionsEnded && (argument.startsWith(QLatin1String("--")) || findOption(argument));
        // scan is a word and not an option, so it also works after "--". Where it stands as the
        // argument of a command, takeCommand has already taken it.
        if (!isOption && argument == QLatin1String("scan")) {
            options.scan = true;
            ++at;
            continue;
        }
        if (isOption) {
            const OptionInfo *info = nullptr;
            // info is set only when there is no fault, and only then is it stored. The number of
            // commands so far marks the option's place among them.
            fault = takeOption(arguments, at, forParser, info);
            if (!fault)
                given.push_back({info, commands.size()});
            continue;
        }
        CommandText command;
        // Moves at past the command and its argument. On a fault the loop ends, so an unknown word
        // that leaves at unmoved cannot be read again.
        fault = takeCommand(arguments, at, 0, command);
        if (!fault)
            commands.push_back(command);
    }

    QCommandLineParser parser;
    for (const OptionInfo &info : optionTable())
        parser.addOption(info.option);
    // The parser has a single error text, so it fills both languages.
    if (!parser.parse(forParser))
        return usage(parser.errorText(), parser.errorText());
    // Each option's values in the order given, the last one holding.
    std::map<Opt, qsizetype> taken;
    Combination combination;
    // Goes through the options in the order written. With "--wait 100 --wait 200" the parser lists
    // both values for wait; the first round takes index 0, the second index 1, and 200 remains.
    // Each option has its own index, which the map starts at 0.
    for (const Given &g : given) {
        const QStringList values = parser.values(g.info->option);
        // An option without a value has nothing in the list and gets an empty string, which
        // applyOption does not look at for it.
        const QString value = values.value(taken[g.info->opt]++);
        if (auto error = applyOption(g, value, options, commands))
            return error;
        combination.port = combination.port || g.info->opt == Opt::Com;
        combination.device = combination.device || g.info->opt == Opt::Device;
        combination.scanOption = combination.scanOption || g.info->opt == Opt::Bauds
            || g.info->opt == Opt::Addresses || g.info->opt == Opt::All;
    }
    // Held back until here so that a bad option value standing before the faulty word is reported
    // first.
    if (fault)
        return fault;
    // Help and version need no command, so the checks that would ask for one are skipped.
    if (options.help || options.version)
        return std::nullopt;
    return checkCombination(options, commands, combination);
}

// Needs a QCoreApplication, because the program's name is taken from its arguments. The parser
// lays out the usage and the options; the commands, directives, scan and exit status are added as
// plain text after it.
QString helpText()
{
    QCommandLineParser parser;
    for (const OptionInfo &info : optionTable())
        parser.addOption(info.option);
    const QString program = QCoreApplication::arguments().value(0, QStringLiteral("alarm-cli"));
    // The parser prints the description straight after its own usage line, so the text opens with
    // two "or:" lines that continue it.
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
    // These entries only shape the help. The third text is how the argument appears in the usage
    // line; parseArguments sorts out the real words itself.
    parser.addPositionalArgument(QStringLiteral("--"),
                                 QStringLiteral("the arguments after it are commands"),
                                 QStringLiteral("[--]"));
    parser.addPositionalArgument(QStringLiteral("COMMAND"),
                                 QStringLiteral("a command or a directive, below"),
                                 QStringLiteral("COMMAND [ARG] [--expect WHAT] [COMMAND...]"));
    QString text = parser.helpText();
    text += QStringLiteral("\nCommands (in brackets, the window's button that sends the same "
                           "frame):\n");
    // The negative width pads the usage on the right to 26 characters so that the summaries line
    // up; a longer one is not cut but pushes its summary along. The brackets appear only when
    // there is a caption.
    auto row = [&text](const QString &usageText, const QString &caption, const QString &summary) {
        text +=
            QStringLiteral("  %1 %2%3\n")
                .arg(usageText, -26)
                .arg(summary, caption.isEmpty() ? QString() : QStringLiteral(" [%1]").arg(caption));
    };
    // Each mode gets a line with its own button, but they all share the summary of the mode row at
    // index 0 of the command table.
    for (const ModeInfo &m : modeTable())
        row(QString::fromStdString(protocol::commandWords(*m.spec)), QString::fromUtf8(m.caption),
            commandTable()[0].summary);
    for (const CommandInfo &info : commandTable()) {
        // The mode row is skipped because the modes have just been listed one by one.
        if (info.takesMode())
            continue;
        const QString arg = argumentName(info);
        row(arg.isEmpty() ? QLatin1String(info.name)
                          : QStringLiteral("%1 %2").arg(QLatin1String(info.name), arg),
            QString::fromUtf8(info.caption), info.summary);
    }
    text += QStringLiteral("\nDirectives (on the command line or a script line of their own):\n");
    // Relies on address being the first row of directiveTable and baud the second.
    row(QStringLiteral("address N"), {}, directiveTable()[0].summary);
    row(QStringLiteral("baud RATE"), {}, directiveTable()[1].summary);
    text += QStringLiteral("\nScan:\n");
    // Takes the probe's word from the command set, so the help names it as it is typed.
    row(QStringLiteral("scan"), {},
        QStringLiteral("find the first unit that answers %1, rate by rate (all of them with "
                       "--all); each answer is confirmed by a second probe")
            .arg(QLatin1String(protocol::command(protocol::CommandId::ReadAddress).word)));
    // The time limit is filled in from kDrainBoundMs, so the text follows a change of that
    // constant. The status numbers are written out and have to be kept in step with the Exit
    // values in cli/messages.h.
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
