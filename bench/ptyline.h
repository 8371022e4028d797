// SPDX-FileCopyrightText: 2026 the alarm-tester authors
//
// SPDX-License-Identifier: MIT

// The benchmark's line: a pseudo-terminal whose master end the benchmark
// holds, playing the device, and whose slave end the window opens as COMn
// through a private link directory.
#pragma once

#include <atomic>

#include "sim/pseudoterminal.h"
#include "support/portlinks.h"

namespace bench {

// Nanoseconds on the monotonic clock, the same in every process.
long long nowNs();

class PtyLine : public sim::PseudoTerminal
{
public:
    // Writes n bytes into the master end, waiting while the line is full.
    // Stops early when stop turns true; returns how many were written.
    long long writeAll(const char *data, long long n, const std::atomic<bool> &stop);
    // Reads and drops whatever is waiting at the master end.
    long long drain();
};

using testsupport::PortLinks;

} // namespace bench
