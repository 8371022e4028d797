// SPDX-FileCopyrightText: 2026 the alarm-tester authors
//
// SPDX-License-Identifier: MIT

// The frame grammar: what the bytes on the line are, built and read back.
//
// An addressed frame is: address, function code, parameter number (high
// byte first), item count (high byte first), data. Its CRC-16/MODBUS follows
// on the line, low byte first. Reads carry no data; writes carry as many
// data bytes as the count says. The maintenance commands are fixed four-byte
// sequences, A0 0A, an opcode, 0A, with neither address nor checksum.
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>

#include "protocol/commands.h"

namespace protocol {

// The addresses a unit can have; 0 and 255 are none.
constexpr std::uint8_t kFirstAddress = 1;
constexpr std::uint8_t kLastAddress = 254;
// The port numbers the operator picks, COM1 to COM128.
constexpr int kFirstPort = 1;
constexpr int kLastPort = 128;

constexpr std::size_t kHeaderBytes = 6;
constexpr std::size_t kChecksumBytes = 2;
// Most data bytes a write may carry; a longer count is not a frame.
constexpr std::uint16_t kMaxDataBytes = 64;

// The maintenance sequences: kMaintenanceLead, the opcode, kMaintenanceTail.
constexpr std::array<std::uint8_t, 2> kMaintenanceLead = {0xA0, 0x0A};
constexpr std::uint8_t kMaintenanceTail = 0x0A;
constexpr std::size_t kMaintenanceBytes = 4;
namespace opcode {
constexpr std::uint8_t kReadParameters = 0xAA;
constexpr std::uint8_t kRestoreDefaults = 0xBB;
constexpr std::uint8_t kReset = 0xCC;
} // namespace opcode
constexpr std::array<std::uint8_t, 3> kMaintenanceOpcodes = {
    opcode::kReadParameters, opcode::kRestoreDefaults, opcode::kReset};

Bytes addressedFrame(std::uint8_t address, std::uint8_t function, std::uint16_t parameter,
                     std::uint16_t count, const Bytes &data = {});
Bytes maintenanceFrame(std::uint8_t opcode);
// The frame followed by its checksum, low byte first: what goes on the line.
Bytes withChecksum(Bytes frame);

bool isMaintenanceOpcode(std::uint8_t op);
// Whether a function code is one the grammar knows, and whether its frames
// carry data after the header.
bool isKnownFunction(std::uint8_t function);
bool carriesData(std::uint8_t function);

// Whole length, checksum included, of the addressed frame whose header is
// these kHeaderBytes bytes; 0 if they are not the header of a known frame.
std::size_t frameLength(const std::uint8_t *header);
// Whether the last kChecksumBytes of the length bytes from frame are the
// CRC-16/MODBUS of those before them, low byte first.
bool checksumMatches(const std::uint8_t *frame, std::size_t length);
// Whether bytes are a whole frame answering a frame that began with first:
// that byte first, then at least one more, then the CRC-16/MODBUS of all
// before it, low byte first.
bool isWholeFrame(const Bytes &bytes, std::uint8_t first);

} // namespace protocol
