// SPDX-FileCopyrightText: 2026 the alarm-tester authors
//
// SPDX-License-Identifier: MIT

// alarm-sim as a child process, and what it printed. Tests run it on a
// private link directory (PortLinks), which the child inherits. The child
// ends when the process that started it ends, a crash included (it gets
// SIGTERM then, and removes its link): no test leaves a simulator behind.
#pragma once

#include <QByteArray>
#include <QProcess>
#include <QStringList>

namespace testsupport {

struct SimProcess {
    static constexpr int kWaitMs = 10000;

    QProcess process;
    QByteArray out;
    // Where the child's standard output goes instead of this process:
    // a descriptor of this process, or kClosed for none at all.
    static constexpr int kClosed = -2;
    int standardOutput = -1;

    // Starts alarm-sim and waits until it has published its port.
    bool start(const QStringList &arguments);
    // Starts it without waiting for anything.
    bool launch(const QStringList &arguments);
    // Reads its output until text appears, or it ends, or kWaitMs passed.
    bool waitFor(const QByteArray &text);
    ~SimProcess();
};

} // namespace testsupport
