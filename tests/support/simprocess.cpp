// SPDX-FileCopyrightText: 2026 the alarm-tester authors
//
// SPDX-License-Identifier: MIT

#include "support/simprocess.h"

#include <QElapsedTimer>
#include <csignal>
#include <sys/prctl.h>
#include <unistd.h>

namespace testsupport {

bool SimProcess::start(const QStringList &arguments)
{
    return launch(arguments) && waitFor("Ctrl+C");
}

bool SimProcess::launch(const QStringList &arguments)
{
    process.setProgram(QStringLiteral(ALARM_SIM));
    process.setArguments(arguments);
    process.setProcessChannelMode(QProcess::SeparateChannels);
    const pid_t parent = ::getpid();
    const int output = standardOutput;
    // In the child, between fork and exec. The death signal goes with the
    // thread that forked; tests start simulators from their main thread.
    process.setChildProcessModifier([parent, output] {
        ::prctl(PR_SET_PDEATHSIG, SIGTERM);
        if (::getppid() != parent) // it died before the line above
            ::_exit(127);
        if (output == kClosed)
            ::close(STDOUT_FILENO);
        else if (output >= 0)
            ::dup2(output, STDOUT_FILENO);
    });
    process.start();
    return process.waitForStarted();
}

bool SimProcess::waitFor(const QByteArray &text)
{
    QElapsedTimer clock;
    clock.start();
    while (!out.contains(text) && clock.elapsed() < kWaitMs) {
        if (process.state() == QProcess::NotRunning && !process.bytesAvailable())
            break;
        process.waitForReadyRead(100);
        out += process.readAllStandardOutput();
    }
    return out.contains(text);
}

SimProcess::~SimProcess()
{
    if (process.state() != QProcess::NotRunning) {
        process.terminate();
        if (!process.waitForFinished(5000))
            process.kill();
        process.waitForFinished();
    }
}

} // namespace testsupport
