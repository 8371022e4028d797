// SPDX-FileCopyrightText: 2026 the alarm-tester authors
//
// SPDX-License-Identifier: MIT

#include "protocol/frame.h"

#include <algorithm>

#include "protocol/crc16.h"

namespace protocol {
namespace {
// Builds the frames that go on the line and checks bytes that come from it. Addressed frames are
// put together without a checksum, which withChecksum adds as a separate last step. For reading,
// the function code decides whether data follows the header, and from that frameLength tells how
// many bytes make a whole frame; the checksum is verified apart from this.
std::uint8_t highByte(std::uint16_t v)
{
    return static_cast<std::uint8_t>(v >> 8);
}
std::uint8_t lowByte(std::uint16_t v)
{
    return static_cast<std::uint8_t>(v & 0xFF);
}
} // namespace

Bytes addressedFrame(std::uint8_t address, std::uint8_t function, std::uint16_t parameter,
                     std::uint16_t count, const Bytes &data)
{
    Bytes frame;
    frame.reserve(kHeaderBytes + data.size());
    // Parameter 0x3000 with a count of 15 goes out as 30 00 00 0F.
    for (std::uint8_t b : {address, function, highByte(parameter), lowByte(parameter),
                           highByte(count), lowByte(count)})
        frame.push_back(b);
    // The size of data is not compared with count; the caller keeps them equal.
    frame.insert(frame.end(), data.begin(), data.end());
    return frame;
}

Bytes maintenanceFrame(std::uint8_t opcode)
{
    return {kMaintenanceLead[0], kMaintenanceLead[1], opcode, kMaintenanceTail};
}

Bytes withChecksum(Bytes frame)
{
    // Computed before either checksum byte is added, since it must not cover itself.
    const std::uint16_t crc = crc16Modbus(frame.data(), frame.size());
    frame.push_back(crcLowByte(crc));
    frame.push_back(crcHighByte(crc));
    return frame;
}

bool isMaintenanceOpcode(std::uint8_t op)
{
    return std::find(kMaintenanceOpcodes.begin(), kMaintenanceOpcodes.end(), op)
        != kMaintenanceOpcodes.end();
}

bool carriesData(std::uint8_t function)
{
    return function == code::kWriteId || function == code::kWriteParameter
        || function == code::kSetMode;
}

bool isKnownFunction(std::uint8_t function)
{
    return carriesData(function) || function == code::kReadId || function == code::kReadParameter;
}

std::size_t frameLength(const std::uint8_t *header)
{
    const std::uint8_t function = header[1];
    if (!isKnownFunction(function))
        return 0;
    const std::uint16_t count = static_cast<std::uint16_t>(header[4] << 8 | header[5]);
    // A read's count does not lengthen its frame, so it is 8 bytes whatever the count says.
    if (!carriesData(function))
        return kHeaderBytes + kChecksumBytes;
    // The limit keeps a write's length between 9 and 72 bytes.
    if (count == 0 || count > kMaxDataBytes)
        return 0;
    return kHeaderBytes + count + kChecksumBytes;
}

bool checksumMatches(const std::uint8_t *frame, std::size_t length)
{
    // Without this the unsigned subtraction below would wrap to a huge length.
    if (length < kChecksumBytes)
        return false;
    const std::size_t body = length - kChecksumBytes;
    const std::uint16_t crc = crc16Modbus(frame, body);
    return frame[body] == crcLowByte(crc) && frame[body + 1] == crcHighByte(crc);
}

bool isWholeFrame(const Bytes &bytes, std::uint8_t first)
{
    // The size test also keeps front() from being called on an empty vector.
    if (bytes.size() < kChecksumBytes + 2 || bytes.front() != first)
        return false;
    return checksumMatches(bytes.data(), bytes.size());
}

} // namespace protocol
