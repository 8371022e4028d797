// SPDX-FileCopyrightText: 2026 the alarm-tester authors
//
// SPDX-License-Identifier: MIT

#include "device.h"

#include "protocol/crc16.h"
#include "protocol/hex.h"

namespace sim {
namespace {
using namespace protocol;

// Plays the alarm unit: takes the events cut out by the frame reader, changes the stored state and
// builds the reply bytes and a log line for each. Device::handle() sends maintenance sequences and
// addressed frames to their own handlers, while damaged or skipped bytes are just logged. Both
// handlers lean on the reader's checks of length and checksum and do not repeat them. In
// handleFrame() a value is checked before it is stored, so a refused write leaves the state as it
// was and gets an empty reply.
std::uint16_t word(const Bytes &frame, std::size_t at)
{
    return static_cast<std::uint16_t>(frame[at] << 8 | frame[at + 1]);
}

// The state holds digits as numbers 0 to 9, and '0' is added for text: the default ID reads
// "000000000000001".
std::string idText(const IdDigits &id)
{
    std::string text;
    for (std::uint8_t d : id)
        text.push_back(static_cast<char>('0' + d));
    return text;
}

// The code is an index into kBaudRates. A state passed to Device's constructor is not
// range-checked there, so a code past the table prints "?" instead of reading beyond it.
std::string baudText(std::uint8_t code)
{
    return code < kBaudRates.size() ? std::to_string(kBaudRates[code]) : std::string("?");
}

Outcome ignored(const Bytes &frame, const std::string &why)
{
    return {{}, "忽略 " + hexBytes(frame) + "：" + why};
}
} // namespace

std::string logName(CommandId id)
{
    const CommandSpec &spec = command(id);
    return std::string(spec.caption) + " / " + spec.title;
}

std::string modeName(Mode mode)
{
    return logName(modeCommand(mode).id);
}

// With the default state this starts A0 0A AA 01 03, then the mode, fourteen bytes 30 and one 31
// for the ID. The checksum goes on last because it covers everything before it.
Bytes parameterReport(const DeviceState &state)
{
    Bytes report{0xA0,          0x0A,           0xAA,
                 state.address, state.baudCode, static_cast<std::uint8_t>(state.mode)};
    for (std::uint8_t d : state.id)
        report.push_back(static_cast<std::uint8_t>('0' + d));
    return withChecksum(report);
}

Outcome Device::handle(const Event &event)
{
    switch (event.kind) {
    case Event::Kind::Maintenance:
        return handleMaintenance(event.bytes);
    case Event::Kind::Frame:
        return handleFrame(event.bytes);
    case Event::Kind::BadChecksum:
        return ignored(event.bytes, "校验错误 / bad checksum");
    case Event::Kind::Skipped:
        return {{},
                "丢弃 " + std::to_string(event.bytes.size()) + " 字节 / skipped "
                    + std::to_string(event.bytes.size()) + " bytes: " + hexBytes(event.bytes)};
    }
    return {};
}

Outcome Device::handleMaintenance(const Bytes &frame)
{
    const std::string rx = "收 " + hexBytes(frame) + "：";
    // The reader passes on AA, BB or CC in this position, so default is the reset, CC. BB and CC
    // are answered by echoing the request.
    switch (frame[2]) {
    case 0xAA:
        return {parameterReport(m_state),
                rx + logName(CommandId::ReadParameters) + ": 地址 address "
                    + std::to_string(m_state.address) + ", 波特率 baud "
                    + baudText(m_state.baudCode) + ", 模式 mode " + modeName(m_state.mode) + ", ID "
                    + idText(m_state.id)};
    case 0xBB: {
        // Defaults for address, rate and mode; the ID is the unit's own and stays.
        const IdDigits id = m_state.id;
        m_state = DeviceState{};
        m_state.id = id;
        // The text spells out the address and rate of a fresh DeviceState; if those defaults
        // change, it must change too.
        return {frame,
                rx + logName(CommandId::RestoreDefaults) + ": 地址 address 1, 波特率 baud 9600"};
    }
    default:
        m_state.mode = Mode::Off;
        return {frame, rx + logName(CommandId::Reset) + ": 模式 mode " + modeName(m_state.mode)};
    }
}

Outcome Device::handleFrame(const Bytes &frame)
{
    const std::uint8_t address = frame[0];
    const std::uint8_t command = frame[1];
    // Both fields come high byte first, unlike the checksum: 00 0F is 15.
    const std::uint16_t parameter = word(frame, 2);
    const std::uint16_t count = word(frame, 4);
    const std::string rx = "收 " + hexBytes(frame) + "：";

    if (address != m_state.address)
        return ignored(frame,
                       "地址 " + std::to_string(address) + " 不是本机 / for address "
                           + std::to_string(address) + ", not this device ("
                           + std::to_string(m_state.address) + ")");
    // For a read this points at the checksum, since no data follows the header; just the write
    // branches may look through it. There the reader has made sure that count bytes are present.
    const std::uint8_t *data = frame.data() + kHeaderBytes;

    if (command == code::kSetMode && parameter == param::kMode && count == 1) {
        // Checked before the cast, so that m_state.mode stays one of the modes 0 to kModeCount -
        // 1.
        if (data[0] >= kModeCount)
            return ignored(frame, "未知模式 / unknown mode " + std::to_string(data[0]));
        m_state.mode = static_cast<Mode>(data[0]);
        return {frame, rx + "模式 / mode: " + modeName(m_state.mode)};
    }
    if (command == code::kReadId && parameter == param::kDeviceId && count == kIdDigitCount) {
        // The reply repeats the request's header, count included, and adds the digits as ASCII: 6
        // + 15 + 2 = 23 bytes, where the request had 8.
        Bytes reply = addressedFrame(address, command, parameter, count);
        for (std::uint8_t d : m_state.id)
            reply.push_back(static_cast<std::uint8_t>('0' + d));
        return {withChecksum(reply), rx + logName(CommandId::ReadId) + ": " + idText(m_state.id)};
    }
    if (command == code::kWriteId && parameter == param::kDeviceId && count == kIdDigitCount) {
        // Digits are collected in a local copy first, so a bad character in tenth place does not
        // leave a half-written ID behind. '7' (37 hex) is stored as 7.
        IdDigits id{};
        for (std::size_t i = 0; i < id.size(); ++i) {
            if (data[i] < '0' || data[i] > '9')
                return ignored(frame, "ID 含非数字 / ID has a non-digit");
            id[i] = static_cast<std::uint8_t>(data[i] - '0');
        }
        m_state.id = id;
        return {frame, rx + logName(CommandId::WriteId) + ": " + idText(id)};
    }
    // Address and baud code are both single bytes, so one branch serves both reads and differs
    // just in the value and the log text.
    if (command == code::kReadParameter && count == 1
        && (parameter == param::kAddress || parameter == param::kBaudCode)) {
        const bool isAddress = parameter == param::kAddress;
        const std::uint8_t value = isAddress ? m_state.address : m_state.baudCode;
        return {withChecksum(addressedFrame(address, command, parameter, count, {value})),
                rx
                    + (isAddress ? logName(CommandId::ReadAddress) + ": " + std::to_string(value)
                                 : "读取波特率 / read baud code: " + std::to_string(value) + " ("
                               + baudText(value) + ")")};
    }
    if (command == code::kWriteParameter && parameter == param::kAddress && count == 1) {
        if (data[0] < kFirstAddress || data[0] > kLastAddress)
            return ignored(frame, "地址超出范围 / address out of range " + std::to_string(data[0]));
        // The new address counts from the next frame on, while the echo still carries the old one.
        // After a change from 1 to 5 the reply starts with 01, and a further frame for 1 is
        // ignored.
        m_state.address = data[0];
        return {frame,
                rx + logName(CommandId::WriteAddress) + ": " + std::to_string(address) + " → "
                    + std::to_string(m_state.address)};
    }
    if (command == code::kWriteParameter && parameter == param::kBaudCode && count == 1) {
        if (data[0] >= kBaudRates.size())
            return ignored(frame, "未知波特率代码 / unknown baud code " + std::to_string(data[0]));
        // Stores the code and nothing more: no line rate is switched here.
        m_state.baudCode = data[0];
        return {frame,
                rx + logName(CommandId::WriteBaud) + ": " + std::to_string(data[0]) + " ("
                    + baudText(data[0]) + ")"};
    }
    return ignored(frame, "不支持的命令 / unsupported command");
}

} // namespace sim
