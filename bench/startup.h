// 4. Start-up time and peak memory of the program's window against a bare Qt
// window, and against a bare window with one line in the window's Song face.
// Each is a child process: this program spawned again, before it has grown,
// with a --child-... option; it shows its window and quits after the first
// paint.
#pragma once

#include <optional>

namespace bench {

enum class Child { Window, Bare, BareText };

// The child a command line asks for (`--child-window START_NS` and the
// others), if any.
std::optional<Child> childAsked(int argc, char **argv);

// Runs as that child: shows its window, prints its figures, returns the
// exit code.
int runChild(int argc, char **argv, Child kind);

struct ChildRun {
    bool ok = false;
    double shownMs = 0;
    // Process start to main(), to QApplication made, to the look installed,
    // to the window built (not yet shown).
    double mainMs = 0, appMs = 0, lookMs = 0, builtMs = 0;
    long maxrssKiB = 0; // getrusage of the child, from wait4
    long hwmKiB = 0;    // the child's own VmHWM
};

struct StartupFigures {
    int runs = 0;
    bool ok = false;
    long parentHwm = 0;
    // Bare window, bare window with a line of text, the program's window:
    // medians of every figure.
    ChildRun kinds[3];
};

// Spawns each kind of child runs times (after one run each to warm the
// caches). Call it before this process grows: see parentHwm.
StartupFigures measureStartup(int runs);

// Prints section 4.
void reportStartup(const StartupFigures &f);

// The target lines: time and peak memory within 1.2x a bare window.
void printStartupTargets(const StartupFigures &f);

} // namespace bench
