// SPDX-FileCopyrightText: 2026 the alarm-tester authors
//
// SPDX-License-Identifier: MIT

#include "stalls.h"

#include <algorithm>
#include <cstdio>

#include "figures.h"
#include "ptyline.h"

namespace bench {

// Measures how long a Qt event loop goes without turning and prints the result. A 1 ms precise
// timer stamps each tick, and its handler keeps the largest distance between neighbouring stamps,
// so a blocked loop shows as one long gap. The print functions take lists of such gaps, in ms.
TickGaps::TickGaps()
{
    m_timer.setTimerType(Qt::PreciseTimer);
    m_timer.setInterval(1);
    QObject::connect(&m_timer, &QTimer::timeout, &m_timer, [this] {
        const long long now = nowNs();
        m_longestNs = std::max(m_longestNs, now - m_lastNs);
        m_lastNs = now;
    });
}

void TickGaps::start()
{
    m_lastNs = nowNs();
    m_timer.start();
}

void TickGaps::stop()
{
    m_timer.stop();
}

double TickGaps::longestMs(long long untilNs) const
{
    // If the last tick came at 10 ms, the longest gap is 3 ms and untilNs lies at 25 ms, this
    // gives 15 ms.
    return ms(untilNs ? std::max(m_longestNs, untilNs - m_lastNs) : m_longestNs);
}

namespace {

double worst(const std::vector<double> &gapsMs)
{
    // An empty list has no element to dereference.
    return gapsMs.empty() ? 0.0 : *std::max_element(gapsMs.begin(), gapsMs.end());
}

} // namespace

void reportStalls(const std::vector<double> &gapsMs)
{
    const double worstGap = worst(gapsMs);
    std::printf("2. Event loop during the flood: longest gap between ticks of a 1 ms timer\n");
    std::printf(
        "   median over runs %.2f ms, worst %.2f ms (%.1fx the tick, %.2fx the 20 ms limit)\n\n",
        median(gapsMs), worstGap, worstGap / 1.0, worstGap / 20.0);
}

void printStallTarget(const std::vector<double> &gapsMs, bool everyRunEnded)
{
    const double worstGap = worst(gapsMs);
    std::printf("   no event-loop stall over 20 ms: worst %.2f ms                          %s\n",
                worstGap, verdict(everyRunEnded && worstGap <= 20));
}

} // namespace bench
