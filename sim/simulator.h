// SPDX-FileCopyrightText: 2026 the alarm-tester authors
//
// SPDX-License-Identifier: MIT

// The virtual alarm on the master end of a pseudo-terminal: reads what the
// tool sends, answers as the device state says, and logs a line per frame.
// Reading and answering take turns: one read per turn of the event loop, and
// no reading at all while the replies owed fill the reply queue, so a tool
// that floods it without reading the answers is pushed back, as a device's
// line would push back. Runs of bytes that start no frame give one line per
// run, and no more than one such line per kSkipReportMs.
//
// With holdRate it answers only while the line is at the rate of its baud
// code, as a unit does: what comes at another rate is noise to it. With pace
// it plays the line's own time as well: a frame is taken only once its bytes
// would have arrived at the line's rate (10 bits a byte, 8N1), and replies
// go out one byte time apart, each at its moment on a microsecond timer,
// the first one byte time after the request is all there.
//
// A pseudo-terminal cannot say at which rate given bytes were written, only
// that the line's settings changed (packet mode's notice, which comes ahead
// of the bytes written before the change). With holdRate, a change that
// puts back the settings a client found when it opened the line (as it does
// on its way out) holds the bytes read within kHoldMs of it rather than
// acting on them; if by then the line's last client has closed, its bytes
// are of unknown rate: they are logged as such and dropped. A client still
// there has them taken at the rate the line has now, and a change to other
// settings (an open, a client changing its rate to go on talking) holds
// nothing.
//
// Every line about bytes read begins with the rate the line had when they
// were read, "[9600 Bd]", or the rates, "[9600/19200 Bd]", when the bytes
// of one frame or one tally were read at several.
#pragma once

#include "sim/device.h"
#include "sim/framereader.h"

#include <QObject>
#include <QTimer>
#include <chrono>
#include <cstdio>
#include <deque>
#include <functional>
#include <random>
#include <string>
#include <termios.h>

class QSocketNotifier;

namespace sim {

// A one-shot timer for a moment of the steady clock, to the microsecond (a
// timerfd: QTimer rounds to whole milliseconds, more than a byte time at
// fast rates). Fires from the owner's event loop.
class MomentTimer
{
public:
    MomentTimer(QObject *owner, std::function<void()> fired);
    ~MomentTimer();
    MomentTimer(const MomentTimer &) = delete;
    MomentTimer &operator=(const MomentTimer &) = delete;

    void start(std::chrono::steady_clock::time_point at);
    void stop();
    bool isActive() const { return m_active; }

private:
    int m_fd = -1;
    QSocketNotifier *m_notifier = nullptr;
    bool m_active = false;
    std::function<void()> m_fired;
};

struct Options {
    bool split = false;    // replies go out one byte at a time, a little apart
    int garbage = 0;       // random bytes before each reply
    int hangupAfter = 0;   // hang up once this many frames are answered; 0: never
    bool flood = false;    // stream parameter reports without pause
    int quietMs = 50;      // silence after which a partial frame is dropped
    unsigned seed = 0;     // for the garbage bytes; 0: from the clock
    bool holdRate = false; // answer only while the line is at the baud code's rate
    bool pace = false;     // take and send bytes at the line's rate
    // Log frames that came without the framing's silence (3.5 characters,
    // 1.75 ms above 19200 baud) after the last byte on the line.
    bool checkSilence = false;
};

class Simulator : public QObject
{
    Q_OBJECT
public:
    // Most bytes one read takes from the line.
    static constexpr std::size_t kReadChunk = 4096;
    // Reading stops while this many reply bytes wait for the line. The
    // replies to the one read in progress may take the queue past it.
    static constexpr std::size_t kReplyQueueLimit = 16384;
    // Least time between two log lines about skipped bytes.
    static constexpr int kSkipReportMs = 250;
    // How long bytes read after a change of the line's settings are held
    // before they are taken: a client restores the settings and closes in
    // two calls in a row, so its close comes within a scheduler's time slice
    // or two, even on a loaded machine; a reply after a rate change is late
    // by this at most, far less than any wait for one.
    static constexpr int kHoldMs = 20;
    // Most bytes held; reading pauses at this until the hold ends.
    static constexpr std::size_t kHeldLimit = 65536;

    // master: the master end of the line, non-blocking; not owned.
    Simulator(int master, Options options, DeviceState state, QObject *parent = nullptr);

    const DeviceState &state() const { return m_device.state(); }
    // Reply bytes waiting for room on the line.
    std::size_t queuedReplyBytes() const { return m_out.size() - m_outStart; }
    // Request bytes read from the line so far, whatever became of them.
    std::size_t bytesRead() const { return m_bytesRead; }
    // Every log line also goes here.
    void setLog(std::function<void(const std::string &)> log) { m_log = std::move(log); }
    // The rate the unit answers at: its baud code's.
    int answerRate() const;
    // Tells whether no client has the line open now (besides the simulator
    // itself); without it, held bytes are always taken.
    void setClientGone(std::function<bool()> gone) { m_clientGone = std::move(gone); }
    // The line may be open again: reading resumes if it had stopped because
    // no one had the line open (the master end then reads EIO, and would
    // wake the loop without end).
    void lineOpen();
    // A fresh pseudo-terminal now has the master's descriptor: its settings
    // notices are asked for again, and replies owed to the old line's
    // client are dropped (no client of the new line asked for them).
    void lineRenewed();

signals:
    // The frame count of hangupAfter was reached and its reply is on the line.
    void hangUpDue();

private:
    using Clock = std::chrono::steady_clock;
    // The line's rates when given bytes were read, in the order first met;
    // a few at most, then only that there were more. 0: one the line did
    // not report.
    struct ReadRates {
        static constexpr std::size_t kShown = 4;
        int rates[kShown] = {};
        std::size_t count = 0;
        bool more = false;

