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
    // Everything a writer that has finished (a program that has ended) put
    // on the line: a probe is written behind it on this object's own slave
    // end, and the master end is read until the probe comes back, so all
    // that came before it is in. A synchronisation point, not a wait for
    // quiet. Without the probe back in maxMs, what came and kNoProbe.
    QByteArray readSentSoFar(int maxMs = 10000);
    static constexpr const char *kNoProbe = "[the probe did not come back]";
    // Waits until at least n bytes came, or maxMs passed.
    QByteArray readAtLeast(int n, int maxMs = 3000);
    // The far end hangs up.
    void hangUp() { closeMaster(); }
};

// Spins the Qt event loop for ms milliseconds.
void spin(int ms);

// Runs the Qt event loop idle for ms milliseconds (it sleeps until an event
// comes, polling nothing) and returns how often this thread's event
// dispatcher woke up meanwhile: a few times for a program at rest, without
// end for one that spins (a port left open on a hung-up line wakes it for
// each of its errors). A count of events, not of time, so a busy machine
// does not make a resting program look busy.
int wakeUpsWhileIdle(int ms);
// Fewer wake-ups than this in wakeUpsWhileIdle(500) is a program at rest.
constexpr int kRestingWakeUps = 50;

} // namespace testsupport
