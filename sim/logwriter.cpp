// SPDX-FileCopyrightText: 2026 the alarm-tester authors
//
// SPDX-License-Identifier: MIT

#include "sim/logwriter.h"

#include <cerrno>
#include <chrono>
#include <condition_variable>
#include <mutex>
#include <string>
#include <thread>
#include <unistd.h>

namespace sim {

// What the writer thread and the posting side share; the thread keeps it
// alive if it is left behind. Lines are appended to one buffer, which the
// thread takes whole in exchange for its own emptied one: both keep their
// room, so handing a line over allocates nothing, and the thread is woken
// once for everything posted while it slept.
struct LogWriter::Shared {
    int fd;
    std::mutex mutex;
    std::condition_variable wake;    // lines came, or closing
    std::condition_variable written; // the queue is empty and written out
    std::string lines;               // waiting, each with its newline
    std::size_t dropped = 0;
    bool closing = false;
    bool broken = false;   // the descriptor failed: logging has ended
    bool busy = false;     // the thread is writing what it took
    bool sleeping = false; // the thread waits for lines and has not been woken
};

namespace {
// How long the thread gathers lines after a write before it takes them.
constexpr std::chrono::microseconds kGather{200};

bool writeAll(int fd, const std::string &text)
{
    std::size_t at = 0;
    while (at < text.size()) {
        const ssize_t n = ::write(fd, text.data() + at, text.size() - at);
        if (n > 0)
            at += static_cast<std::size_t>(n);
        else if (n < 0 && errno != EINTR)
            return false; // EPIPE, EBADF, EIO, ENOSPC...
    }
    return true;
}
} // namespace

LogWriter::LogWriter(int fd) : m_shared(std::make_shared<Shared>())
{
    m_shared->fd = fd;
    m_shared->lines.reserve(kQueueLimit);
    m_thread = std::thread(&LogWriter::run, m_shared);
}

LogWriter::~LogWriter()
{
    finish(0);
}

void LogWriter::post(const std::string &line)
{
    bool wake = false;
    {
        const std::lock_guard<std::mutex> lock(m_shared->mutex);
        if (m_shared->broken || m_shared->closing)
            return;
        if (m_shared->lines.size() + line.size() + 1 > kQueueLimit) {
            ++m_shared->dropped;
            return;
        }
        m_shared->lines.append(line);
        m_shared->lines.push_back('\n');
        wake = m_shared->sleeping;
        m_shared->sleeping = false;
    }
    if (wake)
        m_shared->wake.notify_one();
}

bool LogWriter::finish(int ms)
{
    if (!m_thread.joinable())
        return true;
    std::unique_lock<std::mutex> lock(m_shared->mutex);
    m_shared->closing = true;
    m_shared->wake.notify_one();
    const bool done = m_shared->written.wait_for(lock, std::chrono::milliseconds(ms), [this] {
        return m_shared->broken || (m_shared->lines.empty() && !m_shared->busy);
    });
    lock.unlock();
    if (done) {
        m_thread.join();
    } else {
        m_thread.detach(); // blocked in a write nobody will take
    }
    return done;
}

void LogWriter::run(const std::shared_ptr<Shared> &shared)
{
    std::string text;
    text.reserve(kQueueLimit);
    std::unique_lock<std::mutex> lock(shared->mutex);
    for (;;) {
        if (shared->lines.empty() && !shared->closing) {
            shared->sleeping = true;
            shared->wake.wait(lock, [&] { return !shared->lines.empty() || shared->closing; });
            shared->sleeping = false;
        }
        if (shared->lines.empty()) {
            shared->written.notify_all();
            return; // closing, and everything is written
        }
        text.swap(shared->lines);
        shared->busy = true;
        lock.unlock();
        bool ok = writeAll(shared->fd, text);
        text.clear();
        lock.lock();
        // Caught up: say what the queue could not hold meanwhile.
        if (ok && shared->lines.empty() && shared->dropped > 0) {
            const std::string count = std::to_string(shared->dropped);
            shared->dropped = 0;
            lock.unlock();
            std::string line = "日志丢弃 ";
            line += count;
            line += " 行 / dropped ";
            line += count;
            line += " log lines: the log's reader fell behind\n";
            ok = writeAll(shared->fd, line);
            lock.lock();
        }
        shared->busy = false;
        if (!ok) {
            shared->broken = true;
            shared->lines.clear();
            shared->written.notify_all();
            return;
        }
        if (shared->lines.empty())
            shared->written.notify_all();
        // Lines that come while the thread is awake are taken with the next
        // batch without waking it: after a write it gathers for a moment
        // before it looks again, so a flood of lines costs the poster no
        // wake-up per line, and a lone line waits that moment at most.
        if (!shared->closing) {
            lock.unlock();
            std::this_thread::sleep_for(kGather);
            lock.lock();
        }
    }
}

} // namespace sim
