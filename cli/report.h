// SPDX-FileCopyrightText: 2026 the alarm-tester authors
//
// SPDX-License-Identifier: MIT

// What alarm-cli prints: for each command one text line or one JSON object
// (JSON Lines), and the messages of what went wrong.
#pragma once

#include <QJsonObject>
#include <QString>
#include <optional>

#include "cli/messages.h"
#include "cli/plan.h"

namespace cli {

// The reply gathered for a step; none in a dry run, when nothing was sent.
struct Outcome {
    std::optional<protocol::Bytes> received;
    qint64 elapsedMs = 0;
};

// What ended a run early: its exit status, the serial control's error
// number where there is one, and the message.
struct Failure {
    int status = kExitDone;
    int number = 0;
    Message message;
};

// Whether the reply equals the step's expected bytes; none when the step
// expects no particular bytes, or nothing was sent.
std::optional<bool> matched(const Step &step, const Outcome &outcome);
// What is wrong with a reply for its step's expectation.
enum class ReplyFault : std::uint8_t {
    None,         // it met the expectation (or nothing was sent)
    Missing,      // no reply where one was expected
    Differs,      // not the bytes expected (echo, exact bytes, none)
    Echo,         // a read's reply is the frame sent: the line echoes
    OtherAddress, // it does not begin with the frame's first byte
    NotWhole,     // valid: no whole frame (length or CRC-16/MODBUS)
    Function,     // valid: a whole frame answering another function
    Exception,    // valid: the unit refused the request with an exception
};
ReplyFault replyFault(const Step &step, const Outcome &outcome);
// Whether the reply met the step's expectation, of whatever kind.
bool met(const Step &step, const Outcome &outcome);

// "set-address 5: 010800400001059F1B -> 010800400001059F1B"; with no reply
// the line ends at the arrow, and a dry run leaves the arrow out.
QString textLine(const Step &step, const Outcome &outcome);
// {"command":…,"address":…,"sent":…,"baud":…,"received":…,"expect":…,"expected":…,
//  "elapsed_ms":…,"matched":…,"error":…}
QString jsonLine(const Step &step, const Outcome &outcome,
                 const std::optional<Failure> &failure = std::nullopt);
// A frame that did not leave for the line: its command, address and the
// bytes not sent, with the failure.
QString unsentLine(const Step &step, const Failure &failure);
// Bytes that came while no frame was waiting for them, thrown away.
QString discardedLine(qint64 bytes);
// A record for a failure that belongs to no command's reply.
QString jsonLine(const Failure &failure);
// The "error" member of a record.
QJsonObject jsonError(const Failure &failure);
// One JSON object as a line.
QString jsonText(const QJsonObject &object);

// The message for a reply that did not meet the expectation.
Message mismatchMessage(const Step &step, const Outcome &outcome, int waitMs);
// A frame that had not wholly left for the line at the bound: how many of
// its bytes were still waiting, and how many frames of the run are unsent.
Message unsentMessage(const Step &step, qint64 waiting, int boundMs, std::size_t unsent,
                      std::size_t frames);
// Bytes that were waiting on the line before a command's frame (what an
// earlier client left unread, or a late or repeated reply) and were thrown
// away.
Message discardedMessage(qint64 bytes, const QString &command);
// The reason a scan found nothing on a line that echoed its probes.
Message echoingLineMessage();
// The port (as "COM3 (/dev/ttyS2)") could not be opened, or was lost, with
// the serial control's error number.
Message openFailedMessage(const QString &port, int errorNumber);
Message portLostMessage(const QString &port, int errorNumber);
// The open port would not take a line rate.
Message rateRefusedMessage(const QString &port, int rate);

} // namespace cli
