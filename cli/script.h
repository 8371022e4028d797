// SPDX-FileCopyrightText: 2026 the alarm-tester authors
//
// SPDX-License-Identifier: MIT

// alarm-cli's core: the command line and scripts read into a plan of steps,
// each step the bytes of one frame from protocol/ and what its reply must be,
// or a change of the line rate between frames. Nothing here touches a port.
#pragma once

#include <QIODevice>
#include <QString>
#include <QStringList>
#include <cstdint>
#include <optional>
#include <vector>

#include "commandline/commandline.h"
#include "protocol/commands.h"
#include "protocol/commandset.h"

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

// How long a frame may take to leave for the line: this, plus twice its
// bytes' time on the line at the current rate.
constexpr int kDrainBoundMs = 1000;
// The longest script line, in bytes; the longest reply gathered.
constexpr int kLongestLine = 4096;
constexpr int kLongestReply = 4096;
// The most commands a run holds, and the most bytes of exact expectations:
// every line is checked before the port opens, so a script is held whole
// (a few tens of bytes a command), and endless input must end somewhere.
constexpr std::size_t kMostSteps = std::size_t(1) << 21;
constexpr std::size_t kMostExpectedBytes = std::size_t(64) << 20;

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

// What a step does. The frames are the command table's (protocol/commandset.h).
enum class Command : std::uint8_t {
    Frame, // one of the window's commands
    // Directives: no frame; they change what the steps after them use.
    Address, // the address of the frames after it
    Baud,    // the line rate from here on (the open port is reconfigured)
};
// What a command takes after its name.
enum class Argument : std::uint8_t { None, Mode, Address, Id, Rate };

// One subcommand as alarm-cli reads it, drawn from the command table: the
// six modes are one subcommand, "mode", whose argument picks the row.
struct CommandInfo {
    const char *name;
    Command command;
    Argument argument;
    const char *caption; // the window's button; empty for mode and the directives
    QString summary;
    const protocol::CommandSpec *spec; // none for mode and the directives
};
// The window's commands.
const std::vector<CommandInfo> &commandTable();
// The directives, address and baud.
const std::vector<CommandInfo> &directiveTable();

struct ModeInfo {
    const char *name; // the word after "mode"
    protocol::Mode mode;
    const char *caption;
    const protocol::CommandSpec *spec;
};
const std::vector<ModeInfo> &modeTable();

// What a reply must be.
enum class Expect : std::uint8_t {
    Reply, // any reply (the default)
    Valid, // a whole frame: the frame's first byte first, its CRC-16/MODBUS last
    Echo,  // the frame sent
    None,  // no reply at all
    Bytes, // exactly these bytes
};

// A command as written: its words, the expectation text after it, and the
// script line it came from (0 on the command line).
struct CommandText {
    QStringList words;
    std::optional<QString> expect;
    int line = 0;
};

// One step as it is shown and run.
struct Step {
    QString command; // as written, "set-address 5"
    int line = 0;
    // The frame's address byte; none for the maintenance commands.
    std::optional<std::uint8_t> address;
    protocol::Bytes sent; // checksum included: exactly what goes on the line
    // The bytes the reply must be: the sent bytes for echo, none at all for
    // none; nothing for a reply or a valid one.
    std::optional<protocol::Bytes> expected;
    Expect expect = Expect::Reply;
    Command kind = Command::Frame;
    int rate = 0; // a baud directive's rate; for a frame, the rate it went at
};

// Whether bytes are a whole frame answering a frame that began with first:
// that byte first, then at least one more, then the CRC-16/MODBUS of all
// before it, low byte first.
bool isWholeFrame(const protocol::Bytes &bytes, std::uint8_t first);

// The steps of a run, kept small (a few tens of bytes each) so that a
// script of a million lines fits in little memory; each is shown as a Step
// when it runs.
class Plan
{
public:
    std::size_t size() const { return m_steps.size(); }
    bool empty() const { return m_steps.empty(); }
    Step step(std::size_t index) const;
    // How many of the steps from index on send a frame.
    std::size_t framesFrom(std::size_t index) const;

private:
    friend class Planner;
    struct Planned {
        std::uint64_t id = 0;         // set-id: the 15 digits as a number
        std::uint32_t line = 0;       // the script line, 0 on the command line
        std::uint32_t expectedAt = 0; // Bytes: where they start in the pool
        std::uint16_t expectedSize = 0;
        Command command = Command::Frame;
        protocol::CommandId commandId = protocol::CommandId::Off; // a frame's command
        std::uint8_t value = 0;                                   // new address, rate code
        std::uint8_t address = 0;                                 // the frame's address
        Expect expect = Expect::Reply;
    };
    std::vector<Planned> m_steps;
    std::vector<std::uint8_t> m_expected; // every exact expectation's bytes
};

// Builds a plan one command at a time, with the address that directives
// and --address give.
class Planner
{
public:
    explicit Planner(int address) : m_address(address) {}
    // A command (or a directive) with its expectation, if any.
    std::optional<Message> add(const CommandText &command);
    // An expectation for the command added last.
    std::optional<Message> expect(const QString &text, int line);
    // One script line: a command, "expect …", a comment or blanks.
    std::optional<Message> scriptLine(QStringView text, int line);
    Plan &plan() { return m_plan; }

private:
    Plan m_plan;
    int m_address;
    bool m_lastIsCommand = false; // the last thing added sends a frame
    bool m_lastExpected = false;  // and has its expectation already
};

// Reads a script line by line into the planner: one command per line,
// "expect" lines, "#" comments and blank lines; a line longer than
// kLongestLine is refused with its number.
std::optional<Message> readScript(QIODevice &in, Planner &planner);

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

// The silence that ends a reply at a line rate when --gap does not say.
int defaultGapMs(int rate);
// The time bytes need on an 8N1 line at a rate, in milliseconds, rounded up.
int lineTimeMs(std::size_t bytes, int rate);

// Reads the arguments after the program name into options and commands.
std::optional<Message> parseArguments(const QStringList &arguments, Options &options,
                                      std::vector<CommandText> &commands);

// The text --help prints.
QString helpText();

} // namespace cli
