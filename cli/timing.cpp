// SPDX-FileCopyrightText: 2026 the alarm-tester authors
//
// SPDX-License-Identifier: MIT

#include "cli/timing.h"

#include <cmath>
#include <cstdint>

namespace cli {

int defaultGapMs(int rate)
{
    // Modbus RTU ends a frame at 3.5 character times of silence (a
    // character is 10 bits on an 8N1 line), fixed at 1.75 ms above 19200
    // baud; a USB adapter may hold received bytes for its latency timer
    // (16 ms by default) before the host sees them, so a silence shorter
    // than that can be the adapter, not the device.
    constexpr double kAdapterLatencyMs = 16.0;
    const double characters = rate > 19200 ? 1.75 : 3.5 * 10.0 * 1000.0 / rate;
    return static_cast<int>(std::ceil(characters + kAdapterLatencyMs));
}

int lineTimeMs(std::size_t bytes, int rate)
{
    return static_cast<int>((static_cast<std::int64_t>(bytes) * 10 * 1000 + rate - 1) / rate);
}

int probeWindowMs(int rate, std::optional<int> gapMs)
{
    return lineTimeMs(kProbeReplyBytes, rate) + gapMs.value_or(defaultGapMs(rate));
}

} // namespace cli
