// SPDX-FileCopyrightText: 2026 the alarm-tester authors
//
// SPDX-License-Identifier: MIT

// Start-up and peak memory of the program against plain Qt windows, each in
// a child process, offscreen and under X, interleaved.
#pragma once

#include <string>
#include <vector>

#include "figures.h"

namespace bench {

// What a child shows: an empty window; a window with one label of Chinese
// text in the face the program draws 宋体 in, and nothing else of the
// program's (the baseline); the program's own window, as main() makes it.
enum class StartupKind { Bare, Label, Window };
constexpr int kStartupKinds = 3;

struct Spread {
    double median = 0, low = 0, high = 0;
};

struct StartupRow {
    bool ok = false;
    Spread shownMs; // process start to the first frame on the screen
    Spread hwmKiB;  // the child's own VmHWM at its first frame
    Spread builtMs; // process start to the window built (not yet shown)
    Spread mainMs;  // process start to main() entered
    Spread cpuMs;   // the child's CPU time at its first frame
};

struct StartupFigures {
    int runs = 0;
    std::string face;
    std::vector<std::string> platforms; // offscreen, and xcb where there is a display
    // [platform][kind]
    std::vector<std::vector<StartupRow>> rows;
    // [platform]: quartiles of each round's window time and memory over its
    // label's
    std::vector<Quartiles> timeRatio, memoryRatio;
};

// face: the family the label is drawn in (ui::songFace()). Each round starts
// every kind on every platform once, in an order shuffled per round, with
// pauseMs between one child's end and the next start (a start right after a
// heavy one waits in the X server's connection setup).
StartupFigures measureStartup(int runs, const std::string &face, int pauseMs = 150);
void printStartup(const StartupFigures &f);
// Window against the label: start-up within 1.1x under X and 1.15x
// offscreen, peak memory within 1.1x on both.
void printStartupTargets(const StartupFigures &f);

// The child's side: "--child-startup KIND START_NS [FACE]"; returns its exit
// status, or -1 if args are not a start-up child's.
int runStartupChild(int argc, char **argv);

} // namespace bench
