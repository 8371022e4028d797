// SPDX-FileCopyrightText: 2026 the alarm-tester authors
//
// SPDX-License-Identifier: MIT

// Helpers for the fault tests on a pseudo-terminal line: random floods, how
// much the line can hold, and a third reader that empties it.
#pragma once

#include <QByteArray>
#include <QRandomGenerator>
#include <cerrno>
#include <fcntl.h>
#include <poll.h>
#include <unistd.h>

#include "support/pty.h"

namespace testsupport {

inline QByteArray randomBytes(quint32 seed, qsizetype n)
{
    QRandomGenerator random(seed);
    QByteArray bytes(n, Qt::Uninitialized);
    for (char &b : bytes)
        b = static_cast<char>(random.bounded(256));
    return bytes;
}

// The most bytes a line holds on their way from the far end to a port that
// reads nothing: what a hang-up can take with it. Written a byte at a time,
// which packs the kernel's buffers tightest.
inline qsizetype lineCapacity()
{
    Pty pty;
    qsizetype held = 0;
    while (::write(pty.master(), "x", 1) == 1)
        ++held;
    return held;
}

// Takes every byte still on its way to the port, through the fixture's own
// slave end, without running the event loop: the port reads none of them.
// Stops once nothing more has come for quietMs.
inline QByteArray takeWhatIsOnTheLine(const Pty &pty, int quietMs = 50)
{
    const int flags = ::fcntl(pty.slave(), F_GETFL);
    ::fcntl(pty.slave(), F_SETFL, flags | O_NONBLOCK);
    QByteArray taken;
    char buffer[4096];
    for (;;) {
        const ssize_t n = ::read(pty.slave(), buffer, sizeof buffer);
        if (n > 0) {
            taken.append(buffer, n);
            continue;
        }
        if (n == 0 || errno != EAGAIN) // hung up already
            break;
        pollfd p{pty.slave(), POLLIN, 0};
        if (::poll(&p, 1, quietMs) <= 0)
            break;
    }
    ::fcntl(pty.slave(), F_SETFL, flags);
    return taken;
}

} // namespace testsupport
