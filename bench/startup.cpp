// SPDX-FileCopyrightText: 2026 the alarm-tester authors
//
// SPDX-License-Identifier: MIT

#include "startup.h"

#include <QApplication>
#include <QLabel>
#include <QTimer>
#include <QWindow>
#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <random>
#include <thread>

#include "child.h"
#include "figures.h"
#include "ptyline.h"
#include "ui/appearance.h"
#include "ui/controltable.h"
#include "ui/mainwindow.h"

namespace bench {
namespace {

// The moment a plain window's first frame is on the screen: right after its
// first exposure has been painted and flushed, the point at which the
// program's window reports firstFrameShown().
class FirstFrame : public QObject
{
public:
    // Zero until the first frame is shown, so it also serves as the flag that stops a second
    // expose from counting and tells runStartupChild() whether there is anything to report.
    long long shownNs = 0;
    long hwmAtFirstFrameKiB = 0;
    long long cpuNs = 0; // CPU time of the whole process, all its threads

    // Needs a window handle that already exists, so call it after show(); the filter takes itself
    // off again at the first real exposure.
    void watch(QWindow *window) { window->installEventFilter(this); }
    void noteShown()
    {
        // The clock is read first, so the time spent reading the process status is not part of the
        // start-up figure.
        shownNs = nowNs();
        hwmAtFirstFrameKiB = readStatusKiB("VmHWM");
        timespec cpu{};
        ::clock_gettime(CLOCK_PROCESS_CPUTIME_ID, &cpu);
        cpuNs = static_cast<long long>(cpu.tv_sec) * 1000000000LL + cpu.tv_nsec;
        // Whatever the first frame set going finishes before the child ends.
        QTimer::singleShot(0, qApp, [] { QCoreApplication::quit(); });
    }

protected:
    // Delivers the expose event itself and only then takes the time, since a filter normally runs
    // before the window has painted. Returning true keeps Qt from delivering the same event again,
    // which would paint twice.
    bool eventFilter(QObject *watched, QEvent *event) override
    {
        if (event->type() != QEvent::Expose)
            return false;
        auto *window = static_cast<QWindow *>(watched);
        // The call goes through QObject, where event() is public; being virtual, it still reaches
        // the window's own handler.
        static_cast<QObject *>(window)->event(event);
        // An expose event is also sent when a window stops being exposed, so the state is checked
        // as well as the event type.
        if (window->isExposed() && !shownNs) {
            window->removeEventFilter(this);
            noteShown();
        }
        return true;
    }
};

// Both plain windows take the size of the program's window, so that differences in the figures do
// not come from the number of pixels painted. Any kind other than Label gives the empty window.
std::unique_ptr<QWidget> plainWindow(StartupKind kind, const char *face)
{
    auto shown = std::make_unique<QWidget>();
    shown->resize(ui::windowSize());
    shown->setWindowTitle(QStringLiteral("bare"));
    if (kind == StartupKind::Label) {
        auto *label = new QLabel(QStringLiteral("数据接收 0110001A0001000FD8"), shown.get());
        QFont font(QString::fromUtf8(face));
        font.setPointSizeF(10.5);
        label->setFont(font);
        label->move(24, 176);
    }
    return shown;
}

// An empty list gives all zeros; the early return matters because min_element() on it would yield
// an iterator that must not be dereferenced.
Spread spreadOf(std::vector<double> v)
{
    Spread s;
    if (v.empty())
        return s;
    s.median = median(v);
    s.low = *std::min_element(v.begin(), v.end());
    s.high = *std::max_element(v.begin(), v.end());
    return s;
}

// Divides entry by entry, so the two lists must hold the same round at the same index: window
// {110, 130} over label {100, 100} gives the quartiles of {1.1, 1.3}.
Quartiles ratioSpread(const std::vector<double> &window, const std::vector<double> &label)
{
    std::vector<double> r;
    for (std::size_t i = 0; i < window.size() && i < label.size(); ++i)
        r.push_back(window[i] / label[i]);
    return quartiles(r);
}

} // namespace

int runStartupChild(int argc, char **argv)
{
    if (argc < 4 || std::strcmp(argv[1], "--child-startup") != 0)
        return -1;
    const auto kind = static_cast<StartupKind>(std::atoi(argv[2]));
    // Taken by the parent just before it started this process, on the clock nowNs() reads here
    // too, so the differences below include the cost of creating the process.
    const long long start = std::atoll(argv[3]);
    const char *face = argc > 4 ? argv[4] : "";
    // Read before QApplication is constructed, so that main_ms leaves out Qt's own setup.
    const long long entered = nowNs();
    QApplication app(argc, argv);
    FirstFrame probe;
    std::unique_ptr<QWidget> shown;
    if (kind == StartupKind::Window) {
        // As the program's main() does.
        ui::startApplication(app);
        auto window = std::make_unique<ui::MainWindow>();
        QObject::connect(window.get(), &ui::MainWindow::firstFrameShown, &probe,
                         [&probe] { probe.noteShown(); });
        window->centreOnScreen();
        shown = std::move(window);
    } else {
        shown = plainWindow(kind, face);
    }
    const long long built = nowNs();
    shown->show();
    // The handle exists only once show() has created the native window. The program's window needs
    // no filter, as it reports its first frame by the signal connected above.
    if (kind != StartupKind::Window)
        probe.watch(shown->windowHandle());
    // Ends a child whose window never gets exposed, which would otherwise keep the event loop, and
    // the parent's round, waiting.
    QTimer::singleShot(20000, &app, [] { QCoreApplication::exit(2); });
    const int rc = app.exec();
    // A timed-out run ends here too: it returns 3 rather than the 2 given to exit(), and prints no
    // values, which measureStartup() counts as a failure.
    if (!probe.shownNs)
        return 3;
    // measureStartup() looks these names up, so a renamed key has to change there as well.
    printValues({{"shown_ms", ms(probe.shownNs - start)},
                 {"main_ms", ms(entered - start)},
                 {"built_ms", ms(built - start)},
                 {"hwm_kib", static_cast<double>(readStatusKiB("VmHWM"))},
                 {"hwm_first_kib", static_cast<double>(probe.hwmAtFirstFrameKiB)},
                 {"cpu_ms", ms(probe.cpuNs)}});
    return rc;
}

StartupFigures measureStartup(int runs, const std::string &face, int pauseMs)
{
    StartupFigures f;
    f.runs = runs;
    f.face = face;
    f.platforms.emplace_back("offscreen");
    if (std::getenv("DISPLAY"))
        f.platforms.emplace_back("xcb");
    // The pause comes before nowNs() is read for the child's arguments, so it does not count
    // towards the start-up time.
    const auto spawn = [&](const std::string &platform, int kind) {
        std::this_thread::sleep_for(std::chrono::milliseconds(pauseMs));
        return runSelf({"--child-startup", std::to_string(kind), std::to_string(nowNs()), face},
                       platform);
    };
    for (const std::string &platform : f.platforms) // warm the caches
        for (int k = 0; k < kStartupKinds; ++k)
            spawn(platform, k);

    // [platform][kind] -> one list per figure
    struct Lists {
        std::vector<double> shown, hwm, built, entered, cpu;
        bool ok = true;
    };
    std::vector<std::vector<Lists>> all(f.platforms.size(), std::vector<Lists>(kStartupKinds));
    // With both platforms this holds 2 x 3 = 6 starts, and each round runs the whole list once.
    std::vector<std::pair<std::size_t, int>> order; // (platform, kind)
    for (std::size_t p = 0; p < f.platforms.size(); ++p)
        for (int k = 0; k < kStartupKinds; ++k)
            order.emplace_back(p, k);
    // A fixed seed, so repeated runs go through the same sequence of orders.
    std::mt19937 random(4);
    // A kind with a failed child is reported as failed, without ratios.
    for (int i = 0; i < runs; ++i) {
        std::shuffle(order.begin(), order.end(), random);
        for (const auto &[p, k] : order) {
            const ChildOutput out = spawn(f.platforms[p], k);
            Lists &l = all[p][k];
            // One failure marks the kind as failed for the whole run. Later rounds still add their
            // values, but from then on an index in these lists no longer matches a round.
            if (!out.ok || !out.values.count("shown_ms")) {
                l.ok = false;
                continue;
            }
            l.shown.push_back(out.values.at("shown_ms"));
            l.hwm.push_back(out.values.at("hwm_first_kib"));
            l.built.push_back(out.values.at("built_ms"));
            l.entered.push_back(out.values.at("main_ms"));
            l.cpu.push_back(out.values.at("cpu_ms"));
        }
    }
    for (std::size_t p = 0; p < f.platforms.size(); ++p) {
        std::vector<StartupRow> rows(kStartupKinds);
        for (int k = 0; k < kStartupKinds; ++k) {
            const Lists &l = all[p][k];
            // Filled by position, so the order must follow StartupRow's fields: shown, peak
            // memory, built, main() entered, CPU time.
            rows[k] = {l.ok,
                       spreadOf(l.shown),
                       spreadOf(l.hwm),
                       spreadOf(l.built),
                       spreadOf(l.entered),
                       spreadOf(l.cpu)};
        }
        f.rows.push_back(rows);
        const Lists &label = all[p][static_cast<int>(StartupKind::Label)];
        const Lists &window = all[p][static_cast<int>(StartupKind::Window)];
        // Only when neither kind failed does each list hold one value per round, which
        // ratioSpread() relies on to pair them.
        const bool paired = label.ok && window.ok;
        f.timeRatio.push_back(paired ? ratioSpread(window.shown, label.shown) : Quartiles{});
        f.memoryRatio.push_back(paired ? ratioSpread(window.hwm, label.hwm) : Quartiles{});
    }
    return f;
}

void printStartup(const StartupFigures &f)
{
    std::printf(
        "4. Start-up, process start to the first frame on the screen, and peak memory at it\n"
        "   (child processes, shuffled in each of %d rounds, median [range]; the label is in %s)\n",
        f.runs, f.face.c_str());
    // Indexed by StartupKind's value, so the order must follow the enum.
    static const char *const names[kStartupKinds] = {"empty QWidget", "QWidget + one QLabel",
                                                     "alarm-tester window"};
    for (std::size_t p = 0; p < f.platforms.size(); ++p) {
        std::printf("   %s\n   %-22s %24s %8s %26s %8s\n", f.platforms[p].c_str(), "", "time ms",
                    "vs label", "VmHWM KiB", "vs label");
        const StartupRow &label = f.rows[p][static_cast<int>(StartupKind::Label)];
        for (int k = 0; k < kStartupKinds; ++k) {
            const StartupRow &r = f.rows[p][k];
            if (!r.ok) {
                std::printf("   %-22s FAILED: a child did not show its window\n", names[k]);
                continue;
            }
            // These ratios divide one median by the other and can differ from the per-round ones
            // further down: window {100, 200, 300} against label {100, 100, 300} gives 2.00x here,
            // but a median of 1.00x over the rounds.
            std::printf("   %-22s %7.1f [%6.1f – %6.1f] %7.2fx %8.0f [%6.0f – %6.0f] %7.2fx\n",
                        names[k], r.shownMs.median, r.shownMs.low, r.shownMs.high,
                        r.shownMs.median / label.shownMs.median, r.hwmKiB.median, r.hwmKiB.low,
                        r.hwmKiB.high, r.hwmKiB.median / label.hwmKiB.median);
        }
        std::printf("   medians, ms from the start to: main() entered, window built (not yet "
                    "shown), first frame;\n   and the child's CPU time at its first frame "
                    "(all its threads; less moved by a busy machine)\n");
        for (int k = 0; k < kStartupKinds; ++k) {
            const StartupRow &r = f.rows[p][k];
            if (r.ok)
                std::printf("   %-22s %7.1f %7.1f %7.1f   CPU %6.1f ms %5.2fx\n", names[k],
                            r.mainMs.median, r.builtMs.median, r.shownMs.median, r.cpuMs.median,
                            r.cpuMs.median / label.cpuMs.median);
        }
        const Quartiles &t = f.timeRatio[p], &m = f.memoryRatio[p];
        if (t.n)
            std::printf("   window / label per round, median [quartiles] {min – max}: time %.2fx "
                        "[%.2f – %.2f] {%.2f – %.2f}, memory %.2fx [%.2f – %.2f] {%.2f – %.2f}\n",
                        t.median, t.q1, t.q3, t.low, t.high, m.median, m.q1, m.q3, m.low, m.high);
    }
    std::printf("\n");
}

// Judges the ratio of the medians, not the per-round ratios. A label at 200 ms and a window at 226
// ms give 1.13x, which meets the offscreen limit of 1.15 and misses the 1.1 used for xcb.
void printStartupTargets(const StartupFigures &f)
{
    for (std::size_t p = 0; p < f.platforms.size(); ++p) {
        const StartupRow &label = f.rows[p][static_cast<int>(StartupKind::Label)];
        const StartupRow &win = f.rows[p][static_cast<int>(StartupKind::Window)];
        const bool ok = label.ok && win.ok;
        const double limit = f.platforms[p] == "offscreen" ? 1.15 : 1.1;
        const double memoryLimit = 1.1;
        // Zero stands for a failed kind and would pass the comparison by itself, so the verdicts
        // below test ok as well.
        const double t = ok ? win.shownMs.median / label.shownMs.median : 0;
        const double m = ok ? win.hwmKiB.median / label.hwmKiB.median : 0;
        std::printf("   %-9s start-up within %.2fx the label window: %.2fx             %s\n",
                    f.platforms[p].c_str(), limit, t, verdict(ok && t <= limit));
        std::printf("   %-9s peak memory within %.1fx the label window: %.2fx           %s\n",
                    f.platforms[p].c_str(), memoryLimit, m, verdict(ok && m <= memoryLimit));
    }
}

} // namespace bench
