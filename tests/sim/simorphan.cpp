// SPDX-FileCopyrightText: 2026 the alarm-tester authors
//
// SPDX-License-Identifier: MIT

// A test process that dies with its simulator running: starts alarm-sim
// through the tests' fixture with the arguments it was given, prints the
// simulator's process id, and aborts.
#include <QCoreApplication>
#include <cstdio>
#include <cstdlib>
#include <sys/resource.h>

#include "support/simprocess.h"

int main(int argc, char *argv[])
{
    QCoreApplication app(argc, argv);
    testsupport::SimProcess sim;
    if (!sim.start(QCoreApplication::arguments().mid(1)))
        return 1;
    std::printf("%lld\n", static_cast<long long>(sim.process.processId()));
    std::fflush(stdout);
    const rlimit noCore{0, 0};
    ::setrlimit(RLIMIT_CORE, &noCore);
    std::abort();
}
