// SPDX-FileCopyrightText: 2026 the alarm-tester authors
//
// SPDX-License-Identifier: MIT

// The virtual alarm's frame reader (sim::FrameReader) on any byte stream.
//
// The input is the stream. It is read three ways: in one piece, one byte at a
// time, and in pieces whose lengths its own bytes set (the byte starting a
// piece: 0 to 31 bytes, an empty piece too), each ending with idle().
//
// Properties, against a CRC and a framing rule written here:
//  - the three readings give the same events (runs of skipped bytes may be
//    cut where a call ended: adjacent Skipped events are joined first);
//  - every Frame is as long as protocol::frameLength says, which is what the
//    header documents, and its CRC-16/MODBUS is right; every BadChecksum is
//    such a length and its CRC is wrong; every Maintenance event is
//    A0 0A AA 0A, A0 0A BB 0A or A0 0A CC 0A;
//  - Maintenance, Frame and Skipped bytes, in order, are the stream, and a
//    BadChecksum holds the bytes from where it is reported; after each call
//    the reader holds exactly what no event has given yet, nothing after
//    idle();
//  - a valid frame right after the stream is found whole, unless a frame the
//    stream started takes in its first byte; after idle(), a valid frame is
//    found whole, whatever came before.
#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

#include "check.h"
#include "protocol/frame.h"
#include "sim/framereader.h"

namespace {

using sim::Bytes;
using sim::Event;
using Kind = sim::Event::Kind;

std::string hex(const Bytes &bytes)
{
    return fuzz::hexOf(bytes);
}

const char *kindName(Kind kind)
{
    switch (kind) {
    case Kind::Maintenance:
        return "Maintenance";
    case Kind::Frame:
        return "Frame";
    case Kind::BadChecksum:
        return "BadChecksum";
    case Kind::Skipped:
        return "Skipped";
    }
    return "?";
}

std::string describe(const Event &e)
{
    return std::string(kindName(e.kind)) + " " + hex(e.bytes);
}

std::uint16_t referenceCrc(const std::uint8_t *bytes, std::size_t count)
{
    std::uint16_t crc = 0xFFFF;
    for (std::size_t i = 0; i < count; ++i) {
        for (int bit = 0; bit < 8; ++bit) {
            const bool out = ((crc ^ (bytes[i] >> bit)) & 1) != 0;
            crc = static_cast<std::uint16_t>(crc >> 1);
            if (out)
                crc ^= 0xA001;
        }
    }
    return crc;
}

bool checksumRight(const Bytes &frame)
{
    const std::size_t n = frame.size();
    const std::uint16_t crc = referenceCrc(frame.data(), n - 2);
    return frame[n - 2] == (crc & 0xFF) && frame[n - 1] == (crc >> 8);
}

// What the header says about protocol::frameLength, where it says it: reads
// (codes 01, 09) are header and checksum; writes (02, 08, 10) add count data
// bytes, up to 64; other codes and longer counts are no frame.
void checkFrameLength(const std::uint8_t *header)
{
    const std::size_t got = protocol::frameLength(header);
    const std::uint8_t command = header[1];
    const unsigned count = header[4] * 256u + header[5];
    const Bytes shown(header, header + 6);
    switch (command) {
    case 0x01:
    case 0x09:
        FUZZ_CHECK(got == 8, "read " + hex(shown) + ": length " + std::to_string(got));
        break;
    case 0x02:
    case 0x08:
    case 0x10:
        if (count > 64)
            FUZZ_CHECK(got == 0, "write " + hex(shown) + ": length " + std::to_string(got));
        else if (count > 0)
            FUZZ_CHECK(got == 8 + count, "write " + hex(shown) + ": length " + std::to_string(got));
        break;
    default:
        FUZZ_CHECK(got == 0, "unknown " + hex(shown) + ": length " + std::to_string(got));
    }
}

struct Reading {
    std::vector<Event> events;
    Bytes fed;
    Bytes given; // Maintenance, Frame and Skipped bytes so far

    void take(std::vector<Event> more, const sim::FrameReader &reader)
    {
        for (Event &e : more) {
            checkEvent(e);
            if (e.kind == Kind::Skipped && !events.empty() && events.back().kind == Kind::Skipped)
                events.back().bytes.insert(events.back().bytes.end(), e.bytes.begin(),
                                           e.bytes.end());
            else
                events.push_back(e);
        }
        FUZZ_CHECK(given.size() + reader.pending() == fed.size(),
                   "given " + std::to_string(given.size()) + " and holding "
                       + std::to_string(reader.pending()) + " of " + std::to_string(fed.size()));
    }

