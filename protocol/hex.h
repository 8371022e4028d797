// SPDX-FileCopyrightText: 2026 the alarm-tester authors
//
// SPDX-License-Identifier: MIT

// Hexadecimal text as the tool shows it: uppercase digits, two per byte, no separators.
#pragma once

#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace protocol {

// Uppercase hex digits of a positive value, no leading zeros; "" for zero and negatives.
std::string hexDigits(std::int32_t n);

// The last two characters of "00" + hexDigits(n): a byte's two-digit form,
// "00" for zero and negatives, n mod 256 for larger values.
std::string hexPair(std::int32_t n);

// Appends two uppercase digits per byte to out.
void appendHexBytes(std::string &out, const std::uint8_t *bytes, std::size_t count);
std::string hexBytes(const std::uint8_t *bytes, std::size_t count);
inline std::string hexBytes(const std::vector<std::uint8_t> &bytes)
{
    return hexBytes(bytes.data(), bytes.size());
}

// Reads text as consecutive hex digit pairs (either case). Empty, odd-length
// or non-hex text gives no value.
std::optional<std::vector<std::uint8_t>> parseHexPairs(std::string_view text);

} // namespace protocol
