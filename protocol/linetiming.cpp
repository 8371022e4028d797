// SPDX-FileCopyrightText: 2026 the alarm-tester authors
//
// SPDX-License-Identifier: MIT

#include "protocol/linetiming.h"

#include <algorithm>

namespace protocol {
namespace {
constexpr std::int64_t kUsPerSecond = 1'000'000;

// A rate the line cannot have is taken as the device's default.
std::int64_t usableRate(int rate)
{
    return rate > 0 ? rate : 9600;
}

// Characters' time at rate, rounded up.
std::int64_t charactersUs(std::int64_t tenths, int rate)
{
    const std::int64_t bitsTimesTen = tenths * kBitsPerCharacter * kUsPerSecond;
    const std::int64_t divisor = 10 * usableRate(rate);
    return (bitsTimesTen + divisor - 1) / divisor;
}
} // namespace

std::int64_t characterUs(int rate)
{
    return charactersUs(10, rate);
}

std::int64_t lineTimeUs(std::size_t bytes, int rate)
{
    return charactersUs(static_cast<std::int64_t>(bytes) * 10, rate);
}

std::int64_t frameSilenceUs(int rate)
{
    return rate > kFixedSilenceAbove ? kFixedSilenceUs : charactersUs(35, rate);
}

std::int64_t receiveHoldUs(int rate)
{
    // At its trigger level the FIFO hands over what it holds; the bytes
    // short of it wait for the timeout after the last of them.
    const std::int64_t fifo = rate >= kFifoTriggerFrom
        ? charactersUs(10 * (kFifoTrigger - 1 + kFifoTimeoutCharacters), rate)
        : 0;
    return std::max(fifo, kAdapterLatencyUs);
}

std::int64_t replyGapUs(int rate)
{
    return frameSilenceUs(rate) + receiveHoldUs(rate);
}

std::int64_t replyWaitUs(int rate, std::size_t replyBytes)
{
    // The FIFO hands over the first bytes once its trigger level has come,
    // or a short reply's all of them after the timeout; an adapter its first
    // byte when the latency timer runs out.
    const std::size_t trigger = rate >= kFifoTriggerFrom ? kFifoTrigger : 1;
    const std::int64_t fifo = replyBytes >= trigger
        ? lineTimeUs(trigger, rate)
        : lineTimeUs(replyBytes + kFifoTimeoutCharacters, rate);
    const std::int64_t adapter = characterUs(rate) + kAdapterLatencyUs;
    return kTurnaroundUs + std::max(fifo, adapter);
}

int wholeMs(std::int64_t us)
{
    return static_cast<int>(us <= 0 ? 0 : (us + 999) / 1000);
}

} // namespace protocol
