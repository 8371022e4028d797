// SPDX-FileCopyrightText: 2026 the alarm-tester authors
//
// SPDX-License-Identifier: MIT

// alarm-cli's core: the command line and scripts read into a list of steps,
// each step the bytes of one frame from protocol/ and what its reply must be.
// Nothing here touches a port.
#pragma once

#include <QString>
#include <QStringList>
#include <cstdint>
#include <optional>
#include <vector>

#include "protocol/commands.h"

namespace cli {

// Exit status of a run.
enum Exit : int {
    kExitDone = 0,     // every command sent and every expectation met
    kExitMismatch = 1, // a reply differed from its expectation, or none came
    kExitUsage = 2,    // bad options, commands or script lines; nothing was opened
    kExitOpen = 3,     // the port could not be opened
    kExitLost = 4,     // the port went away during the run
};

// A message for standard error, in English and Chinese; line is the script
// line it is about, or 0.
struct Message {
    QString english;
    QString chinese;
    int line = 0;
};
// "alarm-cli: line 3: … / 第 3 行：…"
QString formatMessage(const Message &message);

enum class Command {
    Mode,
    ReadAddress,
    SetAddress,
    ReadId,
    SetId,
    SetBaud,
    ReadParams,
    Defaults,
    Reset,
};
// What a command takes after its name.
enum class Argument { None, Mode, Address, Id, Rate };

// One subcommand, and the window's caption for the button that sends it.
struct CommandInfo {
    const char *name;
    Command command;
    Argument argument;
    const char *caption; // for mode, the captions are per mode (modeTable)
    const char *summary;
};
const std::vector<CommandInfo> &commandTable();

struct ModeInfo {
    const char *name;
    protocol::Mode mode;
    const char *caption;
};
const std::vector<ModeInfo> &modeTable();

// A command as written: its words, the expectation text after it, and the
// script line it came from (0 on the command line).
struct CommandText {
    QStringList words;
    std::optional<QString> expect;
    int line = 0;
};

// One frame to send and what its reply must be.
struct Step {
    QString command; // as written, "set-address 5"
    int line = 0;
    // The frame's address byte; none for the maintenance commands.
    std::optional<std::uint8_t> address;
    protocol::Bytes sent; // checksum included: exactly what goes on the line
    // "echo" gives the sent bytes, "none" no bytes at all.
    std::optional<protocol::Bytes> expected;
};

struct Options {
    int com = 1;
    QString device; // when set, opened instead of COMn
    int baud = 9600;
    int address = 1;
    int waitMs = 300;
    int quietMs = 50;
    bool json = false;
    bool dryRun = false;
    bool help = false;
    bool version = false;
    std::optional<QString> script; // a file, or "-" for standard input
};

// Reads the arguments after the program name into options and commands.
std::optional<Message> parseArguments(const QStringList &arguments, Options &options,
                                      std::vector<CommandText> &commands);
// One command per line, "expect HEX" lines, "#" comments and blank lines.
std::optional<Message> parseScript(const QString &text, std::vector<CommandText> &commands);
// Checks every command and builds its frame for the given address.
std::optional<Message> buildSteps(const std::vector<CommandText> &commands, int address,
                                  std::vector<Step> &steps);

// The text --help prints.
QString helpText();

} // namespace cli
