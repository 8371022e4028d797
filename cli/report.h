// SPDX-FileCopyrightText: 2026 the alarm-tester authors
//
// SPDX-License-Identifier: MIT

// What alarm-cli prints for each command: one text line, or one JSON object.
#pragma once

#include <QString>
#include <optional>

#include "cli/script.h"

namespace cli {

// The reply gathered for a step; none in a dry run, when nothing was sent.
struct Outcome {
    std::optional<protocol::Bytes> received;
    qint64 elapsedMs = 0;
};

// Whether the reply met the step's expectation; none when it has none.
std::optional<bool> matched(const Step &step, const Outcome &outcome);

// "set-address 5: 010800400001059F1B -> 010800400001059F1B"; with no reply
// the line ends at the arrow, and a dry run leaves the arrow out.
QString textLine(const Step &step, const Outcome &outcome);
// {"command":…,"address":…,"sent":…,"received":…,"expected":…,"elapsed_ms":…,"matched":…}
QString jsonLine(const Step &step, const Outcome &outcome);

// The message for a reply that did not meet the expectation.
Message mismatchMessage(const Step &step, const Outcome &outcome);
// The port (as "COM3 (/dev/ttyS2)") could not be opened, or was lost, with
// the serial control's error number.
Message openFailedMessage(const QString &port, int errorNumber);
Message portLostMessage(const QString &port, int errorNumber);

} // namespace cli
