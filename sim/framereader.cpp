// SPDX-FileCopyrightText: 2026 the alarm-tester authors
//
// SPDX-License-Identifier: MIT

#include "sim/framereader.h"

#include "protocol/frame.h"

#include <algorithm>

namespace sim {
namespace {
using protocol::kHeaderBytes;
using protocol::kMaintenanceBytes;

// Whether the bytes from p (size of them available) can still be the start of
// a maintenance sequence, and whether they are one whole.
enum class Match { No, Partial, Whole };

Match matchMaintenance(const std::uint8_t *p, std::size_t size)
{
    const std::size_t n = std::min(size, kMaintenanceBytes);
    for (std::size_t i = 0; i < n; ++i) {
        const bool ok = i < 2 ? p[i] == protocol::kMaintenanceLead[i]
            : i == 2          ? protocol::isMaintenanceOpcode(p[i])
                              : p[i] == protocol::kMaintenanceTail;
        if (!ok)
            return Match::No;
    }
    return n == kMaintenanceBytes ? Match::Whole : Match::Partial;
}
} // namespace

std::vector<Event> FrameReader::feed(const std::uint8_t *data, std::size_t size)
{
    std::vector<Event> events;
    if (size == 0)
        return events;
    // Keep what is held at the front of the buffer, so it does not grow
    // with everything ever received.
    if (m_start > 0 && m_start * 2 >= m_buffer.size()) {
        // Waiting until half the buffer is used up keeps this cheap: with 60 of 100 bytes
        // consumed, 40 are moved.
        m_buffer.erase(m_buffer.begin(), m_buffer.begin() + static_cast<std::ptrdiff_t>(m_start));
        m_start = 0;
    }
    m_buffer.insert(m_buffer.end(), data, data + size);
    scan(events);
    return events;
}

std::vector<Event> FrameReader::idle()
{
    std::vector<Event> events;
    // Whatever waits is incomplete; give up its first byte and look again
    // from the next, until nothing is held.
    while (pending() > 0) {
        // Dropping one byte per round guarantees that the loop ends. A held A0 0A goes in two
        // rounds, which skip() joins into one event.
        skip(1, events);
        scan(events);
    }
    m_buffer.clear();
    m_start = 0;
    // After a quiet spell, a failed checksum is worth reporting again.
    m_inGarbage = false;
    return events;
}

void FrameReader::skip(std::size_t count, std::vector<Event> &events)
{
    const auto first = m_buffer.begin() + static_cast<std::ptrdiff_t>(m_start);
    // Neighbouring skipped bytes share one event, but just within one call's list; a run that
    // spans two feed() calls gives two.
    if (!events.empty() && events.back().kind == Event::Kind::Skipped)
        events.back().bytes.insert(events.back().bytes.end(), first,
                                   first + static_cast<std::ptrdiff_t>(count));
    else
        events.push_back(
            {Event::Kind::Skipped, Bytes(first, first + static_cast<std::ptrdiff_t>(count))});
    m_start += count;
    m_inGarbage = true;
}

void FrameReader::scan(std::vector<Event> &events)
{
    while (pending() > 0) {
        const std::uint8_t *p = m_buffer.data() + m_start;
        const std::size_t available = pending();

        const Match maintenance = matchMaintenance(p, available);
        if (maintenance == Match::Whole) {
            events.push_back({Event::Kind::Maintenance, Bytes(p, p + kMaintenanceBytes)});
            m_start += kMaintenanceBytes;
            m_inGarbage = false;
            continue;
        }
        if (maintenance == Match::Partial)
            return;

        if (available >= 2 && !protocol::isKnownFunction(p[1])) {
            skip(1, events);
            continue;
        }
        if (available < kHeaderBytes)
            return;
        const std::size_t length = protocol::frameLength(p);
        if (length == 0) {
            skip(1, events);
            continue;
        }
        if (available < length)
            return;

        if (protocol::checksumMatches(p, length)) {
            events.push_back({Event::Kind::Frame, Bytes(p, p + length)});
            m_start += length;
            m_inGarbage = false;
        } else {
            // Give up only its first byte: a real frame may begin inside
            // what looked like one.
            if (!m_inGarbage)
                events.push_back({Event::Kind::BadChecksum, Bytes(p, p + length)});
            skip(1, events);
        }
    }
}

} // namespace sim
