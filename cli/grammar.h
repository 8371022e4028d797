// SPDX-FileCopyrightText: 2026 the alarm-tester authors
//
// SPDX-License-Identifier: MIT

// alarm-cli's command grammar, drawn from the command set: a command's word,
// the value it takes, and what its words mean. The six mode commands are one
// word, "mode", which takes a mode's word; the directives address and baud
// change what the commands after them use.
#pragma once

#include <QString>
#include <QStringList>
#include <cstdint>
#include <optional>
#include <vector>

#include "cli/messages.h"
#include "protocol/commandset.h"

namespace cli {

// What a step does. The frames are the command table's (protocol/commandset.h).
enum class Command : std::uint8_t {
    Frame, // one of the window's commands
    // Directives: no frame; they change what the steps after them use.
    Address, // the address of the frames after it
    Baud,    // the line rate from here on (the open port is reconfigured)
};

// A word that starts a command: a row of the command set, "mode", or a directive.
struct CommandInfo {
    const char *name;
    Command command;
    // What it takes after its word; none for mode, which takes a mode's word.
    protocol::ArgumentKind argument;
    const char *caption; // the window's button; empty for mode and the directives
    QString summary;
    const protocol::CommandSpec *spec; // none for mode and the directives
    bool takesMode() const { return command == Command::Frame && !spec; }
};
// The window's commands, mode first.
const std::vector<CommandInfo> &commandTable();
// The directives, address and baud.
const std::vector<CommandInfo> &directiveTable();

// A mode command as "mode" takes it.
struct ModeInfo {
    const char *name; // the word after "mode"
    protocol::Mode mode;
    const char *caption;
    const protocol::CommandSpec *spec;
};
const std::vector<ModeInfo> &modeTable();

// A command as written: its words, the expectation text after it, and the
// script line it came from (0 on the command line).
struct CommandText {
    QStringList words;
    std::optional<QString> expect;
    int line = 0;
};

// What the help and the messages call a word's argument: "NEW", "off|flash|…".
QString argumentName(const CommandInfo &info);

// Takes a command's word and its argument from words[at...], moving at past them.
std::optional<Message> takeCommand(const QStringList &words, qsizetype &at, int line,
                                   CommandText &out);

// What a command's words say.
struct Meaning {
    Command command = Command::Frame;
    protocol::CommandId id = protocol::CommandId::Off; // a frame's command
    std::uint8_t value = 0;                            // the new address, or the baud code
    std::uint64_t idNumber = 0;                        // set-id: the 15 digits as a number
};
// Reads a command's words against its word's argument.
std::optional<Message> readCommand(const CommandText &command, Meaning &meaning);
// The command as shown: "set-address 5", "mode off", "baud 9600".
QString shownCommand(const Meaning &meaning);
protocol::IdDigits idDigits(std::uint64_t idNumber);

// The eight rates, "1200, 2400, …".
QString ratesText();
// Plain ASCII decimal digits within [low, high]; no sign, no blanks, no
// other script's digits.
std::optional<int> decimal(QStringView text, int low, int high);
// The baud code of a rate written in decimal.
std::optional<int> baudCode(QStringView text);

} // namespace cli
