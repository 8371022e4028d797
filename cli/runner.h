// SPDX-FileCopyrightText: 2026 the alarm-tester authors
//
// SPDX-License-Identifier: MIT

// Runs alarm-cli's steps on one port opened through the window's serial
// control: each frame is written, then its reply gathered until a silence
// or the end of the reply window, and one line printed for it.
#pragma once

#include <QElapsedTimer>
#include <QObject>
#include <QTimer>
#include <functional>
#include <vector>

#include "cli/report.h"
#include "cli/script.h"
#include "serial/serialcontrol.h"

namespace cli {

class Runner : public QObject
{
    Q_OBJECT
public:
    using Print = std::function<void(const QString &)>;

    Runner(Options options, std::vector<Step> steps, Print out, Print err,
           QObject *parent = nullptr);

    // Opens the port and sends the first frame; finished() follows, also
    // when the port cannot be opened.
    void start();

signals:
    void finished(int exitStatus);

private:
    bool openPort();
    QString portName() const;
    void sendNext();
    void take();
    void endReply();
    void onPortLost(int errorNumber);
    void print(const Step &step, const Outcome &outcome);
    void stop(int exitStatus);

    Options m_options;
    std::vector<Step> m_steps;
    Print m_out;
    Print m_err;
    serial::SerialControl m_comm;
    QTimer m_replyWindow;
    QTimer m_quiet;
    QElapsedTimer m_clock;
    std::size_t m_current = 0;
    protocol::Bytes m_received;
    qint64 m_lastByteMs = 0;
    bool m_gathering = false;
    bool m_stopped = false;
};

} // namespace cli
