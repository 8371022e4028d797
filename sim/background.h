// SPDX-FileCopyrightText: 2026 the alarm-tester authors
//
// SPDX-License-Identifier: MIT

// What alarm-sim offers a script besides running in the foreground: start in
// the background and return once the unit is up, and stop a running unit and
// return once it is gone, each without polling a path.
#pragma once

#include <QString>
#include <optional>
#include <string>

namespace sim {

// Forks, before anything else is set up. The parent waits until the child
// says it is up, prints what the child said and returns 0; when the child
// ends first it returns the child's exit status. The child gets nothing
// back, and readyFd is where it says it is up.
std::optional<int> goBackground(int *readyFd);

// In the background child, once the link is published: standard input,
// output and error let go of the caller's (a script's $(...) ends only when
// every writer has), then the parent gets line and ends.
void reportReady(int readyFd, const std::string &line);

// Ends the simulator that runs as COM<port> in directory (SIGTERM) and
// returns once it has let go of its proof, its link removed. Exit status 0,
// or 4 with a message on standard error when none runs there or it does not
// end in time.
int stopRunning(const QString &directory, int port);

} // namespace sim