    void checkEvent(const Event &e)
    {
        FUZZ_CHECK(!e.bytes.empty(), describe(e));
        const std::size_t at = given.size();
        const bool fits = at + e.bytes.size() <= fed.size();
        FUZZ_CHECK(fits && std::equal(e.bytes.begin(), e.bytes.end(), fed.begin() + at),
                   describe(e) + " is not the stream from byte " + std::to_string(at));
        switch (e.kind) {
        case Kind::Maintenance: {
            const Bytes &b = e.bytes;
            FUZZ_CHECK(b.size() == 4 && b[0] == 0xA0 && b[1] == 0x0A
                           && (b[2] == 0xAA || b[2] == 0xBB || b[2] == 0xCC) && b[3] == 0x0A,
                       describe(e));
            break;
        }
        case Kind::Frame:
        case Kind::BadChecksum:
            FUZZ_CHECK(e.bytes.size() >= 8, describe(e));
            checkFrameLength(e.bytes.data());
            FUZZ_CHECK(e.bytes.size() == protocol::frameLength(e.bytes.data()), describe(e));
            FUZZ_CHECK(checksumRight(e.bytes) == (e.kind == Kind::Frame), describe(e));
            break;
        case Kind::Skipped:
            break;
        }
        if (e.kind != Kind::BadChecksum)
            given.insert(given.end(), e.bytes.begin(), e.bytes.end());
    }

    void feed(sim::FrameReader &reader, const std::uint8_t *data, std::size_t size)
    {
        fed.insert(fed.end(), data, data + size);
        take(reader.feed(data, size), reader);
    }

    void idle(sim::FrameReader &reader)
    {
        take(reader.idle(), reader);
        FUZZ_CHECK(reader.pending() == 0, "holding " + std::to_string(reader.pending()));
        FUZZ_CHECK(given == fed, "given " + hex(given) + ", fed " + hex(fed));
    }
};

void checkSame(const Reading &a, const Reading &b, const char *how)
{
    const std::size_t n = std::min(a.events.size(), b.events.size());
    for (std::size_t i = 0; i < n; ++i)
        FUZZ_CHECK(a.events[i].kind == b.events[i].kind && a.events[i].bytes == b.events[i].bytes,
                   std::string(how) + ": event " + std::to_string(i) + " " + describe(b.events[i])
                       + ", in one piece " + describe(a.events[i]));
    FUZZ_CHECK(a.events.size() == b.events.size(),
               std::string(how) + ": " + std::to_string(b.events.size()) + " events, in one piece "
                   + std::to_string(a.events.size()));
}

// A set-mode frame for the stream's first bytes, with its checksum.
Bytes validFrame(const std::uint8_t *data, std::size_t size)
{
    const std::uint8_t address = size > 0 ? data[0] : 1;
    const std::uint8_t mode = size > 1 ? data[1] % 6 : 3;
    Bytes frame{address, 0x10, 0x00, 0x1A, 0x00, 0x01, mode};
    const std::uint16_t crc = referenceCrc(frame.data(), frame.size());
    frame.push_back(static_cast<std::uint8_t>(crc & 0xFF));
    frame.push_back(static_cast<std::uint8_t>(crc >> 8));
    return frame;
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t *data, std::size_t size)
{
    sim::FrameReader whole;
    Reading once;
    once.feed(whole, data, size);
    once.idle(whole);

    sim::FrameReader single;
    Reading bytewise;
    for (std::size_t i = 0; i < size; ++i)
        bytewise.feed(single, data + i, 1);
    bytewise.idle(single);
    checkSame(once, bytewise, "one byte at a time");

    sim::FrameReader pieces;
    Reading chunked;
    for (std::size_t at = 0; at < size;) {
        std::size_t count = std::min<std::size_t>(data[at] % 32, size - at);
        if (count == 0) {
            chunked.feed(pieces, data + at, 0); // an empty piece, then the byte alone
            count = 1;
        }
        chunked.feed(pieces, data + at, count);
        at += count;
    }
    chunked.idle(pieces);
    checkSame(once, chunked, "in pieces");

    // What the length rule says of every header in the stream.
    for (std::size_t i = 0; i + protocol::kHeaderBytes <= size; ++i)
        checkFrameLength(data + i);

    const Bytes frame = validFrame(data, size);

    // A valid frame right after the stream is found, unless a frame the
    // stream started runs into it.
    sim::FrameReader joined;
    Reading followed;
    followed.feed(joined, data, size);
    followed.feed(joined, frame.data(), frame.size());
    followed.idle(joined);
    std::size_t start = 0;
    for (const Event &e : followed.events) {
        if (e.kind == Kind::BadChecksum)
            continue;
        const std::size_t end = start + e.bytes.size();
        if (end > size) {
            if (start == size)
                FUZZ_CHECK(e.kind == Kind::Frame && e.bytes == frame,
                           hex(frame) + " after the stream gave " + describe(e));
            else
                FUZZ_CHECK(e.kind != Kind::Skipped,
                           hex(frame) + " after the stream skipped: " + describe(e));
            break;
        }
        start = end;
    }

    // After the line went quiet, a frame is found whole.
    const std::vector<Event> found = whole.feed(frame);
    FUZZ_CHECK(found.size() == 1 && found[0].kind == Kind::Frame && found[0].bytes == frame,
               "after idle, " + hex(frame) + " gave " + std::to_string(found.size()) + " events"
                   + (found.empty() ? "" : ", first " + describe(found[0])));
    FUZZ_CHECK(whole.pending() == 0, "holding after a whole frame");
    return 0;
}
