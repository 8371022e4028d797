// SPDX-FileCopyrightText: 2026 the alarm-tester authors
//
// SPDX-License-Identifier: MIT

// The virtual alarm's state and how it answers what the reader cuts out.
//
// The replies follow this simulator's own convention, not the real device's
// (which is not documented here): a write is answered with the request echoed,
// a read with the value in a frame shaped like the request, each with its
// CRC-16/MODBUS, low byte first. The project README tabulates the replies.
#pragma once

#include "protocol/commandset.h"
#include "sim/framereader.h"

#include <string>

namespace sim {

struct DeviceState {
    std::uint8_t address = 1;
    protocol::IdDigits id{0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 1};
    std::uint8_t baudCode = 3; // 9600
    protocol::Mode mode = protocol::Mode::Off;
};

struct Outcome {
    Bytes reply;     // empty: nothing is sent back
    std::string log; // one line, Chinese then English
};

class Device
{
public:
    Device() = default;
    explicit Device(DeviceState state) : m_state(state) {}

    // Applies one event of the reader to the state and gives the reply.
    Outcome handle(const Event &event);

    const DeviceState &state() const { return m_state; }

private:
    Outcome handleFrame(const Bytes &frame);
    // A frame the command set names, for this device if addressed.
    Outcome answer(const protocol::CommandSpec &spec, const Bytes &frame);
    // An addressed frame for this device that no command names.
    Outcome unknown(const Bytes &frame);

    DeviceState m_state;
};

// What the reply to the maintenance command "read parameters" carries:
// A0 0A AA, then address, baud code, mode and the 15 ID digits as ASCII, then
// the checksum of all of it.
Bytes parameterReport(const DeviceState &state);

// A command as the log names it: its caption, then its English title.
std::string logName(protocol::CommandId id);
std::string modeName(protocol::Mode mode);

} // namespace sim
