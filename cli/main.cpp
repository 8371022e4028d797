// SPDX-FileCopyrightText: 2026 the alarm-tester authors
//
// SPDX-License-Identifier: MIT

// alarm-cli: the alarm tester's commands from the command line or a script,
// for commissioning many alarms in a row. Every frame is the one the
// window's button sends; replies are shown, never interpreted.
#include <QCoreApplication>
#include <QFile>
#include <QTimer>
#include <cstdio>

#include "cli/report.h"
#include "cli/runner.h"
#include "cli/script.h"

namespace {
cli::Runner::Print printer(std::FILE *stream)
{
    return [stream](const QString &line) {
        std::fputs(line.toUtf8().constData(), stream);
        std::fputc('\n', stream);
        std::fflush(stream);
    };
}

// The script's text, from a file or from standard input ("-").
std::optional<cli::Message> readScript(const QString &path, QString &text)
{
    QFile file(path);
    const bool opened = path == QLatin1String("-") ? file.open(stdin, QIODevice::ReadOnly)
                                                   : file.open(QIODevice::ReadOnly);
    if (!opened)
        return cli::Message{
            QStringLiteral("cannot read the script %1: %2").arg(path, file.errorString()),
            QStringLiteral("无法读取脚本 %1：%2").arg(path, file.errorString())};
    text = QString::fromUtf8(file.readAll());
    return std::nullopt;
}

// Options, commands and their frames, or the usage error that ends the run.
std::optional<cli::Message> prepare(const QStringList &arguments, cli::Options &options,
                                    std::vector<cli::Step> &steps)
{
    std::vector<cli::CommandText> commands;
    if (auto error = cli::parseArguments(arguments, options, commands))
        return error;
    if (options.help || options.version)
        return std::nullopt;
    if (options.script) {
        QString text;
        if (auto error = readScript(*options.script, text))
            return error;
        if (auto error = cli::parseScript(text, commands))
            return error;
    }
    return cli::buildSteps(commands, options.address, steps);
}
} // namespace

int main(int argc, char *argv[])
{
    QCoreApplication app(argc, argv);
    QCoreApplication::setApplicationName(QStringLiteral("alarm-cli"));
    QCoreApplication::setApplicationVersion(QStringLiteral(ALARM_VERSION));
    const auto out = printer(stdout);
    const auto err = printer(stderr);

    cli::Options options;
    std::vector<cli::Step> steps;
    if (const auto error = prepare(QCoreApplication::arguments().mid(1), options, steps)) {
        err(cli::formatMessage(*error));
        return cli::kExitUsage;
    }
    if (options.help) {
        std::fputs(cli::helpText().toUtf8().constData(), stdout);
        return cli::kExitDone;
    }
    if (options.version) {
        out(QStringLiteral("alarm-cli %1").arg(QCoreApplication::applicationVersion()));
        return cli::kExitDone;
    }
    if (options.dryRun) {
        for (const cli::Step &step : steps)
            out(options.json ? cli::jsonLine(step, {}) : cli::textLine(step, {}));
        return cli::kExitDone;
    }

    cli::Runner runner(options, std::move(steps), out, err);
    QObject::connect(&runner, &cli::Runner::finished, &app,
                     [](int status) { QCoreApplication::exit(status); });
    QTimer::singleShot(0, &runner, &cli::Runner::start);
    return QCoreApplication::exec();
}
