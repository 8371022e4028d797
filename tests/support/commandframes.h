// SPDX-FileCopyrightText: 2026 the alarm-tester authors
//
// SPDX-License-Identifier: MIT

// The frames of the command set's rows by name, without checksum, for tests
// that need a frame to send or to compare: each comes from the table's one
// builder, which the protocol tests check against independent vectors.
#pragma once

#include <cstdint>

#include "protocol/commandset.h"

namespace frames {

inline protocol::Bytes of(protocol::CommandId id, const protocol::CommandInput &input)
{
    return protocol::commandFrame(protocol::command(id), input);
}
inline protocol::Bytes setModeFrame(std::uint8_t address, protocol::Mode mode)
{
    return protocol::commandFrame(protocol::modeCommand(mode), {address});
}
inline protocol::Bytes readIdFrame(std::uint8_t address)
{
    return of(protocol::CommandId::ReadId, {address});
}
inline protocol::Bytes writeIdFrame(std::uint8_t address, const protocol::IdDigits &digits)
{
    return of(protocol::CommandId::WriteId, {address, 0, digits});
}
inline protocol::Bytes readAddressFrame(std::uint8_t address)
{
    return of(protocol::CommandId::ReadAddress, {address});
}
inline protocol::Bytes writeAddressFrame(std::uint8_t address, std::uint8_t newAddress)
{
    return of(protocol::CommandId::WriteAddress, {address, newAddress});
}
inline protocol::Bytes writeBaudFrame(std::uint8_t address, std::uint8_t baudCode)
{
    return of(protocol::CommandId::WriteBaud, {address, baudCode});
}

} // namespace frames
