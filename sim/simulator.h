// The virtual alarm on the master end of a pseudo-terminal: reads what the
// tool sends, answers as the device state says, and logs a line per frame.
#pragma once

#include "device.h"
#include "framereader.h"

#include <QObject>
#include <QTimer>
#include <cstdio>
#include <functional>
#include <random>

class QSocketNotifier;

namespace sim {

struct Options {
    bool split = false;  // replies go out one byte at a time, a little apart
    int garbage = 0;     // random bytes before each reply
    int hangupAfter = 0; // hang up once this many frames are answered; 0: never
    bool flood = false;  // stream parameter reports without pause
    int quietMs = 50;    // silence after which a partial frame is dropped
    unsigned seed = 0;   // for the garbage bytes; 0: from the clock
};

class Simulator : public QObject
{
    Q_OBJECT
public:
    // master: the master end of the line, non-blocking; not owned.
    Simulator(int master, Options options, DeviceState state, QObject *parent = nullptr);

    const DeviceState &state() const { return m_device.state(); }
    // Every log line also goes here.
    void setLog(std::function<void(const std::string &)> log) { m_log = std::move(log); }

signals:
    // The frame count of hangupAfter was reached and its reply is on the line.
    void hangUpDue();

private:
    void readLine();
    void handle(const std::vector<Event> &events);
    void queue(const Bytes &bytes);
    void writeLine();
    void updateWriteInterest();
    void log(const std::string &line);

    int m_master;
    Options m_options;
    FrameReader m_reader;
    Device m_device;
    QSocketNotifier *m_readNotifier;
    QSocketNotifier *m_writeNotifier;
    QTimer m_quiet;
    QTimer m_splitPace;
    Bytes m_out;
    std::size_t m_outStart = 0;
    int m_answered = 0;
    bool m_hangUpPending = false;
    std::mt19937 m_random;
    std::function<void(const std::string &)> m_log;
};

} // namespace sim
