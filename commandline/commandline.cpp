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
    const QByteArray name = QCoreApplication::applicationName().toLocal8Bit();
    std::fprintf(stderr, "%s: %s\nTry '%s --help' for the options.\n", name.constData(),
                 qPrintable(why), name.constData());
    std::exit(kBadOptions);
}
} // namespace

void parseOrExit(QCommandLineParser &parser, const QCoreApplication &app, bool takesArguments)
{
    QCoreApplication::setApplicationVersion(QStringLiteral(ALARM_VERSION));
    // Qt's own help option would also offer --help-all for Qt's options,
    // which these programs do not take.
    const QCommandLineOption help({QStringLiteral("h"), QStringLiteral("help")},
                                  QStringLiteral("Show this help and exit."));
    const QCommandLineOption version({QStringLiteral("v"), QStringLiteral("version")},
                                     QStringLiteral("Show the version and exit."));
    parser.addOptions({help, version});
    if (!parser.parse(app.arguments()))
        refuse(parser.errorText());
    if (parser.isSet(help))
        parser.showHelp(EXIT_SUCCESS);
    if (parser.isSet(version))
        parser.showVersion();
    if (!takesArguments && !parser.positionalArguments().isEmpty())
        refuse(
            QStringLiteral("unexpected argument '%1'").arg(parser.positionalArguments().first()));
}

} // namespace commandline
