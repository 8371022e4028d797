#include "simulator.h"

#include "protocol/hex.h"

#include <QSocketNotifier>
#include <cerrno>
#include <chrono>
#include <unistd.h>

namespace sim {
namespace {
constexpr std::size_t kReadChunk = 4096;
// Flood output is topped up only below this, so it cannot outrun the line.
constexpr std::size_t kFloodLowWater = 4096;
} // namespace

Simulator::Simulator(int master, Options options, DeviceState state, QObject *parent)
    : QObject(parent),
      m_master(master),
      m_options(options),
      m_device(state),
      m_readNotifier(new QSocketNotifier(master, QSocketNotifier::Read, this)),
      m_writeNotifier(new QSocketNotifier(master, QSocketNotifier::Write, this)),
      m_random(options.seed ? options.seed
                            : static_cast<unsigned>(
                                std::chrono::steady_clock::now().time_since_epoch().count()))
{
    connect(m_readNotifier, &QSocketNotifier::activated, this, &Simulator::readLine);
    connect(m_writeNotifier, &QSocketNotifier::activated, this, &Simulator::writeLine);
    m_quiet.setSingleShot(true);
    m_quiet.setInterval(m_options.quietMs);
    connect(&m_quiet, &QTimer::timeout, this, [this] { handle(m_reader.idle()); });
    m_splitPace.setInterval(2);
    connect(&m_splitPace, &QTimer::timeout, this, &Simulator::writeLine);
    if (m_options.flood)
        log("持续发送参数报告 / flooding parameter reports");
    updateWriteInterest();
}

void Simulator::readLine()
{
    std::uint8_t chunk[kReadChunk];
    for (;;) {
        const ssize_t n = ::read(m_master, chunk, sizeof chunk);
        if (n > 0) {
            handle(m_reader.feed(chunk, static_cast<std::size_t>(n)));
            if (m_hangUpPending)
                return;
            continue;
        }
        if (n < 0 && errno == EINTR)
            continue;
        if (n < 0 && errno == EAGAIN)
            break;
        // EIO: no slave end is open. The simulator keeps one open itself, so
        // this only happens while the line is being torn down.
        m_readNotifier->setEnabled(false);
        break;
    }
    if (m_reader.pending() > 0)
        m_quiet.start();
    else
        m_quiet.stop();
}

void Simulator::handle(const std::vector<Event> &events)
{
    for (const Event &event : events) {
        const Outcome outcome = m_device.handle(event);
        std::string line = outcome.log;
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
                m_readNotifier->setEnabled(false);
                break;
            }
        }
    }
    updateWriteInterest();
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

void Simulator::updateWriteInterest()
{
    const bool pending = m_outStart < m_out.size();
    if (!pending && m_hangUpPending) {
        m_hangUpPending = false;
        m_writeNotifier->setEnabled(false);
        m_splitPace.stop();
        log("挂断 / hanging up after " + std::to_string(m_answered) + " frames");
        emit hangUpDue();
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
    m_writeNotifier->setEnabled(pending || (m_options.flood && !m_hangUpPending));
}

void Simulator::log(const std::string &line)
{
    if (m_log)
        m_log(line);
}

} // namespace sim
