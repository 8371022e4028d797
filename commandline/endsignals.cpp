// SPDX-FileCopyrightText: 2026 the alarm-tester authors
//
// SPDX-License-Identifier: MIT

#include "commandline/endsignals.h"

#include <QObject>
#include <QSocketNotifier>
#include <csignal>
#include <fcntl.h>
#include <unistd.h>

namespace commandline {

namespace {

int g_signalPipe[2] = {-1, -1};

void onEndSignal(int)
{
    // A handler may call only async-signal-safe functions; write is one, so the real work waits
    // for the event loop.
    const char byte = 1;
    [[maybe_unused]] const auto n = ::write(g_signalPipe[1], &byte, 1);
}

} // namespace

int onEndSignals(QObject *context, std::function<void()> end, bool secondIsFatal)
{
    // Later calls reuse the pipe. O_NONBLOCK lets the drain loop below stop once the pipe is empty
    // and keeps the handler from blocking on a full one.
    if (g_signalPipe[0] < 0 && ::pipe2(g_signalPipe, O_CLOEXEC | O_NONBLOCK) != 0)
        return -1;
    auto *notifier = new QSocketNotifier(g_signalPipe[0], QSocketNotifier::Read, context);
    QObject::connect(notifier, &QSocketNotifier::activated, context, [end = std::move(end)] {
        char drain[16];
        while (::read(g_signalPipe[0], drain, sizeof drain) > 0) {}
        end();
    });
    struct sigaction action {};
    action.sa_handler = onEndSignal;
    // SA_RESETHAND restores the default action per signal: a second SIGINT kills, but SIGTERM
    // after one SIGINT still runs the handler.
    action.sa_flags = secondIsFatal ? SA_RESETHAND : 0;
    sigemptyset(&action.sa_mask);
    for (int s : {SIGINT, SIGTERM, SIGHUP})
        ::sigaction(s, &action, nullptr);
    return g_signalPipe[0];
}

} // namespace commandline
