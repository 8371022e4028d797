// SPDX-FileCopyrightText: 2026 the alarm-tester authors
//
// SPDX-License-Identifier: MIT

// What alarm-cli tells on standard error and in its exit status: messages in
// English and Chinese, the words of the input they quote, and the messages
// more than one part of the program gives.
#pragma once

#include <QString>
#include <QStringView>

#include "commandline/commandline.h"

namespace cli {

// Exit status of a run.
enum Exit : int {
    kExitDone = 0,     // every command sent and every expectation met
    kExitMismatch = 1, // a reply differed from its expectation, or none came
    // bad options, commands or script lines; nothing was opened
    kExitUsage = commandline::kBadOptions,
    kExitOpen = 3,   // the port could not be opened
    kExitLost = 4,   // the port went away during the run
    kExitUnsent = 5, // a frame did not leave for the line within the drain bound
    kExitOutput = 6, // standard output or standard error could not be written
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
// A word from the input as messages quote it: at most a short excerpt, with
// control characters, NUL and backslashes escaped.
QString quoted(QStringView word);

// A fault in the options, commands or script lines.
Message usage(QString english, QString chinese, int line = 0);
// Nothing to send was given.
Message noCommandMessage();
// An expectation with no command before it, and a second one for a command.
Message expectWithoutCommandMessage(int line);
Message secondExpectationMessage(int line);

} // namespace cli
