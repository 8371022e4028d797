// SPDX-FileCopyrightText: 2026 the alarm-tester authors
//
// SPDX-License-Identifier: MIT

// The signals that end a program (kill, Ctrl+C in the terminal, the end of a
// desktop session), turned into an event on the program's event loop.
#pragma once

#include <functional>

class QObject;

namespace commandline {

// From now on SIGTERM, SIGINT and SIGHUP run end on context's thread, from
// its event loop: the handler only writes a byte to a pipe a notifier owned
// by context watches. With secondIsFatal a second of the same signal takes
// its default action, should the ending hang. Returns the pipe's read end,
// which a wait outside the event loop may poll to be cut short by a signal,
// or -1 where the pipe cannot be made. One pipe serves every call.
int onEndSignals(QObject *context, std::function<void()> end, bool secondIsFatal);

} // namespace commandline
