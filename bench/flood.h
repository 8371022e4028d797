// SPDX-FileCopyrightText: 2026 the alarm-tester authors
//
// SPDX-License-Identifier: MIT

// 1. Receive throughput end to end: the benchmark's line plays a device that
// sends random bytes as fast as the window takes them; every byte goes
// through the serial control and the window's receive handler into Rev_Data.
// Each run also times the event loop (section 2, stalls.h).
#pragma once

#include <QtGlobal>
#include <vector>

namespace bench {

struct Bench;

struct FloodFigures {
    bool everyRunEnded = true;              // every run's bytes all arrived in time
    bool everyRunIntact = true;             // and in order
    double perKiB64K = 0, perKiB4M = 0;     // median seconds per KiB, scaled to us
    double rate4M = 0, slowestRate = 1e300; // bytes per second
    std::vector<double> gapsMs;             // the longest tick gap of every run that ended
};

// Floods 64 KiB to 4 MiB, several runs each (fewer when quick), and prints
// section 1; verbose also prints every run.
FloodFigures reportThroughput(Bench &b, bool quick, bool verbose);

// One flood of n random bytes: its seconds, or a negative number when it
// did not arrive whole and in order.
double floodSeconds(Bench &b, qsizetype n, quint32 seed);

struct ReceiveCpuFigures {
    bool everyRunIntact = true;
    struct Row {
        double mib, wallRatio, cpuRatio; // medians of the per-run ratios to cat
    };
    std::vector<Row> rows;
};

// Floods 64 and 512 MiB (64 only when quick) into Rev_Data and the same
// stream twice into cat on a line of its own, interleaved, and prints
// section 1c: wall time, CPU per MiB, their ratios to the first cat's, and
// the second cat's to the first (the spread of the measurement itself);
// verbose also prints every run.
ReceiveCpuFigures reportReceiveCpu(Bench &b, bool quick, bool verbose);
void printReceiveCpuTargets(const ReceiveCpuFigures &f);

// The target lines for throughput and its growth with the text held.
void printThroughputTargets(const FloodFigures &f);

} // namespace bench
