// alarm-bench: figures for the window as the operator meets it.
//
//  1. Receive throughput end to end: a pseudo-terminal plays a device that
//     sends as fast as the window takes the bytes; the real window opened
//     the line with its Com_Open button, and every byte goes through the
//     serial control and the window's receive handler into Rev_Data.
//  2. The longest gap between ticks of a 1 ms timer during that flood.
//  3. Click to wire: from the release of SG_Cmd(0) to its first byte at the
//     far end of the line; synthetic here, and real through XTest under X
//     (clicks.cpp).
//  4. Start-up time and peak memory of the program against a window with one
//     label of Chinese text, offscreen and under X, each a child process of
//     this one (startup.cpp).
//  5. The receive text as a line edit, for comparison.
//
// Every figure comes with a ratio (to the line rate, to the smallest run, to
// the label window, to a raw write on a pseudo-terminal) so that a busy
// machine does not mislead. Runs offscreen unless QT_QPA_PLATFORM says
// otherwise; with $DISPLAY set, the X figures run in children on it.
//
//   alarm-bench [--quick] [--verbose] [--old-cap SECONDS]
//   alarm-bench --child-startup ... | --child-x-clicks ...  (internal)
#include <QApplication>
#include <QEventLoop>
#include <QLineEdit>
#include <QRandomGenerator>
#include <QTimer>
#include <algorithm>
#include <atomic>
#include <climits>
#include <condition_variable>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include "accessibleflood.h"
#include "clicks.h"
#include "clickline.h"
#include "figures.h"
#include "largetext.h"
#include "ptyline.h"
#include "startup.h"
#include "serial/serialcontrol.h"
#include "ui/appearance.h"
#include "ui/songface.h"
#include "ui/controltable.h"
#include "ui/mainwindow.h"
#include "ui/prompter.h"
#include "ui/receivebox.h"

namespace {

using bench::Bench;
using bench::median;
using bench::ms;
using bench::nowNs;
using bench::verdict;

// 115200 baud, 8 data bits, no parity, one stop bit: ten bits a byte.
constexpr double kLineRate = 115200.0 / 10.0;

QByteArray randomBytes(qsizetype n, quint32 seed)
{
    QByteArray bytes(n, Qt::Uninitialized);
    QRandomGenerator random(seed);
    random.fillRange(reinterpret_cast<quint32 *>(bytes.data()), n / 4);
    for (qsizetype i = n / 4 * 4; i < n; ++i)
        bytes[i] = static_cast<char>(random.bounded(256));
    return bytes;
}

// ---- 1 and 2. Flood -------------------------------------------------------------

struct FloodRun {
    bool ok = false;
    bool intact = false;
    double seconds = 0;
    double longestGapMs = 0;
};

FloodRun flood(Bench &b, qsizetype n, quint32 seed)
{
    FloodRun run;
    ui::ReceiveBox *box = b.window->controls().Rev_Data;
    serial::SerialControl &comm = b.window->MSComm1();
    const QByteArray data = randomBytes(n, seed);
    box->clearText();
    QCoreApplication::processEvents();

    // The window holds back a lone byte until another comes, so the last two
    // bytes go in one write of their own once the rest is in.
    std::mutex mutex;
    std::condition_variable wake;
    bool tail = false;
    std::atomic<bool> stop{false};

    QEventLoop loop;
    long long endNs = 0;
    const QMetaObject::Connection watch =
        QObject::connect(&comm, &serial::SerialControl::onComm, &loop, [&] {
            // After the window's own handler: it connected first.
            const qint64 have = box->length();
            if (!tail && have + 2 * comm.inBufferCount() >= 2 * (n - 2)) {
                std::lock_guard<std::mutex> lock(mutex);
                tail = true;
                wake.notify_one();
            }
            if (have == 2 * n) {
                endNs = nowNs();
                loop.quit();
            }
        });

    long long lastTick = 0;
    long long longestGap = 0;
    QTimer ticker;
    ticker.setTimerType(Qt::PreciseTimer);
    ticker.setInterval(1);
    QObject::connect(&ticker, &QTimer::timeout, &loop, [&] {
        const long long now = nowNs();
        if (lastTick)
            longestGap = std::max(longestGap, now - lastTick);
        lastTick = now;
    });
    QTimer giveUp;
    giveUp.setSingleShot(true);
    QObject::connect(&giveUp, &QTimer::timeout, &loop, &QEventLoop::quit);

    ticker.start();
    giveUp.start(120000);
    const long long startNs = nowNs();
    lastTick = startNs;
    std::thread writer([&] {
        b.line.writeAll(data.constData(), n - 2, stop);
        std::unique_lock<std::mutex> lock(mutex);
        wake.wait(lock, [&] { return tail || stop.load(); });
        lock.unlock();
        b.line.writeAll(data.constData() + n - 2, 2, stop);
    });
    loop.exec();
    ticker.stop();
    {
        std::lock_guard<std::mutex> lock(mutex);
        stop = true;
        wake.notify_one();
    }
    writer.join();
    QObject::disconnect(watch);

    if (endNs) {
        run.ok = true;
        run.seconds = static_cast<double>(endNs - startNs) / 1e9;
        run.longestGapMs = ms(std::max(longestGap, endNs - lastTick));
        run.intact = box->bytes() == data.toHex().toUpper();
    }
    // Whatever did not arrive in time must not spill into the next run.
    QCoreApplication::processEvents();
    return run;
}

// ---- 5. The line edit, for comparison -------------------------------------------

struct AppendPoint {
    qsizetype size = 0;      // characters held after the append
    double totalSeconds = 0; // all appends so far
    double lastMs = 0;       // this append, painted
};

struct AppendRun {
    std::vector<AppendPoint> points; // at every doubling from 32 KiB
    bool stopped = false;            // before the end of the text
    bool slow = false;               // because one append took over 100 ms
    AppendPoint last;
};

// Appends 1 KiB of text at a time, each painted, until the text is all in,
// one append takes longer than 100 ms or capSeconds have passed.
template<typename Append>
AppendRun appendInKiBs(const QByteArray &text, double capSeconds, Append append)
{
    AppendRun run;
    qsizetype next = 32 * 1024;
    long long spent = 0;
    for (qsizetype at = 0; at + 1024 <= text.size(); at += 1024) {
        const long long t0 = nowNs();
        append(QByteArrayView(text.constData() + at, 1024));
        QCoreApplication::processEvents();
        const long long dt = nowNs() - t0;
        spent += dt;
        run.last = {at + 1024, static_cast<double>(spent) / 1e9, ms(dt)};
        if (run.last.size == next) {
            run.points.push_back(run.last);
            next *= 2;
        }
        run.slow = dt > 100'000'000;
        if (run.slow || spent > static_cast<long long>(capSeconds * 1e9)) {
            run.stopped = true;
            break;
        }
    }
    return run;
}

// ---- Report ---------------------------------------------------------------------

struct Options {
    bool quick = false;
    bool verbose = false;
    double oldCapSeconds = 60;
};

} // namespace

