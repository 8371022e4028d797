// SPDX-FileCopyrightText: 2026 the alarm-tester authors
//
// SPDX-License-Identifier: MIT

#include "cli/script.h"

#include <QRegularExpression>
#include <algorithm>

#include "protocol/hex.h"

namespace cli {
namespace {
constexpr int kFirstAddress = 1;
constexpr int kLastAddress = 254;
constexpr int kLastPort = 128;
constexpr int kLongestMs = 60000;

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

// Plain decimal digits within [low, high]; no sign, no blanks.
std::optional<int> decimal(const QString &text, int low, int high)
{
    if (text.isEmpty() || text.size() > 9
        || !std::all_of(text.begin(), text.end(), [](QChar c) { return c.isDigit(); }))
        return std::nullopt;
    const int value = text.toInt();
    if (value < low || value > high)
        return std::nullopt;
    return value;
}

std::optional<int> baudCode(const QString &text)
{
    const auto rate = decimal(text, 1, 1 << 30);
    const auto *end = protocol::kBaudRates.end();
    const auto *found = rate ? std::find(protocol::kBaudRates.begin(), end, *rate) : end;
    if (found == end)
        return std::nullopt;
    return static_cast<int>(found - protocol::kBaudRates.begin());
}

// The three fixed sequences that carry no address.
bool isMaintenance(Command command)
{
    return command == Command::ReadParams || command == Command::Defaults
        || command == Command::Reset;
}

const CommandInfo *findCommand(const QString &name)
{
    for (const CommandInfo &info : commandTable()) {
        if (name == QLatin1String(info.name))
            return &info;
    }
    return nullptr;
}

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
    const QString &name = words[at];
    const CommandInfo *info = findCommand(name);
    if (!info)
        return usage(QStringLiteral("unknown command '%1'").arg(name),
                     QStringLiteral("未知命令 '%1'").arg(name), line);
    out = {{name}, std::nullopt, line};
    ++at;
    if (info->argument == Argument::None)
        return std::nullopt;
    if (at >= words.size())
        return usage(QStringLiteral("%1 needs %2").arg(name, argumentName(info->argument)),
                     QStringLiteral("%1 缺少参数 %2").arg(name, argumentName(info->argument)),
                     line);
    out.words << words[at++];
    return std::nullopt;
}

std::optional<Message> attachExpectation(std::vector<CommandText> &commands, const QString &text,
                                         int line)
{
    if (commands.empty())
        return usage(QStringLiteral("expect follows the command whose reply it checks"),
                     QStringLiteral("expect 须跟在它所检查的命令之后"), line);
    if (commands.back().expect)
        return usage(QStringLiteral("one expectation per command"),
                     QStringLiteral("每条命令只能有一个 expect"), line);
    commands.back().expect = text;
    return std::nullopt;
}

std::optional<protocol::Bytes> frameFor(const CommandInfo &info, const QString &argument,
                                        std::uint8_t address)
{
    using namespace protocol;
    switch (info.command) {
    case Command::Mode:
        for (const ModeInfo &m : modeTable()) {
            if (argument == QLatin1String(m.name))
                return withChecksum(setModeFrame(address, m.mode));
        }
        return std::nullopt;
    case Command::ReadAddress:
        return withChecksum(readAddressFrame(address));
    case Command::SetAddress:
        if (const auto next = decimal(argument, kFirstAddress, kLastAddress))
            return withChecksum(writeAddressFrame(address, static_cast<std::uint8_t>(*next)));
        return std::nullopt;
    case Command::ReadId:
        return withChecksum(readIdFrame(address));
    case Command::SetId: {
        if (argument.size() != kIdDigitCount)
            return std::nullopt;
        IdDigits digits{};
        for (int k = 0; k < kIdDigitCount; ++k) {
            const auto digit = digitFromText(argument.mid(k, 1).toStdString());
            if (!digit)
                return std::nullopt;
            digits[k] = *digit;
        }
        return withChecksum(writeIdFrame(address, digits));
    }
    case Command::SetBaud:
        if (const auto code = baudCode(argument))
            return withChecksum(writeBaudFrame(address, static_cast<std::uint8_t>(*code)));
        return std::nullopt;
    case Command::ReadParams:
        return maintenanceBytes(Maintenance::ReadParameters);
    case Command::Defaults:
        return maintenanceBytes(Maintenance::RestoreDefaults);
    case Command::Reset:
        return maintenanceBytes(Maintenance::Reset);
    }
    return std::nullopt;
}

Message badArgument(const CommandInfo &info, const QString &argument, int line)
{
    switch (info.argument) {
    case Argument::Mode:
        return usage(QStringLiteral("mode takes one of %1, not '%2'").arg(modesText(), argument),
                     QStringLiteral("mode 须为 %1 之一，而不是 '%2'").arg(modesText(), argument),
                     line);
    case Argument::Address:
        return usage(
            QStringLiteral("set-address takes a new address from 1 to 254, not '%1'").arg(argument),
            QStringLiteral("set-address 须为 1 到 254 的新地址，而不是 '%1'").arg(argument), line);
    case Argument::Id:
        return usage(QStringLiteral("set-id takes exactly 15 digits, not '%1'").arg(argument),
                     QStringLiteral("set-id 须为 15 位数字，而不是 '%1'").arg(argument), line);
    case Argument::Rate:
    case Argument::None:
        break;
    }
    return usage(QStringLiteral("set-baud takes one of %1, not '%2'").arg(ratesText(), argument),
                 QStringLiteral("set-baud 须为 %1 之一，而不是 '%2'").arg(ratesText(), argument),
                 line);
}

std::optional<protocol::Bytes> expectedBytes(const QString &text, const protocol::Bytes &sent)
{
    if (text == QLatin1String("echo"))
        return sent;
    if (text == QLatin1String("none"))
        return protocol::Bytes{};
    return protocol::parseHexPairs(text.toStdString());
}

// Options of the command line; those with a value take it as the next
// argument or after "=".
enum class Opt {
    Com,
    Device,
    Baud,
    Address,
    Wait,
    Quiet,
    Json,
    DryRun,
    Script,
    Expect,
    Help,
    Version
};
struct OptionInfo {
    const char *name;
    Opt opt;
    bool takesValue;
};
constexpr OptionInfo kOptions[] = {
    {"--com", Opt::Com, true},          {"--device", Opt::Device, true},
    {"--baud", Opt::Baud, true},        {"--address", Opt::Address, true},
    {"--wait", Opt::Wait, true},        {"--quiet", Opt::Quiet, true},
    {"--json", Opt::Json, false},       {"--dry-run", Opt::DryRun, false},
    {"--script", Opt::Script, true},    {"--expect", Opt::Expect, true},
    {"--help", Opt::Help, false},       {"-h", Opt::Help, false},
    {"--version", Opt::Version, false}, {"-v", Opt::Version, false},
};

const OptionInfo *findOption(const QString &name)
{
    for (const OptionInfo &o : kOptions) {
        if (name == QLatin1String(o.name))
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

std::optional<Message> applyNumber(const QString &option, const QString &value, int low, int high,
                                   const QString &what, const QString &chineseWhat, int &target)
{
    const auto number = decimal(value, low, high);
    if (!number)
        return outOfRange(option, low, high, what, chineseWhat);
    target = *number;
    return std::nullopt;
}

std::optional<Message> applyOption(const OptionInfo &info, const QString &value, Options &options,
                                   std::vector<CommandText> &commands)
{
    const QString name = QLatin1String(info.name);
    switch (info.opt) {
    case Opt::Com:
        return applyNumber(name, value, 1, kLastPort, QStringLiteral("a port number"),
                           QStringLiteral("端口号"), options.com);
    case Opt::Address:
        return applyNumber(name, value, kFirstAddress, kLastAddress, QStringLiteral("an address"),
                           QStringLiteral("地址"), options.address);
    case Opt::Wait:
        return applyNumber(name, value, 0, kLongestMs, QStringLiteral("milliseconds"),
                           QStringLiteral("毫秒数"), options.waitMs);
    case Opt::Quiet:
        return applyNumber(name, value, 1, kLongestMs, QStringLiteral("milliseconds"),
                           QStringLiteral("毫秒数"), options.quietMs);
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
        return attachExpectation(commands, value, 0);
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

std::optional<Message> takeOption(const QStringList &arguments, qsizetype &at, Options &options,
                                  std::vector<CommandText> &commands, bool &portGiven,
                                  bool &deviceGiven)
{
    const QString &argument = arguments[at++];
    const qsizetype equals = argument.indexOf(QLatin1Char('='));
    const QString name = equals < 0 ? argument : argument.left(equals);
    const OptionInfo *info = findOption(name);
    if (!info)
        return usage(QStringLiteral("unknown option '%1'").arg(name),
                     QStringLiteral("未知选项 '%1'").arg(name));
    if (!info->takesValue && equals >= 0)
        return usage(QStringLiteral("%1 takes no value").arg(name),
                     QStringLiteral("%1 不带取值").arg(name));
    QString value;
    if (info->takesValue) {
        if (equals < 0 && at >= arguments.size())
            return usage(QStringLiteral("%1 needs a value").arg(name),
                         QStringLiteral("%1 缺少取值").arg(name));
        value = equals < 0 ? arguments[at++] : argument.mid(equals + 1);
    }
    portGiven = portGiven || info->opt == Opt::Com;
    deviceGiven = deviceGiven || info->opt == Opt::Device;
    return applyOption(*info, value, options, commands);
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

const std::vector<CommandInfo> &commandTable()
{
    static const std::vector<CommandInfo> table = {
        {"mode", Command::Mode, Argument::Mode, "", "set the sound/light mode"},
        {"read-address", Command::ReadAddress, Argument::None, "读取设备地址",
         "read the device address"},
        {"set-address", Command::SetAddress, Argument::Address, "设置设备地址",
         "give the device the address NEW (1 to 254)"},
        {"read-id", Command::ReadId, Argument::None, "读取设备ID", "read the device ID"},
        {"set-id", Command::SetId, Argument::Id, "设置设备ID",
         "give the device the ID DIGITS (exactly 15 digits)"},
        {"set-baud", Command::SetBaud, Argument::Rate, "设置波特率",
         "set the device's own baud rate (one of the eight rates)"},
        {"read-params", Command::ReadParams, Argument::None, "读取参数",
         "read parameters (A0 0A AA 0A)"},
        {"defaults", Command::Defaults, Argument::None, "返回默认值",
         "restore defaults (A0 0A BB 0A)"},
        {"reset", Command::Reset, Argument::None, "设备复位", "reset the device (A0 0A CC 0A)"},
    };
    return table;
}

const std::vector<ModeInfo> &modeTable()
{
    using protocol::Mode;
    static const std::vector<ModeInfo> table = {
        {"off", Mode::Off, "声光关闭"},
        {"flash", Mode::Flash, "闪光"},
        {"sound1", Mode::Sound1, "声音1"},
        {"sound2", Mode::Sound2, "声音2"},
        {"flash-sound1", Mode::FlashSound1, "闪光+声音1"},
        {"flash-sound2", Mode::FlashSound2, "闪光+声音2"},
    };
    return table;
}

std::optional<Message> parseArguments(const QStringList &arguments, Options &options,
                                      std::vector<CommandText> &commands)
{
    bool portGiven = false;
    bool deviceGiven = false;
    qsizetype at = 0;
    while (at < arguments.size()) {
        const QString &argument = arguments[at];
        const bool isOption = argument.startsWith(QLatin1String("--")) || findOption(argument);
        CommandText command;
        auto error = isOption ? takeOption(arguments, at, options, commands, portGiven, deviceGiven)
                              : takeCommand(arguments, at, 0, command);
        if (error)
            return error;
        if (!isOption)
            commands.push_back(command);
    }
    if (options.help || options.version)
        return std::nullopt;
    if (portGiven && deviceGiven)
        return usage(QStringLiteral("give --com or --device, not both"),
                     QStringLiteral("--com 与 --device 只能给一个"));
    if (options.script && !commands.empty())
        return usage(QStringLiteral("give commands on the command line or in --script, not both"),
                     QStringLiteral("命令须在命令行或 --script 中给出，不能两者都有"));
    if (!options.script && commands.empty())
        return usage(QStringLiteral("no command given (see --help)"),
                     QStringLiteral("没有给出命令（见 --help）"));
    return std::nullopt;
}

std::optional<Message> parseScript(const QString &text, std::vector<CommandText> &commands)
{
    static const QRegularExpression blanks(QStringLiteral("\\s+"));
    const QStringList lines = text.split(QLatin1Char('\n'));
    for (qsizetype n = 0; n < lines.size(); ++n) {
        const int line = static_cast<int>(n + 1);
        const QStringList words =
            lines[n].section(QLatin1Char('#'), 0, 0).split(blanks, Qt::SkipEmptyParts);
        if (words.isEmpty())
            continue;
        if (words.front() == QLatin1String("expect")) {
            if (words.size() != 2)
                return usage(QStringLiteral("expect takes one hex text, echo or none"),
                             QStringLiteral("expect 须带一个十六进制文本、echo 或 none"), line);
            if (auto error = attachExpectation(commands, words[1], line))
                return error;
            continue;
        }
        qsizetype at = 0;
        CommandText command;
        if (auto error = takeCommand(words, at, line, command))
            return error;
        commands.push_back(command);
        if (at + 2 == words.size() && words[at] == QLatin1String("--expect")) {
            commands.back().expect = words[at + 1];
            at += 2;
        }
        if (at < words.size())
            return usage(QStringLiteral("unexpected '%1' (one command per line)").arg(words[at]),
                         QStringLiteral("多余的 '%1'（每行一条命令）").arg(words[at]), line);
    }
    if (commands.empty())
        return usage(QStringLiteral("the script holds no command"),
                     QStringLiteral("脚本中没有命令"));
    return std::nullopt;
}

std::optional<Message> buildSteps(const std::vector<CommandText> &commands, int address,
                                  std::vector<Step> &steps)
{
    const auto byte = static_cast<std::uint8_t>(address);
    for (const CommandText &command : commands) {
        const CommandInfo *info = findCommand(command.words.front());
        if (!info)
            return usage(QStringLiteral("unknown command '%1'").arg(command.words.front()),
                         QStringLiteral("未知命令 '%1'").arg(command.words.front()), command.line);
        const QString argument = command.words.value(1);
        const auto sent = frameFor(*info, argument, byte);
        if (!sent)
            return badArgument(*info, argument, command.line);
        Step step{command.words.join(QLatin1Char(' ')), command.line, std::nullopt, *sent,
                  std::nullopt};
        if (!isMaintenance(info->command))
            step.address = byte;
        if (command.expect) {
            step.expected = expectedBytes(*command.expect, step.sent);
            if (!step.expected)
                return usage(QStringLiteral("expect takes hex digit pairs, echo or none, not '%1'")
                                 .arg(*command.expect),
                             QStringLiteral("expect 须为十六进制数字对、echo 或 none，而不是 '%1'")
                                 .arg(*command.expect),
                             command.line);
        }
        steps.push_back(std::move(step));
    }
    return std::nullopt;
}

QString helpText()
{
    QString text = QStringLiteral(
        "Usage: alarm-cli [OPTION]... COMMAND [ARG] [--expect HEX] [COMMAND...]\n"
        "       alarm-cli [OPTION]... --script FILE\n"
        "Sends the alarm tester's command frames from the command line or a script,\n"
        "one after another on one open port, and prints each frame sent with the\n"
        "reply that came back, in hex as the window shows them.\n\n"
        "Commands (in brackets, the window's button that sends the same frame):\n");
    auto row = [&text](const QString &usageText, const QString &caption, const char *summary) {
        text += QStringLiteral("  %1 %2 [%3]\n")
                    .arg(usageText, -26)
                    .arg(QLatin1String(summary), caption);
    };
    for (const ModeInfo &m : modeTable())
        row(QStringLiteral("mode %1").arg(QLatin1String(m.name)), QString::fromUtf8(m.caption),
            "set the sound/light mode");
    for (const CommandInfo &info : commandTable()) {
        if (info.command == Command::Mode)
            continue;
        const QString arg = argumentName(info.argument);
        row(arg.isEmpty() ? QLatin1String(info.name)
                          : QStringLiteral("%1 %2").arg(QLatin1String(info.name), arg),
            QString::fromUtf8(info.caption), info.summary);
    }
    text += QStringLiteral(
                "\nOptions:\n"
                "  --com N          port COMn, mapped as the window maps it (1 to 128, default 1)\n"
                "  --device PATH    open this device instead of a COMn\n"
                "  --baud RATE      line rate, 8N1, no flow control (default 9600; one of\n"
                "                   %1)\n"
                "  --address A      device address of the frames (1 to 254, default 1)\n"
                "  --wait MS        how long to gather a reply after each frame (default 300)\n"
                "  --quiet MS       silence that ends a reply early (default 50)\n"
                "  --expect HEX     the reply the command before it must give: hex digit pairs,\n"
                "                   'echo' (the frame sent) or 'none' (no reply)\n"
                "  --script FILE    run the commands in FILE, one per line ('-': standard input);\n"
                "                   '#' starts a comment, a line 'expect HEX' checks the command "
                "above\n"
                "  --json           print one JSON object per command\n"
                "  --dry-run        print the frames; open no port\n"
                "  -h, --help       print this help\n"
                "  -v, --version    print the version\n\n"
                "Exit status: 0 all done and every expectation met, 1 a reply differed from its\n"
                "expectation (the run stops there), 2 bad usage, 3 the port could not be opened,\n"
                "4 the port was lost.\n")
                .arg(ratesText());
    return text;
}

} // namespace cli
