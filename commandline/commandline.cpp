// SPDX-FileCopyrightText: 2026 the alarm-tester authors
//
// SPDX-License-Identifier: MIT

// Help, version and bad options, the same way in every program.
#include "commandline.h"

#include <cstdio>
#include <cstdlib>

namespace commandline {

namespace {
[[noreturn]] void refuse(const QString &why)
{
    // The name is encoded for the terminal's locale, as qPrintable does for the reason, so both
    // reach stderr in the same encoding.
    const QByteArray name = QCoreApplication::applicationName().toLocal8Bit();
    std::fprintf(stderr, "%s: %s\nTry '%s --help' for the options.\n", name.constData(),
                 qPrintable(why), name.constData());
    std::exit(kBadOptions);
}
} // namespace

QString version()
{
    return QStringLiteral(ALARM_VERSION);
}

QCommandLineOption helpOption()
{
    // Qt's own help option would also offer --help-all for Qt's options,
    // which these programs do not take.
    return {{QStringLiteral("h"), QStringLiteral("help")},
            QStringLiteral("Show this help and exit.")};
}

QCommandLineOption versionOption(const QStringList &moreNames)
{
    QStringList names{QStringLiteral("v")};
    names << moreNames << QStringLiteral("version");
    return {names, QStringLiteral("Show the version and exit.")};
}

QString spelled(const QString &name)
{
    // An empty name counts as long and gives "--" alone.
    return (name.size() == 1 ? QStringLiteral("-") : QStringLiteral("--")) + name;
}

std::optional<int> decimal(QStringView text, int low, int high)
{
    // Nine digits at most, so the largest value, 999999999, fits an int and toInt cannot overflow.
    // Leading zeros count too: "0000000001" is refused though its value is 1.
    if (text.isEmpty() || text.size() > 9)
        return std::nullopt;
    for (const QChar c : text) {
        if (c < QLatin1Char('0') || c > QLatin1Char('9'))
            return std::nullopt;
    }
    const int value = text.toInt();
    if (value < low || value > high)
        return std::nullopt;
    return value;
}

void parseOrExit(QCommandLineParser &parser, const QCoreApplication &app, bool takesArguments)
{
    // Must come before showVersion below, which prints the application's version.
    QCoreApplication::setApplicationVersion(version());
    const QCommandLineOption help = helpOption();
    const QCommandLineOption showVersion = versionOption();
    parser.addOptions({help, showVersion});
    // parse only reports failure, where process would print the error and exit with its own
    // status; this way a bad option ends through refuse with kBadOptions.
    if (!parser.parse(app.arguments()))
        refuse(parser.errorText());
    // showHelp does not return, so help wins when both options are given, and neither answer is
    // held up by a stray positional argument.
    if (parser.isSet(help))
        parser.showHelp(EXIT_SUCCESS);
    if (parser.isSet(showVersion))
        parser.showVersion();
    if (!takesArguments && !parser.positionalArguments().isEmpty())
        refuse(
            QStringLiteral("unexpected argument '%1'").arg(parser.positionalArguments().first()));
}

} // namespace commandline
