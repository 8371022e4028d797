// SPDX-FileCopyrightText: 2026 the alarm-tester authors
//
// SPDX-License-Identifier: MIT

#include "sim/device.h"

#include "protocol/hex.h"

namespace sim {
namespace {
using namespace protocol;

// High byte first: 0x01 0x02 gives 0x0102, or 258. The caller must know that at + 1 lies inside
// the frame.
std::uint16_t word(const Bytes &frame, std::size_t at)
{
    return static_cast<std::uint16_t>(frame[at] << 8 | frame[at + 1]);
}

// IdDigits holds values, not characters, so 7 becomes '7' by adding '0'.
std::string idText(const IdDigits &id)
{
    std::string text;
    for (std::uint8_t d : id)
        text.push_back(static_cast<char>('0' + d));
    return text;
}

// The code is an index into kBaudRates; one past its end is shown as "?" instead of being looked
// up.
std::string baudText(std::uint8_t code)
{
    return code < kBaudRates.size() ? std::to_string(kBaudRates[code]) : std::string("?");
}

// The first part of an Outcome is the reply, left empty here so that nothing is sent back; the
// second is the log text.
Outcome ignored(const Bytes &frame, const std::string &why)
{
    return {{}, "忽略 " + hexBytes(frame) + "：" + why};
}

Outcome unsupported(const Bytes &frame)
{
    return ignored(frame, "不支持的命令 / unsupported command");
}
} // namespace

std::string logName(CommandId id)
{
    const CommandSpec &spec = command(id);
    return std::string(spec.caption) + " / " + spec.title;
}

// A mode is shown under the name of the command that sets it, so both read the same in the log.
std::string modeName(Mode mode)
{
    return logName(modeCommand(mode).id);
}

// Three lead and opcode bytes, then address, baud code and mode, so the ID starts at index 6. Its
// digits go out as characters, 7 as 0x37, and the checksum is added last.
Bytes parameterReport(const DeviceState &state)
{
    Bytes report{kMaintenanceLead[0], kMaintenanceLead[1], opcode::kReadParameters,
                 state.address,       state.baudCode,      static_cast<std::uint8_t>(state.mode)};
    for (std::uint8_t d : state.id)
        report.push_back(static_cast<std::uint8_t>('0' + d));
    return withChecksum(report);
}

// Maintenance frames start with lead bytes instead of an address, so they skip the address check
// that handleFrame() makes. Frames with a bad checksum and skipped bytes are logged but never
// reach answer(), so they leave the state alone.
Outcome Device::handle(const Event &event)
{
    switch (event.kind) {
    case Event::Kind::Maintenance: {
        const CommandSpec *spec = commandOfFrame(event.bytes);
        return spec ? answer(*spec, event.bytes) : unsupported(event.bytes);
    }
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

// The address is compared before the command is looked up, so a frame for another unit gets no
// reply and changes nothing, whether its command is known or not. The frame must not be empty.
Outcome Device::handleFrame(const Bytes &frame)
{
    const std::uint8_t address = frame[0];
    if (address != m_state.address)
        return ignored(frame,
                       "地址 " + std::to_string(address) + " 不是本机 / for address "
                           + std::to_string(address) + ", not this device ("
                           + std::to_string(m_state.address) + ")");
    const CommandSpec *spec = commandOfFrame(frame);
    return spec ? answer(*spec, frame) : unknown(frame);
}

// Reads data bytes without checking the size, so it relies on commandOfFrame() having matched the
// frame to spec. Accepted settings are answered by echoing the request, while reads build a reply
// of their own. A refused value returns before the state is touched.
Outcome Device::answer(const CommandSpec &spec, const Bytes &frame)
{
    const std::string rx = "收 " + hexBytes(frame) + "：";
    const std::uint8_t *data = frame.data() + kHeaderBytes;
    switch (spec.id) {
    case CommandId::Off:
    case CommandId::FlashSound1:
    case CommandId::Flash:
    case CommandId::Sound1:
    case CommandId::FlashSound2:
    case CommandId::Sound2:
        // A command without a mode in its spec falls back to Off.
        m_state.mode = spec.mode.value_or(Mode::Off);
        return {frame, rx + "模式 / mode: " + modeName(m_state.mode)};
    case CommandId::ReadId: {
        Bytes reply = addressedFrame(frame[0], spec.function, spec.parameter, spec.count);
        for (std::uint8_t d : m_state.id)
            reply.push_back(static_cast<std::uint8_t>('0' + d));
        return {withChecksum(reply), rx + logName(spec.id) + ": " + idText(m_state.id)};
    }
    case CommandId::WriteId: {
        // Digits are collected in a local copy first, so a bad one halfway leaves the old ID
        // whole. '3' (0x33) is stored as 3.
        IdDigits id{};
        for (std::size_t i = 0; i < id.size(); ++i) {
            if (data[i] < '0' || data[i] > '9')
                return ignored(frame, "ID 含非数字 / ID has a non-digit");
            id[i] = static_cast<std::uint8_t>(data[i] - '0');
        }
        m_state.id = id;
        return {frame, rx + logName(spec.id) + ": " + idText(id)};
    }
    case CommandId::ReadAddress:
        return {withChecksum(addressedFrame(frame[0], spec.function, spec.parameter, spec.count,
                                            {m_state.address})),
                rx + logName(spec.id) + ": " + std::to_string(m_state.address)};
    case CommandId::WriteAddress: {
        if (data[0] < spec.low || data[0] > spec.high)
            return ignored(frame, "地址超出范围 / address out of range " + std::to_string(data[0]));
        // The reply echoes the request and so still carries the old address; the new one counts
        // from the next frame. After a change from 1 to 5, the reply starts with 1 and the next
        // request must start with 5.
        const std::uint8_t old = m_state.address;
        m_state.address = data[0];
        return {frame,
                rx + logName(spec.id) + ": " + std::to_string(old) + " → "
                    + std::to_string(m_state.address)};
    }
    case CommandId::WriteBaud:
        // The code is unsigned and counts from 0, so an upper bound is enough.
        if (data[0] > spec.high)
            return ignored(frame, "未知波特率代码 / unknown baud code " + std::to_string(data[0]));
        m_state.baudCode = data[0];
        return {frame,
                rx + logName(spec.id) + ": " + std::to_string(data[0]) + " (" + baudText(data[0])
                    + ")"};
    case CommandId::ReadParameters:
        return {parameterReport(m_state),
                rx + logName(spec.id) + ": 地址 address " + std::to_string(m_state.address)
                    + ", 波特率 baud " + baudText(m_state.baudCode) + ", 模式 mode "
                    + modeName(m_state.mode) + ", ID " + idText(m_state.id)};
    case CommandId::RestoreDefaults: {
        // Defaults for address, rate and mode; the ID is the unit's own and stays.
        const IdDigits id = m_state.id;
        // This overwrites the ID as well, which is why it is copied before and put back after. The
        // log text below names address 1 and 9600 as fixed words, so it must be kept in step with
        // DeviceState's defaults.
        m_state = DeviceState{};
        m_state.id = id;
        return {frame, rx + logName(spec.id) + ": 地址 address 1, 波特率 baud 9600"};
    }
    case CommandId::Reset:
        // Unlike RestoreDefaults, this leaves address, baud code and ID as they are.
        m_state.mode = Mode::Off;
        return {frame, rx + logName(spec.id) + ": 模式 mode " + modeName(m_state.mode)};
    }
    return unsupported(frame);
}

// Takes frames for this address that match no command. The size check must come first, since
// word() reads up to index 5 unchecked.
Outcome Device::unknown(const Bytes &frame)
{
    if (frame.size() < kHeaderBytes + kChecksumBytes)
        return unsupported(frame);
    const std::uint8_t function = frame[1];
    const std::uint16_t parameter = word(frame, 2);
    const std::uint16_t count = word(frame, 4);
    // Off's spec stands in for the mode commands: the same function, parameter and count with an
    // unmatched value is reported as an unknown mode. The frame must be longer than header and
    // checksum, or the byte shown would belong to the checksum.
    const CommandSpec &setMode = modeCommand(Mode::Off);
    if (function == setMode.function && parameter == setMode.parameter && count == setMode.count
        && frame.size() > kHeaderBytes + kChecksumBytes)
        return ignored(frame, "未知模式 / unknown mode " + std::to_string(frame[kHeaderBytes]));
    // The simulator also answers a read of its baud code, which no button sends.
    const CommandSpec &readAddress = command(CommandId::ReadAddress);
    // The request differs from a read of the address in its parameter alone, and the reply
    // likewise carries one data byte.
    if (function == readAddress.function && parameter == param::kBaudCode
        && count == readAddress.count) {
        const std::uint8_t value = m_state.baudCode;
        return {withChecksum(addressedFrame(frame[0], function, parameter, count, {value})),
                "收 " + hexBytes(frame) + "：读取波特率 / read baud code: " + std::to_string(value)
                    + " (" + baudText(value) + ")"};
    }
    return unsupported(frame);
}

} // namespace sim
