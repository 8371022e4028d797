// SPDX-FileCopyrightText: 2026 the alarm-tester authors
//
// SPDX-License-Identifier: MIT

// alarm-cli: the alarm tester's commands from the command line or a script,
// for commissioning many alarms in a row. Every frame is the one the
// window's button sends; replies are shown, never interpreted beyond
// whether they are whole frames.
#include <QCoreApplication>
#include <QFile>
#include <QTimer>
#include <cerrno>
#include <csignal>
#include <cstdio>
#include <cstring>
#include <unistd.h>

#include "cli/options.h"
#include "cli/plan.h"
#include "cli/report.h"
#include "cli/runner.h"
#include "commandline/commandline.h"
#include "commandline/descriptors.h"

namespace {
// One of the standard streams, remembering the first write that failed.
class Stream
{
public:
    Stream(std::FILE *file, bool closed) : m_file(file), m_error(closed ? EBADF : 0) {}

    bool write(const QString &text, bool newline = true)
    {
        if (m_error)
            return false;
        const QByteArray bytes = text.toUtf8();
        errno = 0;
        const bool ok =
            std::fwrite(bytes.constData(), 1, static_cast<std::size_t>(bytes.size()), m_file)
                == static_cast<std::size_t>(bytes.size())
            && (!newline || std::fputc('\n', m_file) != EOF) && std::fflush(m_file) == 0;
        if (!ok)
            m_error = errno ? errno : EIO;
        return ok;
    }
    int error() const { return m_error; }
    cli::Runner::Print printer()
    {
        return [this](const QString &line) { return write(line); };
    }

private:
    std::FILE *m_file;
    int m_error;
};

// The script, from a file or from standard input ("-"), read into the plan.
std::optional<cli::Message> readScriptFile(const QString &path, cli::Planner &planner)
{
    QFile file(path);
    const bool opened = path == QLatin1String("-") ? file.open(stdin, QIODevice::ReadOnly)
                                                   : file.open(QIODevice::ReadOnly);
    if (!opened)
        return cli::Message{
            QStringLiteral("cannot read the script %1: %2")
                .arg(cli::quoted(path), file.errorString()),
            QStringLiteral("无法读取脚本 %1：%2").arg(cli::quoted(path), file.errorString())};
    return cli::readScript(file, planner);
}

// Options, commands and their frames, or the usage error that ends the run.
std::optional<cli::Message> prepare(const QStringList &arguments, cli::Options &options,
                                    cli::Plan &plan)
{
    std::vector<cli::CommandText> commands;
    if (auto error = cli::parseArguments(arguments, options, commands))
        return error;
    if (options.help || options.version || options.scan)
        return std::nullopt;
    cli::Planner planner(options.address);
    for (const cli::CommandText &command : commands) {
        if (auto error = planner.add(command))
            return error;
    }
    if (options.script) {
        if (auto error = readScriptFile(*options.script, planner))
            return error;
    } else if (planner.plan().framesFrom(0) == 0) {
        return cli::noCommandMessage();
    }
    plan = std::move(planner.plan());
    return std::nullopt;
}

// Whether JSON records were asked for, before the options end.
bool wantsJson(const QStringList &arguments)
{
    for (const QString &argument : arguments) {
        if (argument == QLatin1String("--"))
            return false;
        if (argument == QLatin1String("--json"))
            return true;
    }
    return false;
}

int run(const QStringList &arguments, Stream &out, Stream &err)
{
    cli::Options options;
    cli::Plan plan;
    if (const auto error = prepare(arguments, options, plan)) {
        if (wantsJson(arguments))
            out.write(cli::jsonLine(cli::Failure{cli::kExitUsage, 0, *error}));
        err.write(cli::formatMessage(*error));
        return cli::kExitUsage;
    }
    if (options.help)
        return out.write(cli::helpText(), false) ? cli::kExitDone : cli::kExitOutput;
    if (options.version)
        return out.write(QStringLiteral("alarm-cli %1").arg(QCoreApplication::applicationVersion()))
            ? cli::kExitDone
            : cli::kExitOutput;
    if (options.dryRun && !options.scan) {
        for (std::size_t k = 0; k < plan.size(); ++k) {
            const cli::Step step = plan.step(k);
            if (step.kind == cli::Command::Baud)
                continue;
            if (!out.write(options.json ? cli::jsonLine(step, {}) : cli::textLine(step, {})))
                return cli::kExitOutput;
        }
        return cli::kExitDone;
    }

    // The scan's progress, redrawn in place, only for a person watching.
    cli::Runner::Progress progress;
    if (::isatty(STDERR_FILENO)) {
        progress = [&err, shown = qsizetype(0)](const QString &text) mutable {
            const qsizetype width = std::max(shown, text.size());
            err.write(QStringLiteral("\r%1\r%2").arg(QString(width, QLatin1Char(' ')), text),
                      false);
            shown = text.size();
        };
    }
    cli::Runner runner(options, std::move(plan), out.printer(), err.printer(), progress);
    QObject::connect(&runner, &cli::Runner::finished, QCoreApplication::instance(),
                     [](int status) { QCoreApplication::exit(status); });
    QTimer::singleShot(0, &runner, &cli::Runner::start);
    return QCoreApplication::exec();
}
} // namespace

int main(int argc, char *argv[])
{
    // A reader that goes away (a pipe into head) makes the next write fail
    // with EPIPE, said once with status 6, rather than ending the run
    // silently in the middle of a frame.
    std::signal(SIGPIPE, SIG_IGN);
    commandline::reopenIfClosed(STDIN_FILENO);
    const bool outClosed = commandline::reopenIfClosed(STDOUT_FILENO);
    const bool errClosed = commandline::reopenIfClosed(STDERR_FILENO);
    QCoreApplication app(argc, argv);
    QCoreApplication::setApplicationName(QStringLiteral("alarm-cli"));
    QCoreApplication::setApplicationVersion(commandline::version());
    Stream out(stdout, outClosed);
    Stream err(stderr, errClosed);

    int status = run(QCoreApplication::arguments().mid(1), out, err);
    // As coreutils do: output that could not be written is a failure, said
    // once on standard error (if that can still be written).
    if (out.error() || err.error()) {
        const int number = out.error() ? out.error() : err.error();
        if (!err.error())
            err.write(QStringLiteral("alarm-cli: write error: %1 / 写入错误：%1")
                          .arg(QString::fromLocal8Bit(std::strerror(number))));
        // A report that could not be written is the failure to act on, whatever
        // it would have said.
        status = cli::kExitOutput;
    }
    return status;
}
