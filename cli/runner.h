// SPDX-FileCopyrightText: 2026 the alarm-tester authors
//
// SPDX-License-Identifier: MIT

// Runs alarm-cli's plan on one port opened through the window's serial
// control: each frame is written and waited for until it has left for the
// line, then its reply gathered until it is a whole frame, a silence or the
// end of the reply window, and one line printed for it. Every frame waits
// for the line to have been quiet for the framing's silence first. A scan runs the
// same way with probes it makes itself.
#pragma once

#include <QElapsedTimer>
#include <QObject>
#include <QTimer>
#include <functional>
#include <optional>

#include "cli/options.h"
#include "cli/plan.h"
#include "cli/report.h"
#include "serial/serialcontrol.h"

namespace cli {

class Runner : public QObject
{
    Q_OBJECT
public:
    // Prints one line; false when it could not be written.
    using Print = std::function<bool(const QString &)>;
    // Shows the scan's progress in place; empty for no progress.
    using Progress = std::function<void(const QString &)>;

    Runner(Options options, Plan plan, Print out, Print err, Progress progress = {},
           QObject *parent = nullptr);

    // Opens the port and sends the first frame; finished() follows, also
    // when the port cannot be opened.
    void start();

signals:
    void finished(int exitStatus);

private:
    bool openPort();
    QString portName(const QString &device) const;
    void nextStep();
    void send(Step step);
    void waitForQuiet();
    void transmit();
    bool reportDiscarded();
    void checkDrained();
    void take();
    bool replyIsWhole() const;
    void endReply();
    void onPortLost(int errorNumber);
    bool changeRate(int rate);
    int gapMs() const;
    int replyWindowMs(int rate) const;
    // The scan's probes, one after another.
    void nextProbe();
    bool probeAnswered(const Outcome &outcome) const;
    void scanReplyEnded(const Outcome &outcome);
    void showProgress(bool force);
    void endScan();
    bool printStep(const Step &step, const Outcome &outcome,
                   const std::optional<Failure> &failure = std::nullopt);
    bool say(const Message &message);
    void fail(const Failure &failure);
    void stop(int exitStatus);

    Options m_options;
    Plan m_plan;
    Print m_out;
    Print m_err;
    Progress m_progress;
    serial::SerialControl m_comm;
    QString m_portName; // the port as it was opened
    QTimer m_drainPoll;
    QTimer m_replyWindow;
    QTimer m_gap;
    QTimer m_silence;
    QElapsedTimer m_clock; // since the frame left for the line
    // Since the port opened; and on it, when the line last carried a byte in
    // either direction (a byte received, or the end of a frame sent).
    QElapsedTimer m_lineClock;
    qint64 m_lastOnLineNs = 0;
    QElapsedTimer m_drainClock;
    std::size_t m_next = 0; // the next step of the plan
    std::optional<Step> m_step;
    protocol::Bytes m_received;
    // Bytes that came while no frame waited for them, said before the next.
    qint64 m_stale = 0;
    qint64 m_lastByteMs = 0;
    int m_rate = 9600;
    bool m_draining = false;
    bool m_gathering = false;
    bool m_stopped = false;
    // The scan: the rate now, the next address, hits and probes so far.
    std::vector<int> m_scanRates;
    std::size_t m_scanRate = 0;
    int m_scanAddress = 0;
    int m_hits = 0;
    int m_echoes = 0;          // probes answered by themselves
    bool m_confirming = false; // the probe now is a hit's second
    int m_probes = 0;
    QElapsedTimer m_scanClock;
    qint64 m_progressShownMs = -1;
};

} // namespace cli
