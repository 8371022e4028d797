// SPDX-FileCopyrightText: 2026 the alarm-tester authors
//
// SPDX-License-Identifier: MIT

// alarm-sim as a child process, and what it printed. Tests run it on a
// private link directory (PortLinks), which the child inherits.
#pragma once

#include <QByteArray>
#include <QProcess>
#include <QStringList>

namespace testsupport {

struct SimProcess {
    static constexpr int kWaitMs = 10000;

    QProcess process;
    QByteArray out;

    // Starts alarm-sim and waits until it has published its port.
    bool start(const QStringList &arguments);
    // Reads its output until text appears, or it ends, or kWaitMs passed.
    bool waitFor(const QByteArray &text);
    ~SimProcess();
};

} // namespace testsupport
