// SPDX-FileCopyrightText: 2026 the alarm-tester authors
//
// SPDX-License-Identifier: MIT

#include "protocol/commands.h"

#include <charconv>
#include <system_error>

namespace protocol {
namespace {
// Turns the text of a number field into a byte or a digit, or into no value when it does not fit.
// A byte goes through the signed 16-bit reading first and is then checked for range.
std::optional<std::int16_t> int16FromDecimalText(std::string_view text)
{
    // Six characters hold a sign and five digits, as in "-32768"; longer text is refused even if
    // only leading zeros make it long.
    if (text.empty() || text.size() > 6)
        return std::nullopt;
    // A plus sign is allowed where a minus sign is, but not both.
    if (text.front() == '+') {
        // std::from_chars takes a minus sign but no plus, so the plus has to go first.
        text.remove_prefix(1);
        if (text.empty() || text.front() == '-')
            return std::nullopt;
    }
    std::int16_t value = 0;
    const char *end = text.data() + text.size();
    const auto [stop, error] = std::from_chars(text.data(), end, value);
    // Text with a tail is refused too: "12x" gives 12 but stops at the x.
    if (error != std::errc() || stop != end)
        return std::nullopt;
    return value;
}
} // namespace

std::optional<std::uint8_t> byteFromDecimalText(std::string_view text)
{
    const auto value = int16FromDecimalText(text);
    // "256" fits 16 bits and is turned away here.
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
