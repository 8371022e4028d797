// SPDX-FileCopyrightText: 2026 the alarm-tester authors
//
// SPDX-License-Identifier: MIT

// 2. Whether the event loop keeps turning: a 1 ms precise timer whose
// longest gap between ticks is the longest the loop was held up, and the
// section that reports it over the receive floods.
#pragma once

#include <QTimer>
#include <vector>

namespace bench {

class TickGaps
{
public:
    TickGaps();
    // Starts ticking; the first gap counts from now.
    void start();
    void stop();
    // The longest gap between ticks so far, in ms; with untilNs, the time
    // from the last tick to then counts as a gap too.
    double longestMs(long long untilNs = 0) const;

private:
    QTimer m_timer;
    long long m_lastNs = 0;
    long long m_longestNs = 0;
};

// Prints section 2 from the longest gap of every flood run.
void reportStalls(const std::vector<double> &gapsMs);

// The target line: no gap over 20 ms, and every run ended.
void printStallTarget(const std::vector<double> &gapsMs, bool everyRunEnded);

} // namespace bench
