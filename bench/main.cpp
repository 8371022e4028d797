// alarm-bench: figures for the window as the operator meets it.
//
//  1. Receive throughput end to end: a pseudo-terminal plays a device that
//     sends as fast as the window takes the bytes; the real window opened
//     the line with its Com_Open button, and every byte goes through the
//     serial control and the window's receive handler into Rev_Data.
//  2. The longest gap between ticks of a 1 ms timer during that flood.
//  3. Click to wire: from the release of SG_Cmd(0) to its first byte at the
//     far end of the line.
//  4. Start-up time and peak memory of the program against a bare Qt window,
//     each a child process of this one.
//  5. The receive text as a line edit, for comparison.
//
// Every figure comes with a ratio (to the line rate, to the smallest run, to
// a bare window, to a raw write on a pseudo-terminal) so that a busy machine
// does not mislead. Runs offscreen unless QT_QPA_PLATFORM says otherwise.
//
//   alarm-bench [--quick] [--verbose] [--old-cap SECONDS]
//   alarm-bench --child-window START_NS | --child-bare START_NS  (internal)
#include <QApplication>
#include <QComboBox>
#include <QEventLoop>
#include <QGroupBox>
#include <QLabel>
#include <QLineEdit>
#include <QMouseEvent>
#include <QPushButton>
#include <QRandomGenerator>
#include <QScreen>
#include <QTimer>
#include <QWindow>
#include <algorithm>
#include <atomic>
#include <climits>
#include <condition_variable>
#include <cstdio>
#include <cstring>
#include <fcntl.h>
#include <fstream>
#include <memory>
#include <mutex>
#include <poll.h>
#include <spawn.h>
#include <string>
#include <sys/resource.h>
#include <sys/wait.h>
#include <thread>
#include <unistd.h>
#include <vector>

#include "accessibleflood.h"
#include "ptyline.h"
#include "serial/serialcontrol.h"
#include "ui/appearance.h"
#include "ui/controltable.h"
#include "ui/mainwindow.h"
#include "ui/prompter.h"
#include "ui/receivebox.h"

extern char **environ;

