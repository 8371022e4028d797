// SPDX-FileCopyrightText: 2026 the alarm-tester authors
//
// SPDX-License-Identifier: MIT

// The alarm's command set: frame bytes built from plain values.
//
// An addressed frame is: address, command code, parameter number (high byte
// first), item count (high byte first), data. Its CRC-16/MODBUS follows on
// the line, low byte first. The three maintenance commands are fixed four-byte
// sequences with neither address nor checksum.
#pragma once

#include <array>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace protocol {

using Bytes = std::vector<std::uint8_t>;

namespace code {
constexpr std::uint8_t kReadId = 0x01;
constexpr std::uint8_t kWriteId = 0x02;
constexpr std::uint8_t kWriteParameter = 0x08;
constexpr std::uint8_t kReadParameter = 0x09;
constexpr std::uint8_t kSetMode = 0x10;
} // namespace code

namespace param {
constexpr std::uint16_t kMode = 0x001A;
constexpr std::uint16_t kDeviceId = 0x3000;
constexpr std::uint16_t kAddress = 0x0040;
constexpr std::uint16_t kBaudCode = 0x0041;
} // namespace param

// Sound/light modes, numbered as the device expects them.
enum class Mode : std::uint8_t {
    Off = 0,
    FlashSound1 = 1,
    Flash = 2,
    Sound1 = 3,
    FlashSound2 = 4,
    Sound2 = 5,
};
constexpr int kModeCount = 6;

constexpr int kIdDigitCount = 15;
// Decimal digits 0 to 9, the first one first on the line.
using IdDigits = std::array<std::uint8_t, kIdDigitCount>;

// Baud codes 0 to 7 and the rates they stand for.
constexpr std::array<int, 8> kBaudRates = {1200, 2400, 4800, 9600, 19200, 38400, 57600, 115200};

Bytes addressedFrame(std::uint8_t address, std::uint8_t command, std::uint16_t parameter,
                     std::uint16_t count, const Bytes &data = {});

Bytes setModeFrame(std::uint8_t address, Mode mode);
Bytes readIdFrame(std::uint8_t address);
Bytes writeIdFrame(std::uint8_t address, const IdDigits &digits);
Bytes readAddressFrame(std::uint8_t address);
Bytes writeAddressFrame(std::uint8_t address, std::uint8_t newAddress);
Bytes writeBaudFrame(std::uint8_t address, std::uint8_t baudCode);

// The frame followed by its checksum, low byte first: what goes on the line.
Bytes withChecksum(Bytes frame);

enum class Maintenance { ReadParameters, RestoreDefaults, Reset };
// Send text of a maintenance command, e.g. "A00AAA0A".
std::string maintenanceText(Maintenance command);
Bytes maintenanceBytes(Maintenance command);

// Field conversions as the window holds its values: decimal text to a signed
// 16-bit value, then to a byte, with a range check at each step.
std::optional<std::uint8_t> byteFromDecimalText(std::string_view text);
// One decimal digit "0".."9" to its value.
std::optional<std::uint8_t> digitFromText(std::string_view text);

} // namespace protocol
