// SPDX-FileCopyrightText: 2026 the alarm-tester authors
//
// SPDX-License-Identifier: MIT

// The command set as one table: each of the alarm's commands with its word on
// alarm-cli's command line, the caption of the window's button that sends it,
// what the window asks before sending it, the value it takes and how its frame
// is built. The window, alarm-cli and alarm-sim all read it; a new command is
// a new row here.
#pragma once

#include <cstdint>
#include <optional>
#include <string_view>
#include <vector>

#include "protocol/commands.h"

namespace protocol {

// The addresses a unit can have; 0 and 255 are none.
constexpr std::uint8_t kFirstAddress = 1;
constexpr std::uint8_t kLastAddress = 254;

enum class CommandId : std::uint8_t {
    Off,
    FlashSound1,
    Flash,
    Sound1,
    FlashSound2,
    Sound2,
    ReadParameters,
    RestoreDefaults,
    Reset,
    ReadId,
    WriteId,
    ReadAddress,
    WriteAddress,
    WriteBaud,
};

// What the window asks before sending, and with which fields.
enum class Question : std::uint8_t { None, Id, Address, Baud };

// The value a command takes besides the address.
enum class ArgumentKind : std::uint8_t {
    None,
    Address,  // a new address, kFirstAddress to kLastAddress
    Id,       // kIdDigitCount digits, each 0 to 9
    BaudCode, // an index into kBaudRates
};

struct CommandInput {
    std::uint8_t address = kFirstAddress; // where the frame goes; unused by maintenance
    std::uint8_t value = 0;               // the new address or the baud code
    IdDigits id{};
};

struct CommandSpec {
    CommandId id;
    // alarm-cli's words: one word, or "mode" and the mode's word.
    const char *word;
    const char *caption; // the window's button, UTF-8
    const char *title;   // in English, as the simulator's log names it
    const char *summary; // alarm-cli's help line
    Question asks;
    ArgumentKind argument;
    int low, high; // the argument's range (each digit's for an ID)
    // An addressed frame starts with the address and is followed on the
    // line by its checksum; the maintenance commands are neither.
    bool addressed;
    Mode mode; // the mode commands only
    Bytes (*frame)(const CommandSpec &spec, const CommandInput &input);
};

// Every command, in the order alarm-cli's help lists them.
const std::vector<CommandSpec> &commandSet();
const CommandSpec &command(CommandId id);
// The command whose word is this ("read-id", "mode off"); none if no command has it.
const CommandSpec *findCommand(std::string_view word);
// The command that sets this mode.
const CommandSpec &modeCommand(Mode mode);
// Whether a command's word is "mode" followed by its mode's word.
bool isModeCommand(const CommandSpec &spec);

// The frame's bytes without checksum, and what goes on the line.
Bytes commandFrame(const CommandSpec &spec, const CommandInput &input);
Bytes lineBytes(const CommandSpec &spec, const CommandInput &input);

} // namespace protocol
