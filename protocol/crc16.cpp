// SPDX-FileCopyrightText: 2026 the alarm-tester authors
//
// SPDX-License-Identifier: MIT

#include "protocol/crc16.h"

namespace protocol {

// Computes the checksum without a lookup table, taking each byte's low bit first; with a count of
// zero it returns the initial value unchanged.
std::uint16_t crc16Modbus(const std::uint8_t *bytes, std::size_t count)
{
    std::uint16_t r = 0xFFFF;
    for (std::size_t i = 0; i < count; ++i) {
        r ^= bytes[i];
        for (int bit = 0; bit < 8; ++bit)
            r = (r & 1) ? static_cast<std::uint16_t>((r >> 1) ^ 0xA001)
                        : static_cast<std::uint16_t>(r >> 1);
    }
    return r;
}

} // namespace protocol
