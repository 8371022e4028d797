// SPDX-FileCopyrightText: 2026 the alarm-tester authors
//
// SPDX-License-Identifier: MIT

// alarm-cli's command line: its options, the commands among them, and the
// help that the same rows give.
#pragma once

#include <QString>
#include <QStringList>
#include <optional>
#include <vector>

#include "cli/grammar.h"
#include "cli/messages.h"
#include "protocol/commandset.h"

namespace cli {

struct Options {
    int com = 1;
    QString device; // when set, opened instead of COMn
    int baud = 9600;
    int address = 1;
    int waitMs = 300;
    bool waitGiven = false;
    std::optional<int> gapMs; // none: scaled to the line rate
    bool json = false;
    bool dryRun = false;
    bool quiet = false;
    bool help = false;
    bool version = false;
    bool scan = false;
    bool all = false;
    std::vector<int> scanRates; // empty: all eight
    int scanFrom = protocol::kFirstAddress;
    int scanTo = protocol::kLastAddress;
    std::optional<QString> script; // a file, or "-" for standard input
};

// Reads the arguments after the program name into options and commands.
std::optional<Message> parseArguments(const QStringList &arguments, Options &options,
                                      std::vector<CommandText> &commands);

// The text --help prints.
QString helpText();

} // namespace cli
