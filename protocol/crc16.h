// SPDX-FileCopyrightText: 2026 the alarm-tester authors
//
// SPDX-License-Identifier: MIT

// CRC-16/MODBUS: reflected polynomial 0xA001, initial 0xFFFF, no final XOR.
#pragma once

#include <cstddef>
#include <cstdint>

namespace protocol {

// Checksum of bytes[0..count-1], computed bit by bit.
std::uint16_t crc16Modbus(const std::uint8_t *bytes, std::size_t count);

// The checksum's two line bytes, low byte first.
inline std::uint8_t crcLowByte(std::uint16_t crc)
{
    return static_cast<std::uint8_t>(crc & 0xFF);
}
inline std::uint8_t crcHighByte(std::uint16_t crc)
{
    return static_cast<std::uint8_t>(crc >> 8);
}

} // namespace protocol
