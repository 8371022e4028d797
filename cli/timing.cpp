// SPDX-FileCopyrightText: 2026 the alarm-tester authors
//
// SPDX-License-Identifier: MIT

#include "cli/timing.h"

#include <cstdint>

#include "protocol/linetiming.h"

namespace cli {

int defaultGapMs(int rate)
{
    return protocol::wholeMs(protocol::replyGapUs(rate));
}

int lineTimeMs(std::size_t bytes, int rate)
{
    // Ten bits a byte: start, eight data, stop. Adding rate - 1 rounds up: 8 bytes at 9600 need
    // 8.33 ms and give 9. The rate must not be 0.
    return static_cast<int>((static_cast<std::int64_t>(bytes) * 10 * 1000 + rate - 1) / rate);
}

int probeWindowMs(int rate)
{
    return protocol::wholeMs(protocol::replyWaitUs(rate, kProbeReplyBytes));
}

} // namespace cli
