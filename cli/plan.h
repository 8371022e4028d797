// SPDX-FileCopyrightText: 2026 the alarm-tester authors
//
// SPDX-License-Identifier: MIT

// alarm-cli's plan: the commands of a run, from the command line or a
// script, each step the bytes of one frame from protocol/ and what its reply
// must be, or a change of the line rate between frames. Nothing here touches
// a port.
#pragma once

#include <QIODevice>
#include <QString>
#include <cstdint>
#include <optional>
#include <vector>

#include "cli/grammar.h"
#include "cli/messages.h"
#include "protocol/commandset.h"

namespace cli {

// The longest script line, in bytes; the longest reply gathered.
constexpr int kLongestLine = 4096;
constexpr int kLongestReply = 4096;
// The most commands a run holds, and the most bytes of exact expectations:
// every line is checked before the port opens, so a script is held whole
// (a few tens of bytes a command), and endless input must end somewhere.
constexpr std::size_t kMostSteps = std::size_t(1) << 21;
constexpr std::size_t kMostExpectedBytes = std::size_t(64) << 20;

// What a reply must be.
enum class Expect : std::uint8_t {
    Reply, // any reply (the default)
    Valid, // a whole frame: the frame's first byte first, the request's function
           // code (or its exception), its CRC-16/MODBUS last
    Echo,  // the frame sent
    None,  // no reply at all
    Bytes, // exactly these bytes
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
    // A command that reads: bytes equal to the frame sent are an echo, not
    // its answer.
    bool reads = false;
    Command kind = Command::Frame;
    int rate = 0; // a baud directive's rate; for a frame, the rate it went at
};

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

} // namespace cli
