// SPDX-FileCopyrightText: 2026 the alarm-tester authors
//
// SPDX-License-Identifier: MIT

#include "cli/runner.h"

#include <algorithm>
#include <utility>

#include "cli/timing.h"
#include "protocol/frame.h"
#include "protocol/hex.h"
#include "protocol/linetiming.h"
#include "serial/errornumbers.h"
#include "serial/portmap.h"

namespace cli {
namespace {
// How often a frame that has not yet left is looked at again.
constexpr int kDrainPollMs = 1;
// How often the scan's progress is redrawn.
constexpr int kProgressMs = 200;

QString hex(const protocol::Bytes &bytes)
{
    return QString::fromStdString(protocol::hexBytes(bytes));
}
} // namespace

Runner::Runner(Options options, Plan plan, Print out, Print err, Progress progress, QObject *parent)
    : QObject(parent),
      m_options(std::move(options)),
      m_plan(std::move(plan)),
      m_out(std::move(out)),
      m_err(std::move(err)),
      m_progress(std::move(progress)),
      m_rate(m_options.baud)
{
    m_drainPoll.setInterval(kDrainPollMs);
    m_drainPoll.setTimerType(Qt::PreciseTimer);
    m_replyWindow.setSingleShot(true);
    m_replyWindow.setTimerType(Qt::PreciseTimer);
    m_gap.setSingleShot(true);
    m_gap.setTimerType(Qt::PreciseTimer);
    m_silence.setSingleShot(true);
    m_silence.setTimerType(Qt::PreciseTimer);
    connect(&m_silence, &QTimer::timeout, this, &Runner::waitForQuiet);
    connect(&m_drainPoll, &QTimer::timeout, this, &Runner::checkDrained);
    connect(&m_replyWindow, &QTimer::timeout, this, &Runner::endReply);
    connect(&m_gap, &QTimer::timeout, this, &Runner::endReply);
    connect(&m_comm, &serial::SerialControl::commEvent, this, [this](serial::CommEvent event) {
        if (event == serial::kEvReceive)
            take();
    });
    connect(&m_comm, &serial::SerialControl::portLost, this,
            [this](serial::SerialError error, const QString &) {
                onPortLost(serial::errorNumber(error));
            });
}

void Runner::start()
{
    if (!openPort())
        return;
    // Nothing is known of the line before it opened: the first frame waits
    // a silence from here.
    m_lineClock.start();
    m_lastOnLineNs = 0;
    if (m_options.scan) {
        m_scanRates = m_options.scanRates;
        if (m_scanRates.empty())
            m_scanRates.assign(protocol::kBaudRates.begin(), protocol::kBaudRates.end());
        m_scanAddress = m_options.scanFrom;
        m_scanClock.start();
        if (!changeRate(m_scanRates.front()))
            return;
        nextProbe();
        return;
    }
    nextStep();
}

bool Runner::openPort()
{
    if (!m_options.device.isEmpty())
        m_comm.setResolver([device = m_options.device](int) { return device; });
    // Resolved once: the port named is the one opened.
    const serial::PortTarget target = m_comm.targetForPort(m_options.com);
    m_portName = portName(target.device);
    serial::LineSettings settings; // 8N1, no handshaking
    settings.baudRate = m_options.baud;
    if (const serial::SerialError error = m_comm.open(m_options.com, target, settings);
        error != serial::SerialError::None) {
        const int number = serial::errorNumber(error);
        fail({kExitOpen, number, openFailedMessage(m_portName, number)});
        return false;
    }
    // What an earlier client left unread is no reply to this run's frames:
    // it is thrown away before the first frame, and said there.
    m_stale = m_comm.discardInput();
    return true;
}

QString Runner::portName(const QString &device) const
{
    if (!m_options.device.isEmpty())
        return m_options.device;
    return QStringLiteral("%1 (%2)").arg(serial::PortMap::portName(m_options.com),
                                         device.isEmpty() ? QStringLiteral("no device") : device);
}

// Without --gap the silence follows the current rate, so a baud directive or the scan's next rate
// changes it too.
int Runner::gapMs() const
{
    return m_options.gapMs.value_or(defaultGapMs(m_rate));
}

int Runner::replyWindowMs(int rate) const
{
    if (m_options.scan && !m_options.waitGiven)
        return probeWindowMs(rate);
    return m_options.waitMs;
}

bool Runner::changeRate(int rate)
{
    if (!m_comm.setBaudRate(rate)) {
        fail({kExitOpen, 0, rateRefusedMessage(m_portName, rate)});
        return false;
    }
    // Set after the port has taken the rate, because the gap, the reply window and the drain bound
    // are all worked out from it.
    m_rate = rate;
    return true;
}

// Baud directives are carried out in the loop, one after another; the first frame leaves it, and
// endReply() calls back here once its reply has met the expectation. Running out of steps
// therefore means that the whole plan succeeded.
void Runner::nextStep()
{
    while (!m_stopped && m_next < m_plan.size()) {
        // m_next moves on before the frame is sent, so while a step is in hand it already points
        // at the step after it. The unsent count in checkDrained() relies on this.
        Step step = m_plan.step(m_next++);
        if (step.kind != Command::Baud) {
            send(std::move(step));
            return;
        }
        if (!changeRate(step.rate))
            return;
    }
    if (!m_stopped)
        stop(kExitDone);
}

void Runner::send(Step step)
{
    step.rate = m_rate;
    m_step = std::move(step);
    waitForQuiet();
}

void Runner::waitForQuiet()
{
    if (m_stopped)
        return;
    // A frame that follows the last byte on the line too closely runs into
    // it: the unit takes the two as one and answers neither. A byte that
    // comes meanwhile starts the wait again.
    const qint64 quietNs = m_lineClock.nsecsElapsed() - m_lastOnLineNs;
    const qint64 leftUs = protocol::frameSilenceUs(m_rate) - quietNs / 1000;
    if (leftUs > 0) {
        // A timer counts whole milliseconds: it sleeps for those, and the
        // last fraction is looked at again on the loop's next turn, so the
        // line stays no longer quiet than it must.
        m_silence.start(static_cast<int>(leftUs / 1000));
        return;
    }
    transmit();
}

void Runner::transmit()
{
    // Bytes that came since the last look: the line was not quiet after
    // all, and they answer nothing of this frame.
    const qint64 late = m_comm.discardInput();
    if (late > 0) {
        m_stale += late;
        m_lastOnLineNs = m_lineClock.nsecsElapsed();
        waitForQuiet();
        return;
    }
    if (m_stale > 0 && !reportDiscarded())
        return;
    m_received.clear();
    m_gathering = true; // a reply can start before the drain is seen
    m_draining = true;
    const protocol::Bytes &sent = m_step->sent;
    m_drainClock.start();
    const bool written = m_comm.output(QByteArray(reinterpret_cast<const char *>(sent.data()),
                                                  static_cast<qsizetype>(sent.size())));
    if (m_stopped)
        return; // the write lost the port
    if (!written) {
        onPortLost(serial::errorNumber(serial::SerialError::PortLost));
        return;
    }
    checkDrained();
    if (m_draining && !m_stopped)
        m_drainPoll.start();
}

bool Runner::reportDiscarded()
{
    const qint64 stale = std::exchange(m_stale, 0);
    if (m_options.quiet)
        return true;
    if (m_options.json && !m_out(discardedLine(stale))) {
        stop(kExitOutput);
        return false;
    }
    return say(discardedMessage(stale, m_step->command));
}

void Runner::checkDrained()
{
    if (!m_draining || m_stopped)
        return;
    // Sent means on the wire: the last bit has left, not just the queue.
    if (m_comm.outputOnWire()) {
        m_lastOnLineNs = m_lineClock.nsecsElapsed();
        m_draining = false;
        m_drainPoll.stop();
        m_clock.start();
        m_lastByteMs = 0; // what came while it was leaving came before this clock
        if (replyIsWhole()) {
            endReply();
            return;
        }
        m_replyWindow.start(replyWindowMs(m_rate));
        if (!m_received.empty())
            m_gap.start(gapMs());
        return;
    }
    const int bound = kDrainBoundMs + 2 * lineTimeMs(m_step->sent.size(), m_rate);
    if (m_drainClock.elapsed() < bound)
        return;
    m_drainPoll.stop();
    const qint64 waiting = m_comm.notOnWire();
    // The run ends here; the frames after this one were never tried.
    const std::size_t unsent = m_options.scan ? 1 : 1 + m_plan.framesFrom(m_next);
    const std::size_t frames =
        m_options.scan ? static_cast<std::size_t>(m_probes + 1) : m_plan.framesFrom(0);
    const Failure failure{
        kExitUnsent, 0,
        unsentMessage(*m_step, std::min<qint64>(waiting, static_cast<qint64>(m_step->sent.size())),
                      static_cast<int>(m_drainClock.elapsed()), unsent, frames)};
    if (m_options.json && !m_out(unsentLine(*m_step, failure))) {
        stop(kExitOutput);
        return;
    }
    if (say(failure.message))
        stop(kExitUnsent);
}

void Runner::take()
{
    const QByteArray bytes = m_comm.input();
    if (bytes.isEmpty())
        return;
    m_lastOnLineNs = m_lineClock.nsecsElapsed();
    if (!m_gathering) {
        // No frame waits for them: a late or repeated reply, or noise.
        m_stale += bytes.size();
        return;
    }
    // The reply ends where it is whole: what follows in the same read (a
    // second copy, the next frame of a chattering line) is no part of it.
    qsizetype used = 0;
    while (used < bytes.size() && m_received.size() < static_cast<std::size_t>(kLongestReply)
           && !replyIsWhole())
        m_received.push_back(static_cast<std::uint8_t>(bytes[used++]));
    m_stale += bytes.size() - used;
    if (m_draining)
        return; // its clock starts when the frame has left
    m_lastByteMs = m_clock.elapsed();
    if (replyIsWhole() || m_received.size() >= static_cast<std::size_t>(kLongestReply)) {
        endReply();
        return;
    }
    m_replyWindow.stop(); // the reply has begun: it ends whole or at a silence
    m_gap.start(gapMs());
}

bool Runner::replyIsWhole() const
{
    if (m_received.empty())
        return false;
    switch (m_step->expect) {
    case Expect::None:
        return true; // any byte already misses the expectation
    case Expect::Echo:
    case Expect::Bytes:
        if (m_received.size() >= m_step->expected->size())
            return true;
        break;
    case Expect::Reply:
    case Expect::Valid:
        break;
    }
    return protocol::isWholeFrame(m_received, m_step->sent.front());
}

void Runner::endReply()
{
    if (!m_gathering || m_draining)
        return;
    m_replyWindow.stop();
    m_gap.stop();
    m_gathering = false;
    const Outcome outcome{m_received, m_received.empty() ? m_clock.elapsed() : m_lastByteMs};
    if (m_options.scan) {
        scanReplyEnded(outcome);
        return;
    }
    const Step &step = *m_step;
    if (!met(step, outcome)) {
        const Failure failure{kExitMismatch, 0,
                              mismatchMessage(step, outcome, replyWindowMs(m_rate))};
        if (printStep(step, outcome, failure) && say(failure.message))
            stop(kExitMismatch);
        return;
    }
    if (!m_options.quiet && !printStep(step, outcome))
        return;
    nextStep();
}

void Runner::nextProbe()
{
    if (m_scanAddress > m_options.scanTo) {
        m_scanAddress = m_options.scanFrom;
        if (++m_scanRate == m_scanRates.size()) {
            endScan();
            return;
        }
        if (!changeRate(m_scanRates[m_scanRate]))
            return;
    }
    showProgress(false);
    Step probe;
    const protocol::CommandSpec &readAddress = protocol::command(protocol::CommandId::ReadAddress);
    probe.kind = Command::Frame;
    probe.address = static_cast<std::uint8_t>(m_scanAddress);
    probe.command = QLatin1String(readAddress.word);
    probe.sent = protocol::lineBytes(readAddress, {*probe.address});
    probe.expect = Expect::Valid;
    probe.reads = protocol::readsBack(readAddress);
    ++m_scanAddress;
    send(std::move(probe));
}

bool Runner::probeAnswered(const Outcome &outcome) const
{
    // A whole read-address answer from the probe's address, which names
    // that address.
    if (!met(*m_step, outcome))
        return false;
    const protocol::Bytes &reply = *outcome.received;
    return reply.size() == kProbeReplyBytes && reply[protocol::kHeaderBytes] == *m_step->address;
}

void Runner::scanReplyEnded(const Outcome &outcome)
{
    ++m_probes;
    if (replyFault(*m_step, outcome) == ReplyFault::Echo)
        ++m_echoes;
    if (!probeAnswered(outcome)) {
        m_confirming = false;
        nextProbe();
        return;
    }
    if (!m_confirming) {
        // One answer may be a late reply to something else: a unit answers
        // a second probe at the same rate and address too.
        m_confirming = true;
        Step again = *m_step;
        send(std::move(again));
        return;
    }
    m_confirming = false;
    ++m_hits;
    if (m_progress)
        m_progress(QString());
    QString line;
    if (m_options.json) {
        QJsonObject record;
        record.insert(QStringLiteral("scan"), QStringLiteral("hit"));
        record.insert(QStringLiteral("baud"), m_rate);
        record.insert(QStringLiteral("address"), *m_step->address);
        record.insert(QStringLiteral("sent"), hex(m_step->sent));
        record.insert(QStringLiteral("received"), hex(*outcome.received));
        record.insert(QStringLiteral("elapsed_ms"), outcome.elapsedMs);
        record.insert(QStringLiteral("error"), QJsonValue(QJsonValue::Null));
        line = jsonText(record);
    } else {
        line = QStringLiteral("scan: %1 baud, address %2 (%3): %4 -> %5")
                   .arg(m_rate)
                   .arg(*m_step->address)
                   .arg(hex({*m_step->address}), hex(m_step->sent), hex(*outcome.received));
    }
    if (!m_out(line)) {
        stop(kExitOutput);
        return;
    }
    if (!m_options.all) {
        endScan();
        return;
    }
    nextProbe();
}

void Runner::showProgress(bool force)
{
    if (!m_progress || m_options.quiet)
        return;
    const qint64 now = m_scanClock.elapsed();
    if (!force && m_progressShownMs >= 0 && now - m_progressShownMs < kProgressMs)
        return;
    m_progressShownMs = now;
    // What is left: the probes at this rate and at the rates after it, each
    // its frame's time, the reply window (which the silence before the next
    // probe runs inside, unless it is the longer) and the drain poll's tick.
    const int perRate = m_options.scanTo - m_options.scanFrom + 1;
    qint64 leftMs = 0;
    for (std::size_t r = m_scanRate; r < m_scanRates.size(); ++r) {
        const int rate = m_scanRates[r];
        const int probes = r == m_scanRate ? m_options.scanTo - m_scanAddress + 1 : perRate;
        const int window = replyWindowMs(rate);
        const int silence = protocol::wholeMs(protocol::frameSilenceUs(rate));
        leftMs += static_cast<qint64>(probes)
            * (std::max(silence, window) + lineTimeMs(kProbeBytes, rate) + 1);
    }
    m_progress(QStringLiteral("scan: %1 baud, address %2 of %3-%4, %5 s elapsed, about %6 s left")
                   .arg(m_rate)
                   .arg(m_scanAddress)
                   .arg(m_options.scanFrom)
                   .arg(m_options.scanTo)
                   .arg(now / 1000)
                   .arg((leftMs + 999) / 1000));
}

void Runner::endScan()
{
    if (m_progress)
        m_progress(QString());
    const qint64 elapsed = m_scanClock.elapsed();
    std::optional<Failure> failure;
    if (m_hits == 0) {
        QStringList rates;
        for (int rate : m_scanRates)
            rates << QString::number(rate);
        failure =
            Failure{kExitMismatch,
                    0,
                    {QStringLiteral("scan: no unit answered at %1 baud, addresses %2-%3 "
                                    "(%4 probes, %5 ms)")
                         .arg(rates.join(QLatin1Char(',')))
                         .arg(m_options.scanFrom)
                         .arg(m_options.scanTo)
                         .arg(m_probes)
                         .arg(elapsed),
                     QStringLiteral("scan：在 %1 波特、地址 %2-%3 均无设备回复（%4 次探测，%5 "
                                    "毫秒）")
                         .arg(rates.join(QLatin1Char(',')))
                         .arg(m_options.scanFrom)
                         .arg(m_options.scanTo)
                         .arg(m_probes)
                         .arg(elapsed)}};
        if (m_echoes > 0) {
            const Message echo = echoingLineMessage();
            failure->message.english += QStringLiteral("; ") + echo.english;
            failure->message.chinese += QStringLiteral("；") + echo.chinese;
        }
    }
    QString summary;
    if (m_options.json) {
        QJsonObject record;
        record.insert(QStringLiteral("scan"), QStringLiteral("done"));
        record.insert(QStringLiteral("hits"), m_hits);
        record.insert(QStringLiteral("probes"), m_probes);
        record.insert(QStringLiteral("elapsed_ms"), elapsed);
        record.insert(QStringLiteral("error"),
                      failure ? QJsonValue(jsonError(*failure)) : QJsonValue(QJsonValue::Null));
        summary = jsonText(record);
    } else if (!failure && !m_options.quiet) {
        summary = QStringLiteral("scan: %1 found, %2 probes, %3 ms")
                      .arg(m_hits)
                      .arg(m_probes)
                      .arg(elapsed);
    }
    if (!summary.isEmpty() && !m_out(summary)) {
        stop(kExitOutput);
        return;
    }
    if (failure && !say(failure->message))
        return;
    stop(failure ? kExitMismatch : kExitDone);
}

void Runner::onPortLost(int errorNumber)
{
    if (m_stopped)
        return;
    const Failure failure{kExitLost, errorNumber, portLostMessage(m_portName, errorNumber)};
    Failure named = failure;
    if (m_step)
        named.message.line = m_step->line;
    if (m_draining && m_step) {
        // The frame had not left for the line: it is not shown as sent.
        if (m_options.json && !m_out(unsentLine(*m_step, named))) {
            stop(kExitOutput);
            return;
        }
    } else if (m_gathering && m_step) {
        if (!printStep(*m_step, Outcome{m_received, m_clock.elapsed()}, named))
            return;
    } else if (m_options.json && !m_out(jsonLine(named))) {
        stop(kExitOutput);
        return;
    }
    if (say(named.message))
        stop(kExitLost);
}

bool Runner::printStep(const Step &step, const Outcome &outcome,
                       const std::optional<Failure> &failure)
{
    if (m_out(m_options.json ? jsonLine(step, outcome, failure) : textLine(step, outcome)))
        return true;
    stop(kExitOutput);
    return false;
}

bool Runner::say(const Message &message)
{
    if (m_err(formatMessage(message)))
        return true;
    stop(kExitOutput);
    return false;
}

// The record goes out before the message and the port is closed last. If either cannot be written,
// the run ends with kExitOutput in place of the failure's own status.
void Runner::fail(const Failure &failure)
{
    if (m_options.json && !m_out(jsonLine(failure))) {
        stop(kExitOutput);
        return;
    }
    if (say(failure.message))
        stop(failure.status);
}

void Runner::stop(int exitStatus)
{
    if (m_stopped)
        return;
    m_stopped = true;
    m_gathering = false;
    m_draining = false;
    m_drainPoll.stop();
    m_replyWindow.stop();
    m_gap.stop();
    m_silence.stop();
    m_comm.closePort();
    emit finished(exitStatus);
}

} // namespace cli
