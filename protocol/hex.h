// SPDX-FileCopyrightText: 2026 the alarm-tester authors
//
// SPDX-License-Identifier: MIT

// Hexadecimal text as the tool shows it: uppercase digits, two per byte, no separators.
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace protocol {

// The sixteen digits in value order.
inline constexpr char kHexDigits[] = "0123456789ABCDEF";

// The value of a hex digit of either case, indexed by the character's byte;
// -1 for any other character.
inline constexpr std::array<std::int16_t, 256> kHexDigitValue = [] {
    std::array<std::int16_t, 256> t{};
    for (auto &v : t)
        v = -1;
    for (int i = 0; i < 16; ++i)
        t[static_cast<unsigned char>(kHexDigits[i])] = static_cast<std::int16_t>(i);
    for (int i = 10; i < 16; ++i)
        t['a' + i - 10] = static_cast<std::int16_t>(i);
    return t;
}();

// Writes two uppercase digits per byte to out, which has room for 2 * count
// characters; returns the end of what was written. Inline: the receive box
// renders every byte it shows through it.
inline char *writeHexBytes(const std::uint8_t *bytes, std::size_t count, char *out)
{
    for (std::size_t i = 0; i < count; ++i) {
        *out++ = kHexDigits[bytes[i] >> 4];
        *out++ = kHexDigits[bytes[i] & 0x0F];
    }
    return out;
}

// Uppercase hex digits of a positive value, no leading zeros; "" for zero and negatives.
std::string hexDigits(std::int32_t n);

// Appends two uppercase digits per byte to out.
void appendHexBytes(std::string &out, const std::uint8_t *bytes, std::size_t count);
std::string hexBytes(const std::uint8_t *bytes, std::size_t count);
inline std::string hexBytes(const std::vector<std::uint8_t> &bytes)
{
    return hexBytes(bytes.data(), bytes.size());
}

// Reads text as consecutive hex digit pairs (either case). Empty, odd-length
// or non-hex text gives no value. The UTF-16 form reads a window's text as
// it is held, without a conversion first.
std::optional<std::vector<std::uint8_t>> parseHexPairs(std::string_view text);
std::optional<std::vector<std::uint8_t>> parseHexPairs(std::u16string_view text);

} // namespace protocol
