// SPDX-FileCopyrightText: 2026 the alarm-tester authors
//
// SPDX-License-Identifier: MIT

// alarm-cli's times on the line: how long bytes take at a rate, the silence
// that ends a reply, and the bounds a frame and a scan's probe are given
// (from the line's own timing in protocol/linetiming.h).
#pragma once

#include <cstddef>

namespace cli {

// How long a frame may take to leave for the line: this, plus twice its
// bytes' time on the line at the current rate.
constexpr int kDrainBoundMs = 1000;
// A scan's probe (read-address) and the reply it looks for, in bytes.
constexpr std::size_t kProbeBytes = 8;
constexpr std::size_t kProbeReplyBytes = 9;

// The silence that ends a reply at a line rate when --gap does not say.
int defaultGapMs(int rate);
// The time bytes need on an 8N1 line at a rate, in milliseconds, rounded up.
int lineTimeMs(std::size_t bytes, int rate);
// How long a scan waits, once a probe has left the wire, for a reply at a
// rate when --wait does not say: long enough to find a unit that answers
// within the stated turnaround through a receive FIFO or a USB adapter.
int probeWindowMs(int rate);

} // namespace cli
