// SPDX-FileCopyrightText: 2026 the alarm-tester authors
//
// SPDX-License-Identifier: MIT

// Cuts the byte stream a virtual alarm receives into frames.
//
// Bytes arrive in arbitrary pieces: a frame may be split across reads, or
// several may come in one. A frame is either a four-byte maintenance
// sequence or an addressed frame, as the frame grammar (protocol/frame.h)
// has them, its length following from its header. Bytes that start nothing
// the grammar knows are skipped one at a time, so the reader finds the next
// frame after garbage.
#pragma once

#include <cstddef>
#include <cstdint>
#include <vector>

#include "protocol/commands.h"

namespace sim {

using protocol::Bytes;

struct Event {
    enum class Kind {
        Maintenance, // a maintenance sequence, 4 bytes
        Frame,       // an addressed frame whose checksum is right, checksum included
        BadChecksum, // a whole addressed frame whose checksum is wrong; a report
                     // only: it gives up just its first byte, and its bytes
                     // come again as Skipped or inside later events
        Skipped,     // bytes that start no frame, dropped
    };
    // So the Maintenance, Frame and Skipped events together hold every byte
    // received, once each and in order.
    Kind kind;
    Bytes bytes;
};

class FrameReader
{
public:
    // Takes the bytes that just arrived; returns what they complete, in line order.
    std::vector<Event> feed(const std::uint8_t *data, std::size_t size);
    std::vector<Event> feed(const Bytes &bytes) { return feed(bytes.data(), bytes.size()); }

    // The line has been quiet for a while: a frame still incomplete will not
    // be completed, so what is held is dropped (as Skipped bytes), after any
    // frame found inside it.
    std::vector<Event> idle();

    // Bytes held while waiting for the rest of a frame.
    std::size_t pending() const { return m_buffer.size() - m_start; }

private:
    void scan(std::vector<Event> &events);
    void skip(std::size_t count, std::vector<Event> &events);

    Bytes m_buffer;
    std::size_t m_start = 0;
    // Inside a run of skipped bytes, where a checksum that fails is garbage
    // that happened to look like a header, not worth a report.
    bool m_inGarbage = false;
};

} // namespace sim
