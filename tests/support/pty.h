// SPDX-FileCopyrightText: 2026 the alarm-tester authors
//
// SPDX-License-Identifier: MIT

// Test fixtures on real pseudo-terminals: the test holds the master end and
// sees exactly the bytes on the line.
#pragma once

#include <QByteArray>

#include "sim/pseudoterminal.h"
#include "support/portlinks.h"

namespace testsupport {

class Pty : public sim::PseudoTerminal
{
public:
    // Bytes from the far end of the line into the port.
    void write(const QByteArray &bytes);
    // Everything the port sent, reading until nothing more has come for
    // quietMs (Qt events are processed meanwhile).
    QByteArray readUntilQuiet(int quietMs = 100, int maxMs = 3000);
    // Waits until at least n bytes came, or maxMs passed.
    QByteArray readAtLeast(int n, int maxMs = 3000);
    // The far end hangs up.
    void hangUp() { closeMaster(); }
};

// Spins the Qt event loop for ms milliseconds.
void spin(int ms);

// CPU time this process has used so far, user and system, in seconds.
double cpuSeconds();

} // namespace testsupport
