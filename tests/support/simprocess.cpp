// SPDX-FileCopyrightText: 2026 the alarm-tester authors
//
// SPDX-License-Identifier: MIT

#include "support/simprocess.h"

#include <QElapsedTimer>

namespace testsupport {

bool SimProcess::start(const QStringList &arguments)
{
    process.setProgram(QStringLiteral(ALARM_SIM));
    process.setArguments(arguments);
    process.setProcessChannelMode(QProcess::SeparateChannels);
    process.start();
    if (!process.waitForStarted())
        return false;
    return waitFor("Ctrl+C");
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
