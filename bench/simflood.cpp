// SPDX-FileCopyrightText: 2026 the alarm-tester authors
//
// SPDX-License-Identifier: MIT

// alarm-sim-flood: the virtual alarm under abuse. Starts the real alarm-sim
// on COM1 in a private link directory, with its log going to a file, plays a
// tool that sends as fast as the line takes, and prints what that cost the
// simulator: its memory, its log, and the replies it owed against those it
// delivered. Three floods: random bytes, valid frames with the replies read
// as fast as they come, and valid frames with no reply ever read.
//
//   alarm-sim-flood [--seconds S] [--sim PATH]
//
// S seconds per flood (default 10); PATH is the alarm-sim to run (default the
// one built with this program), for comparing with another build.
#include <QByteArray>
#include <QCoreApplication>
#include <QFile>
#include <QRandomGenerator>
#include <QTemporaryDir>
#include <QThread>
#include <atomic>
#include <cerrno>
#include <chrono>
#include <csignal>
#include <cstdio>
#include <memory>
#include <string>
#include <vector>
#include <cstdlib>
#include <fcntl.h>
#include <poll.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <termios.h>
#include <thread>
#include <unistd.h>

#include "child.h"
#include "support/portlinks.h"

extern char **environ;

namespace {
using Clock = std::chrono::steady_clock;

double secondsSince(Clock::time_point start)
{
    return std::chrono::duration<double>(Clock::now() - start).count();
}

// A kB figure from /proc/<pid>/status, for example VmHWM (peak resident).
long statusKb(pid_t pid, const char *field)
{
    QFile status(QStringLiteral("/proc/%1/status").arg(pid));
    if (!status.open(QIODevice::ReadOnly))
        return -1;
    for (const QByteArray &line : status.readAll().split('\n'))
        if (line.startsWith(field))
            return line.mid(qstrlen(field) + 1).trimmed().split(' ').first().toLong();
    return -1;
}

// One alarm-sim process on COM1, its standard output in a file, and the
// tool's end of its line.
class Sim
{
public:
    Sim(const QByteArray &program, const QString &logPath) : m_logPath(logPath)
    {
        const QByteArray path = QFile::encodeName(logPath);
        const int log = ::open(path.constData(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0600);
        QByteArray name = program;
        char com[] = "--com";
        char one[] = "1";
        char *argv[] = {name.data(), com, one, nullptr};
        m_pid = log >= 0 ? bench::spawnTied(argv, environ, log) : -1;
        if (log >= 0)
            ::close(log);
    }
    ~Sim()
    {
        if (m_line >= 0)
            ::close(m_line);
        if (m_pid > 0) {
            ::kill(m_pid, SIGTERM);
            ::waitpid(m_pid, nullptr, 0);
        }
    }
    Sim(const Sim &) = delete;
    Sim &operator=(const Sim &) = delete;

    // Waits for the link and opens the line as the tool would, raw and not blocking.
    bool openLine(const QString &linkDirectory)
    {
        const QByteArray link = QFile::encodeName(linkDirectory + QStringLiteral("/COM1"));
        for (int i = 0; i < 500 && m_line < 0; ++i) {
            m_line = ::open(link.constData(), O_RDWR | O_NOCTTY | O_NONBLOCK);
            if (m_line < 0)
                QThread::msleep(10);
        }
        if (m_line < 0)
            return false;
        termios raw{};
        ::tcgetattr(m_line, &raw);
        ::cfmakeraw(&raw);
        ::tcsetattr(m_line, TCSANOW, &raw);
        QThread::msleep(200); // let it settle before the start figure
        m_startKb = statusKb(m_pid, "VmRSS:");
        return true;
    }
    // A bare echo in a process of its own on a fresh pseudo-terminal in
    // place of the simulator: what it reads it writes back, nothing else.
    static std::unique_ptr<Sim> bareEcho()
    {
        std::unique_ptr<Sim> echo(new Sim);
        const int master = ::posix_openpt(O_RDWR | O_NOCTTY | O_CLOEXEC);
        if (master < 0 || ::grantpt(master) != 0 || ::unlockpt(master) != 0)
            return echo;
        const std::string slave = ::ptsname(master);
        echo->m_line = ::open(slave.c_str(), O_RDWR | O_NOCTTY | O_NONBLOCK);
        termios raw{};
        ::tcgetattr(echo->m_line, &raw);
        ::cfmakeraw(&raw);
        ::tcsetattr(echo->m_line, TCSANOW, &raw);
        echo->m_pid = ::fork();
        if (echo->m_pid == 0) {
            ::close(echo->m_line);
            char buffer[65536];
            for (;;) {
                const ssize_t n = ::read(master, buffer, sizeof buffer);
                if (n <= 0)
                    ::_exit(0);
                for (ssize_t at = 0; at < n;) {
                    const ssize_t w = ::write(master, buffer + at, static_cast<size_t>(n - at));
                    if (w <= 0)
                        ::_exit(0);
                    at += w;
                }
            }
        }
        ::close(master);
        QThread::msleep(200);
        echo->m_startKb = statusKb(echo->m_pid, "VmRSS:");
        return echo;
    }
    int line() const { return m_line; }
    pid_t pid() const { return m_pid; }
    long startKb() const { return m_startKb; }
    long long logBytes() const
    {
        if (m_logPath.isEmpty())
            return 0;
        struct stat st {};
        return ::stat(QFile::encodeName(m_logPath).constData(), &st) == 0 ? st.st_size : -1;
    }
    long long logLines() const
    {
        if (m_logPath.isEmpty())
            return 0;
        QFile log(m_logPath);
        return log.open(QIODevice::ReadOnly) ? log.readAll().count('\n') : -1;
    }

private:
    Sim() = default;

    QString m_logPath;
    pid_t m_pid = -1;
    int m_line = -1;
    long m_startKb = 0;
};

// Writes pattern over and over into fd, as much as it takes, until stop.
void writeFlood(int fd, const QByteArray &pattern, std::atomic<bool> &stop,
                std::atomic<long long> &written, std::atomic<bool> &blocked)
{
    qsizetype at = 0;
    while (!stop) {
        const ssize_t n = ::write(fd, pattern.constData() + at, pattern.size() - at);
        if (n > 0) {
            written += n;
            at = (at + n) % pattern.size();
            blocked = false;
            continue;
        }
        if (n < 0 && errno != EAGAIN && errno != EINTR)
            return;
        pollfd p{fd, POLLOUT, 0};
        if (::poll(&p, 1, 100) == 0)
            blocked = true;
    }
}

// Reads and counts what comes from fd until stop.
void readFlood(int fd, std::atomic<bool> &stop, std::atomic<long long> &read)
{
    char buffer[65536];
    while (!stop) {
        const ssize_t n = ::read(fd, buffer, sizeof buffer);
        if (n > 0) {
            read += n;
            continue;
        }
        pollfd p{fd, POLLIN, 0};
        ::poll(&p, 1, 100);
    }
}

struct Figures {
    double seconds = 0;
    long long sent = 0;
    long long received = 0;
    long long maxBacklog = 0; // reply bytes owed and not yet delivered
    long startKb = 0;
    long peakKb = 0;
    long long logBytes = 0;
    long long logLines = 0;
};

enum class Flood { RandomBytes, FramesRead, FramesUnread, FramesEchoed };

Figures runFlood(Flood kind, double seconds, const QByteArray &program, const QString &scratch)
{
    Figures f;
    testsupport::PortLinks links;
    std::unique_ptr<Sim> started = kind == Flood::FramesEchoed
        ? Sim::bareEcho()
        : std::make_unique<Sim>(program, scratch + QStringLiteral("/log"));
    Sim &sim = *started;
    if (sim.pid() < 0
        || (kind == Flood::FramesEchoed ? sim.line() < 0 : !sim.openLine(links.directory()))) {
        std::fprintf(stderr, "alarm-sim-flood: could not start %s\n",
                     kind == Flood::FramesEchoed ? "the bare echo" : "alarm-sim");
        return f;
    }
    f.startKb = sim.startKb();

    QByteArray pattern;
    if (kind == Flood::RandomBytes) {
        QRandomGenerator random(2024);
        pattern.resize(1 << 20);
        for (char &b : pattern)
            b = static_cast<char>(random.bounded(256));
    } else {
        // set mode: flash, to address 1; the simulator echoes it.
        pattern = QByteArray::fromHex("0110001A0001028E19").repeated(7000);
    }
    const long long replyPerByte = kind == Flood::RandomBytes ? 0 : 1;

    std::atomic<bool> stop{false};
    std::atomic<bool> blocked{false};
    std::atomic<long long> written{0};
    std::atomic<long long> read{0};
    const Clock::time_point start = Clock::now();
    std::thread writer(writeFlood, sim.line(), pattern, std::ref(stop), std::ref(written),
                       std::ref(blocked));
    std::thread reader;
    if (kind != Flood::FramesUnread)
        reader = std::thread(readFlood, sim.line(), std::ref(stop), std::ref(read));
    while (secondsSince(start) < seconds) {
        QThread::msleep(10);
        f.maxBacklog = std::max(f.maxBacklog, written * replyPerByte - read);
        f.peakKb = std::max(f.peakKb, statusKb(sim.pid(), "VmHWM:"));
    }
    stop = true;
    writer.join();
    if (reader.joinable())
        reader.join();
    f.seconds = secondsSince(start);
    f.sent = written;
    f.received = read;
    QThread::msleep(500); // the last lines of the log
    f.peakKb = std::max(f.peakKb, statusKb(sim.pid(), "VmHWM:"));
    f.logBytes = sim.logBytes();
    f.logLines = sim.logLines();
    return f;
}

// The frame the floods send, and its echo.
constexpr double kFrameBytes = 9;

// "12.3 MB", "45.6 KB" or "789 bytes".
std::string amount(double bytes)
{
    char text[32];
    if (bytes >= 1e6)
        std::snprintf(text, sizeof text, "%.1f MB", bytes / 1e6);
    else if (bytes >= 1e3)
        std::snprintf(text, sizeof text, "%.1f KB", bytes / 1e3);
    else
        std::snprintf(text, sizeof text, "%.0f bytes", bytes);
    return text;
}

void print(const char *title, const Figures &f, bool replies)
{
    std::printf("%s\n", title);
    std::printf("   sent %s in %.1f s (%s/s)", amount(f.sent).c_str(), f.seconds,
                amount(f.sent / f.seconds).c_str());
    if (replies)
        std::printf(", replies %s (%.2f M frames/s), most owed and not delivered %s",
                    amount(f.received).c_str(), double(f.received) / kFrameBytes / f.seconds / 1e6,
                    amount(f.maxBacklog).c_str());
    std::printf("\n   resident %.1f MB at start, peak %.1f MB\n", f.startKb / 1e3, f.peakKb / 1e3);
    std::printf("   log %s in %lld lines (%.1f lines/s, %.3f log bytes per byte sent)\n\n",
                amount(f.logBytes).c_str(), f.logLines, f.logLines / f.seconds,
                f.sent ? double(f.logBytes) / double(f.sent) : 0.0);
}
} // namespace

int main(int argc, char *argv[])
{
    QCoreApplication app(argc, argv);
    const QStringList args = app.arguments();
    auto option = [&args](const char *name, const QString &otherwise) {
        const qsizetype i = args.indexOf(QLatin1String(name));
        return i > 0 && i + 1 < args.size() ? args.at(i + 1) : otherwise;
    };
    const double seconds = option("--seconds", QStringLiteral("10")).toDouble();
    const QByteArray program = QFile::encodeName(option("--sim", QStringLiteral(ALARM_SIM)));
    QTemporaryDir scratch;
    std::printf("alarm-sim-flood: %s, %.0f s per flood, its log to a file\n\n", program.constData(),
                seconds);
    print("1. Random bytes, as fast as the line takes them",
          runFlood(Flood::RandomBytes, seconds, program, scratch.path()), false);
    // The simulator and its floor, one after the other, twice, so that a
    // change in the machine's load shows in both.
    std::vector<double> ratios;
    for (int round = 0; round < 2; ++round) {
        const Figures sim = runFlood(Flood::FramesRead, seconds, program, scratch.path());
        print("2. Valid frames (set mode, echoed), replies read as fast as they come", sim, true);
        const Figures echo = runFlood(Flood::FramesEchoed, seconds, program, scratch.path());
        print("2'. The same frames against a bare echo on a pseudo-terminal (the floor)", echo,
              true);
        if (echo.received > 0)
            ratios.push_back(double(sim.received) / sim.seconds
                             / (double(echo.received) / echo.seconds));
    }
    std::printf("   replies delivered, alarm-sim over the bare echo:");
    for (double r : ratios)
        std::printf(" %.2fx", r);
    std::printf("\n\n");
    print("3. Valid frames, no reply ever read",
          runFlood(Flood::FramesUnread, seconds, program, scratch.path()), true);
    return 0;
}
