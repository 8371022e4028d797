// SPDX-FileCopyrightText: 2026 the alarm-tester authors
//
// SPDX-License-Identifier: MIT

#include "protocol/commands.h"

#include <charconv>
#include <system_error>

#include "protocol/crc16.h"
#include "protocol/hex.h"

namespace protocol {
namespace {
// Turns an address, a command and its values into the bytes of one frame. The per-command builders
// choose code, parameter number, count and data, and leave the layout to addressedFrame. They do
// not add the CRC: withChecksum appends it as a separate last step and so must run once, on the
// finished frame. Maintenance sequences bypass that path. The text conversions answer nullopt for
// input they cannot accept instead of clamping it.
std::uint8_t highByte(std::uint16_t v)
{
    return static_cast<std::uint8_t>(v >> 8);
}
std::uint8_t lowByte(std::uint16_t v)
{
    return static_cast<std::uint8_t>(v & 0xFF);
}

std::optional<std::int16_t> int16FromDecimalText(std::string_view text)
{
    // Six characters fit the longest value with its sign, "-32768". Longer text is refused even if
    // it is just padded with zeros, such as "0000012".
    if (text.empty() || text.size() > 6)
        return std::nullopt;
    // A plus sign is allowed where a minus sign is, but not both.
    if (text.front() == '+') {
        // from_chars accepts a minus sign but no plus, so the plus is removed first. Without the
        // test for '-' below, "+-5" would pass as -5.
        text.remove_prefix(1);
        if (text.empty() || text.front() == '-')
            return std::nullopt;
    }
    std::int16_t value = 0;
    const char *end = text.data() + text.size();
    const auto [stop, error] = std::from_chars(text.data(), end, value);
    // An overflow such as "40000" comes back as an error; "12x" parses but stops before the end.
    // Both are refused.
    if (error != std::errc() || stop != end)
        return std::nullopt;
    return value;
}
} // namespace

Bytes addressedFrame(std::uint8_t address, std::uint8_t command, std::uint16_t parameter,
                     std::uint16_t count, const Bytes &data)
{
    Bytes frame;
    frame.reserve(6 + data.size());
    for (std::uint8_t b : {address, command, highByte(parameter), lowByte(parameter),
                           highByte(count), lowByte(count)})
        frame.push_back(b);
    frame.insert(frame.end(), data.begin(), data.end());
    return frame;
}

Bytes setModeFrame(std::uint8_t address, Mode mode)
{
    return addressedFrame(address, code::kSetMode, param::kMode, 1,
                          {static_cast<std::uint8_t>(mode)});
}

Bytes readIdFrame(std::uint8_t address)
{
    return addressedFrame(address, code::kReadId, param::kDeviceId, kIdDigitCount);
}

Bytes writeIdFrame(std::uint8_t address, const IdDigits &digits)
{
    // The digits travel as ASCII characters, so 7 becomes 0x37. The sum is not range-checked: each
    // digit must already be 0 to 9.
    Bytes ascii;
    ascii.reserve(digits.size());
    for (std::uint8_t d : digits)
        ascii.push_back(static_cast<std::uint8_t>(d + '0'));
    return addressedFrame(address, code::kWriteId, param::kDeviceId, kIdDigitCount, ascii);
}

Bytes readAddressFrame(std::uint8_t address)
{
    return addressedFrame(address, code::kReadParameter, param::kAddress, 1);
}

Bytes writeAddressFrame(std::uint8_t address, std::uint8_t newAddress)
{
    return addressedFrame(address, code::kWriteParameter, param::kAddress, 1, {newAddress});
}

Bytes writeBaudFrame(std::uint8_t address, std::uint8_t baudCode)
{
    return addressedFrame(address, code::kWriteParameter, param::kBaudCode, 1, {baudCode});
}

Bytes withChecksum(Bytes frame)
{
    // Computed before anything is appended, so the checksum covers the frame's own bytes and not
    // itself.
    const std::uint16_t crc = crc16Modbus(frame.data(), frame.size());
    frame.push_back(crcLowByte(crc));
    frame.push_back(crcHighByte(crc));
    return frame;
}

Bytes maintenanceBytes(Maintenance command)
{
    std::uint8_t op = 0xAA;
    switch (command) {
    case Maintenance::ReadParameters:
        op = 0xAA;
        break;
    case Maintenance::RestoreDefaults:
        op = 0xBB;
        break;
    case Maintenance::Reset:
        op = 0xCC;
        break;
    }
    return {0xA0, 0x0A, op, 0x0A};
}

std::string maintenanceText(Maintenance command)
{
    return hexBytes(maintenanceBytes(command));
}

std::optional<std::uint8_t> byteFromDecimalText(std::string_view text)
{
    // "256" passes the 16-bit step and is refused by the range test below; "+7" gives 7.
    const auto value = int16FromDecimalText(text);
    if (!value || *value < 0 || *value > 255)
        return std::nullopt;
    return static_cast<std::uint8_t>(*value);
}

std::optional<std::uint8_t> digitFromText(std::string_view text)
{
    if (text.size() != 1 || text[0] < '0' || text[0] > '9')
        return std::nullopt;
    return static_cast<std::uint8_t>(text[0] - '0');
}

} // namespace protocol
