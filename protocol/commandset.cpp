// SPDX-FileCopyrightText: 2026 the alarm-tester authors
//
// SPDX-License-Identifier: MIT

#include "protocol/commandset.h"

#include <algorithm>
#include <string>

namespace protocol {
namespace {

// Holds the command table and answers the lookups from it. Each row stores a pointer to one of the
// small adapters, which share a signature and pick from the row or the input what their frame
// builder needs. commandFrame calls through that pointer, and lineBytes adds the checksum where
// the row asks for it. The table is built on first use and handed out as const, so lookups can
// return references and pointers into it.
Bytes modeFrame(const CommandSpec &spec, const CommandInput &in)
{
    return setModeFrame(in.address, spec.mode);
}

// The command is a template argument, so each instantiation is a plain function with the signature
// a row stores, and needs nothing from the row or the input.
template<Maintenance M> Bytes maintenance(const CommandSpec &, const CommandInput &)
{
    return maintenanceBytes(M);
}

Bytes readId(const CommandSpec &, const CommandInput &in)
{
    return readIdFrame(in.address);
}

Bytes writeId(const CommandSpec &, const CommandInput &in)
{
    return writeIdFrame(in.address, in.id);
}

Bytes readAddress(const CommandSpec &, const CommandInput &in)
{
    return readAddressFrame(in.address);
}

Bytes writeAddress(const CommandSpec &, const CommandInput &in)
{
    return writeAddressFrame(in.address, in.value);
}

Bytes writeBaud(const CommandSpec &, const CommandInput &in)
{
    return writeBaudFrame(in.address, in.value);
}

// The rows are filled by position: their values must follow the order of CommandSpec's fields.
// Commands without an argument carry 0, 0 as their range.
std::vector<CommandSpec> buildSet()
{
    using Id = CommandId;
    using Q = Question;
    using A = ArgumentKind;
    const char *const setMode = "set the sound/light mode";
    // Derived from the table of rates, so the limit follows it: eight rates give 7 as the last
    // code.
    const int lastBaudCode = static_cast<int>(kBaudRates.size()) - 1;
    // A filler for rows that set no mode. It equals the mode of the real "mode off" row, so a
    // row's mode means something only when isModeCommand holds.
    const Mode none = Mode::Off;
    // The first row doubles as the fallback of command() and modeCommand(), so what stands first
    // matters beyond the help order.
    return {
        {Id::Off, "mode off", "声光关闭", "off", setMode, Q::None, A::None, 0, 0, true, Mode::Off,
         modeFrame},
        {Id::Flash, "mode flash", "闪光", "flash", setMode, Q::None, A::None, 0, 0, true,
         Mode::Flash, modeFrame},
        {Id::Sound1, "mode sound1", "声音1", "sound 1", setMode, Q::None, A::None, 0, 0, true,
         Mode::Sound1, modeFrame},
        {Id::Sound2, "mode sound2", "声音2", "sound 2", setMode, Q::None, A::None, 0, 0, true,
         Mode::Sound2, modeFrame},
        {Id::FlashSound1, "mode flash-sound1", "闪光+声音1", "flash + sound 1", setMode, Q::None,
         A::None, 0, 0, true, Mode::FlashSound1, modeFrame},
        {Id::FlashSound2, "mode flash-sound2", "闪光+声音2", "flash + sound 2", setMode, Q::None,
         A::None, 0, 0, true, Mode::FlashSound2, modeFrame},
        {Id::ReadAddress, "read-address", "读取设备地址", "read address", "read the device address",
         Q::None, A::None, 0, 0, true, none, readAddress},
        {Id::WriteAddress, "set-address", "设置设备地址", "write address",
         "give the device the address NEW", Q::Address, A::Address, kFirstAddress, kLastAddress,
         true, none, writeAddress},
        {Id::ReadId, "read-id", "读取设备ID", "read ID", "read the device ID", Q::None, A::None, 0,
         0, true, none, readId},
        {Id::WriteId, "set-id", "设置设备ID", "write ID", "give the device the ID DIGITS", Q::Id,
         A::Id, 0, 9, true, none, writeId},
        {Id::WriteBaud, "set-baud", "设置波特率", "write baud code",
         "set the device's own baud rate (one of the eight rates)", Q::Baud, A::BaudCode, 0,
         lastBaudCode, true, none, writeBaud},
        {Id::ReadParameters, "read-params", "读取参数", "read parameters",
         "read parameters (A0 0A AA 0A)", Q::None, A::None, 0, 0, false, none,
         maintenance<Maintenance::ReadParameters>},
        {Id::RestoreDefaults, "defaults", "返回默认值", "restore defaults",
         "restore defaults (A0 0A BB 0A)", Q::None, A::None, 0, 0, false, none,
         maintenance<Maintenance::RestoreDefaults>},
        {Id::Reset, "reset", "设备复位", "reset", "reset the device (A0 0A CC 0A)", Q::None,
         A::None, 0, 0, false, none, maintenance<Maintenance::Reset>},
    };
}

} // namespace

const std::vector<CommandSpec> &commandSet()
{
    // A function-local static is initialised once, at the first call, even when several threads
    // arrive together.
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

const CommandSpec *findCommand(std::string_view word)
{
    for (const CommandSpec &spec : commandSet()) {
        // Compares the text, not the pointers, and the whole of it: "mode off" finds a row, "off"
        // does not.
        if (word == spec.word)
            return &spec;
    }
    return nullptr;
}

const CommandSpec &modeCommand(Mode mode)
{
    const auto &set = commandSet();
    // Rows of other commands carry Mode::Off too, so the mode alone does not identify a row.
    // Testing isModeCommand first keeps the result independent of the row order.
    const auto found = std::find_if(set.begin(), set.end(), [mode](const CommandSpec &s) {
        return isModeCommand(s) && s.mode == mode;
    });
    return found == set.end() ? set.front() : *found;
}

bool isModeCommand(const CommandSpec &spec)
{
    // The builder is what marks a mode row. One given a different builder would no longer be found
    // by modeCommand.
    return spec.frame == modeFrame;
}

Bytes commandFrame(const CommandSpec &spec, const CommandInput &input)
{
    // The row's low and high are not applied here; the input goes into the frame as given.
    return spec.frame(spec, input);
}

Bytes lineBytes(const CommandSpec &spec, const CommandInput &input)
{
    Bytes frame = commandFrame(spec, input);
    // "mode flash" for address 1 is 01 10 00 1A 00 01 02 and grows from seven to nine bytes;
    // "reset" stays at its four.
    return spec.addressed ? withChecksum(std::move(frame)) : frame;
}

} // namespace protocol
