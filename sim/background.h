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

// The status of a step that did not happen although a simulator ran: --stop
// could not end it, or --background could not print what it started (and
// stopped it again).
inline constexpr int kNotDone = 5;

// Forks, before anything else is set up. The parent waits until the child
// says it is up, prints what the child said and returns 0; when the child
// ends first it returns the child's exit status. When what the child said
// cannot be printed, the child is stopped and the status is kNotDone. The child gets nothing
// back, and readyFd is where it says it is up.
std::optional<int> goBackground(int *readyFd);

// In the background child, once the link is published: standard input,
// output and error let go of the caller's (a script's $(...) ends only when
// every writer has), then the parent gets line and ends.
void reportReady(int readyFd, const std::string &line);

// Ends the simulator that runs as COM<port> in directory (SIGTERM) and
// returns once it has ended, its link removed. The directory is opened by
// the port map's trust rule, and the process the proof names gets a signal
// only when it is an alarm-sim of this user that holds that proof. Exit
// status 0; 4 with a message on standard error when none runs there;
// kNotDone when one runs but could not be stopped, did not end in time, or
// the proof names a process that is no such alarm-sim.
int stopRunning(const QString &directory, int port);

} // namespace sim
