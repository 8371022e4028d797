// SPDX-FileCopyrightText: 2026 the alarm-tester authors
//
// SPDX-License-Identifier: MIT

// 3. Click to wire: from the release of SG_Cmd(0) to the first byte of its
// frame at the far end of the line, against a raw pseudo-terminal write;
// 3b, the same with 1 GiB received in Rev_Data before every click.
#pragma once

#include <functional>

namespace bench {

struct Bench;

struct ClickFigures {
    bool ok = false;
    int clicks = 0;
    double medianMs = 0, p90Ms = 0, p95Ms = 0, worstMs = 0;
    double toReleaseMedianMs = 0; // release to the button receiving it
    double toSerialMedianMs = 0;  // release to the bytes handed to the serial control
    double writtenMedianMs = 0;   // release to the serial port reporting them written
    double rawMedianMs = 0;       // a raw write on another pseudo-terminal to its far end
};

// Synthetic: press and release sent to the button as Qt events. XTest: a
// real press and release through the X server (the window must be on X).
enum class ClickInput { Synthetic, XTest };

// beforeClick runs before each click, outside the time measured.
ClickFigures clickToWire(Bench &b, int clicks, ClickInput input,
                         const std::function<void()> &beforeClick = {});

struct ClicksUnderX {
    bool ran = false; // there was a display to run on
    ClickFigures real, synthetic;
};

// Runs both inputs in one child process on the X display in $DISPLAY.
ClicksUnderX measureClicksUnderX(int clicks);
void printClicks(const char *title, const ClickFigures &f);

// Section 3: clicks synthetic clicks on b, printed with those under X.
ClickFigures reportClickToWire(Bench &b, int clicks, const ClicksUnderX &underX);

// Section 3b: 5 clicks (3 when quick), each with Rev_Data refilled to 1 GiB
// first (the command clears it), printed.
ClickFigures reportClickWithFullBox(Bench &b, bool quick);

// The target lines of 3 and 3b.
void printClickTargets(const ClickFigures &click, const ClicksUnderX &underX,
                       const ClickFigures &fullBox);

// The child's side: "--child-x-clicks CLICKS"; -1 if args are not its.
int runClicksUnderXChild(int argc, char **argv);

} // namespace bench
