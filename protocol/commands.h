// SPDX-FileCopyrightText: 2026 the alarm-tester authors
//
// SPDX-License-Identifier: MIT

// The alarm's vocabulary: function codes, parameter numbers, modes, ID digits
// and baud codes, and the window's field conversions. The frame grammar is in
// protocol/frame.h, the commands built from these in protocol/commandset.h.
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

// Field conversions as the window holds its values: decimal text to a signed
// 16-bit value, then to a byte, with a range check at each step.
std::optional<std::uint8_t> byteFromDecimalText(std::string_view text);
// One decimal digit "0".."9" to its value.
std::optional<std::uint8_t> digitFromText(std::string_view text);

} // namespace protocol
