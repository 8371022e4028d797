// SPDX-FileCopyrightText: 2026 the alarm-tester authors
//
// SPDX-License-Identifier: MIT

// Runs this benchmark again as a child process in one of its internal
// modes, on a given Qt platform, and collects what it prints; and starts the
// other programs it measures. Every child ends when the benchmark does.
#pragma once

#include <map>
#include <string>
#include <sys/types.h>
#include <vector>

namespace bench {

// Starts program (argv[0] is its path, argv ends with a null pointer) with
// envp, standard output on outFd when it is not -1. The child gets SIGTERM
// when this process ends, a crash included, so no simulator or window of a
// run outlives it. The child's pid, or -1.
pid_t spawnTied(char *const argv[], char *const envp[], int outFd = -1);

struct ChildOutput {
    bool ok = false;                      // started, exited with status 0
    long maxrssKiB = 0;                   // from wait4
    std::map<std::string, double> values; // "key=value" words it printed
};

// The child gets QT_QPA_PLATFORM=platform and the rest of this process's
// environment; the words of args follow the program's path.
ChildOutput runSelf(const std::vector<std::string> &args, const std::string &platform);

// Prints key=value words on one line for the parent.
void printValues(const std::map<std::string, double> &values);

// The key=value words of a line such a child printed.
std::map<std::string, double> parseValues(const std::string &text);

} // namespace bench
