// SPDX-FileCopyrightText: 2026 the alarm-tester authors
//
// SPDX-License-Identifier: MIT

#include "protocol/hex.h"

#include <type_traits>

namespace protocol {

// Converts between bytes and hexadecimal text. Writing goes through writeHexBytes, with hexBytes
// as an append to an empty string; reading uses one template for 8-bit and 16-bit characters, so
// both widths follow the same rules.
std::string hexDigits(std::int32_t n)
{
    std::string text;
    while (n > 0) {
        // Digits come lowest first, so each goes in front: 26 gives "A", then "1A".
        text.insert(text.begin(), kHexDigits[n % 16]);
        n /= 16;
    }
    return text;
}

void appendHexBytes(std::string &out, const std::uint8_t *bytes, std::size_t count)
{
    // Text already in out is kept. The write position is taken after the resize, which may move
    // the buffer.
    const std::size_t start = out.size();
    out.resize(start + 2 * count);
    writeHexBytes(bytes, count, out.data() + start);
}

std::string hexBytes(const std::uint8_t *bytes, std::size_t count)
{
    std::string out;
    appendHexBytes(out, bytes, count);
    return out;
}

namespace {

// One reading for both widths of text: a character outside the 256 the
// table holds is not a digit.
template<typename Char>
std::optional<std::vector<std::uint8_t>> parsePairs(std::basic_string_view<Char> text)
{
    if (text.empty() || text.size() % 2 != 0)
        return std::nullopt;
    const auto digit = [](Char c) -> int {
        // Where char is signed, a byte above 0x7F would be a negative index without this cast.
        const auto code = static_cast<std::make_unsigned_t<Char>>(c);
        return code < kHexDigitValue.size() ? kHexDigitValue[code] : -1;
    };
    std::vector<std::uint8_t> bytes(text.size() / 2);
    for (std::size_t p = 0; p < bytes.size(); ++p) {
        const int high = digit(text[2 * p]);
        const int low = digit(text[2 * p + 1]);
        // One bad digit discards the whole text, pairs already read included.
        if (high < 0 || low < 0)
            return std::nullopt;
        // "7f" gives 7 * 16 + 15 = 127.
        bytes[p] = static_cast<std::uint8_t>(high * 16 + low);
    }
    return bytes;
}

} // namespace

std::optional<std::vector<std::uint8_t>> parseHexPairs(std::string_view text)
{
    return parsePairs(text);
}

std::optional<std::vector<std::uint8_t>> parseHexPairs(std::u16string_view text)
{
    return parsePairs(text);
}

} // namespace protocol
