// SPDX-FileCopyrightText: 2026 the alarm-tester authors
//
// SPDX-License-Identifier: MIT

// The command frames, built from the window's field texts.
//
// The input is the fields' texts, one per line: the device address, the new
// address, then the fifteen ID digits. Missing lines are empty fields.
//
// Properties, against references written here:
//  - every field converts to a byte (decimal 0 to 255: at most six
//    characters, an optional sign, digits only, within a signed 16-bit value
//    and then within a byte) and to an ID digit ("0" to "9") exactly as a
//    strtol-based reading of a copy says, and is refused otherwise;
//  - every frame built from accepted values, and from raw bytes of the input,
//    is exactly address, command, parameter and count high byte first, data,
//    and withChecksum adds the CRC-16/MODBUS low byte first, which a bitwise
//    CRC here agrees with (over the frame and the checksum it leaves 0).
#include <array>
#include <cerrno>
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "check.h"
#include "protocol/commandset.h"

namespace {

using Bytes = std::vector<std::uint8_t>;

std::string hex(const Bytes &bytes)
{
    return fuzz::hexOf(bytes);
}

// ---- Reference conversions ---------------------------------------------

bool isDecimalDigit(char c)
{
    return std::string_view("0123456789").find(c) != std::string_view::npos;
}

std::optional<std::uint8_t> referenceByte(std::string_view field)
{
    const std::string text(field);
    if (text.empty() || text.size() > 6)
        return std::nullopt;
    std::size_t first = (text[0] == '+' || text[0] == '-') ? 1 : 0;
    if (first == text.size())
        return std::nullopt;
    for (std::size_t i = first; i < text.size(); ++i)
        if (!isDecimalDigit(text[i]))
            return std::nullopt;
    errno = 0;
    char *end = nullptr;
    const long value = std::strtol(text.c_str(), &end, 10);
    FUZZ_CHECK(errno == 0 && end == text.c_str() + text.size(), fuzz::printable(text));
    if (value < -32768 || value > 32767)
        return std::nullopt;
    if (value < 0 || value > 255)
        return std::nullopt;
    return static_cast<std::uint8_t>(value);
}

std::optional<std::uint8_t> referenceDigit(std::string_view field)
{
    const std::string text(field);
    if (text.size() != 1 || !isDecimalDigit(text[0]))
        return std::nullopt;
    return static_cast<std::uint8_t>(std::strtol(text.c_str(), nullptr, 10));
}

std::string describe(const std::optional<std::uint8_t> &v)
{
    return v ? std::to_string(*v) : std::string("refused");
}

std::optional<std::uint8_t> byteField(std::string_view field)
{
    const auto got = protocol::byteFromDecimalText(field);
    const auto want = referenceByte(field);
    FUZZ_CHECK(got == want,
               "byte field \"" + fuzz::printable(field) + "\": " + describe(got) + ", expected "
                   + describe(want));
    return got;
}

std::optional<std::uint8_t> digitField(std::string_view field)
{
    const auto got = protocol::digitFromText(field);
    const auto want = referenceDigit(field);
    FUZZ_CHECK(got == want,
               "digit field \"" + fuzz::printable(field) + "\": " + describe(got) + ", expected "
                   + describe(want));
    return got;
}

// ---- Reference frames --------------------------------------------------

std::uint16_t referenceCrc(const Bytes &bytes)
{
    std::uint16_t crc = 0xFFFF;
    for (std::uint8_t byte : bytes) {
        for (int bit = 0; bit < 8; ++bit) {
            const bool out = ((crc ^ (byte >> bit)) & 1) != 0;
            crc = static_cast<std::uint16_t>(crc >> 1);
            if (out)
                crc ^= 0xA001;
        }
    }
    return crc;
}

// The frame laid out field by field.
Bytes layout(std::uint8_t address, std::uint8_t command, std::uint16_t parameter,
             std::uint16_t count, const Bytes &data)
{
    Bytes frame(6 + data.size());
    frame[0] = address;
    frame[1] = command;
    frame[2] = static_cast<std::uint8_t>(parameter / 256);
    frame[3] = static_cast<std::uint8_t>(parameter % 256);
    frame[4] = static_cast<std::uint8_t>(count / 256);
    frame[5] = static_cast<std::uint8_t>(count % 256);
    for (std::size_t i = 0; i < data.size(); ++i)
        frame[6 + i] = data[i];
    return frame;
}

void checkLine(const Bytes &frame)
{
    const Bytes line = protocol::withChecksum(frame);
    FUZZ_CHECK(line.size() == frame.size() + 2, hex(frame) + " -> " + hex(line));
    FUZZ_CHECK(Bytes(line.begin(), line.begin() + static_cast<std::ptrdiff_t>(frame.size()))
                   == frame,
               hex(frame) + " -> " + hex(line));
    const std::uint16_t crc = referenceCrc(frame);
    FUZZ_CHECK(line[frame.size()] == (crc & 0xFF) && line[frame.size() + 1] == (crc >> 8),
               hex(line) + ", expected checksum " + std::to_string(crc));
    FUZZ_CHECK(referenceCrc(line) == 0, hex(line));
}

void checkFrame(const char *what, const Bytes &built, const Bytes &expected)
{
    FUZZ_CHECK(built == expected,
               std::string(what) + ": " + hex(built) + ", expected " + hex(expected));
    checkLine(built);
}

// The command set's frame for a row, from the fields the window reads.
Bytes built(protocol::CommandId id, const protocol::CommandInput &input)
{
    return protocol::commandFrame(protocol::command(id), input);
}

void checkFramesFor(std::uint8_t address)
{
    for (int mode = 0; mode < protocol::kModeCount; ++mode)
        checkFrame("set mode",
                   protocol::commandFrame(protocol::modeCommand(static_cast<protocol::Mode>(mode)),
                                          {address}),
                   layout(address, 0x10, 0x001A, 1, {static_cast<std::uint8_t>(mode)}));
    checkFrame("read ID", built(protocol::CommandId::ReadId, {address}),
               layout(address, 0x01, 0x3000, 15, {}));
    checkFrame("read address", built(protocol::CommandId::ReadAddress, {address}),
               layout(address, 0x09, 0x0040, 1, {}));
    for (std::uint8_t code = 0; code < 8; ++code)
        checkFrame("write baud", built(protocol::CommandId::WriteBaud, {address, code}),
                   layout(address, 0x08, 0x0041, 1, {code}));
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t *data, std::size_t size)
{
    static const bool referenceChecked = [] {
        // The reference's own check value.
        const std::string_view check = "123456789";
        FUZZ_CHECK(referenceCrc(Bytes(check.begin(), check.end())) == 0x4B37, "reference CRC");
        return true;
    }();
    (void)referenceChecked;

    const std::string_view input(reinterpret_cast<const char *>(data), size);
    std::vector<std::string_view> fields;
    for (std::size_t start = 0;;) {
        const std::size_t end = input.find('\n', start);
        fields.push_back(input.substr(start, end == std::string_view::npos ? end : end - start));
        if (end == std::string_view::npos)
            break;
        start = end + 1;
    }
    constexpr std::size_t kFieldCount = 2 + protocol::kIdDigitCount;
    while (fields.size() < kFieldCount)
        fields.emplace_back();

    // Every line is tried as either kind of field.
    std::vector<std::optional<std::uint8_t>> bytes, digits;
    for (std::string_view field : fields) {
        bytes.push_back(byteField(field));
        digits.push_back(digitField(field));
    }

    // The frames the window sends from these fields.
    if (const auto address = bytes[0]) {
        checkFramesFor(*address);
        if (const auto next = bytes[1])
            checkFrame("write address", built(protocol::CommandId::WriteAddress, {*address, *next}),
                       layout(*address, 0x08, 0x0040, 1, {*next}));
        protocol::IdDigits id{};
        Bytes ascii;
        bool complete = true;
        for (int k = 0; k < protocol::kIdDigitCount && complete; ++k) {
            complete = digits[2 + k].has_value();
            if (complete) {
                id[k] = *digits[2 + k];
                ascii.push_back(static_cast<std::uint8_t>("0123456789"[id[k]]));
            }
        }
        if (complete)
            checkFrame("write ID", built(protocol::CommandId::WriteId, {*address, 0, id}),
                       layout(*address, 0x02, 0x3000, 15, ascii));
    }

    // Raw values, whatever the fields say.
    if (size >= 2) {
        checkFramesFor(data[0]);
        checkFrame("write address", built(protocol::CommandId::WriteAddress, {data[0], data[1]}),
                   layout(data[0], 0x08, 0x0040, 1, {data[1]}));
    }
    // Any bytes at all get a right checksum.
    checkLine(Bytes(data, data + size));
    return 0;
}