int main(int argc, char **argv)
{
    if (!qEnvironmentVariableIsSet("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    for (int (*child)(int, char **) : {bench::runStartupChild, bench::runClicksUnderXChild}) {
        if (const int rc = child(argc, argv); rc >= 0)
            return rc;
    }

    Options options;
    for (int i = 1; i < argc; ++i) {
        if (std::strcmp(argv[i], "--quick") == 0) {
            options.quick = true;
            options.oldCapSeconds = 15;
        } else if (std::strcmp(argv[i], "--verbose") == 0) {
            options.verbose = true;
        } else if (std::strcmp(argv[i], "--old-cap") == 0 && i + 1 < argc) {
            options.oldCapSeconds = std::atof(argv[++i]);
        } else {
            std::fprintf(stderr, "usage: %s [--quick] [--verbose] [--old-cap SECONDS]\n", argv[0]);
            return 2;
        }
    }

    // A private runtime directory for this process and its children.
    bench::PortLinks links;
    QApplication app(argc, argv);
    ui::installApplicationLook(app);
    std::printf("alarm-bench: platform %s, %u cores, %s build, Qt %s%s\n\n",
                qPrintable(QGuiApplication::platformName()), std::thread::hardware_concurrency(),
                ALARM_BENCH_BUILD_TYPE, qVersion(),
                std::getenv("DISPLAY") ? ", and X for the figures marked so" : "");
    const int clicks = options.quick ? 150 : 500;
    // Start-up and the clicks under X run in child processes first, while
    // this process is still small.
    const bench::StartupFigures startup =
        bench::measureStartup(options.quick ? 20 : 30, ui::songFace().toStdString());
    const bench::ClicksUnderX clicksUnderX = bench::measureClicksUnderX(clicks);

    Bench b(links);
    if (!b.open()) {
        std::fprintf(stderr, "could not open the window's port on a pseudo-terminal\n");
        return 1;
    }

    // 1 and 2.
    struct Size {
        qsizetype bytes;
        int runs;
    };
    const std::vector<Size> sizes = options.quick
        ? std::vector<Size>{{64 << 10, 3}, {256 << 10, 3}, {1 << 20, 1}, {4 << 20, 1}}
        : std::vector<Size>{{64 << 10, 9}, {256 << 10, 7}, {1 << 20, 5}, {4 << 20, 3}};
    flood(b, 64 << 10, 1); // warm up
    std::printf("1. Receive throughput, pseudo-terminal to Rev_Data (median of runs)\n");
    std::printf("   %9s %5s %10s %12s %13s %12s %7s\n", "bytes", "runs", "seconds", "bytes/s",
                "x line rate", "us per KiB", "vs 64K");
    double perKiB64 = 0, perKiB4M = 0, rate4M = 0, worstGap = 0, minRate = 1e300;
    bool allIntact = true, allOk = true;
    std::vector<double> gaps;
    for (const Size &s : sizes) {
        std::vector<double> seconds;
        for (int r = 0; r < s.runs; ++r) {
            const FloodRun run = flood(b, s.bytes, static_cast<quint32>(100 + r));
            allOk = allOk && run.ok;
            allIntact = allIntact && run.intact;
            if (!run.ok)
                continue;
            seconds.push_back(run.seconds);
            gaps.push_back(run.longestGapMs);
            if (options.verbose)
                std::printf("     run %d: %lld bytes in %.4f s, longest tick gap %.2f ms\n", r,
                            static_cast<long long>(s.bytes), run.seconds, run.longestGapMs);
            worstGap = std::max(worstGap, run.longestGapMs);
        }
        if (seconds.empty())
            continue;
        const double sec = median(seconds);
        const double rate = static_cast<double>(s.bytes) / sec;
        const double perKiB = sec / (static_cast<double>(s.bytes) / 1024) * 1e6;
        if (s.bytes == (64 << 10))
            perKiB64 = perKiB;
        if (s.bytes == (4 << 20)) {
            perKiB4M = perKiB;
            rate4M = rate;
        }
        minRate = std::min(minRate, rate);
        std::printf("   %9lld %5zu %10.4f %12.0f %13.1f %12.2f %7.2f\n",
                    static_cast<long long>(s.bytes), seconds.size(), sec, rate, rate / kLineRate,
                    perKiB, perKiB64 > 0 ? perKiB / perKiB64 : 0.0);
    }
    std::printf("   every run complete and in order: %s\n\n", allOk && allIntact ? "yes" : "NO");

    std::printf("2. Event loop during the flood: longest gap between ticks of a 1 ms timer\n");
    std::printf(
        "   median over runs %.2f ms, worst %.2f ms (%.1fx the tick, %.2fx the 20 ms limit)\n\n",
        median(gaps), worstGap, worstGap / 1.0, worstGap / 20.0);

    // 3.
    const bench::ClickFigures click = bench::clickToWire(b, clicks, bench::ClickInput::Synthetic);
    std::printf("3. Click to wire: release of SG_Cmd(0) to its first byte at the far end\n");
    bench::printClicks("synthetic press and release sent to the button, this platform", click);
    if (clicksUnderX.ran) {
        bench::printClicks("under X: a real press and release through XTest", clicksUnderX.real);
        bench::printClicks("under X: synthetic, in the same process", clicksUnderX.synthetic);
    } else {
        std::printf("   (no display: run under xvfb-run for the real clicks through X)\n");
    }
    std::printf("\n");

    // 3, with a full box: the click's command clears it first.
    const bench::ClickFigures bigClick = bench::clickToWire(
        b, options.quick ? 3 : 5, bench::ClickInput::Synthetic,
        [&c = b.window->controls()] { bench::receiveInto(*c.Rev_Data, qint64(1) << 30); });
    std::printf("3b. Click to wire with 1 GiB received in Rev_Data (refilled before each click)\n");
    if (bigClick.ok)
        std::printf("   %d clicks: median %.3f ms, worst %.3f ms\n\n", bigClick.clicks,
                    bigClick.medianMs, bigClick.worstMs);
    else
        std::printf("   FAILED: the frame did not reach the line\n\n");

    // 4.
    bench::printStartup(startup);

    // 5.
    std::printf("5. The old way: a line edit, setText(text() + 1 KiB), each painted; "
                "against Rev_Data's append\n");
    const QByteArray text = randomBytes(4 << 20, 7).toHex().toUpper(); // 8 MiB of text
    QWidget host;
    host.resize(700, 80);
    const QFont font = ui::songFont(ui::FontStyle::Song10_5);
    auto *edit = new QLineEdit(&host);
    edit->setGeometry(10, 10, 8895 / ui::kTwipsPerPixel, 315 / ui::kTwipsPerPixel);
    edit->setFont(font);
    edit->setReadOnly(true);
    edit->setMaxLength(INT_MAX);
    auto *box = new ui::ReceiveBox(&host);
    box->setGeometry(10, 40, 8895 / ui::kTwipsPerPixel, 315 / ui::kTwipsPerPixel);
    box->setFont(font);
    host.show();
    QCoreApplication::processEvents();
    const AppendRun oldWay =
        appendInKiBs(text, options.oldCapSeconds, [edit](QByteArrayView chunk) {
            edit->setText(edit->text() + QString::fromLatin1(chunk));
        });
    edit->clear();
    const AppendRun newWay = appendInKiBs(text, options.oldCapSeconds,
                                          [box](QByteArrayView chunk) { box->append(chunk); });
    std::printf("   %10s | %12s %14s | %12s %14s | %12s\n", "text KiB", "line edit s",
                "last append ms", "Rev_Data s", "last append ms", "append ratio");
    for (const AppendPoint &n : newWay.points) {
        const auto o = std::find_if(oldWay.points.begin(), oldWay.points.end(),
                                    [&](const AppendPoint &p) { return p.size == n.size; });
        if (o != oldWay.points.end())
            std::printf("   %10lld | %12.3f %14.3f | %12.3f %14.3f | %11.0fx\n",
                        static_cast<long long>(n.size / 1024), o->totalSeconds, o->lastMs,
                        n.totalSeconds, n.lastMs, o->lastMs / std::max(n.lastMs, 1e-6));
        else
            std::printf("   %10lld | %12s %14s | %12.3f %14.3f |\n",
                        static_cast<long long>(n.size / 1024), "-", "-", n.totalSeconds, n.lastMs);
    }
    if (oldWay.stopped)
        std::printf(
            "   the line edit stopped at %lld KiB: %s (last append %.1f ms, %.1f s in all)\n",
            static_cast<long long>(oldWay.last.size / 1024),
            oldWay.slow ? "one append took over 100 ms" : "time cap reached", oldWay.last.lastMs,
            oldWay.last.totalSeconds);
    if (newWay.stopped)
        std::printf("   Rev_Data stopped at %lld KiB\n",
                    static_cast<long long>(newWay.last.size / 1024));
    std::printf("\n");

    // 6 and 7.
    bench::reportLargeText(*b.window->controls().Rev_Data, options.quick);

    const double listenedRate = bench::reportAccessibleFlood(
        *b.window->controls().Rev_Data,
        [&b](qsizetype n, quint32 seed) {
            const FloodRun run = flood(b, n, seed);
            return run.ok && run.intact ? run.seconds : -1.0;
        },
        options.quick);

    // Targets.
    const double perKiBRatio = perKiB64 > 0 ? perKiB4M / perKiB64 : 0;
    std::printf("Targets\n");
    std::printf("   sustained receive >= 100x line rate: %.0fx at 4 MiB, %.0fx slowest size   %s\n",
                rate4M / kLineRate, minRate / kLineRate, verdict(minRate / kLineRate >= 100));
    std::printf("   receive with an assistive tool listening >= 1000x line rate: %.0fx        %s\n",
                listenedRate / kLineRate, verdict(listenedRate / kLineRate >= 1000));
    std::printf("   per-KiB cost at 4 MiB within 1.5x of 64 KiB: %.2fx                     %s\n",
                perKiBRatio, verdict(perKiBRatio > 0 && perKiBRatio <= 1.5));
    std::printf("   no event-loop stall over 20 ms: worst %.2f ms                          %s\n",
                worstGap, verdict(allOk && worstGap <= 20));
    std::printf("   click to wire <= 0.5 ms median, synthetic: %.3f ms                     %s\n",
                click.medianMs, verdict(click.ok && click.medianMs <= 0.5));
    if (clicksUnderX.ran)
        std::printf("   click to wire <= 0.5 ms median, real click under X: %.3f ms           %s\n",
                    clicksUnderX.real.medianMs,
                    verdict(clicksUnderX.real.ok && clicksUnderX.real.medianMs <= 0.5));
    std::printf("   click to wire after 1 GiB received <= 1 ms median: %.3f ms             %s\n",
                bigClick.medianMs, verdict(bigClick.ok && bigClick.medianMs <= 1));
    bench::printStartupTargets(startup);
    b.window->Comm_Close();
    return 0;
}
