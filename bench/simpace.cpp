// SPDX-FileCopyrightText: 2026 the alarm-tester authors
//
// SPDX-License-Identifier: MIT

// alarm-sim-pace: how closely alarm-sim --pace plays a line's time. Starts
// the real alarm-sim --pace on COM1 in a private link directory and, at 9600
// and 115200 baud, times read-ID exchanges as a tool sees them: the whole
// exchange against its line time (request and reply, 10 bits a byte), the
// first reply byte against the request's line time and one byte, and the
// reply bytes' mean spacing against a byte time. The bare floor, in the same
// run, is a pacer of a few lines on a pty of its own that sleeps to each
// moment (clock_nanosleep) and writes: what a client and a pty add to the
// line time with no simulator at all.
//
//   alarm-sim-pace [--exchanges N] [--sim PATH]
#include <QByteArray>
#include <QCoreApplication>
#include <QFile>
#include <QThread>
#include <algorithm>
#include <atomic>
#include <cerrno>
#include <chrono>
#include <csignal>
#include <cstdio>
#include <cstring>
#include <ctime>
#include <fcntl.h>
#include <poll.h>
#include <pty.h>
#include <sys/prctl.h>
#include <sys/wait.h>
#include <termios.h>
#include <thread>
#include <unistd.h>
#include <vector>

#include "child.h"
#include "protocol/commands.h"
#include "protocol/commandset.h"
#include "protocol/frame.h"
#include "support/portlinks.h"

extern char **environ;

