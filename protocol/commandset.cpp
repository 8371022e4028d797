// SPDX-FileCopyrightText: 2026 the alarm-tester authors
//
// SPDX-License-Identifier: MIT

#include "protocol/commandset.h"

#include <algorithm>
#include <string>

namespace protocol {
namespace {

// Holds the table of the alarm's commands, turns its rows into frames and finds the row a frame
// came from. The table is built once, and the lookups by id, mode or word hand out its rows. Going
// out, a row and the caller's input pass through commandFrame, which takes the data from
// frameData, and lineBytes adds the checksum an addressed frame needs. Coming in, commandOfFrame
// compares a frame's codes with the same rows, so a changed code changes both directions.
std::vector<CommandSpec> buildSet()
{
    using Id = CommandId;
    using A = ArgumentKind;
    const char *const setMode = "set the sound/light mode";
    // The highest index into kBaudRates: eight rates give 7.
    const int lastBaudCode = static_cast<int>(kBaudRates.size()) - 1;
    // Mode rows share function, parameter and a count of 1, which matches the single mode byte
    // frameData returns for them.
    const auto modeRow = [setMode](Id id, const char *word, const char *caption, const char *title,
                                   Mode mode) {
        return CommandSpec{id, word, caption,        title,        setMode, A::None, 0,
                           0,  true, code::kSetMode, param::kMode, 1,       mode};
    };
    // The opcode takes the function's place; parameter and count stay 0 because a maintenance
    // frame has no room for them.
    const auto maintenanceRow = [](Id id, const char *word, const char *caption, const char *title,
                                   const char *summary, std::uint8_t op) {
        return CommandSpec{id, word, caption, title, summary, A::None, 0, 0, false, op, 0, 0, {}};
    };
    // The rows do not follow the order of CommandId, so an id must be looked up and not used as an
    // index. The first row is also what command and modeCommand fall back to.
    return {
        modeRow(Id::Off, "off", "声光关闭", "off", Mode::Off),
        modeRow(Id::Flash, "flash", "闪光", "flash", Mode::Flash),
        modeRow(Id::Sound1, "sound1", "声音1", "sound 1", Mode::Sound1),
        modeRow(Id::Sound2, "sound2", "声音2", "sound 2", Mode::Sound2),
        modeRow(Id::FlashSound1, "flash-sound1", "闪光+声音1", "flash + sound 1",
                Mode::FlashSound1),
        modeRow(Id::FlashSound2, "flash-sound2", "闪光+声音2", "flash + sound 2",
                Mode::FlashSound2),
        {Id::ReadAddress,
         "read-address",
         "读取设备地址",
         "read address",
         "read the device address",
         A::None,
         0,
         0,
         true,
         code::kReadParameter,
         param::kAddress,
         1,
         {}},
        {Id::WriteAddress,
         "set-address",
         "设置设备地址",
         "write address",
         "give the device the address NEW",
         A::Address,
         kFirstAddress,
         kLastAddress,
         true,
         code::kWriteParameter,
         param::kAddress,
         1,
         {}},
        {Id::ReadId,
         "read-id",
         "读取设备ID",
         "read ID",
         "read the device ID",
         A::None,
         0,
         0,
         true,
         code::kReadId,
         param::kDeviceId,
         kIdDigitCount,
         {}},
        {Id::WriteId,
         "set-id",
         "设置设备ID",
         "write ID",
         "give the device the ID DIGITS",
         A::Id,
         0,
         9,
         true,
         code::kWriteId,
         param::kDeviceId,
         kIdDigitCount,
         {}},
        {Id::WriteBaud,
         "set-baud",
         "设置波特率",
         "write baud code",
         "set the device's own baud rate (one of the eight rates)",
         A::BaudCode,
         0,
         lastBaudCode,
         true,
         code::kWriteParameter,
         param::kBaudCode,
         1,
         {}},
        maintenanceRow(Id::ReadParameters, "read-params", "读取参数", "read parameters",
                       "read parameters (A0 0A AA 0A)", opcode::kReadParameters),
        maintenanceRow(Id::RestoreDefaults, "defaults", "返回默认值", "restore defaults",
                       "restore defaults (A0 0A BB 0A)", opcode::kRestoreDefaults),
        maintenanceRow(Id::Reset, "reset", "设备复位", "reset", "reset the device (A0 0A CC 0A)",
                       opcode::kReset),
    };
}

// The data bytes a command's frame carries after its header.
Bytes frameData(const CommandSpec &spec, const CommandInput &in)
{
    // The mode is tested before the argument because mode rows have ArgumentKind::None and would
    // otherwise get no data byte.
    if (spec.mode)
        return {static_cast<std::uint8_t>(*spec.mode)};
    switch (spec.argument) {
    case ArgumentKind::None:
        return {};
    case ArgumentKind::Address:
    case ArgumentKind::BaudCode:
        // The value goes in as given; the row's low and high are not consulted here, so the range
        // is the caller's to check.
        return {in.value};
    case ArgumentKind::Id: {
        Bytes ascii;
        ascii.reserve(in.id.size());
        // An ID travels as ASCII characters: the digit 7 is sent as 0x37. This holds only for
        // digits 0 to 9.
        for (std::uint8_t d : in.id)
            ascii.push_back(static_cast<std::uint8_t>(d + '0'));
        return ascii;
    }
    }
    return {};
}

std::uint16_t word(const Bytes &frame, std::size_t at)
{
    // High byte first: 0x30 followed by 0x00 gives 0x3000. The caller must know that at + 1 is
    // inside the frame.
    return static_cast<std::uint16_t>(frame[at] << 8 | frame[at + 1]);
}

} // namespace

const std::vector<CommandSpec> &commandSet()
{
    // Built on the first call and never changed after it, so the references and pointers to rows
    // that the lookups return stay good while the program runs.
    static const std::vector<CommandSpec> set = buildSet();
    return set;
}

const CommandSpec &command(CommandId id)
{
    const auto &set = commandSet();
    const auto found =
        std::find_if(set.begin(), set.end(), [id](const CommandSpec &s) { return s.id == id; });
    // Every id has its row (the protocol tests check it).
    return found == set.end() ? set.front() : *found;
}

const CommandSpec *findModeCommand(std::string_view modeWord)
{
    for (const CommandSpec &spec : commandSet()) {
        // The mode test comes first so that a word of another kind of row, such as "reset", finds
        // nothing. The comparison is of the characters, not of the pointers.
        if (isModeCommand(spec) && modeWord == spec.word)
            return &spec;
    }
    return nullptr;
}

const CommandSpec &modeCommand(Mode mode)
{
    // A row without a mode holds an empty optional, which equals no Mode, so the search passes
    // over it.
    const auto &set = commandSet();
    const auto found = std::find_if(set.begin(), set.end(),
                                    [mode](const CommandSpec &s) { return s.mode == mode; });
    return found == set.end() ? set.front() : *found;
}

std::string commandWords(const CommandSpec &spec)
{
    return isModeCommand(spec) ? std::string(kModeWord) + ' ' + spec.word : spec.word;
}

bool readsBack(const CommandSpec &spec)
{
    // An addressed command reads when its function carries no data; of the maintenance commands
    // only the one that reads parameters does.
    return spec.addressed ? !carriesData(spec.function) : spec.function == opcode::kReadParameters;
}

const CommandSpec *commandOfFrame(const Bytes &frame)
{
    // The size is tested before any byte is touched, here and for the addressed form below, so a
    // short or empty frame is simply neither kind.
    const bool maintenance = frame.size() == kMaintenanceBytes && frame[0] == kMaintenanceLead[0]
        && frame[1] == kMaintenanceLead[1] && frame[3] == kMaintenanceTail;
    // Whole, as the grammar cuts it: the data its header promises are there.
    const bool addressed =
        !maintenance && frame.size() >= kHeaderBytes && frameLength(frame.data()) == frame.size();
    for (const CommandSpec &spec : commandSet()) {
        if (maintenance && !spec.addressed && frame[2] == spec.function)
            return &spec;
        // Function and parameter are both needed: setting the address and setting the baud rate
        // share function 0x08 and differ in parameter, 0x40 against 0x41. The mode byte is there
        // to read because the count has matched 1 and the frame is whole: 01 10 00 1A 00 01 03 and
        // two checksum bytes make nine, and the 03 picks "sound1". The checksum is counted in the
        // length but not compared.
        if (addressed && spec.addressed && frame[1] == spec.function
            && word(frame, 2) == spec.parameter && word(frame, 4) == spec.count
            && (!spec.mode || frame[kHeaderBytes] == static_cast<std::uint8_t>(*spec.mode)))
            return &spec;
    }
    return nullptr;
}

Bytes commandFrame(const CommandSpec &spec, const CommandInput &input)
{
    // A maintenance sequence is fixed by its opcode, so input plays no part.
    if (!spec.addressed)
        return maintenanceFrame(spec.function);
    // The count comes from the row and the data from frameData, and the two must agree for a
    // write. For a read the count goes out with no data behind it.
    return addressedFrame(input.address, spec.function, spec.parameter, spec.count,
                          frameData(spec, input));
}

Bytes lineBytes(const CommandSpec &spec, const CommandInput &input)
{
    Bytes frame = commandFrame(spec, input);
    // commandOfFrame recognises an addressed command in this form only; without the checksum the
    // frame is two bytes shorter than its header promises. A maintenance sequence is complete as
    // it is.
    return spec.addressed ? withChecksum(std::move(frame)) : frame;
}

} // namespace protocol
