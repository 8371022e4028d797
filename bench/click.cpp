/*
 * Measures the time from a button's release to the first byte at the far end of the serial line.
 * Synthetic mouse events go straight to the button on the main thread, while a reader thread
 * stamps arriving bytes and ends the main thread's event loop when the whole frame is in. The
 * clicks run first because they also learn the frame's length, which the raw pseudo-terminal
 * writes then reuse as a baseline. The samples are reduced to medians, a 90th percentile and a
 * worst case.
 */
#include "click.h"

#include <QCoreApplication>
#include <QEventLoop>
#include <QMouseEvent>
#include <QPushButton>
#include <QTimer>
#include <algorithm>
#include <atomic>
#include <chrono>
#include <climits>
#include <cstdio>
#include <poll.h>
#include <thread>
#include <unistd.h>
#include <vector>

#include "benchwindow.h"
#include "common.h"
#include "largetext.h"
#include "serial/serialcontrol.h"
#include "ui/controltable.h"
#include "ui/receivebox.h"

namespace bench {
namespace {

// Notes when bytes arrive at a master end, on its own thread.
class Arrivals
{
public:
    explicit Arrivals(int fd) : m_fd(fd), m_thread([this] { run(); }) {}
    // The reader looks at m_stop between polls, so the join waits about 20 ms at most when the
    // line is idle.
    ~Arrivals()
    {
        m_stop = true;
        m_thread.join();
    }
    // Quits loop once count bytes have come since.
    void expect(long long count, QEventLoop *loop)
    {
        // Callers settle first, which gives the reader time to take in leftovers of the previous
        // frame before the counters restart.
        m_first = 0;
        m_count = 0;
        m_expect = count;
        m_loop.store(loop);
    }
    long long firstNs() const { return m_first.load(); }
    long long count() const { return m_count.load(); }

private:
    void run()
    {
        char buffer[4096];
        while (!m_stop) {
            pollfd p{m_fd, POLLIN, 0};
            if (::poll(&p, 1, 20) <= 0 || !(p.revents & POLLIN))
                continue;
            // Stamped before the read, so the cost of copying the bytes is not part of the figure.
            const long long t = nowNs();
            const ssize_t n = ::read(m_fd, buffer, sizeof buffer);
            if (n <= 0)
                continue;
            long long none = 0;
            // Succeeds only while m_first is 0, so later chunks of the same frame leave the first
            // arrival's time alone.
            m_first.compare_exchange_strong(none, t);
            const long long before = m_count.fetch_add(n);
            // True just for the chunk that crosses the mark. With 8 bytes expected and chunks of 5
            // and 3, the first gives 0 + 5 < 8 and the second 5 + 3 >= 8, so one quit is sent.
            if (before < m_expect && before + n >= m_expect) {
                // Queued because the loop belongs to another thread. It also covers bytes that
                // arrive before exec() has begun, when a direct quit would have no effect.
                if (QEventLoop *loop = m_loop.load())
                    QMetaObject::invokeMethod(loop, "quit", Qt::QueuedConnection);
            }
        }
    }

