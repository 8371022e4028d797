// SPDX-FileCopyrightText: 2026 the alarm-tester authors
//
// SPDX-License-Identifier: MIT

#include "flood.h"

#include <QCoreApplication>
#include <QEventLoop>
#include <QThreadPool>
#include <QTimer>
#include <algorithm>
#include <atomic>
#include <condition_variable>
#include <cstdio>
#include <mutex>
#include <pthread.h>
#include <sched.h>
#include <thread>
#include <ctime>
#include <fcntl.h>
#include <spawn.h>
#include <sys/ioctl.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <termios.h>
#include <unistd.h>

#include "clickline.h"
#include "figures.h"
#include "serial/serialcontrol.h"
#include "stalls.h"
#include "ui/controltable.h"
#include "ui/receivebox/receivebox.h"

namespace bench {
namespace {

// 115200 baud, 8 data bits, no parity, one stop bit: ten bits a byte.
constexpr double kLineRate = 115200.0 / 10.0;

long long cpuNs(clockid_t clock)
{
    timespec t{};
    ::clock_gettime(clock, &t);
    return static_cast<long long>(t.tv_sec) * 1000000000LL + t.tv_nsec;
}

long long threadCpuNs()
{
    return cpuNs(CLOCK_THREAD_CPUTIME_ID);
}

// The core the line's writing thread is held to, or -1 for none (section 1c
// sets it; see Placement).
int g_writerCore = -1;

void pinThisThread(int core)
{
    if (core < 0)
        return;
    cpu_set_t set;
    CPU_ZERO(&set);
    CPU_SET(core, &set);
    ::pthread_setaffinity_np(::pthread_self(), sizeof set, &set);
}

// Section 1c's placement: the line's writer on the first of the cores this
// process may use, the reader (the window's thread, and cat, which inherits
// its affinity) on the second. Left to the scheduler, a run found the two on
// one core or on two, and a cross-core wake-up costs several times a local
// one here: cat against cat then differed by a third from run to run. Undone
// when this goes.
class Placement
{
public:
    Placement()
    {
        CPU_ZERO(&m_original);
        if (::pthread_getaffinity_np(::pthread_self(), sizeof m_original, &m_original) != 0)
            return;
        std::vector<int> cores;
        for (int c = 0; c < CPU_SETSIZE && cores.size() < 2; ++c)
            if (CPU_ISSET(c, &m_original))
                cores.push_back(c);
        if (cores.size() < 2)
            return;
        m_writer = cores[0];
        m_reader = cores[1];
        pinThisThread(m_reader);
        g_writerCore = m_writer;
    }
    ~Placement()
    {
        if (m_reader < 0)
            return;
        g_writerCore = -1;
        ::pthread_setaffinity_np(::pthread_self(), sizeof m_original, &m_original);
    }
    Placement(const Placement &) = delete;
    Placement &operator=(const Placement &) = delete;
    int writer() const { return m_writer; }
    int reader() const { return m_reader; }

private:
    cpu_set_t m_original;
    int m_writer = -1, m_reader = -1;
};

// Bytes [from, from + count) of the endless repetition of block.
void writeCycled(PtyLine &line, const QByteArray &block, long long from, long long count,
                 const std::atomic<bool> &stop)
{
    const long long size = block.size();
    while (count > 0 && !stop.load()) {
        const long long offset = from % size;
        const long long take = std::min(size - offset, count);
        if (line.writeAll(block.constData() + offset, take, stop) != take)
            return;
        from += take;
        count -= take;
    }
}

// Plays the device on its own thread. The window holds back a lone byte until
// another comes, so the last two bytes go in one write of their own, once
// releaseTail() says the rest is in.
class TailWriter
{
public:
    ~TailWriter() { finish(); }
    // Writes total bytes, block after block (the last one cut short).
    void start(PtyLine &line, const QByteArray &block, long long total)
    {
        m_thread = std::thread([this, &line, &block, total] {
            pinThisThread(g_writerCore);
            const long long cpuStart = threadCpuNs();
            writeCycled(line, block, 0, total - 2, m_stop);
            std::unique_lock<std::mutex> lock(m_mutex);
            m_wake.wait(lock, [this] { return m_tail || m_stop.load(); });
            lock.unlock();
            writeCycled(line, block, total - 2, 2, m_stop);
            m_cpuNs = threadCpuNs() - cpuStart;
        });
    }
    void start(PtyLine &line, const QByteArray &data) { start(line, data, data.size()); }
    bool tailReleased() const { return m_released; }
    void releaseTail()
    {
        m_released = true;
        std::lock_guard<std::mutex> lock(m_mutex);
        m_tail = true;
        m_wake.notify_one();
    }
    // Stops writing whatever is left and waits for the thread.
    void finish()
    {
        if (!m_thread.joinable())
            return;
        {
            std::lock_guard<std::mutex> lock(m_mutex);
            m_stop = true;
            m_wake.notify_one();
        }
        m_thread.join();
    }
    // The writing thread's CPU time, once finished.
    long long cpuNs() const { return m_cpuNs; }

private:
    bool m_released = false; // read on the window's thread only
    std::mutex m_mutex;
    std::condition_variable m_wake;
    bool m_tail = false;
    std::atomic<bool> m_stop{false};
    long long m_cpuNs = 0;
    std::thread m_thread;
};

struct FloodRun {
    bool ok = false;
    bool intact = false;
    double seconds = 0;
    double longestGapMs = 0;
};

// Releases the tail once Rev_Data and the serial control's buffer hold all
// but it, and notes endNs and quits loop once Rev_Data holds every byte.
QMetaObject::Connection watchArrival(Bench &b, qsizetype n, QEventLoop &loop, TailWriter &writer,
                                     long long &endNs)
{
    ui::ReceiveBox *box = b.window->controls().Rev_Data;
    serial::SerialControl &comm = b.window->MSComm1();
    return QObject::connect(&comm, &serial::SerialControl::commEvent, &loop, [&, box, n] {
        // After the window's own handler: it connected first.
        const qint64 have = box->length();
        if (!writer.tailReleased() && have + 2 * comm.inBufferCount() >= 2 * (n - 2))
            writer.releaseTail();
        if (have == 2 * n) {
            endNs = nowNs();
            loop.quit();
        }
    });
}

FloodRun flood(Bench &b, qsizetype n, quint32 seed)
{
    ui::ReceiveBox *box = b.window->controls().Rev_Data;
    const QByteArray data = randomBytes(n, seed);
    box->clearText();
    QCoreApplication::processEvents();

    QEventLoop loop;
    TailWriter writer;
    long long endNs = 0;
    const QMetaObject::Connection watch = watchArrival(b, n, loop, writer, endNs);
    TickGaps ticks;
    QTimer giveUp;
    giveUp.setSingleShot(true);
    QObject::connect(&giveUp, &QTimer::timeout, &loop, &QEventLoop::quit);

    ticks.start();
    giveUp.start(120000);
    const long long startNs = nowNs();
    writer.start(b.line, data);
    loop.exec();
    ticks.stop();
    writer.finish();
    QObject::disconnect(watch);

    FloodRun run;
    if (endNs) {
        run.ok = true;
        run.seconds = static_cast<double>(endNs - startNs) / 1e9;
        run.longestGapMs = ticks.longestMs(endNs);
        run.intact = box->bytes() == data.toHex().toUpper();
    }
    // Whatever did not arrive in time must not spill into the next run.
    QCoreApplication::processEvents();
    return run;
}

struct Size {
    qsizetype bytes;
    int runs;
};

// Runs one size and prints its row.
void reportSize(Bench &b, const Size &s, bool verbose, FloodFigures &f)
{
    std::vector<double> seconds;
    for (int r = 0; r < s.runs; ++r) {
        const FloodRun run = flood(b, s.bytes, static_cast<quint32>(100 + r));
        f.everyRunEnded = f.everyRunEnded && run.ok;
        f.everyRunIntact = f.everyRunIntact && run.intact;
        if (!run.ok)
            continue;
        seconds.push_back(run.seconds);
        f.gapsMs.push_back(run.longestGapMs);
        if (verbose)
            std::printf("     run %d: %lld bytes in %.4f s, longest tick gap %.2f ms\n", r,
                        static_cast<long long>(s.bytes), run.seconds, run.longestGapMs);
    }
    if (seconds.empty())
        return;
    const double sec = median(seconds);
    const double rate = static_cast<double>(s.bytes) / sec;
    const double perKiB = sec / (static_cast<double>(s.bytes) / 1024) * 1e6;
    if (s.bytes == (64 << 10))
        f.perKiB64K = perKiB;
    if (s.bytes == (4 << 20)) {
        f.perKiB4M = perKiB;
        f.rate4M = rate;
    }
    f.slowestRate = std::min(f.slowestRate, rate);
    std::printf("   %9lld %5zu %10.4f %12.0f %13.1f %12.2f %7.2f\n",
                static_cast<long long>(s.bytes), seconds.size(), sec, rate, rate / kLineRate,
                perKiB, f.perKiB64K > 0 ? perKiB / f.perKiB64K : 0.0);
}

struct CpuRun {
    bool ok = false;
    double wallS = 0, cpuS = 0;
    long residentKiB = 0;
};

// The hex of the stream's last count bytes.
QByteArray tailHex(const QByteArray &block, long long total, long long count)
{
    QByteArray bytes;
    for (long long i = total - count; i < total; ++i)
        bytes.append(block.at(static_cast<qsizetype>(i % block.size())));
    return bytes.toHex().toUpper();
}

// total bytes into Rev_Data. The window's CPU is this process's, less what
// the writing thread took.
CpuRun windowCpuRun(Bench &b, const QByteArray &block, long long total)
{
    ui::ReceiveBox *box = b.window->controls().Rev_Data;
    box->clearText();
    QCoreApplication::processEvents();
    // The text of the run before is let go on a pooled thread (its file's
    // blocks freed, its memory returned): a cost of clearing, not of this
    // run's receiving, and on the reader's core.
    QThreadPool::globalInstance()->waitForDone();
    QEventLoop loop;
    TailWriter writer;
    long long endNs = 0;
    const QMetaObject::Connection watch = watchArrival(b, total, loop, writer, endNs);
    QTimer giveUp;
    giveUp.setSingleShot(true);
    QObject::connect(&giveUp, &QTimer::timeout, &loop, &QEventLoop::quit);
    giveUp.start(600000);
    const long long cpuStart = cpuNs(CLOCK_PROCESS_CPUTIME_ID);
    const long long startNs = nowNs();
    writer.start(b.line, block, total);
    loop.exec();
    const long long cpuEnd = cpuNs(CLOCK_PROCESS_CPUTIME_ID);
    writer.finish();
    QObject::disconnect(watch);
    CpuRun run;
    if (endNs) {
        run.ok = box->length() == 2 * total
            && box->textSlice(2 * total - 64, 64).toLatin1() == tailHex(block, total, 32);
        run.wallS = static_cast<double>(endNs - startNs) / 1e9;
        run.cpuS = static_cast<double>(cpuEnd - cpuStart - writer.cpuNs()) / 1e9;
        run.residentKiB = residentKiB();
    }
    box->clearText();
    QCoreApplication::processEvents();
    return run;
}

// The same stream read by cat from the slave end of a line set up as the
// window's port is (raw, 115200 baud), its output thrown away. It has read
// everything once the slave end's input queue stays empty after the last
// write; then the line is hung up and cat's CPU comes from wait4.
CpuRun catCpuRun(const QByteArray &block, long long total)
{
    CpuRun run;
    PtyLine line;
    termios t{};
    if (!line.isValid() || ::tcgetattr(line.slave(), &t) != 0)
        return run;
    ::cfmakeraw(&t);
    ::cfsetspeed(&t, B115200);
    ::tcsetattr(line.slave(), TCSANOW, &t);
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_adddup2(&actions, line.slave(), 0);
    posix_spawn_file_actions_addopen(&actions, 1, "/dev/null", O_WRONLY, 0);
    posix_spawn_file_actions_addopen(&actions, 2, "/dev/null", O_WRONLY, 0);
    char name[] = "cat";
    char *argv[] = {name, nullptr};
    pid_t pid = -1;
    const long long startNs = nowNs();
    const int spawned = ::posix_spawnp(&pid, name, &actions, nullptr, argv, environ);
    posix_spawn_file_actions_destroy(&actions);
    if (spawned != 0)
        return run;
    // Written from a thread of its own, as for the window.
    const std::atomic<bool> stop{false};
    std::thread writer([&] {
        pinThisThread(g_writerCore);
        writeCycled(line, block, 0, total, stop);
    });
    writer.join();
    int queued = 1;
    for (int quiet = 0; quiet < 2;) {
        ::ioctl(line.slave(), FIONREAD, &queued);
        quiet = queued == 0 ? quiet + 1 : 0;
        const timespec pause{0, 100000};
        ::nanosleep(&pause, nullptr);
    }
    const long long endNs = nowNs();
    line.closeMaster();
    int status = 0;
    rusage usage{};
    if (::wait4(pid, &status, 0, &usage) != pid)
        return run;
    auto seconds = [](const timeval &v) { return double(v.tv_sec) + double(v.tv_usec) / 1e6; };
    run.ok = true;
    run.wallS = static_cast<double>(endNs - startNs) / 1e9;
    run.cpuS = seconds(usage.ru_utime) + seconds(usage.ru_stime);
    run.residentKiB = usage.ru_maxrss;
    return run;
}

} // namespace

double floodSeconds(Bench &b, qsizetype n, quint32 seed)
{
    const FloodRun run = flood(b, n, seed);
    return run.ok && run.intact ? run.seconds : -1.0;
}

FloodFigures reportThroughput(Bench &b, bool quick, bool verbose)
{
    const std::vector<Size> sizes = quick
        ? std::vector<Size>{{64 << 10, 3}, {256 << 10, 3}, {1 << 20, 1}, {4 << 20, 1}}
        : std::vector<Size>{{64 << 10, 9}, {256 << 10, 7}, {1 << 20, 5}, {4 << 20, 3}};
    flood(b, 64 << 10, 1); // warm up
    std::printf("1. Receive throughput, pseudo-terminal to Rev_Data (median of runs)\n");
    std::printf("   %9s %5s %10s %12s %13s %12s %7s\n", "bytes", "runs", "seconds", "bytes/s",
                "x line rate", "us per KiB", "vs 64K");
    FloodFigures f;
    for (const Size &s : sizes)
        reportSize(b, s, verbose, f);
    std::printf("   every run complete and in order: %s\n\n",
                f.everyRunEnded && f.everyRunIntact ? "yes" : "NO");
    return f;
}

ReceiveCpuFigures reportReceiveCpu(Bench &b, bool quick, bool verbose)
{
    const std::vector<Size> sizes = quick ? std::vector<Size>{{64 << 20, 5}}
                                          : std::vector<Size>{{64 << 20, 15}, {512 << 20, 7}};
    const QByteArray block = randomBytes(1 << 20, 7);
    std::printf(
        "1c. Receive CPU against cat: the same stream on a line of its own read by cat\n"
        "    (output to /dev/null); each run is the window and cat twice, in an order drawn\n"
        "    per run; medians of the runs and of each run's ratios to the first cat, with\n"
        "    their range; cat against cat is the measurement's own spread\n");
    const Placement placement;
    if (placement.reader() >= 0)
        std::printf("    the line's writer on core %d, the reader (the window, cat) on core %d\n",
                    placement.writer(), placement.reader());
    std::printf("       MiB  runs | window s  ms/MiB CPU |   cat s  ms/MiB CPU | wall ratio [range]"
                "  CPU ratio [range]   | cat/cat wall [range]  CPU [range]    | resident KiB\n");
    ReceiveCpuFigures f;
    QRandomGenerator order(11);
    for (const Size &s : sizes) {
        std::vector<double> wall[2], cpu[2], wallRatio, cpuRatio, floorWall, floorCpu;
        long resident = 0;
        for (int r = 0; r < s.runs; ++r) {
            // 0: the window, 1 and 2: cat.
            CpuRun runs[3];
            int sequence[3] = {0, 1, 2};
            std::shuffle(std::begin(sequence), std::end(sequence), order);
            for (const int k : sequence)
                runs[k] = k == 0 ? windowCpuRun(b, block, s.bytes) : catCpuRun(block, s.bytes);
            const bool ok = runs[0].ok && runs[1].ok && runs[2].ok;
            f.everyRunIntact = f.everyRunIntact && ok;
            if (verbose)
                std::printf(
                    "     run %2d (order %d%d%d): window %.3f s %.3f s CPU, cat %.3f s %.3f "
                    "s CPU, cat %.3f s %.3f s CPU%s\n",
                    r, sequence[0], sequence[1], sequence[2], runs[0].wallS, runs[0].cpuS,
                    runs[1].wallS, runs[1].cpuS, runs[2].wallS, runs[2].cpuS,
                    ok ? "" : "  INCOMPLETE");
            if (!ok)
                continue;
            for (int k = 0; k < 2; ++k) {
                wall[k].push_back(runs[k].wallS);
                cpu[k].push_back(runs[k].cpuS);
            }
            wallRatio.push_back(runs[0].wallS / runs[1].wallS);
            cpuRatio.push_back(runs[0].cpuS / runs[1].cpuS);
            floorWall.push_back(runs[2].wallS / runs[1].wallS);
            floorCpu.push_back(runs[2].cpuS / runs[1].cpuS);
            resident = std::max(resident, runs[0].residentKiB);
        }
        if (wallRatio.empty())
            continue;
        const double mib = static_cast<double>(s.bytes) / (1 << 20);
        auto range = [](const std::vector<double> &v) {
            const auto [low, high] = std::minmax_element(v.begin(), v.end());
            return std::pair<double, double>{*low, *high};
        };
        const auto [wallLow, wallHigh] = range(wallRatio);
        const auto [cpuLow, cpuHigh] = range(cpuRatio);
        const auto [floorWallLow, floorWallHigh] = range(floorWall);
        const auto [floorCpuLow, floorCpuHigh] = range(floorCpu);
        std::printf("   %7.0f %5zu | %8.3f %11.2f | %7.3f %11.2f | %5.2fx [%4.2f-%4.2f]"
                    "  %5.2fx [%4.2f-%4.2f] | %5.2fx [%4.2f-%4.2f]  %5.2fx [%4.2f-%4.2f] | %8ld\n",
                    mib, wallRatio.size(), median(wall[0]), median(cpu[0]) / mib * 1e3,
                    median(wall[1]), median(cpu[1]) / mib * 1e3, median(wallRatio), wallLow,
                    wallHigh, median(cpuRatio), cpuLow, cpuHigh, median(floorWall), floorWallLow,
                    floorWallHigh, median(floorCpu), floorCpuLow, floorCpuHigh, resident);
        f.rows.push_back({mib, median(wallRatio), median(cpuRatio)});
    }
    std::printf(
        "   every run complete, the window's text ending in the stream's last bytes: %s\n\n",
        f.everyRunIntact ? "yes" : "NO");
    return f;
}

void printReceiveCpuTargets(const ReceiveCpuFigures &f)
{
    for (const auto &row : f.rows) {
        std::printf("   receive at %4.0f MiB: CPU within 1.3x cat's %.2fx, wall within 1.05x %.2fx"
                    "        %s\n",
                    row.mib, row.cpuRatio, row.wallRatio,
                    verdict(f.everyRunIntact && row.cpuRatio <= 1.3 && row.wallRatio <= 1.05));
    }
}

void printThroughputTargets(const FloodFigures &f)
{
    const double perKiBRatio = f.perKiB64K > 0 ? f.perKiB4M / f.perKiB64K : 0;
    std::printf("   sustained receive >= 100x line rate: %.0fx at 4 MiB, %.0fx slowest size   %s\n",
                f.rate4M / kLineRate, f.slowestRate / kLineRate,
                verdict(f.slowestRate / kLineRate >= 100));
    std::printf("   per-KiB cost at 4 MiB within 1.5x of 64 KiB: %.2fx                     %s\n",
                perKiBRatio, verdict(perKiBRatio > 0 && perKiBRatio <= 1.5));
}

} // namespace bench