namespace {

using bench::nowNs;

// 115200 baud, 8 data bits, no parity, one stop bit: ten bits a byte.
constexpr double kLineRate = 115200.0 / 10.0;

double ms(long long ns)
{
    return static_cast<double>(ns) / 1e6;
}

template<typename T> T median(std::vector<T> v)
{
    std::sort(v.begin(), v.end());
    return v.empty() ? T{} : v[v.size() / 2];
}

const char *verdict(bool met)
{
    return met ? "MET" : "MISSED";
}

long readStatusKiB(const char *field)
{
    std::ifstream status("/proc/self/status");
    std::string line;
    const std::string key = std::string(field) + ":";
    while (std::getline(status, line)) {
        if (line.compare(0, key.size(), key) == 0)
            return std::atol(line.c_str() + key.size());
    }
    return -1;
}

QByteArray randomBytes(qsizetype n, quint32 seed)
{
    QByteArray bytes(n, Qt::Uninitialized);
    QRandomGenerator random(seed);
    random.fillRange(reinterpret_cast<quint32 *>(bytes.data()), n / 4);
    for (qsizetype i = n / 4 * 4; i < n; ++i)
        bytes[i] = static_cast<char>(random.bounded(256));
    return bytes;
}

// Answers every question with yes and prints serial errors.
class QuietPrompter : public ui::Prompter
{
public:
    bool confirm(QWidget *, const QString &) override { return true; }
    void serialError(QWidget *, const QString &message) override
    {
        std::fprintf(stderr, "serial error: %s\n", qPrintable(message));
    }
};

// ---- 4. Start-up, in child processes ---------------------------------------------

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

enum class Child { Window, Bare, BareText };

int runChild(int argc, char **argv, Child kind)
{
    const long long start = std::atoll(argv[2]);
    const long long entered = nowNs();
    QApplication app(argc, argv);
    const long long appMade = nowNs();
    long long lookDone = appMade;
    std::unique_ptr<QWidget> shown;
    if (kind == Child::Window) {
        // As the program's main() does.
        QApplication::setApplicationName(QStringLiteral("alarm-tester"));
        ui::installApplicationLook(app);
        lookDone = nowNs();
        auto main = std::make_unique<ui::MainWindow>();
        if (const QScreen *screen = main->screen()) {
            QRect frame = main->frameGeometry();
            frame.moveCenter(screen->availableGeometry().center());
            main->move(frame.topLeft());
        }
        shown = std::move(main);
    } else {
        if (kind == Child::BareText) {
            // The same font set-up and one line in the window's face: what
            // any window showing Chinese text in 宋体 pays for fonts.
            ui::installApplicationLook(app);
            lookDone = nowNs();
        }
        shown = std::make_unique<QWidget>();
        shown->resize(10200 / ui::kTwipsPerPixel, 7845 / ui::kTwipsPerPixel);
        shown->setWindowTitle(QStringLiteral("bare"));
        if (kind == Child::BareText) {
            auto *label = new QLabel(QStringLiteral("数据接收 0110001A0001000FD8"), shown.get());
            label->setFont(ui::songFont(ui::FontStyle::Song10_5));
            label->move(24, 176);
        }
    }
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

struct ChildRun {
    bool ok = false;
    double shownMs = 0;
    // Process start to main(), to QApplication made, to the look installed,
    // to the window built (not yet shown).
    double mainMs = 0, appMs = 0, lookMs = 0, builtMs = 0;
    long maxrssKiB = 0; // getrusage of the child, from wait4
    long hwmKiB = 0;    // the child's own VmHWM
};

ChildRun spawnChild(const char *mode)
{
    ChildRun run;
    char exe[PATH_MAX] = {};
    if (::readlink("/proc/self/exe", exe, sizeof exe - 1) <= 0)
        return run;
    int out[2];
    if (::pipe2(out, O_CLOEXEC) != 0)
        return run;
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_adddup2(&actions, out[1], STDOUT_FILENO);
    char start[32];
    std::snprintf(start, sizeof start, "%lld", nowNs());
    char *args[] = {exe, const_cast<char *>(mode), start, nullptr};
    pid_t pid = 0;
    const int spawned = posix_spawn(&pid, exe, &actions, nullptr, args, environ);
    posix_spawn_file_actions_destroy(&actions);
    ::close(out[1]);
    std::string text;
    if (spawned == 0) {
        char buffer[256];
        ssize_t n;
        while ((n = ::read(out[0], buffer, sizeof buffer)) > 0)
            text.append(buffer, static_cast<size_t>(n));
    }
    ::close(out[0]);
    if (spawned != 0)
        return run;
    int status = 0;
    rusage usage{};
    ::wait4(pid, &status, 0, &usage);
    long long shown = -1, entered = 0, app = 0, look = 0, built = 0;
    long hwm = -1;
    if (std::sscanf(text.c_str(),
                    "shown_ns=%lld hwm_kib=%ld main_ns=%lld app_ns=%lld look_ns=%lld built_ns=%lld",
                    &shown, &hwm, &entered, &app, &look, &built)
            == 6
        && shown > 0 && WIFEXITED(status) && WEXITSTATUS(status) == 0) {
        run.ok = true;
        run.shownMs = ms(shown);
        run.mainMs = ms(entered);
        run.appMs = ms(app);
        run.lookMs = ms(look);
        run.builtMs = ms(built);
        run.hwmKiB = hwm;
        run.maxrssKiB = usage.ru_maxrss;
    }
    return run;
}

struct StartupFigures {
    int runs = 0;
    bool ok = false;
    long parentHwm = 0;
    // Bare window, bare window with a line of text, the program's window:
    // medians of every figure.
    ChildRun kinds[3];
};

StartupFigures measureStartup(int runs)
{
    static const char *const modes[3] = {"--child-bare", "--child-bare-text", "--child-window"};
    StartupFigures f;
    f.runs = runs;
    // A spawned child's ru_maxrss can never be below what its parent had
    // touched when it was spawned; this runs before the parent grows.
    f.parentHwm = readStatusKiB("VmHWM");
    for (const char *mode : modes)
        spawnChild(mode); // warm the caches
    std::vector<ChildRun> all[3];
    for (int i = 0; i < runs; ++i) {
        for (int k = 0; k < 3; ++k) {
            const ChildRun run = spawnChild(modes[k]);
            if (!run.ok)
                return f;
            all[k].push_back(run);
        }
    }
    for (int k = 0; k < 3; ++k) {
        auto pick = [&](auto field) {
            std::vector<std::decay_t<decltype(all[k][0].*field)>> v;
            for (const ChildRun &r : all[k])
                v.push_back(r.*field);
            return median(v);
        };
        ChildRun &m = f.kinds[k];
        m.ok = true;
        m.shownMs = pick(&ChildRun::shownMs);
        m.mainMs = pick(&ChildRun::mainMs);
        m.appMs = pick(&ChildRun::appMs);
        m.lookMs = pick(&ChildRun::lookMs);
        m.builtMs = pick(&ChildRun::builtMs);
        m.maxrssKiB = pick(&ChildRun::maxrssKiB);
        m.hwmKiB = pick(&ChildRun::hwmKiB);
    }
    f.ok = true;
    return f;
}

// ---- The window on a pseudo-terminal --------------------------------------------

struct Bench {
    explicit Bench(bench::PortLinks &portLinks) : links(portLinks) {}
    bench::PortLinks &links; // made before the window: its port map reads them
    bench::PtyLine line;
    std::unique_ptr<ui::MainWindow> window;

    bool open()
    {
        if (!links.isValid() || !line.isValid() || !links.link(1, line.slavePath()))
            return false;
        window = std::make_unique<ui::MainWindow>(std::make_unique<QuietPrompter>());
        window->setEndProgram([] {});
        window->show();
        for (int i = 0; i < 200 && !(window->windowHandle() && window->windowHandle()->isExposed());
             ++i) {
            QCoreApplication::processEvents(QEventLoop::AllEvents, 10);
        }
        ui::Controls &c = window->controls();
        c.Combo_CKH->setCurrentIndex(c.Combo_CKH->findText(QStringLiteral("COM1")));
        c.Combo_BTL->setCurrentIndex(c.Combo_BTL->findText(QStringLiteral("115200")));
        c.Com_Open->click();
        QCoreApplication::processEvents();
        return window->MSComm1().portOpen() && c.Frm_Cmd_02->isVisible();
    }
};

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

// ---- 3. Click to wire -----------------------------------------------------------

// Notes when bytes arrive at a master end, on its own thread.
class Arrivals
{
public:
    explicit Arrivals(int fd) : m_fd(fd), m_thread([this] { run(); }) {}
    ~Arrivals()
    {
        m_stop = true;
        m_thread.join();
    }
    void expect(long long count, QEventLoop *loop)
    {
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
            const long long t = nowNs();
            const ssize_t n = ::read(m_fd, buffer, sizeof buffer);
            if (n <= 0)
                continue;
            long long none = 0;
            m_first.compare_exchange_strong(none, t);
            const long long before = m_count.fetch_add(n);
            if (before < m_expect && before + n >= m_expect) {
                if (QEventLoop *loop = m_loop.load())
                    QMetaObject::invokeMethod(loop, "quit", Qt::QueuedConnection);
            }
        }
    }

    int m_fd;
    std::atomic<bool> m_stop{false};
    std::atomic<long long> m_first{0};
    std::atomic<long long> m_count{0};
    std::atomic<long long> m_expect{LLONG_MAX};
    std::atomic<QEventLoop *> m_loop{nullptr};
    std::thread m_thread;
};

void settle()
{
    for (int i = 0; i < 3; ++i) {
        QCoreApplication::processEvents();
        std::this_thread::sleep_for(std::chrono::microseconds(500));
    }
}

struct ClickFigures {
    bool ok = false;
    int clicks = 0;
    double medianMs = 0, p90Ms = 0, worstMs = 0;
    double toSerialMedianMs = 0; // click to the bytes handed to the serial control
    double writtenMedianMs = 0;  // click to the serial port reporting them written
    double rawMedianMs = 0;      // a raw write on another pseudo-terminal to its far end
};

ClickFigures clickToWire(Bench &b, int clicks)
{
    ClickFigures f;
    f.clicks = clicks;
    ui::Controls &c = b.window->controls();
    serial::SerialControl &comm = b.window->MSComm1();
    QPushButton *button = c.SG_Cmd[0];
    b.line.drain();
    c.Rev_Data->clearText();

    long long queuedNs = 0, writtenNs = 0;
    QEventLoop loop; // also the context of the connections: they end with it
    QObject::connect(&comm, &serial::SerialControl::outputQueued, &loop,
                     [&] { queuedNs = nowNs(); });
    QObject::connect(&comm, &serial::SerialControl::onComm, &loop, [&] {
        if (comm.commEvent() == serial::kEvSend && !writtenNs)
            writtenNs = nowNs();
    });

    QTimer giveUp;
    giveUp.setSingleShot(true);
    QObject::connect(&giveUp, &QTimer::timeout, &loop, &QEventLoop::quit);

    std::vector<double> total, toSerial, written, raw;
    long long frameLength = 0;
    {
        Arrivals arrivals(b.line.master());
        for (int i = 0; i < clicks + 1; ++i) {
            settle();
            arrivals.expect(frameLength ? frameLength : 1, &loop);
            queuedNs = writtenNs = 0;
            const QPointF at = QRectF(button->rect()).center();
            const QPointF global = button->mapToGlobal(at);
            QMouseEvent press(QEvent::MouseButtonPress, at, global, Qt::LeftButton, Qt::LeftButton,
                              Qt::NoModifier);
            QMouseEvent release(QEvent::MouseButtonRelease, at, global, Qt::LeftButton,
                                Qt::NoButton, Qt::NoModifier);
            QCoreApplication::sendEvent(button, &press);
            const long long clickNs = nowNs();
            QCoreApplication::sendEvent(button, &release);
            giveUp.start(2000);
            loop.exec();
            giveUp.stop();
            if (!arrivals.firstNs())
                return f;
            if (!frameLength) { // the first click learns the frame's length
                settle();
                frameLength = arrivals.count();
                continue;
            }
            total.push_back(ms(arrivals.firstNs() - clickNs));
            if (queuedNs)
                toSerial.push_back(ms(queuedNs - clickNs));
            if (writtenNs)
                written.push_back(ms(writtenNs - clickNs));
        }
    }
    {
        // The same frame length written straight onto a pseudo-terminal.
        bench::PtyLine other;
        Arrivals arrivals(other.master());
        const QByteArray frame(static_cast<qsizetype>(frameLength), '\x55');
        for (int i = 0; i < clicks; ++i) {
            settle();
            arrivals.expect(frameLength, &loop);
            const long long startNs = nowNs();
            if (::write(other.slave(), frame.constData(), static_cast<size_t>(frame.size()))
                != frame.size())
                return f;
            giveUp.start(2000);
            loop.exec();
            giveUp.stop();
            if (!arrivals.firstNs())
                return f;
            raw.push_back(ms(arrivals.firstNs() - startNs));
        }
    }
    std::sort(total.begin(), total.end());
    f.medianMs = median(total);
    f.p90Ms = total[total.size() * 9 / 10];
    f.worstMs = total.back();
    f.toSerialMedianMs = median(toSerial);
    f.writtenMedianMs = median(written);
    f.rawMedianMs = median(raw);
    f.ok = true;
    return f;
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
    if (argc == 3 && std::strcmp(argv[1], "--child-window") == 0)
        return runChild(argc, argv, Child::Window);
    if (argc == 3 && std::strcmp(argv[1], "--child-bare") == 0)
        return runChild(argc, argv, Child::Bare);
    if (argc == 3 && std::strcmp(argv[1], "--child-bare-text") == 0)
        return runChild(argc, argv, Child::BareText);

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
    // Start-up first, while this process is still small (see measureStartup).
    const StartupFigures startup = measureStartup(options.quick ? 3 : 10);

    QApplication app(argc, argv);
    ui::installApplicationLook(app);
    std::printf("alarm-bench: platform %s, %u cores, %s build, Qt %s\n\n",
                qPrintable(QGuiApplication::platformName()), std::thread::hardware_concurrency(),
                ALARM_BENCH_BUILD_TYPE, qVersion());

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
    const ClickFigures click = clickToWire(b, options.quick ? 200 : 1000);
    std::printf("3. Click to wire: release of SG_Cmd(0) to its first byte at the far end\n");
    if (click.ok) {
        std::printf("   %d clicks: median %.3f ms, 90%% %.3f ms, worst %.3f ms\n", click.clicks,
                    click.medianMs, click.p90Ms, click.worstMs);
        std::printf("   of which: to the serial control %.3f ms, until written %.3f ms (medians)\n",
                    click.toSerialMedianMs, click.writtenMedianMs);
        std::printf("   a raw write on a pseudo-terminal to its far end: median %.3f ms; "
                    "click is %.1fx that\n\n",
                    click.rawMedianMs, click.medianMs / click.rawMedianMs);
    } else {
        std::printf("   FAILED: the frame did not reach the line\n\n");
    }

    // 4.
    std::printf(
        "4. Start-up, process start to the window painted (child processes, median of %d)\n",
        startup.runs);
    if (startup.ok) {
        const ChildRun &bare = startup.kinds[0];
        const ChildRun &text = startup.kinds[1];
        const ChildRun &win = startup.kinds[2];
        static const char *const names[3] = {"bare Qt window", "bare window + Song text",
                                             "alarm-tester window"};
        std::printf("   %-26s %9s %9s %14s %10s %9s\n", "", "time ms", "vs bare", "ru_maxrss KiB",
                    "vs bare", "VmHWM KiB");
        for (int k = 0; k < 3; ++k) {
            const ChildRun &r = startup.kinds[k];
            std::printf("   %-26s %9.1f %8.2fx %14ld %9.2fx %9ld\n", names[k], r.shownMs,
                        r.shownMs / bare.shownMs, r.maxrssKiB,
                        double(r.maxrssKiB) / double(bare.maxrssKiB), r.hwmKiB);
        }
        std::printf("   window against bare + text: time %.2fx, memory %.2fx\n",
                    win.shownMs / text.shownMs, double(win.maxrssKiB) / double(text.maxrssKiB));
        std::printf("   ms from process start to: %-9s %8s %12s %8s %8s %8s\n", "", "main()",
                    "QApplication", "fonts", "built", "painted");
        for (int k = 0; k < 3; ++k) {
            const ChildRun &r = startup.kinds[k];
            std::printf("   %-36s %8.1f %12.1f %8.1f %8.1f %8.1f\n", names[k], r.mainMs, r.appMs,
                        r.lookMs, r.builtMs, r.shownMs);
        }
        std::printf("   (this process had touched %ld KiB when it spawned them)\n\n",
                    startup.parentHwm);
    } else {
        std::printf("   FAILED: a child did not show its window\n\n");
    }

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
    std::printf("   click to wire <= 1 ms median: %.3f ms                                 %s\n",
                click.medianMs, verdict(click.ok && click.medianMs <= 1));
    if (startup.ok) {
        const double t = startup.kinds[2].shownMs / startup.kinds[0].shownMs;
        const double m = double(startup.kinds[2].maxrssKiB) / double(startup.kinds[0].maxrssKiB);
        std::printf(
            "   start-up within 1.2x a bare window: %.2fx                              %s\n", t,
            verdict(t <= 1.2));
        std::printf(
            "   peak memory within 1.2x a bare window: %.2fx                           %s\n", m,
            verdict(m <= 1.2));
    }
    b.window->Comm_Close();
    return 0;
}