    int m_fd;
    std::atomic<bool> m_stop{false};
    std::atomic<long long> m_first{0};
    std::atomic<long long> m_count{0};
    // Until the first expect() no count can reach this, so early bytes quit nothing.
    std::atomic<long long> m_expect{LLONG_MAX};
    std::atomic<QEventLoop *> m_loop{nullptr};
    // Declared last: members are initialised in this order, and run() uses the ones above as soon
    // as the thread starts.
    std::thread m_thread;
};

// Three rounds of events and sleep, at least 1.5 ms in all, let repaints and late bytes of the
// last sample finish outside the timed part.
void settle()
{
    for (int i = 0; i < 3; ++i) {
        QCoreApplication::processEvents();
        std::this_thread::sleep_for(std::chrono::microseconds(500));
    }
}

// An event loop that gives up after 2 s.
struct Waiter {
    QEventLoop loop;
    QTimer giveUp;
    Waiter()
    {
        giveUp.setSingleShot(true);
        QObject::connect(&giveUp, &QTimer::timeout, &loop, &QEventLoop::quit);
    }
    // True once arrivals has seen its first byte.
    bool wait(const Arrivals &arrivals)
    {
        giveUp.start(2000);
        // Ends by the reader's quit or by the timer; the stamp of a first byte, not the way the
        // loop ended, decides the result.
        loop.exec();
        giveUp.stop();
        return arrivals.firstNs() != 0;
    }
};

// Presses and releases button; returns when it was released.
long long clickButton(QPushButton *button)
{
    const QPointF at = QRectF(button->rect()).center();
    const QPointF global = button->mapToGlobal(at);
    QMouseEvent press(QEvent::MouseButtonPress, at, global, Qt::LeftButton, Qt::LeftButton,
                      Qt::NoModifier);
    QMouseEvent release(QEvent::MouseButtonRelease, at, global, Qt::LeftButton, Qt::NoButton,
                        Qt::NoModifier);
    QCoreApplication::sendEvent(button, &press);
    // Taken between the two events, so handling the press is left out. sendEvent returns after the
    // handler has run, so the release's work falls inside the measured time.
    const long long clickNs = nowNs();
    QCoreApplication::sendEvent(button, &release);
    return clickNs;
}

// In ms from the click (or the raw write) to each step.
struct ClickSamples {
    std::vector<double> total, toSerial, written, raw;
    long long frameLength = 0; // learnt from a first click that is not counted
};

bool sampleClicks(BenchWindow &b, int clicks, const std::function<void()> &beforeClick, Waiter &w,
                  ClickSamples &s)
{
    serial::SerialControl &comm = b.window->MSComm1();
    QPushButton *button = b.window->controls().SG_Cmd[0];
    long long queuedNs = 0, writtenNs = 0;
    QObject context; // the connections end with it
    QObject::connect(&comm, &serial::SerialControl::outputQueued, &context,
                     [&] { queuedNs = nowNs(); });
    QObject::connect(&comm, &serial::SerialControl::onComm, &context, [&] {
        // Keeps the first send event after the click, whereas queuedNs above is overwritten by
        // each outputQueued.
        if (comm.commEvent() == serial::kEvSend && !writtenNs)
            writtenNs = nowNs();
    });
    Arrivals arrivals(b.line.master());
    // One extra round: the first click teaches the frame length and yields no sample.
    for (int i = 0; i < clicks + 1; ++i) {
        if (beforeClick)
            beforeClick();
        settle();
        // With the length still unknown, a single byte ends the wait; the settle() that follows
        // lets the rest arrive before count() is taken as the length.
        arrivals.expect(s.frameLength ? s.frameLength : 1, &w.loop);
        queuedNs = writtenNs = 0;
        const long long clickNs = clickButton(button);
        if (!w.wait(arrivals))
            return false;
        if (!s.frameLength) {
            settle();
            s.frameLength = arrivals.count();
            continue;
        }
        s.total.push_back(ms(arrivals.firstNs() - clickNs));
        // A zero means the signal did not come before the wait ended, so that click adds nothing
        // here and this list can be shorter than total.
        if (queuedNs)
            s.toSerial.push_back(ms(queuedNs - clickNs));
        if (writtenNs)
            s.written.push_back(ms(writtenNs - clickNs));
    }
    return true;
}

// The same frame length written straight onto a pseudo-terminal.
bool sampleRawWrites(int writes, Waiter &w, ClickSamples &s)
{
    // A second pseudo-terminal of its own keeps the window and its serial control out of the
    // baseline.
    PtyLine other;
    Arrivals arrivals(other.master());
    const QByteArray frame(static_cast<qsizetype>(s.frameLength), '\x55');
    for (int i = 0; i < writes; ++i) {
        settle();
        arrivals.expect(s.frameLength, &w.loop);
        const long long startNs = nowNs();
        if (::write(other.slave(), frame.constData(), static_cast<size_t>(frame.size()))
            != frame.size())
            return false;
        if (!w.wait(arrivals))
            return false;
        s.raw.push_back(ms(arrivals.firstNs() - startNs));
    }
    return true;
}

} // namespace

ClickFigures clickToWire(BenchWindow &b, int clicks, const std::function<void()> &beforeClick)
{
    ClickFigures f;
    f.clicks = clicks;
    b.line.drain();
    b.window->controls().Rev_Data->clearText();
    Waiter w;
    ClickSamples s;
    // The order matters: sampleRawWrites sizes its frame from the length sampleClicks stored in s.
    // If either fails, f goes back without ok set.
    if (!sampleClicks(b, clicks, beforeClick, w, s) || !sampleRawWrites(clicks, w, s))
        return f;
    std::sort(s.total.begin(), s.total.end());
    f.medianMs = median(s.total);
    // Relies on the sort above. 200 samples give index 180 and 1000 give 900; with 5 it is index
    // 4, the same sample as the worst.
    f.p90Ms = s.total[s.total.size() * 9 / 10];
    f.worstMs = s.total.back();
    f.toSerialMedianMs = median(s.toSerial);
    f.writtenMedianMs = median(s.written);
    f.rawMedianMs = median(s.raw);
    f.ok = true;
    return f;
}

ClickFigures reportClickToWire(BenchWindow &b, bool quick)
{
    const ClickFigures click = clickToWire(b, quick ? 200 : 1000);
    std::printf("3. Click to wire: release of SG_Cmd(0) to its first byte at the far end\n");
    if (!click.ok) {
        std::printf("   FAILED: the frame did not reach the line\n\n");
        return click;
    }
    std::printf("   %d clicks: median %.3f ms, 90%% %.3f ms, worst %.3f ms\n", click.clicks,
                click.medianMs, click.p90Ms, click.worstMs);
    std::printf("   of which: to the serial control %.3f ms, until written %.3f ms (medians)\n",
                click.toSerialMedianMs, click.writtenMedianMs);
    std::printf("   a raw write on a pseudo-terminal to its far end: median %.3f ms; "
                "click is %.1fx that\n\n",
                click.rawMedianMs, click.medianMs / click.rawMedianMs);
    return click;
}

ClickFigures reportClickWithFullBox(BenchWindow &b, bool quick)
{
    // The refill also runs before the uncounted first click, so 3 clicks mean 4 fills and 5 mean
    // 6. It happens before the click is stamped and is not timed.
    const ClickFigures click = clickToWire(b, quick ? 3 : 5, [&c = b.window->controls()] {
        receiveInto(*c.Rev_Data, qint64(1) << 30);
    });
    std::printf("3b. Click to wire with 1 GiB received in Rev_Data (refilled before each click)\n");
    if (click.ok)
        std::printf("   %d clicks: median %.3f ms, worst %.3f ms\n\n", click.clicks, click.medianMs,
                    click.worstMs);
    else
        std::printf("   FAILED: the frame did not reach the line\n\n");
    return click;
}

void printClickTargets(const ClickFigures &click, const ClickFigures &fullBox)
{
    // ok is tested as well, so a failed measurement cannot pass on whatever its median holds.
    std::printf("   click to wire <= 1 ms median: %.3f ms                                 %s\n",
                click.medianMs, verdict(click.ok && click.medianMs <= 1));
    std::printf("   click to wire after 1 GiB received <= 1 ms median: %.3f ms             %s\n",
                fullBox.medianMs, verdict(fullBox.ok && fullBox.medianMs <= 1));
}

} // namespace bench
