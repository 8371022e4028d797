// SPDX-FileCopyrightText: 2026 the alarm-tester authors
//
// SPDX-License-Identifier: MIT

// The command line every program of the project shares: -h/--help and
// -v/--version answered on standard output, and a bad option or argument
// reported on standard error with exit status 2.
#pragma once

#include <QCommandLineParser>
#include <QCoreApplication>
#include <QStringView>
#include <optional>

namespace commandline {

inline constexpr int kBadOptions = 2;

// The project's version, as --version prints it.
QString version();
// -h/--help and -v/--version, with any further spellings of the version a
// program keeps, for a program that answers them itself.
QCommandLineOption helpOption();
QCommandLineOption versionOption(const QStringList &moreNames = {});
// How an option is written on the command line: "-q" for a one-letter name,
// "--quiet" for a longer one.
QString spelled(const QString &name);

// A number as the programs take it: plain ASCII decimal digits within
// [low, high]; no sign, no blanks, no other script's digits.
std::optional<int> decimal(QStringView text, int low, int high);

// Adds the help and version options (the version is the project's) to a
// parser that holds the program's own options and description, then parses
// the application's arguments. Ends the process after answering --help or
// --version, or with kBadOptions after a bad option or, unless the program
// declared some, any positional argument. Returns when the program is to run.
void parseOrExit(QCommandLineParser &parser, const QCoreApplication &app,
                 bool takesArguments = false);

} // namespace commandline
