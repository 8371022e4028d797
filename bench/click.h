// 3. Click to wire: from the release of SG_Cmd(0) to the first byte of its
// frame at the far end of the line, against a raw write on a pseudo-terminal;
// 3b, the same with 1 GiB received in Rev_Data before every click.
#pragma once

#include <functional>

namespace bench {

struct BenchWindow;

struct ClickFigures {
    bool ok = false;
    int clicks = 0;
    double medianMs = 0, p90Ms = 0, worstMs = 0;
    double toSerialMedianMs = 0; // click to the bytes handed to the serial control
    double writtenMedianMs = 0;  // click to the serial port reporting them written
    double rawMedianMs = 0;      // a raw write on another pseudo-terminal to its far end
};

// Times clicks clicks, each from an idle window; beforeClick runs before each
// click, outside the time measured.
ClickFigures clickToWire(BenchWindow &b, int clicks, const std::function<void()> &beforeClick = {});

// Section 3: 1,000 clicks (200 when quick), printed.
ClickFigures reportClickToWire(BenchWindow &b, bool quick);

// Section 3b: 5 clicks (3 when quick), each with Rev_Data refilled to 1 GiB
// first (the command clears it), printed.
ClickFigures reportClickWithFullBox(BenchWindow &b, bool quick);

// The target lines for both.
void printClickTargets(const ClickFigures &click, const ClickFigures &fullBox);

} // namespace bench
