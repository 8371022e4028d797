// SPDX-FileCopyrightText: 2026 the alarm-tester authors
//
// SPDX-License-Identifier: MIT

// The line's own timing for the device's framing (Modbus RTU's, on an 8N1
// line: a character is 10 bits): the silence that separates two frames, the
// silence that ends a reply as a host sees it through a receive FIFO or a USB
// adapter, and how long a host waits before it calls a frame unanswered. Pure
// functions of the rate and the bytes, in microseconds.
#pragma once

#include <cstddef>
#include <cstdint>

namespace protocol {

// Bits of one character on the line: start, 8 data, stop.
constexpr int kBitsPerCharacter = 10;
// Above this rate the silence between frames is fixed rather than 3.5
// characters.
constexpr int kFixedSilenceAbove = 19200;
constexpr std::int64_t kFixedSilenceUs = 1750;
// What a receiver can hold back from the host (each is the common case's
// worst): a 16550-class FIFO hands bytes over at its trigger level (8 at 2400
// baud and above, each byte below) or 4 characters after the last one; a USB
// adapter sends what it has when its latency timer runs out (16 ms, FTDI's
// default).
constexpr int kFifoTrigger = 8;
constexpr int kFifoTriggerFrom = 2400;
constexpr int kFifoTimeoutCharacters = 4;
constexpr std::int64_t kAdapterLatencyUs = 16000;
// The longest a unit may take from the last byte of a frame to the first
// byte of its answer for a scan to find it: the documents state it; a
// slower unit needs a longer wait of its own.
constexpr std::int64_t kTurnaroundUs = 20000;

// One character's time at rate, rounded up.
std::int64_t characterUs(int rate);
// The time bytes take on the line at rate, rounded up.
std::int64_t lineTimeUs(std::size_t bytes, int rate);
// The silence the line must keep before a frame: 3.5 characters, or 1.75 ms
// above 19200 baud.
std::int64_t frameSilenceUs(int rate);
// The longest a receiver can keep from the host the bytes of a reply that is
// still arriving without a pause: the FIFO's or the adapter's hold.
std::int64_t receiveHoldUs(int rate);
// The silence, as the host sees it, after which a reply has ended: the
// frame silence plus the receiver's hold.
std::int64_t replyGapUs(int rate);
// How long after a frame has left the line (its last bit sent) the first
// byte of a replyBytes answer can reach the host, from a unit that answers
// within the turnaround: the turnaround, then the answer's first bytes
// through the receiver (a FIFO's trigger level or its timeout, or an
// adapter's latency timer).
std::int64_t replyWaitUs(int rate, std::size_t replyBytes);

// Microseconds as whole milliseconds, rounded up, for a timer.
int wholeMs(std::int64_t us);

} // namespace protocol
