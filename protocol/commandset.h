// SPDX-FileCopyrightText: 2026 the alarm-tester authors
//
// SPDX-License-Identifier: MIT

// The command set as one table: each of the alarm's commands with its word on
// alarm-cli's command line, the caption of the window's button that sends it,
// the value it takes (which the window asks about before sending) and the
// codes its frame is built from. The window, alarm-cli and alarm-sim all read
// it; a new command is a new row here.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "protocol/commands.h"
#include "protocol/frame.h"

namespace protocol {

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

// The value a command takes besides the address. The window asks before
// sending a command that takes one, and the question names the value.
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
    // alarm-cli's word; for a mode command, the mode's word after kModeWord.
    const char *word;
    const char *caption; // the window's button, UTF-8
    const char *title;   // in English, as the simulator's log names it
    const char *summary; // alarm-cli's help line
    ArgumentKind argument;
    int low, high; // the argument's range (each digit's for an ID)
    // An addressed frame starts with the address and is followed on the
    // line by its checksum; the maintenance commands are neither.
    bool addressed;
    // The function code of an addressed frame, or a maintenance command's opcode.
    std::uint8_t function;
    std::uint16_t parameter; // an addressed frame's parameter number and item count
    std::uint16_t count;
    std::optional<Mode> mode; // the mode a mode command sets, its one data byte
};

// The word on alarm-cli's command line that takes a mode's word.
inline constexpr std::string_view kModeWord = "mode";

// Every command, in the order alarm-cli's help lists them.
const std::vector<CommandSpec> &commandSet();
const CommandSpec &command(CommandId id);
// The mode command whose mode's word is this ("off", "flash-sound1").
const CommandSpec *findModeCommand(std::string_view modeWord);
// The command that sets this mode.
const CommandSpec &modeCommand(Mode mode);
inline bool isModeCommand(const CommandSpec &spec)
{
    return spec.mode.has_value();
}
// A command's words as written: "read-id", "mode off".
std::string commandWords(const CommandSpec &spec);
// A command that reads: the unit's answer carries what was read, so it is
// never the request itself (a write is answered with its echo).
bool readsBack(const CommandSpec &spec);

// The command a whole addressed frame (checksum included) or a maintenance
// sequence is, read from its codes (and a mode command's data byte); none if
// no row has them.
const CommandSpec *commandOfFrame(const Bytes &frame);

// The frame's bytes without checksum, and what goes on the line.
Bytes commandFrame(const CommandSpec &spec, const CommandInput &input);
Bytes lineBytes(const CommandSpec &spec, const CommandInput &input);

} // namespace protocol
