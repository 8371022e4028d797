// SPDX-FileCopyrightText: 2026 the alarm-tester authors
//
// SPDX-License-Identifier: MIT

// The send text: what 数据发送 holds is parsed into the bytes that go on the
// line, or, for empty, odd-length or non-hex text, into nothing at all.
//
// Properties, against a reference written here:
//  - text parses exactly when it is non-empty, of even length and all hex
//    digits (either case);
//  - parsed bytes are the digit pairs' values, and rendering them again gives
//    the text uppercased;
//  - any byte string, rendered with its digits in mixed case, parses back to
//    itself.
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <string_view>
#include <vector>

#include "check.h"
#include "protocol/hex.h"

namespace {

constexpr std::string_view kHexDigits = "0123456789abcdefABCDEF";

bool isHexDigit(char c)
{
    return kHexDigits.find(c) != std::string_view::npos;
}

// Whether the send text is one that goes out.
bool goesOut(std::string_view text)
{
    if (text.empty() || text.size() % 2 != 0)
        return false;
    for (char c : text)
        if (!isHexDigit(c))
            return false;
    return true;
}

std::string upper(std::string_view text)
{
    std::string out(text);
    for (char &c : out)
        if (c >= 'a' && c <= 'f')
            c = static_cast<char>(c - 'a' + 'A');
    return out;
}

std::string hexOf(const std::vector<std::uint8_t> &bytes)
{
    std::string out;
    for (std::uint8_t b : bytes) {
        char pair[3];
        std::snprintf(pair, sizeof pair, "%02X", static_cast<unsigned>(b));
        out += pair;
    }
    return out;
}

// The text as the window holds it, UTF-16: each code unit a character.
// It reads as the narrow text whose characters are the units, where every
// unit is one byte wide; a wider unit is never a digit, whatever its low
// byte is.
void checkWideText(std::u16string_view units)
{
    const auto parsed = protocol::parseHexPairs(units);
    std::string narrow;
    bool allNarrow = true;
    for (const char16_t u : units) {
        allNarrow = allNarrow && u < 0x100;
        narrow.push_back(static_cast<char>(u & 0xFF));
    }
    if (allNarrow) {
        FUZZ_CHECK(parsed == protocol::parseHexPairs(narrow), fuzz::printable(narrow));
    } else {
        FUZZ_CHECK(!parsed, "a wide unit read as a digit in " + fuzz::printable(narrow));
    }
}

void checkText(std::string_view text)
{
    std::u16string widened;
    for (const char c : text)
        widened.push_back(static_cast<unsigned char>(c));
    checkWideText(widened);
    const auto parsed = protocol::parseHexPairs(text);
    const bool expected = goesOut(text);
    FUZZ_CHECK(parsed.has_value() == expected,
               std::string(expected ? "refused: " : "accepted: ") + fuzz::printable(text));
    if (!parsed)
        return;
    FUZZ_CHECK(parsed->size() == text.size() / 2, fuzz::printable(text));
    for (std::size_t i = 0; i < parsed->size(); ++i) {
        const std::string pair(text.substr(2 * i, 2));
        const unsigned long value = std::strtoul(pair.c_str(), nullptr, 16);
        FUZZ_CHECK((*parsed)[i] == value, "pair " + pair + " in " + fuzz::printable(text));
    }
    const std::string shown = protocol::hexBytes(*parsed);
    FUZZ_CHECK(shown == upper(text), fuzz::printable(text) + " shown as " + shown);
    FUZZ_CHECK(shown == hexOf(*parsed), shown);
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t *data, std::size_t size)
{
    // The input as text typed or pasted into the send box.
    checkText(std::string_view(reinterpret_cast<const char *>(data), size));
    // The input as UTF-16 code units, two bytes each.
    std::u16string units(size / 2, u'\0');
    for (std::size_t i = 0; i < units.size(); ++i)
        units[i] = static_cast<char16_t>(data[2 * i] | (data[2 * i + 1] << 8));
    checkWideText(units);

    // The input as bytes: their text, each letter digit in the case a bit of
    // the input picks, must parse back to them.
    const std::vector<std::uint8_t> bytes(data, data + size);
    std::string text = hexOf(bytes);
    for (std::size_t i = 0; i < text.size(); ++i) {
        const bool lower = (data[(i / 8) % size] >> (i % 8)) & 1;
        if (lower && text[i] >= 'A' && text[i] <= 'F')
            text[i] = static_cast<char>(text[i] - 'A' + 'a');
    }
    const auto parsed = protocol::parseHexPairs(text);
    if (bytes.empty()) {
        FUZZ_CHECK(!parsed, "empty text accepted");
    } else {
        FUZZ_CHECK(parsed && *parsed == bytes, text);
    }
    checkText(text);
    return 0;
}