namespace {
using Clock = std::chrono::steady_clock;

double micros(Clock::duration d)
{
    return std::chrono::duration<double, std::micro>(d).count();
}

speed_t speedCode(int rate)
{
    return rate == 115200 ? B115200 : B9600;
}

bool setRaw(int fd, int rate)
{
    termios t{};
    if (::tcgetattr(fd, &t) != 0)
        return false;
    ::cfmakeraw(&t);
    ::cfsetspeed(&t, speedCode(rate));
    return ::tcsetattr(fd, TCSANOW, &t) == 0;
}

void sleepUntil(Clock::time_point at)
{
    const auto ns =
        std::chrono::duration_cast<std::chrono::nanoseconds>(at.time_since_epoch()).count();
    const timespec until{static_cast<time_t>(ns / 1'000'000'000),
                         static_cast<long>(ns % 1'000'000'000)};
    while (::clock_nanosleep(CLOCK_MONOTONIC, TIMER_ABSTIME, &until, nullptr) == EINTR) {}
}

// One exchange as the tool sees it: when each reply byte came, from the write.
struct Exchange {
    bool ok = false;
    std::vector<double> byteAtUs;
};

Exchange exchange(int fd, const QByteArray &request, int replyBytes)
{
    Exchange e;
    const Clock::time_point sent = Clock::now();
    if (::write(fd, request.constData(), request.size()) != request.size())
        return e;
    while (static_cast<int>(e.byteAtUs.size()) < replyBytes) {
        pollfd p{fd, POLLIN, 0};
        if (::poll(&p, 1, 2000) <= 0)
            return e;
        char buffer[256];
        const ssize_t n = ::read(fd, buffer, sizeof buffer);
        const double at = micros(Clock::now() - sent);
        for (ssize_t i = 0; i < n; ++i)
            e.byteAtUs.push_back(at);
    }
    e.ok = true;
    return e;
}

// The bare floor: answers each request of requestBytes with reply on its
// own pty, each byte at its moment, as a line would.
class BarePacer
{
public:
    BarePacer(int rate, int requestBytes, QByteArray reply)
        : m_rate(rate),
          m_requestBytes(requestBytes),
          m_reply(std::move(reply))
    {
        char name[64];
        if (::openpty(&m_master, &m_slave, name, nullptr, nullptr) != 0)
            return;
        setRaw(m_slave, rate);
        m_thread = std::thread([this] { run(); });
    }
    ~BarePacer()
    {
        m_stop = true;
        if (m_thread.joinable())
            m_thread.join();
        ::close(m_master);
        ::close(m_slave);
    }
    BarePacer(const BarePacer &) = delete;
    BarePacer &operator=(const BarePacer &) = delete;
    int line() const { return m_slave; }

private:
    void run()
    {
        ::prctl(PR_SET_TIMERSLACK, 1UL, 0UL, 0UL, 0UL);
        const auto byte = std::chrono::nanoseconds(10'000'000'000LL / m_rate);
        int got = 0;
        while (!m_stop) {
            pollfd p{m_master, POLLIN, 0};
            if (::poll(&p, 1, 50) <= 0)
                continue;
            char buffer[256];
            const ssize_t n = ::read(m_master, buffer, sizeof buffer);
            if (n <= 0)
                continue;
            if (got == 0)
                m_start = Clock::now();
            got += static_cast<int>(n);
            if (got < m_requestBytes)
                continue;
            got = 0;
            // The request's line time from when its first bytes were read
            // (as the simulator counts it), then a byte time per reply byte.
            Clock::time_point at = m_start + m_requestBytes * byte;
            for (char c : m_reply) {
                at += byte;
                sleepUntil(at);
                [[maybe_unused]] const auto w = ::write(m_master, &c, 1);
            }
        }
    }

    int m_rate;
    int m_requestBytes;
    QByteArray m_reply;
    int m_master = -1;
    int m_slave = -1;
    Clock::time_point m_start;
    std::atomic<bool> m_stop{false};
    std::thread m_thread;
};

double median(std::vector<double> v)
{
    std::sort(v.begin(), v.end());
    return v.empty() ? 0 : v[v.size() / 2];
}

double percentile(std::vector<double> v, double p)
{
    std::sort(v.begin(), v.end());
    return v.empty() ? 0 : v[std::min(v.size() - 1, static_cast<std::size_t>(p * v.size()))];
}

struct Figures {
    std::vector<double> exchange; // whole exchange / its line time
    std::vector<double> first;    // first reply byte / (request line time + a byte)
    std::vector<double> spacing;  // mean reply byte spacing / a byte time
};

Figures measure(int fd, int rate, const QByteArray &request, int replyBytes, int count)
{
    Figures f;
    const double byteUs = 1e7 / rate;
    const double lineUs = (request.size() + replyBytes) * byteUs;
    for (int i = 0; i < count; ++i) {
        const Exchange e = exchange(fd, request, replyBytes);
        if (!e.ok)
            continue;
        f.exchange.push_back(e.byteAtUs.back() / lineUs);
        f.first.push_back(e.byteAtUs.front() / ((request.size() + 1) * byteUs));
        f.spacing.push_back((e.byteAtUs.back() - e.byteAtUs.front()) / (replyBytes - 1) / byteUs);
        QThread::usleep(2000); // the line idle between exchanges
    }
    return f;
}

void print(const char *what, int rate, const Figures &f)
{
    std::printf(
        "  %-5s %6d baud: exchange/line time median %.3f p90 %.3f; first byte/(request+1 "
        "byte) median %.3f min %.3f; spacing/byte time median %.3f min %.3f max %.3f (%zu)\n",
        what, rate, median(f.exchange), percentile(f.exchange, 0.9), median(f.first),
        percentile(f.first, 0), median(f.spacing), percentile(f.spacing, 0),
        percentile(f.spacing, 1), f.exchange.size());
}
} // namespace

int main(int argc, char *argv[])
{
    QCoreApplication app(argc, argv);
    int count = 200;
    QByteArray program = ALARM_SIM;
    const QStringList args = app.arguments();
    for (int i = 1; i + 1 < args.size(); i += 2) {
        if (args[i] == QLatin1String("--exchanges"))
            count = std::max(1, args[i + 1].toInt());
        else if (args[i] == QLatin1String("--sim"))
            program = QFile::encodeName(args[i + 1]);
    }
    ::prctl(PR_SET_TIMERSLACK, 1UL, 0UL, 0UL, 0UL);
    testsupport::PortLinks links;
    QByteArray name = program;
    char com[] = "--com";
    char one[] = "1";
    char pace[] = "--pace";
    char *simArgv[] = {name.data(), com, one, pace, nullptr};
    const int null = ::open("/dev/null", O_WRONLY | O_CLOEXEC);
    const pid_t sim = bench::spawnTied(simArgv, environ, null);
    const QByteArray link = QFile::encodeName(links.directory() + QStringLiteral("/COM1"));
    int fd = -1;
    for (int i = 0; i < 500 && fd < 0; ++i) {
        fd = ::open(link.constData(), O_RDWR | O_NOCTTY | O_NONBLOCK | O_CLOEXEC);
        if (fd < 0)
            QThread::msleep(10);
    }
    if (fd < 0) {
        std::fprintf(stderr, "alarm-sim-pace: %s did not come up\n", program.constData());
        return 1;
    }
    const protocol::Bytes readId = protocol::withChecksum(
        protocol::commandFrame(protocol::command(protocol::CommandId::ReadId), {1}));
    const QByteArray request(reinterpret_cast<const char *>(readId.data()),
                             static_cast<qsizetype>(readId.size()));
    std::printf("alarm-sim-pace: %d read-ID exchanges of a %lld-byte request at each rate\n", count,
                static_cast<long long>(request.size()));
    for (int rate : {9600, 115200}) {
        setRaw(fd, rate);
        // The reply's length, from one exchange read to its end.
        QByteArray reply;
        ::write(fd, request.constData(), request.size());
        for (;;) {
            pollfd p{fd, POLLIN, 0};
            if (::poll(&p, 1, 300) <= 0)
                break;
            char buffer[256];
            const ssize_t n = ::read(fd, buffer, sizeof buffer);
            if (n > 0)
                reply.append(buffer, n);
        }
        if (reply.isEmpty()) {
            std::fprintf(stderr, "alarm-sim-pace: no reply at %d baud\n", rate);
            return 1;
        }
        const Figures paced = measure(fd, rate, request, static_cast<int>(reply.size()), count);
        BarePacer bare(rate, static_cast<int>(request.size()), reply);
        const int bareLine = ::open(::ttyname(bare.line()), O_RDWR | O_NOCTTY | O_NONBLOCK);
        setRaw(bareLine, rate);
        const Figures floor =
            measure(bareLine, rate, request, static_cast<int>(reply.size()), count);
        ::close(bareLine);
        std::printf("%d baud: byte time %.1f us, line time %.1f us (%lld + %lld bytes)\n", rate,
                    1e7 / rate, (request.size() + reply.size()) * 1e7 / rate,
                    static_cast<long long>(request.size()), static_cast<long long>(reply.size()));
        print("sim", rate, paced);
        print("bare", rate, floor);
        std::printf("  sim/bare exchange medians %.3f\n",
                    median(paced.exchange) / median(floor.exchange));
    }
    ::close(fd);
    ::kill(sim, SIGTERM);
    ::waitpid(sim, nullptr, 0);
    return 0;
}
