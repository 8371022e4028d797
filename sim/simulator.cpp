// SPDX-FileCopyrightText: 2026 the alarm-tester authors
//
// SPDX-License-Identifier: MIT

#include "sim/simulator.h"

#include "protocol/commands.h"
#include "protocol/hex.h"
#include "protocol/linetiming.h"
#include "sim/pseudoterminal.h"

#include <QSocketNotifier>
#include <algorithm>
#include <cerrno>
#include <chrono>
#include <cstring>
#include <ctime>
#include <sys/ioctl.h>
#include <sys/prctl.h>
#include <termios.h>
#include <sys/timerfd.h>
#include <unistd.h>

namespace sim {
namespace {
// Bytes of a run of skipped ones that its log line shows.
constexpr std::size_t kSkipSample = 16;
// Flood output is topped up only below this, so it cannot outrun the line.
constexpr std::size_t kFloodLowWater = 4096;
// Paced, a wait for the next byte shorter than this is slept through rather
// than left to a timer (whose wake-up through the event loop takes about as
// long), for at most kSleptBytes bytes in a row.
constexpr std::chrono::microseconds kSleepThrough{200};
constexpr int kSleptBytes = 32;

// One byte on the line at rate baud: a start bit, 8 data bits, a stop bit.
// A rate the line does not report is taken as 9600.
std::chrono::nanoseconds byteTime(int baud)
{
    return std::chrono::nanoseconds(10'000'000'000LL / (baud > 0 ? baud : 9600));
}

} // namespace

MomentTimer::MomentTimer(QObject *owner, std::function<void()> fired)
    : m_fd(::timerfd_create(CLOCK_MONOTONIC, TFD_NONBLOCK | TFD_CLOEXEC)),
      m_fired(std::move(fired))
{
    // The steady clock is CLOCK_MONOTONIC, which the timer counts in.
    static_assert(std::chrono::steady_clock::is_steady);
    if (m_fd < 0)
        return;
    m_notifier = new QSocketNotifier(m_fd, QSocketNotifier::Read, owner);
    QObject::connect(m_notifier, &QSocketNotifier::activated, owner, [this] {
        std::uint64_t expired = 0;
        if (::read(m_fd, &expired, sizeof expired) != sizeof expired || !m_active)
            return;
        m_active = false;
        m_fired();
    });
}

MomentTimer::~MomentTimer()
{
    delete m_notifier;
    if (m_fd >= 0)
        ::close(m_fd);
}

void MomentTimer::start(std::chrono::steady_clock::time_point at)
{
    using namespace std::chrono;
    const auto since = duration_cast<nanoseconds>(at.time_since_epoch()).count();
    itimerspec when{};
    // A zero time would disarm it; a moment gone fires at once.
    when.it_value.tv_sec = static_cast<time_t>(std::max<long long>(since, 1) / 1'000'000'000);
    when.it_value.tv_nsec = static_cast<long>(std::max<long long>(since, 1) % 1'000'000'000);
    m_active = m_fd >= 0 && ::timerfd_settime(m_fd, TFD_TIMER_ABSTIME, &when, nullptr) == 0;
}

void MomentTimer::stop()
{
    const itimerspec never{};
    if (m_fd >= 0)
        ::timerfd_settime(m_fd, 0, &never, nullptr);
    m_active = false;
}

Simulator::Simulator(int master, Options options, DeviceState state, QObject *parent)
    : QObject(parent),
      m_master(master),
      m_options(options),
      m_device(state),
      m_readNotifier(new QSocketNotifier(master, QSocketNotifier::Read, this)),
      m_writeNotifier(new QSocketNotifier(master, QSocketNotifier::Write, this)),
      m_arrival(this, [this] { arrive(); }),
      m_bytePace(this, [this] { writePaced(); }),
      m_random(options.seed ? options.seed
                            : static_cast<unsigned>(
                                std::chrono::steady_clock::now().time_since_epoch().count()))
{
    connect(m_readNotifier, &QSocketNotifier::activated, this, &Simulator::readLine);
    connect(m_writeNotifier, &QSocketNotifier::activated, this, &Simulator::writeLine);
    m_quiet.setSingleShot(true);
    m_quiet.setInterval(m_options.quietMs);
    connect(&m_quiet, &QTimer::timeout, this, [this] {
        std::vector<Heard> dropped = heardIdle();
        if (!m_options.pace) {
            handle(dropped);
            endSkipRun();
            return;
        }
        // After what is still on its way.
        const Clock::time_point at = std::max(Clock::now(), m_lineFreeAt);
        for (Heard &heard : dropped)
            m_arriving.push_back({at, std::move(heard)});
        scheduleArrivals();
    });
    m_noiseReport.setSingleShot(true);
    m_noiseReport.setInterval(kSkipReportMs);
    connect(&m_noiseReport, &QTimer::timeout, this, &Simulator::logNoise);
    m_tightReport.setSingleShot(true);
    m_tightReport.setInterval(kSkipReportMs);
    connect(&m_tightReport, &QTimer::timeout, this, &Simulator::logTightFrames);
    m_skipReport.setSingleShot(true);
    m_skipReport.setInterval(kSkipReportMs);
    connect(&m_skipReport, &QTimer::timeout, this, &Simulator::logSkipped);
    m_lastSkipLine = std::chrono::steady_clock::now() - std::chrono::milliseconds(kSkipReportMs);
    m_hold.setSingleShot(true);
    m_hold.setInterval(kHoldMs);
    connect(&m_hold, &QTimer::timeout, this, &Simulator::endHold);
    askForSettingsNotices();
    m_splitPace.setInterval(2);
    connect(&m_splitPace, &QTimer::timeout, this, &Simulator::writeLine);
    if (m_options.flood)
        log("持续发送参数报告 / flooding parameter reports");
    // Paced, a sleep ends when it is due, not up to 50 µs later.
    if (m_options.pace)
        ::prctl(PR_SET_TIMERSLACK, 1UL, 0UL, 0UL, 0UL);
    updateWriteInterest();
}

void Simulator::askForSettingsNotices()
{
    if (!m_options.holdRate)
        return;
    // The slave end reports changes of its settings to the master only
    // with EXTPROC set (set here through the master, which reaches the
    // slave's settings); a client keeps it, as it keeps what it does not
    // set itself.
    termios settings{};
    if (::tcgetattr(m_master, &settings) == 0) {
        settings.c_lflag |= EXTPROC;
        ::tcsetattr(m_master, TCSANOW, &settings);
    }
    int on = 1;
    m_packet = ::ioctl(m_master, TIOCPKT, &on) == 0;
    m_foundKnown = ::tcgetattr(m_master, &m_found) == 0;
}

void Simulator::lineOpen()
{
    if (!m_lineClosed)
        return;
    m_lineClosed = false;
    updateWriteInterest();
}

void Simulator::lineRenewed()
{
    m_hold.stop();
    m_held.clear();
    m_out.clear();
    m_outStart = 0;
    askForSettingsNotices();
    m_lineClosed = false;
    updateWriteInterest();
}

void Simulator::readLine()
{
    // One read per turn, so that the replies get theirs even while the tool
    // sends without pause.
    std::uint8_t chunk[kReadChunk];
    ssize_t n = 0;
    do {
        n = ::read(m_master, chunk, sizeof chunk);
    } while (n < 0 && errno == EINTR);
    if (n > 0 && m_packet && chunk[0] != TIOCPKT_DATA) {
        if (chunk[0] & TIOCPKT_IOCTL)
            settingsChanged();
    } else if (n > 0) {
        const std::size_t skip = m_packet ? 1 : 0;
        const auto size = static_cast<std::size_t>(n) - skip;
        m_bytesRead += size;
        if (m_hold.isActive()) {
            m_held.insert(m_held.end(), chunk + skip, chunk + skip + size);
            updateReadInterest();
        } else if (size > 0) {
            take(chunk + skip, size);
        }
    } else if (n < 0 && errno == EIO) {
        // No slave end is open anywhere and all it wrote is read. The line
        // stays readable (a hang-up) until someone opens it: reading waits
        // for lineOpen().
        m_lineClosed = true;
        updateWriteInterest();
    } else if (n == 0 || errno != EAGAIN) {
        m_reading = false;
        updateReadInterest();
    }
    // Silence counts only while the line is read: paused, the rest of a
    // frame may wait unread on the line.
    if (m_reader.pending() > 0 && m_readNotifier->isEnabled())
        m_quiet.start();
    else
        m_quiet.stop();
}

namespace {

bool sameSettings(const termios &a, const termios &b)
{
    return a.c_iflag == b.c_iflag && a.c_oflag == b.c_oflag && a.c_cflag == b.c_cflag
        && a.c_lflag == b.c_lflag && ::cfgetispeed(&a) == ::cfgetispeed(&b)
        && ::cfgetospeed(&a) == ::cfgetospeed(&b)
        && std::memcmp(a.c_cc, b.c_cc, sizeof a.c_cc) == 0;
}

} // namespace

void Simulator::settingsChanged()
{
    // A client that opens the line, or changes its rate, to go on talking
    // sets it up its own way, and what it writes next is at the new rate:
    // taken at once. Only a client putting back the settings it found (as
    // it does on its way out) may leave unread bytes of another rate: what
    // is read from then on is held until it has had time to close.
    termios now{};
    if (m_foundKnown && ::tcgetattr(m_master, &now) == 0 && !sameSettings(now, m_found))
        return;
    m_hold.start();
}

void Simulator::endHold()
{
    Bytes held;
    held.swap(m_held);
    const bool gone = m_clientGone && m_clientGone();
    if (gone) // what the next client will find, and put back
        m_foundKnown = ::tcgetattr(m_master, &m_found) == 0;
    if (!held.empty() && gone) {
        const std::string count = std::to_string(held.size());
        log("忽略 " + count
            + " 字节：波特率未知，线路设置在其未读时改变，随后客户端已关闭 / ignored " + count
            + (held.size() == 1 ? " byte" : " bytes")
            + " of unknown rate: the line's settings changed while they were unread, and its "
              "client has closed since");
    } else if (!held.empty()) {
        take(held.data(), held.size());
    }
    updateReadInterest();
}

int Simulator::answerRate() const
{
    const std::uint8_t code = m_device.state().baudCode;
    return code < protocol::kBaudRates.size() ? protocol::kBaudRates[code] : 0;
}

void Simulator::take(const std::uint8_t *bytes, std::size_t size)
{
    const int rate = lineBaudRate(m_master);
    if (m_options.holdRate && rate != answerRate()) {
        noteNoise(size, rate);
        return;
    }
    // The bytes came at once; on a line they would follow one another from
    // now on, or from when the ones before them are all there. An event is
    // due when its last byte is; it began with bytes the reader held.
    const Clock::time_point start =
        m_options.pace ? std::max(Clock::now(), m_lineFreeAt) : Clock::now();
    const std::size_t held = m_reader.pending();
    std::vector<Event> events = m_reader.feed(bytes, size);
    if (m_options.checkSilence)
        checkSilence(events, held == 0, start, rate);
    std::vector<Heard> heard = heardAt(std::move(events), held, rate);
    if (!m_options.pace) {
        m_lastOnLine = start;
        handle(heard);
        return;
    }
    const auto byte = byteTime(rate);
    long long through = -static_cast<long long>(held);
    for (Heard &h : heard) {
        through += static_cast<long long>(h.event.bytes.size());
        m_arriving.push_back({start + std::max(through, 0LL) * byte, std::move(h)});
    }
    m_lineFreeAt = start + static_cast<long long>(size) * byte;
    m_lastOnLine = m_lineFreeAt;
    scheduleArrivals();
}

void Simulator::ReadRates::add(int rate)
{
    if (std::find(rates, rates + count, rate) != rates + count)
        return;
    if (count == kShown)
        more = true;
    else
        rates[count++] = rate;
}

void Simulator::ReadRates::add(const ReadRates &other)
{
    for (std::size_t i = 0; i < other.count; ++i)
        add(other.rates[i]);
    more = more || other.more;
}

std::string Simulator::ReadRates::label() const
{
    if (count == 0)
        return {};
    std::string text = "[";
    for (std::size_t i = 0; i < count; ++i) {
        if (i > 0)
            text += '/';
        text += rates[i] > 0 ? std::to_string(rates[i]) : std::string("?");
    }
    return text + (more ? "/… Bd] " : " Bd] ");
}

std::vector<Simulator::Heard> Simulator::heardAt(std::vector<Event> events, std::size_t held,
                                                 int rate)
{
    // The events hold the bytes in line order, each once (a bad checksum's
    // report aside): the held ones come first.
    ReadRates fresh;
    fresh.add(rate);
    std::vector<Heard> heard;
    heard.reserve(events.size());
    std::size_t older = held;
    for (Event &event : events) {
        ReadRates rates = older > 0 ? m_pendingRates : fresh;
        if (older > 0 && event.bytes.size() > older)
            rates.add(rate);
        if (event.kind != Event::Kind::BadChecksum)
            older -= std::min(older, event.bytes.size());
        heard.push_back({std::move(event), rates});
    }
    if (m_reader.pending() == 0)
        m_pendingRates = ReadRates{};
    else if (older == 0)
        m_pendingRates = fresh;
    else if (m_reader.pending() > older)
        m_pendingRates.add(rate);
    return heard;
}

std::vector<Simulator::Heard> Simulator::heardIdle()
{
    std::vector<Heard> heard;
    for (Event &event : m_reader.idle())
        heard.push_back({std::move(event), m_pendingRates});
    m_pendingRates = ReadRates{};
    return heard;
}

void Simulator::checkSilence(const std::vector<Event> &events, bool fresh, Clock::time_point heard,
                             int rate)
{
    // A frame is heard as one only after the line's silence. A read that
    // finds nothing held begins a frame: its silence is from the last byte
    // on the line (the line's first frame has none before it). Whatever
    // follows a frame in the same read came right after it.
    if (fresh)
        m_silenceBefore =
            m_lastOnLine == Clock::time_point() ? Clock::duration::max() : heard - m_lastOnLine;
    const std::chrono::microseconds silence(protocol::frameSilenceUs(rate));
    for (const Event &event : events) {
        if (event.kind != Event::Kind::Frame && event.kind != Event::Kind::Maintenance)
            continue;
        if (m_silenceBefore < silence) {
            ++m_tight.frames;
            m_tight.shortest =
                std::min<std::chrono::nanoseconds>(m_tight.shortest, m_silenceBefore);
            m_tight.rate = rate;
        }
        m_silenceBefore = Clock::duration::zero();
    }
    if (m_tight.frames > 0 && !m_tightReport.isActive())
        logTightFrames();
}

void Simulator::logTightFrames()
{
    if (m_tight.frames == 0)
        return;
    char figures[64];
    std::snprintf(figures, sizeof figures, "%.2f",
                  static_cast<double>(m_tight.shortest.count()) / 1e6);
    const std::string shortest = figures;
    std::snprintf(figures, sizeof figures, "%.2f",
                  static_cast<double>(protocol::frameSilenceUs(m_tight.rate)) / 1e3);
    const std::string needed = figures;
    const std::string count = std::to_string(m_tight.frames);
    const std::string rate = std::to_string(m_tight.rate);
    log("帧前静默不足：" + count + " 帧，最短 " + shortest + " 毫秒，" + rate + " 波特须 " + needed
        + " 毫秒 / " + count + (m_tight.frames == 1 ? " frame" : " frames")
        + " came without the silence before a frame (shortest " + shortest + " ms; " + needed
        + " ms at " + rate + " baud): the unit may take two frames as one");
    m_tight = TightFrames{};
    m_tightReport.start();
}

void Simulator::arrive()
{
    std::vector<Heard> due;
    const Clock::time_point now = Clock::now();
    while (!m_arriving.empty() && m_arriving.front().at <= now) {
        m_heardAt = m_arriving.front().at;
        due.push_back(std::move(m_arriving.front().heard));
        m_arriving.pop_front();
    }
    handle(due);
    if (m_arriving.empty() && m_reader.pending() == 0)
        endSkipRun();
    scheduleArrivals();
}

void Simulator::scheduleArrivals()
{
    updateReadInterest();
    // The next event, or the moment the line has room to be read again.
    Clock::time_point next = m_lineFreeAt;
    if (!m_arriving.empty())
        next = std::min(next, m_arriving.front().at);
    if (!m_arriving.empty() || next > Clock::now())
        m_arrival.start(next);
}

void Simulator::noteNoise(std::size_t bytes, int lineRate)
{
    m_noise.bytes += bytes;
    m_noise.lineRate = lineRate;
    // The first line goes out now; later ones at most one per kSkipReportMs.
    if (!m_noiseReport.isActive())
        logNoise();
}

void Simulator::logNoise()
{
    if (m_noise.bytes == 0)
        return;
    const std::string count = std::to_string(m_noise.bytes);
    const std::string line = std::to_string(m_noise.lineRate);
    const std::string own = std::to_string(answerRate());
    log("忽略 " + count + " 字节：线路 " + line + " 波特，本机 " + own + " 波特 / ignored " + count
        + (m_noise.bytes == 1 ? " byte" : " bytes") + ": the line is at " + line
        + " baud, this unit at " + own);
    m_noise = Noise{};
    m_noiseReport.start();
}

void Simulator::handle(const std::vector<Heard> &heard)
{
    for (const Heard &h : heard) {
        const Event &event = h.event;
        if (event.kind == Event::Kind::Skipped) {
            noteSkipped(event.bytes, h.rates);
            continue;
        }
        endSkipRun();
        const Outcome outcome = m_device.handle(event);
        std::string line = h.rates.label() + outcome.log;
        if (!outcome.reply.empty()) {
            line += " → 发 " + protocol::hexBytes(outcome.reply);
            if (m_options.garbage > 0) {
                Bytes noise(static_cast<std::size_t>(m_options.garbage));
                for (auto &b : noise)
                    b = static_cast<std::uint8_t>(m_random());
                queue(noise);
            }
            queue(outcome.reply);
        }
        log(line);
        if (event.kind == Event::Kind::Frame || event.kind == Event::Kind::Maintenance) {
            ++m_answered;
            if (m_options.hangupAfter > 0 && m_answered >= m_options.hangupAfter) {
                m_hangUpPending = true;
                m_reading = false;
                break;
            }
        }
    }
    updateWriteInterest();
}

void Simulator::noteSkipped(const Bytes &bytes, const ReadRates &rates)
{
    m_skipped.rates.add(rates);
    if (m_skipped.bytes == 0 && !m_skipReport.isActive())
        m_skipReport.start();
    if (!m_skipped.open || m_skipped.runs == 0)
        ++m_skipped.runs;
    m_skipped.open = true;
    m_skipped.bytes += bytes.size();
    const std::size_t take = std::min(bytes.size(), kSkipSample - m_skipped.sample.size());
    m_skipped.sample.insert(m_skipped.sample.end(), bytes.begin(),
                            bytes.begin() + static_cast<std::ptrdiff_t>(take));
}

void Simulator::endSkipRun()
{
    m_skipped.open = false;
    // Logged now, before what ended it, unless a line about skipped bytes
    // went out a moment ago; then the timer logs it once that is long enough
    // ago (it started with the tally, which began after that line).
    const auto sinceLast = std::chrono::steady_clock::now() - m_lastSkipLine;
    if (m_skipped.bytes > 0 && sinceLast >= std::chrono::milliseconds(kSkipReportMs))
        logSkipped();
}

void Simulator::logSkipped()
{
    m_skipReport.stop();
    if (m_skipped.bytes == 0)
        return;
    const std::string count = std::to_string(m_skipped.bytes);
    const std::string runs = std::to_string(m_skipped.runs);
    const bool several = m_skipped.runs > 1;
    std::string line = m_skipped.rates.label() + "丢弃 " + count + " 字节"
        + (several ? "（" + runs + " 段）" : "") + " / skipped " + count
        + (m_skipped.bytes == 1 ? " byte" : " bytes") + (several ? " in " + runs + " runs" : "")
        + ": " + protocol::hexBytes(m_skipped.sample) + (m_skipped.bytes > kSkipSample ? "…" : "");
    m_skipped = SkipTally{{}, 0, {}, m_skipped.open, {}};
    m_lastSkipLine = std::chrono::steady_clock::now();
    log(line);
}

void Simulator::queue(const Bytes &bytes)
{
    // Let go of what is written once it is most of the buffer, so a long
    // flood does not keep everything it ever sent.
    if (m_outStart > 0 && m_outStart * 2 >= m_out.size()) {
        m_out.erase(m_out.begin(), m_out.begin() + static_cast<std::ptrdiff_t>(m_outStart));
        m_outStart = 0;
    }
    m_out.insert(m_out.end(), bytes.begin(), bytes.end());
}

void Simulator::writeLine()
{
    if (m_options.pace) {
        writePaced();
        return;
    }
    if (m_options.flood && !m_hangUpPending) {
        const Bytes report = parameterReport(m_device.state());
        while (m_out.size() - m_outStart < kFloodLowWater)
            queue(report);
    }
    while (m_outStart < m_out.size()) {
        const std::size_t want = m_options.split ? 1 : m_out.size() - m_outStart;
        const ssize_t n = ::write(m_master, m_out.data() + m_outStart, want);
        if (n > 0) {
            m_outStart += static_cast<std::size_t>(n);
            m_lastOnLine = Clock::now();
            if (m_options.split)
                break;
            continue;
        }
        if (n < 0 && errno == EINTR)
            continue;
        break; // EAGAIN: the line is full; the notifier says when it has room
    }
    if (m_outStart == m_out.size()) {
        m_out.clear();
        m_outStart = 0;
    }
    updateWriteInterest();
}

void Simulator::writePaced()
{
    if (m_options.flood && !m_hangUpPending && m_out.size() - m_outStart < kFloodLowWater)
        queue(parameterReport(m_device.state()));
    // Every byte whose time has come, each at its own moment from the first,
    // so a tick that fires a little late shortens no frame. One that comes
    // later still makes up at most a byte time: no two bytes go out closer
    // than that, and none faster than a line would carry them on average.
    // The first byte of a run counts from when it went: one late by the
    // timer's wake-up moves the whole run, so the run is not shortened.
    // Gaps shorter than a wake-up (fast rates) are slept through here, a
    // few bytes at most, rather than left to the event loop.
    const auto byte = byteTime(lineBaudRate(m_master));
    Clock::time_point now = Clock::now();
    if (m_runStarts) {
        m_nextByteAt = now; // its moment has come, this late
        m_runStarts = false;
    }
    m_nextByteAt = std::max(m_nextByteAt, now - byte);
    int slept = 0;
    while (m_outStart < m_out.size()) {
        if (m_nextByteAt > now) {
            if (m_nextByteAt - now > kSleepThrough || ++slept > kSleptBytes)
                break;
            const auto due = std::chrono::duration_cast<std::chrono::nanoseconds>(
                                 m_nextByteAt.time_since_epoch())
                                 .count();
            const timespec until{static_cast<time_t>(due / 1'000'000'000),
                                 static_cast<long>(due % 1'000'000'000)};
            while (::clock_nanosleep(CLOCK_MONOTONIC, TIMER_ABSTIME, &until, nullptr) == EINTR) {}
            now = Clock::now();
            continue;
        }
        const ssize_t n = ::write(m_master, m_out.data() + m_outStart, 1);
        if (n < 0 && errno == EINTR)
            continue;
        if (n <= 0)
            break; // the line is full: the next tick tries again
        ++m_outStart;
        m_lastOnLine = now;
        m_nextByteAt += byte;
    }
    if (m_outStart == m_out.size()) {
        m_out.clear();
        m_outStart = 0;
    }
    updateWriteInterest();
}

void Simulator::updateWriteInterest()
{
    updateReadInterest();
    const bool pending = m_outStart < m_out.size();
    if (!pending && m_hangUpPending) {
        m_hangUpPending = false;
        m_writeNotifier->setEnabled(false);
        m_splitPace.stop();
        m_bytePace.stop();
        log("挂断 / hanging up after " + std::to_string(m_answered) + " frames");
        emit hangUpDue();
        return;
    }
    if (m_options.pace) {
        m_writeNotifier->setEnabled(false);
        if (!(pending || m_options.flood) || m_bytePace.isActive())
            return;
        // A byte after an idle line is on it one byte time after the
        // request it answers was all there (a flood's, from now).
        const Clock::time_point now = Clock::now();
        if (m_nextByteAt < now) {
            m_nextByteAt = std::max(m_nextByteAt, m_options.flood ? now : m_heardAt)
                + byteTime(lineBaudRate(m_master));
            m_runStarts = true;
        }
        m_bytePace.start(m_nextByteAt);
        return;
    }
    if (m_options.split) {
        // One byte per tick, so each arrives on its own.
        m_writeNotifier->setEnabled(false);
        if (pending || m_options.flood) {
            if (!m_splitPace.isActive())
                m_splitPace.start();
        } else {
            m_splitPace.stop();
        }
        return;
    }
    // A hung-up line wakes every wait on it; what is owed waits for it.
    m_writeNotifier->setEnabled(!m_lineClosed
                                && (pending || (m_options.flood && !m_hangUpPending)));
}

void Simulator::updateReadInterest()
{
    // Paced, the line gives no more until what it gave is all there.
    const bool lineHasRoom = !m_options.pace || m_lineFreeAt <= Clock::now();
    const bool read = m_reading && !m_lineClosed && lineHasRoom
        && queuedReplyBytes() < kReplyQueueLimit && m_held.size() < kHeldLimit;
    if (read == m_readNotifier->isEnabled())
        return;
    m_readNotifier->setEnabled(read);
    // While reading is paused, what is unread is no silence: the quiet
    // timer waits, and starts afresh once the line is read again.
    if (!read)
        m_quiet.stop();
    else if (m_reader.pending() > 0)
        m_quiet.start();
}

void Simulator::log(const std::string &line)
{
    if (m_log)
        m_log(line);
}

} // namespace sim
