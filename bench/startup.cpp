#include "startup.h"

#include <QApplication>
#include <QLabel>
#include <QScreen>
#include <QTimer>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <sys/wait.h>
#include <type_traits>
#include <vector>

#include "common.h"
#include "ptyline.h"
#include "ui/appearance.h"
#include "ui/controltable.h"
#include "ui/mainwindow.h"

namespace bench {
namespace {

const char *const kModes[3] = {"--child-bare", "--child-bare-text", "--child-window"};
const Child kKinds[3] = {Child::Bare, Child::BareText, Child::Window};

// Notes the end of the window's first paint, then quits.
class FirstPaint : public QObject
{
public:
    long long shownNs = 0;

protected:
    bool eventFilter(QObject *, QEvent *event) override
    {
        if (event->type() == QEvent::Paint && !m_seen) {
            m_seen = true;
            // Runs once the whole window has been painted.
            QTimer::singleShot(0, this, [this] {
                shownNs = nowNs();
                QCoreApplication::quit();
            });
        }
        return false;
    }

private:
    bool m_seen = false;
};

// As the program's main() does; lookNs is when the look was installed.
std::unique_ptr<QWidget> programWindow(QApplication &app, long long &lookNs)
{
    QApplication::setApplicationName(QStringLiteral("alarm-tester"));
    ui::installApplicationLook(app);
    lookNs = nowNs();
    auto main = std::make_unique<ui::MainWindow>();
    if (const QScreen *screen = main->screen()) {
        QRect frame = main->frameGeometry();
        frame.moveCenter(screen->availableGeometry().center());
        main->move(frame.topLeft());
    }
    return main;
}

// A window of the program's size; with text, the same font set-up and one
// line in the window's face: what any window showing Chinese text in 宋体
// pays for fonts.
std::unique_ptr<QWidget> bareWindow(QApplication &app, bool withText, long long &lookNs)
{
    if (withText) {
        ui::installApplicationLook(app);
        lookNs = nowNs();
    }
    auto shown = std::make_unique<QWidget>();
    shown->resize(10200 / ui::kTwipsPerPixel, 7845 / ui::kTwipsPerPixel);
    shown->setWindowTitle(QStringLiteral("bare"));
    if (withText) {
        auto *label = new QLabel(QStringLiteral("数据接收 0110001A0001000FD8"), shown.get());
        label->setFont(ui::songFont(ui::FontStyle::Song10_5));
        label->move(24, 176);
    }
    return shown;
}

// What a child prints, in ns from just before its spawn (VmHWM in KiB).
struct ChildReport {
    long long shown = -1, entered = 0, app = 0, look = 0, built = 0;
    long hwm = -1;
};

ChildRun spawnChild(const char *mode)
{
    ChildRun run;
    const SelfRun child = spawnSelf(mode);
    if (!child.spawned)
        return run;
    ChildReport r;
    if (std::sscanf(child.output.c_str(),
                    "shown_ns=%lld hwm_kib=%ld main_ns=%lld app_ns=%lld look_ns=%lld built_ns=%lld",
                    &r.shown, &r.hwm, &r.entered, &r.app, &r.look, &r.built)
            == 6
        && r.shown > 0 && WIFEXITED(child.status) && WEXITSTATUS(child.status) == 0) {
        run.ok = true;
        run.shownMs = ms(r.shown);
        run.mainMs = ms(r.entered);
        run.appMs = ms(r.app);
        run.lookMs = ms(r.look);
        run.builtMs = ms(r.built);
        run.hwmKiB = r.hwm;
        run.maxrssKiB = child.usage.ru_maxrss;
    }
    return run;
}

// The median of every figure of runs.
ChildRun medians(const std::vector<ChildRun> &runs)
{
    auto pick = [&](auto field) {
        std::vector<std::decay_t<decltype(runs[0].*field)>> v;
        v.reserve(runs.size());
        for (const ChildRun &r : runs)
            v.push_back(r.*field);
        return median(v);
    };
    ChildRun m;
    m.ok = true;
    m.shownMs = pick(&ChildRun::shownMs);
    m.mainMs = pick(&ChildRun::mainMs);
    m.appMs = pick(&ChildRun::appMs);
    m.lookMs = pick(&ChildRun::lookMs);
    m.builtMs = pick(&ChildRun::builtMs);
    m.maxrssKiB = pick(&ChildRun::maxrssKiB);
    m.hwmKiB = pick(&ChildRun::hwmKiB);
    return m;
}

} // namespace

std::optional<Child> childAsked(int argc, char **argv)
{
    for (int k = 0; k < 3 && argc == 3; ++k) {
        if (std::strcmp(argv[1], kModes[k]) == 0)
            return kKinds[k];
    }
    return std::nullopt;
}

int runChild(int argc, char **argv, Child kind)
{
    const long long start = std::atoll(argv[2]);
    const long long entered = nowNs();
    QApplication app(argc, argv);
    const long long appMade = nowNs();
    long long lookDone = appMade;
    const std::unique_ptr<QWidget> shown = kind == Child::Window
        ? programWindow(app, lookDone)
        : bareWindow(app, kind == Child::BareText, lookDone);
    const long long built = nowNs();
    FirstPaint probe;
    shown->installEventFilter(&probe);
    shown->show();
    QTimer::singleShot(20000, &app, [] { QCoreApplication::exit(2); });
    const int rc = app.exec();
    std::printf("shown_ns=%lld hwm_kib=%ld main_ns=%lld app_ns=%lld look_ns=%lld built_ns=%lld\n",
                probe.shownNs ? probe.shownNs - start : -1, readStatusKiB("VmHWM"), entered - start,
                appMade - start, lookDone - start, built - start);
    std::fflush(stdout);
    return rc;
}

StartupFigures measureStartup(int runs)
{
    StartupFigures f;
    f.runs = runs;
    // A spawned child's ru_maxrss can never be below what its parent had
    // touched when it was spawned; this runs before the parent grows.
    f.parentHwm = readStatusKiB("VmHWM");
    for (const char *mode : kModes)
        spawnChild(mode); // warm the caches
    std::vector<ChildRun> all[3];
    for (int i = 0; i < runs; ++i) {
        for (int k = 0; k < 3; ++k) {
            const ChildRun run = spawnChild(kModes[k]);
            if (!run.ok)
                return f;
            all[k].push_back(run);
        }
    }
    for (int k = 0; k < 3; ++k)
        f.kinds[k] = medians(all[k]);
    f.ok = true;
    return f;
}

void reportStartup(const StartupFigures &f)
{
    std::printf(
        "4. Start-up, process start to the window painted (child processes, median of %d)\n",
        f.runs);
    if (!f.ok) {
        std::printf("   FAILED: a child did not show its window\n\n");
        return;
    }
    static const char *const names[3] = {"bare Qt window", "bare window + Song text",
                                         "alarm-tester window"};
    const ChildRun &bare = f.kinds[0];
    const ChildRun &text = f.kinds[1];
    const ChildRun &win = f.kinds[2];
    std::printf("   %-26s %9s %9s %14s %10s %9s\n", "", "time ms", "vs bare", "ru_maxrss KiB",
                "vs bare", "VmHWM KiB");
    for (int k = 0; k < 3; ++k) {
        const ChildRun &r = f.kinds[k];
        std::printf("   %-26s %9.1f %8.2fx %14ld %9.2fx %9ld\n", names[k], r.shownMs,
                    r.shownMs / bare.shownMs, r.maxrssKiB,
                    double(r.maxrssKiB) / double(bare.maxrssKiB), r.hwmKiB);
    }
    std::printf("   window against bare + text: time %.2fx, memory %.2fx\n",
                win.shownMs / text.shownMs, double(win.maxrssKiB) / double(text.maxrssKiB));
    std::printf("   ms from process start to: %-9s %8s %12s %8s %8s %8s\n", "", "main()",
                "QApplication", "fonts", "built", "painted");
    for (int k = 0; k < 3; ++k) {
        const ChildRun &r = f.kinds[k];
        std::printf("   %-36s %8.1f %12.1f %8.1f %8.1f %8.1f\n", names[k], r.mainMs, r.appMs,
                    r.lookMs, r.builtMs, r.shownMs);
    }
    std::printf("   (this process had touched %ld KiB when it spawned them)\n\n", f.parentHwm);
}

void printStartupTargets(const StartupFigures &f)
{
    if (!f.ok)
        return;
    const double t = f.kinds[2].shownMs / f.kinds[0].shownMs;
    const double m = double(f.kinds[2].maxrssKiB) / double(f.kinds[0].maxrssKiB);
    std::printf("   start-up within 1.2x a bare window: %.2fx                              %s\n", t,
                verdict(t <= 1.2));
    std::printf("   peak memory within 1.2x a bare window: %.2fx                           %s\n", m,
                verdict(m <= 1.2));
}

} // namespace bench