        void add(int rate);
        void add(const ReadRates &other);
        // "[9600 Bd] ", or nothing if no rate was noted.
        std::string label() const;
    };
    // An event of the reader and the rates its bytes were read at.
    struct Heard {
        Event event;
        ReadRates rates;
    };
    // A heard event and when its last byte is on the line, paced.
    struct Arrival {
        Clock::time_point at;
        Heard heard;
    };
    // Bytes heard at another rate and not logged yet.
    struct Noise {
        std::size_t bytes = 0;
        int lineRate = 0;
    };

    // Skipped bytes not logged yet: how many, in how many runs, the first
    // few of them, and whether the last run is still going.
    struct SkipTally {
        std::size_t bytes = 0;
        int runs = 0;
        Bytes sample;
        bool open = false;
        ReadRates rates;
    };

    void readLine();
    void askForSettingsNotices();
    void settingsChanged();
    void endHold();
    void take(const std::uint8_t *bytes, std::size_t size);
    void arrive();
    void scheduleArrivals();
    void checkSilence(const std::vector<Event> &events, bool fresh, Clock::time_point heard,
                      int rate);
    void logTightFrames();
    void noteNoise(std::size_t bytes, int lineRate);
    void logNoise();
    // The rates of the events the reader gave from `held` bytes it had and
    // a read at `rate` just fed to it; the rates of what it still holds
    // are kept for the events to come.
    std::vector<Heard> heardAt(std::vector<Event> events, std::size_t held, int rate);
    // What the reader still held, dropped after a silence.
    std::vector<Heard> heardIdle();
    void handle(const std::vector<Heard> &heard);
    void noteSkipped(const Bytes &bytes, const ReadRates &rates);
    void endSkipRun();
    void logSkipped();
    void queue(const Bytes &bytes);
    void writeLine();
    void writePaced();
    void updateWriteInterest();
    void updateReadInterest();
    void log(const std::string &line);

    int m_master;
    Options m_options;
    FrameReader m_reader;
    // The rates the bytes the reader holds were read at.
    ReadRates m_pendingRates;
    Device m_device;
    QSocketNotifier *m_readNotifier;
    QSocketNotifier *m_writeNotifier;
    QTimer m_quiet;
    QTimer m_splitPace;
    SkipTally m_skipped;
    // Fires when the tally may be logged, kSkipReportMs after it began.
    QTimer m_skipReport;
    std::chrono::steady_clock::time_point m_lastSkipLine;
    Noise m_noise;
    // Runs while lines about noise are held back, kSkipReportMs after one.
    QTimer m_noiseReport;
    // When the last byte was on the line, either way; the frames that came
    // too soon after one and not logged yet, the shortest silence, and the
    // line's rate. Their lines are held back as the noise's are.
    Clock::time_point m_lastOnLine;
    Clock::duration m_silenceBefore = Clock::duration::max(); // the frame being read
    struct TightFrames {
        int frames = 0;
        std::chrono::nanoseconds shortest = std::chrono::nanoseconds::max();
        int rate = 0;
    } m_tight;
    QTimer m_tightReport;
    // Paced: the events read and not yet arrived, when the bytes read so far
    // are all on the line, and when the next reply byte may go.
    std::deque<Arrival> m_arriving;
    MomentTimer m_arrival;
    Clock::time_point m_lineFreeAt;
    Clock::time_point m_nextByteAt;
    // When the request answered last was all there, and whether the next
    // byte starts a run on an idle line.
    Clock::time_point m_heardAt;
    bool m_runStarts = false;
    MomentTimer m_bytePace;
    bool m_reading = true;     // false once the line has closed or a hang-up is due
    bool m_lineClosed = false; // no one has the line open; until lineOpen()
    Bytes m_out;
    std::size_t m_outStart = 0;
    std::size_t m_bytesRead = 0;
    int m_answered = 0;
    bool m_hangUpPending = false;
    std::mt19937 m_random;
    std::function<void(const std::string &)> m_log;
    // With holdRate the master is in packet mode: each read starts with a
    // status byte. Bytes read since the last change of the line's settings,
    // while the hold runs.
    bool m_packet = false;
    Bytes m_held;
    QTimer m_hold;
    std::function<bool()> m_clientGone;
    // The line's settings as a client finds them when it opens the line, and
    // puts back when it closes it.
    termios m_found{};
    bool m_foundKnown = false;
};

} // namespace sim
