// SPDX-FileCopyrightText: 2026 the alarm-tester authors
//
// SPDX-License-Identifier: MIT

#include "flood.h"

#include <QCoreApplication>
#include <QEventLoop>
#include <QTimer>
#include <algorithm>
#include <atomic>
#include <condition_variable>
#include <cstdio>
#include <mutex>
#include <thread>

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

// Plays the device on its own thread. The window holds back a lone byte until
// another comes, so the last two bytes go in one write of their own, once
// releaseTail() says the rest is in.
class TailWriter
{
public:
    ~TailWriter() { finish(); }
    void start(PtyLine &line, const QByteArray &data)
    {
        m_thread = std::thread([this, &line, &data] {
            const long long n = data.size();
            line.writeAll(data.constData(), n - 2, m_stop);
            std::unique_lock<std::mutex> lock(m_mutex);
            m_wake.wait(lock, [this] { return m_tail || m_stop.load(); });
            lock.unlock();
            line.writeAll(data.constData() + n - 2, 2, m_stop);
        });
    }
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

private:
    bool m_released = false; // read on the window's thread only
    std::mutex m_mutex;
    std::condition_variable m_wake;
    bool m_tail = false;
    std::atomic<bool> m_stop{false};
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
