// SPDX-FileCopyrightText: 2026 the alarm-tester authors
//
// SPDX-License-Identifier: MIT

// alarm-bench-user: what a user meets, measured from outside the program.
//
// A. Click and keys to the wire. Each window runs in a process of its own on
//    the X display: the program's window as main() makes it, opened on a
//    pseudo-terminal; alarm-bench-bare-click, a bare Qt window whose button
//    writes a frame of the same length with write(2) from its mouse release,
//    Space's release and Enter's press, twice: plain, and with a mnemonic
//    on its button as the program's window has one; and alarm-bench-bare-x, an Xlib
//    window that does the same, the floor of any X client. This process is
//    the user: it moves the pointer onto the button and presses and releases
//    it through XTest (or gives the window the keyboard focus and presses
//    Space or Enter), and it holds the far end of each window's line and
//    notes when the first byte arrives. Each round launches the four, in
//    shuffled order with a pause between the launches, and with all up runs
//    the actions on them in one shuffled list. Run it under taskset with the
//    X server (taskset -c 0-3 xvfb-run ...) so that every program compared
//    and the server share the same cores.
// B. Start-up to the first painted frame and peak memory at it, against a
//    bare window with one label of Chinese text in the same face, offscreen
//    and under X, shuffled (startup.h).
//
//   alarm-bench-user [--quick] [--rounds N] [--clicks N] [--keys N]
//                    [--startup-runs N] [--no-startup] [--no-clicks]
//                    [--bare-qserialport] [--window-bare-handler]
//   alarm-bench-user --child-window | --child-startup ...  (internal)
//   ALARM_BENCH_WRAP="valgrind --tool=callgrind ..." alarm-bench-user ...
//     (every window of section A run under that command, for a profile)
#include <QApplication>
#include <QComboBox>
#include <QGroupBox>
#include <QKeyEvent>
#include <QScreen>
#include <QSocketNotifier>
#include <QTimer>
#include <QWindow>
#include <algorithm>
#include <array>
#include <cerrno>
#include <chrono>
#include <climits>
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fcntl.h>
#include <fstream>
#include <functional>
#include <map>
#include <poll.h>
#include <random>
#include <spawn.h>
#include <sstream>
#include <string>
#include <sys/wait.h>
#include <thread>
#include <utility>
#include <unistd.h>
#include <vector>

#include "child.h"
#include "fakepointer.h"
#include "figures.h"
#include "ptyline.h"
#include "startup.h"
#include "protocol/commandset.h"
#include "ui/appearance.h"
#include "ui/controltable.h"
#include "ui/mainwindow.h"
#include "serial/serialcontrol.h"
#include "ui/songface.h"

extern char **environ;

namespace bench {
namespace {

constexpr unsigned long kKeySpace = 0x20;    // XK_space
constexpr unsigned long kKeyReturn = 0xff0d; // XK_Return

void sleepMs(int msToSleep)
{
    std::this_thread::sleep_for(std::chrono::milliseconds(msToSleep));
}

// ---- the window's side ----------------------------------------------------

// Quits the application once standard input ends (the parent closed it).
void quitWhenInputEnds(QApplication &app, QSocketNotifier &input)
{
    QObject::connect(&input, &QSocketNotifier::activated, &app, [&input] {
        char buffer[64];
        if (::read(STDIN_FILENO, buffer, sizeof buffer) <= 0) {
            input.setEnabled(false);
            QCoreApplication::quit();
        }
    });
}

// Notes when the button receives a press or release, before it handles it,
// and, once bytes have been handed to the line, prints both times as
// "stamp=1 event_ns=E handed_ns=H" on the next event-loop turn.
class InputStamp : public QObject
{
public:
    void handed()
    {
        const long long handedNs = nowNs();
        QTimer::singleShot(0, this, [this, handedNs] {
            std::printf("stamp=1 event_ns=%lld handed_ns=%lld\n", m_eventNs, handedNs);
            std::fflush(stdout);
            m_eventNs = 0; // a write with no event at the button says 0
        });
    }

protected:
    bool eventFilter(QObject *, QEvent *event) override
    {
        switch (event->type()) {
        case QEvent::MouseButtonPress:
        case QEvent::MouseButtonRelease:
        case QEvent::KeyPress:
        case QEvent::KeyRelease:
            m_eventNs = nowNs();
            break;
        default:
            break;
        }
        return false;
    }

private:
    long long m_eventNs = 0;
};

// The descriptor of the window's open serial line: the one pseudo-terminal
// among the process's descriptors.
int openLineDescriptor()
{
    for (int fd = 0; fd < 256; ++fd) {
        char link[64];
        char target[256];
        std::snprintf(link, sizeof link, "/proc/self/fd/%d", fd);
        const ssize_t n = ::readlink(link, target, sizeof target - 1);
        if (n > 0 && std::strncmp(target, "/dev/pts/", 9) == 0)
            return fd;
    }
    return -1;
}

// With --bare-handler, the window's SG_Cmd(0) has the bare window's handler
// in front of its own: Enter's press is written with write(2) on the line's
// descriptor as the button gets it, and goes no further. What is left
// against the bare window is then Qt delivering the key in this window.
class BareEnter : public QObject
{
public:
    BareEnter(int fd, qsizetype frameBytes, std::function<void()> handed)
        : m_fd(fd),
          m_frame(frameBytes, '\x01'),
          m_handed(std::move(handed))
    {}

protected:
    bool eventFilter(QObject *, QEvent *event) override
    {
        if (event->type() != QEvent::KeyPress)
            return false;
        const auto *key = static_cast<QKeyEvent *>(event);
        if ((key->key() != Qt::Key_Return && key->key() != Qt::Key_Enter) || key->isAutoRepeat())
            return false;
        for (qsizetype at = 0; at < m_frame.size();) {
            const ssize_t n =
                ::write(m_fd, m_frame.constData() + at, static_cast<size_t>(m_frame.size() - at));
            if (n <= 0)
                break;
            at += n;
        }
        m_handed();
        return true;
    }

private:
    int m_fd;
    QByteArray m_frame;
    std::function<void()> m_handed;
};

// "--child-window [--bare-handler]": the program's window as main() makes
// it, its port opened on COM1 (the parent's link) at 115200 baud with
// Com_Open, then "ready=1 x=X y=Y" for SG_Cmd(0)'s centre on the screen.
int runWindowChild(int argc, char **argv)
{
    if (argc < 2 || std::strcmp(argv[1], "--child-window") != 0)
        return -1;
    const bool bareHandler = argc >= 3 && std::strcmp(argv[2], "--bare-handler") == 0;
    QApplication app(argc, argv);
    ui::startApplication(app);
    ui::MainWindow window;
    window.centreOnScreen();
    // At the top left instead, so that the bare window fits beside it.
    window.move(window.screen()->availableGeometry().topLeft());
    window.show();
    QSocketNotifier input(STDIN_FILENO, QSocketNotifier::Read);
    quitWhenInputEnds(app, input);
    InputStamp stamp;
    QObject::connect(&window.MSComm1(), &serial::SerialControl::outputQueued, &app,
                     [&stamp] { stamp.handed(); });
    QTimer ready;
    bool opened = false;
    QObject::connect(&ready, &QTimer::timeout, &app, [&] {
        if (!window.windowHandle() || !window.windowHandle()->isExposed())
            return;
        ui::Controls &c = window.controls();
        if (!opened) {
            opened = true;
            // Kept there should the window have placed itself on showing.
            window.move(window.screen()->availableGeometry().topLeft());
            c.Combo_CKH->setCurrentIndex(c.Combo_CKH->findText(QStringLiteral("COM1")));
            c.Combo_BTL->setCurrentIndex(c.Combo_BTL->findText(QStringLiteral("115200")));
            c.Com_Open->click();
            return;
        }
        if (!window.MSComm1().portOpen() || !c.Frm_Cmd_02->isVisible()) {
            std::printf("ready=0\n");
            std::fflush(stdout);
            ready.stop();
            return;
        }
        ready.stop();
        QPushButton *off = c.commandButton(protocol::CommandId::Off);
        if (bareHandler) {
            const protocol::Bytes frame = protocol::lineBytes(
                protocol::command(protocol::CommandId::Off), protocol::CommandInput{});
            // Filters run last installed first: the stamp's goes on after.
            auto *bare = new BareEnter(openLineDescriptor(), static_cast<qsizetype>(frame.size()),
                                       [&stamp] { stamp.handed(); });
            bare->setParent(off);
            off->installEventFilter(bare);
        }
        off->installEventFilter(&stamp);
        window.activateWindow();
        off->setFocus(Qt::OtherFocusReason);
        const QPoint at = off->mapToGlobal(off->rect().center());
        if (!window.screen()->geometry().contains(at)) {
            std::fprintf(stderr,
                         "SG_Cmd(0) is off the screen at %d,%d: give the X server a "
                         "larger screen (Xvfb -screen 0 1600x1200x24)\n",
                         at.x(), at.y());
            std::printf("ready=0\n");
            std::fflush(stdout);
            return;
        }
        std::printf("ready=1 x=%d y=%d right=%d bottom=%d window=%llu\n", at.x(), at.y(),
                    window.frameGeometry().right(), window.frameGeometry().bottom(),
                    static_cast<unsigned long long>(window.winId()));
        std::fflush(stdout);
    });
    ready.start(20);
    return app.exec();
}

// ---- the user's side ------------------------------------------------------

// A window in a process of its own: its standard input (closed to end it)
// and output (where it says it is ready) are pipes to this process.
class WindowProcess
{
public:
    WindowProcess(const std::string &program, const std::vector<std::string> &args)
    {
        int in[2], out[2];
        if (::pipe2(in, O_CLOEXEC) != 0)
            return;
        if (::pipe2(out, O_CLOEXEC) != 0) {
            ::close(in[0]);
            ::close(in[1]);
            return;
        }
        // ALARM_BENCH_WRAP: words put before every window's command line, a
        // profiler's say (valgrind --tool=callgrind ...).
        std::vector<std::string> words;
        if (const char *wrap = std::getenv("ALARM_BENCH_WRAP")) {
            std::istringstream in(wrap);
            for (std::string w; in >> w;)
                words.push_back(w);
        }
        const std::string path = words.empty() ? program : words.front();
        words.push_back(program);
        words.insert(words.end(), args.begin(), args.end());
        std::vector<std::string> env;
        for (char **e = environ; *e; ++e) {
            if (std::strncmp(*e, "QT_QPA_PLATFORM=", 16) != 0)
                env.emplace_back(*e);
        }
        env.emplace_back("QT_QPA_PLATFORM=xcb");
        std::vector<char *> argv, envp;
        for (std::string &w : words)
            argv.push_back(w.data());
        argv.push_back(nullptr);
        for (std::string &w : env)
            envp.push_back(w.data());
        envp.push_back(nullptr);
        posix_spawn_file_actions_t actions;
        posix_spawn_file_actions_init(&actions);
        posix_spawn_file_actions_adddup2(&actions, in[0], STDIN_FILENO);
        posix_spawn_file_actions_adddup2(&actions, out[1], STDOUT_FILENO);
        if (posix_spawnp(&m_pid, path.c_str(), &actions, nullptr, argv.data(), envp.data()) != 0)
            m_pid = -1;
        posix_spawn_file_actions_destroy(&actions);
        ::close(in[0]);
        ::close(out[1]);
        m_in = in[1];
        m_out = out[0];
    }
    ~WindowProcess() { end(); }
    WindowProcess(const WindowProcess &) = delete;
    WindowProcess &operator=(const WindowProcess &) = delete;

    // The words of its next line with key (say "ready=") in it; empty on a
    // timeout or if it exits first. Lines without key are dropped.
    std::map<std::string, double> waitLine(const char *key, int timeoutMs)
    {
        std::string &text = m_text;
        const long long until = nowNs() + static_cast<long long>(timeoutMs) * 1000000;
        for (std::size_t nl; (nl = text.find('\n')) != std::string::npos;) {
            const std::string line = text.substr(0, nl);
            text.erase(0, nl + 1);
            if (line.find(key) != std::string::npos)
                return parseValues(line);
        }
        while (m_pid > 0 && nowNs() < until) {
            pollfd p{m_out, POLLIN, 0};
            if (::poll(&p, 1, 10) <= 0)
                continue;
            char buffer[256];
            const ssize_t n = ::read(m_out, buffer, sizeof buffer);
            if (n <= 0)
                break;
            text.append(buffer, static_cast<size_t>(n));
            std::size_t nl;
            while ((nl = text.find('\n')) != std::string::npos) {
                const std::string line = text.substr(0, nl);
                text.erase(0, nl + 1);
                if (line.find(key) != std::string::npos)
                    return parseValues(line);
            }
        }
        return {};
    }

    // Closes its input and waits for it to exit; SIGTERM after 5 s.
    void end()
    {
        if (m_in >= 0)
            ::close(m_in);
        m_in = -1;
        if (m_pid > 0) {
            int status = 0;
            for (int i = 0; i < 500 && ::waitpid(m_pid, &status, WNOHANG) == 0; ++i)
                sleepMs(10);
            if (::waitpid(m_pid, &status, WNOHANG) == 0) {
                ::kill(m_pid, SIGTERM);
                ::waitpid(m_pid, &status, 0);
            }
        }
        m_pid = -1;
        if (m_out >= 0)
            ::close(m_out);
        m_out = -1;
    }

private:
    pid_t m_pid = -1;
    int m_in = -1, m_out = -1;
    std::string m_text; // read and not yet taken
};

// The far end of the line: the moment the first byte is there.
class FarEnd
{
public:
    explicit FarEnd(PtyLine &line) : m_line(line) {}

    void drain() { m_line.drain(); }
    // Monotonic ns of the first byte's arrival, 0 if none within timeoutMs.
    long long firstByte(int timeoutMs)
    {
        pollfd p{m_line.master(), POLLIN, 0};
        const int r = ::poll(&p, 1, timeoutMs);
        const long long t = nowNs();
        return r > 0 && (p.revents & POLLIN) ? t : 0;
    }
    // Reads what has come, waiting up to timeoutMs for the rest of length
    // bytes; returns how many arrived.
    long long take(long long length, int timeoutMs)
    {
        long long got = 0;
        const long long until = nowNs() + static_cast<long long>(timeoutMs) * 1000000;
        char buffer[256];
        while (got < length && nowNs() < until) {
            const ssize_t n = ::read(m_line.master(), buffer, sizeof buffer);
            if (n > 0) {
                got += n;
                continue;
            }
            pollfd p{m_line.master(), POLLIN, 0};
            ::poll(&p, 1, 5);
        }
        return got;
    }

private:
    PtyLine &m_line;
};

enum class Input { Mouse, Space, Enter };
constexpr int kInputs = 3;
const char *const kInputNames[kInputs] = {"mouse", "Space", "Enter"};

// One user action: press; if nothing is written within 30 ms, release.
// Returns ms from the press or release that preceded the first byte (the
// press for a key that acts on its press), or -1 if nothing was written.
struct Action {
    double ms = -1;
    long long fromNs = 0; // the press or release it is timed from
    bool onPress = false;
    long long bytes = 0;
};

Action act(FakePointer &user, FarEnd &far, Input input, int timeoutMs)
{
    Action a;
    far.drain();
    const auto press = [&] {
        if (input == Input::Mouse)
            user.pressLeft();
        else
            user.pressKey(input == Input::Space ? kKeySpace : kKeyReturn);
    };
    const auto release = [&] {
        if (input == Input::Mouse)
            user.releaseLeft();
        else
            user.releaseKey(input == Input::Space ? kKeySpace : kKeyReturn);
    };
    const long long pressedNs = nowNs();
    press();
    // The pressed look is drawn before the release comes.
    long long first = far.firstByte(30);
    if (first) {
        a.onPress = true;
        release();
        a.ms = ms(first - pressedNs);
        a.fromNs = pressedNs;
    } else {
        const long long releasedNs = nowNs();
        release();
        first = far.firstByte(timeoutMs);
        if (first) {
            a.ms = ms(first - releasedNs);
            a.fromNs = releasedNs;
        }
    }
    if (first)
        a.bytes = far.take(LLONG_MAX, 20);
    return a;
}

// The bare Qt window twice: as plain as a Qt window gets, and with one
// mnemonic on its button, as the program's window has (退出(&E)), so that
// Qt's own cost for a window with a mnemonic is in the same run.
enum class Target { Window, Bare, BareMnemonic, BareX };
constexpr int kTargets = 4;

struct Options {
    int rounds = 10;
    int clicks = 30; // mouse clicks on each window per round
    int keys = 30;   // presses of Space and of Enter per round
    int startupRuns = 30;
    int gapMs = 100;                // idle before each action
    int pauseMs = 1000;             // between one window's end and the next launch
    bool bareQSerialPort = false;   // the bare Qt windows write through QSerialPort
    bool windowBareHandler = false; // the window's Enter written by a bare handler
    bool startup = true;
    bool clicksToo = true;
};

bool readOptions(int argc, char **argv, Options &o)
{
    for (int i = 1; i < argc; ++i) {
        const auto number = [&](int &into) {
            if (i + 1 >= argc)
                return false;
            into = std::atoi(argv[++i]);
            return into > 0;
        };
        const char *a = argv[i];
        bool ok = true;
        if (std::strcmp(a, "--quick") == 0) {
            o.rounds = 4;
            o.clicks = 15;
            o.keys = 15;
            o.startupRuns = 12;
        } else if (std::strcmp(a, "--rounds") == 0) {
            ok = number(o.rounds);
        } else if (std::strcmp(a, "--clicks") == 0) {
            ok = number(o.clicks);
        } else if (std::strcmp(a, "--keys") == 0) {
            ok = number(o.keys);
        } else if (std::strcmp(a, "--startup-runs") == 0) {
            ok = number(o.startupRuns);
        } else if (std::strcmp(a, "--no-startup") == 0) {
            o.startup = false;
        } else if (std::strcmp(a, "--no-clicks") == 0) {
            o.clicksToo = false;
        } else if (std::strcmp(a, "--bare-qserialport") == 0) {
            o.bareQSerialPort = true;
        } else if (std::strcmp(a, "--window-bare-handler") == 0) {
            o.windowBareHandler = true;
        } else {
            ok = false;
        }
        if (!ok) {
            std::fprintf(stderr,
                         "usage: %s [--quick] [--rounds N] [--clicks N] [--keys N] "
                         "[--startup-runs N] [--no-startup] [--no-clicks] [--bare-qserialport] "
                         "[--window-bare-handler]\n",
                         argv[0]);
            return false;
        }
    }
    return true;
}

// The load averages over 1, 5 and 15 minutes and the runnable tasks, as
// /proc/loadavg gives them.
std::string loadNow()
{
    std::ifstream in("/proc/loadavg");
    std::string one, five, fifteen, tasks;
    in >> one >> five >> fifteen >> tasks;
    return one + " " + five + " " + fifteen + " (runnable/all tasks " + tasks + ")";
}

std::string selfPath()
{
    char exe[PATH_MAX] = {};
    if (::readlink("/proc/self/exe", exe, sizeof exe - 1) <= 0)
        return {};
    return exe;
}

// A program built beside this one.
std::string siblingPath(const char *name)
{
    const std::string self = selfPath();
    return self.substr(0, self.rfind('/') + 1) + name;
}

// Samples of one launch, or of all launches of one target: [input] -> ms.
struct Samples {
    std::array<std::vector<double>, kInputs> ms;
    // From the same input to the button's receiving its event, and to the
    // bytes handed to the line, by the window's clock (the same monotonic
    // clock as this process's).
    std::array<std::vector<double>, kInputs> toEvent, toHanded;
    std::array<int, kInputs> pressed{}; // actions tried
    std::array<int, kInputs> onPress{}; // of which wrote on the press
    long long frameBytes = 0;           // bytes of one frame, as seen at the far end
};

// Where the bare windows go; the program's window is at the top left, the
// plain bare Qt window beside it, the one with a mnemonic under the
// program's, the Xlib one under the plain one, and all are up at the same
// time.
constexpr int kBareLeft = 720;
constexpr int kLowerTop = 600;

// A window that is up, with its button's centre on the screen and its
// top-level's X window.
struct Launched {
    std::unique_ptr<WindowProcess> process;
    int x = 0, y = 0;
    unsigned long window = 0;
};

const char *targetName(Target t)
{
    switch (t) {
    case Target::Window:
        return "alarm-tester";
    case Target::Bare:
        return "bare Qt window";
    case Target::BareMnemonic:
        return "bare Qt, mnemonic";
    case Target::BareX:
        return "bare Xlib window";
    }
    return "";
}

class ClickRun
{
public:
    // line: the program's window's (its COM1); each bare window gets a line
    // of its own, since a serial port is opened by one program at a time.
    ClickRun(const Options &o, PtyLine &line)
        : m_o(o),
          m_far{FarEnd(line), FarEnd(m_bareLines[0]), FarEnd(m_bareLines[1]),
                FarEnd(m_bareLines[2])}
    {}

    bool isValid() const
    {
        return m_user.isValid()
            && std::all_of(m_bareLines.begin(), m_bareLines.end(),
                           [](const PtyLine &l) { return l.isValid(); });
    }

    // One round: the four windows launched in shuffled order, m_o.pauseMs
    // apart; then their actions in one shuffled list, the pointer moved onto
    // the button each action is for (and, for a key, the keyboard focus
    // given to its window); then all ended. counted false: a warm-up of one
    // click each.
    bool round(bool counted, std::array<Samples, kTargets> &s)
    {
        std::array<Target, kTargets> order{Target::Window, Target::Bare, Target::BareMnemonic,
                                           Target::BareX};
        std::shuffle(order.begin(), order.end(), m_random);
        std::array<Launched, kTargets> up;
        for (Target t : order) {
            sleepMs(m_o.pauseMs);
            if (!launch(t, up[static_cast<int>(t)]))
                return false;
        }
        sleepMs(300); // whatever the starts set going ends
        std::vector<std::pair<Target, Input>> actions;
        // A first click on each is not counted: it gives the button focus
        // in its window.
        for (Target t : order)
            if (!warmUp(t, up[static_cast<int>(t)], s[static_cast<int>(t)]))
                return false;
        if (counted) {
            for (Target t : order) {
                actions.insert(actions.end(), static_cast<std::size_t>(m_o.clicks),
                               {t, Input::Mouse});
                actions.insert(actions.end(), static_cast<std::size_t>(m_o.keys),
                               {t, Input::Space});
                actions.insert(actions.end(), static_cast<std::size_t>(m_o.keys),
                               {t, Input::Enter});
            }
            std::shuffle(actions.begin(), actions.end(), m_random);
        }
        std::array<int, kTargets> enterMisses{};
        for (const auto &[t, input] : actions) {
            // A key that writes nothing is tried a few times, not all.
            if (input == Input::Enter && enterMisses[static_cast<int>(t)] >= 3)
                continue;
            Launched &l = up[static_cast<int>(t)];
            Samples &into = s[static_cast<int>(t)];
            const int i = static_cast<int>(input);
            m_user.moveTo(l.x, l.y);
            if (input != Input::Mouse)
                m_user.focus(l.window);
            sleepMs(m_o.gapMs);
            const Action a =
                act(m_user, m_far[static_cast<int>(t)], input, input == Input::Mouse ? 1000 : 200);
            ++into.pressed[i];
            if (a.ms < 0) {
                if (input == Input::Enter)
                    ++enterMisses[static_cast<int>(t)];
                continue;
            }
            into.ms[i].push_back(a.ms);
            into.onPress[i] += a.onPress;
            // Where the time went, from the window's own clock readings.
            const std::map<std::string, double> stamp = l.process->waitLine("stamp=", 200);
            if (stamp.count("event_ns") && stamp.count("handed_ns")) {
                // An event the button did not see (a shortcut, say) leaves
                // event_ns 0 or from an earlier action: not counted.
                const auto event = static_cast<long long>(stamp.at("event_ns"));
                if (event >= a.fromNs)
                    into.toEvent[i].push_back(ms(event - a.fromNs));
                into.toHanded[i].push_back(
                    ms(static_cast<long long>(stamp.at("handed_ns")) - a.fromNs));
            }
        }
        for (Target t : order) {
            up[static_cast<int>(t)].process->end();
            m_far[static_cast<int>(t)].drain();
        }
        return true;
    }

private:
    bool launch(Target target, Launched &l)
    {
        const std::string frame = std::to_string(m_frameBytes ? m_frameBytes : 8);
        if (target == Target::Window) {
            std::vector<std::string> args{"--child-window"};
            if (m_o.windowBareHandler)
                args.emplace_back("--bare-handler");
            l.process = std::make_unique<WindowProcess>(selfPath(), args);
        } else if (target == Target::Bare || target == Target::BareMnemonic) {
            const bool mnemonic = target == Target::BareMnemonic;
            std::vector<std::string> args{m_bareLines[mnemonic ? 1 : 0].slavePath().toStdString(),
                                          frame, std::to_string(mnemonic ? 0 : kBareLeft)};
            if (mnemonic) {
                args.insert(args.end(), {"--top", std::to_string(kLowerTop), "--mnemonic"});
            }
            if (m_o.bareQSerialPort)
                args.emplace_back("--qserialport");
            l.process =
                std::make_unique<WindowProcess>(siblingPath("alarm-bench-bare-click"), args);
        } else {
            l.process = std::make_unique<WindowProcess>(
                siblingPath("alarm-bench-bare-x"),
                std::vector<std::string>{m_bareLines[2].slavePath().toStdString(), frame,
                                         std::to_string(kBareLeft), std::to_string(kLowerTop)});
        }
        const std::map<std::string, double> ready = l.process->waitLine("ready=", 20000);
        if (!ready.count("ready") || ready.at("ready") != 1 || !ready.count("window")) {
            std::fprintf(stderr, "%s: the window did not come up ready\n", targetName(target));
            return false;
        }
        l.x = static_cast<int>(ready.at("x"));
        l.y = static_cast<int>(ready.at("y"));
        l.window = static_cast<unsigned long>(ready.at("window"));
        if (target == Target::Window && ready.count("right") && ready.at("right") >= kBareLeft) {
            std::fprintf(stderr, "alarm-tester's window reaches x=%.0f, under the bare window\n",
                         ready.at("right"));
            return false;
        }
        if (target == Target::Window && ready.count("bottom") && ready.at("bottom") >= kLowerTop) {
            std::fprintf(stderr,
                         "alarm-tester's window reaches y=%.0f, under the bare window with a "
                         "mnemonic\n",
                         ready.at("bottom"));
            return false;
        }
        return true;
    }

    bool warmUp(Target target, Launched &l, Samples &s)
    {
        m_user.moveTo(l.x, l.y);
        sleepMs(m_o.gapMs);
        const Action first = act(m_user, m_far[static_cast<int>(target)], Input::Mouse, 1000);
        if (first.ms < 0) {
            std::fprintf(stderr, "%s: a click wrote nothing\n", targetName(target));
            return false;
        }
        l.process->waitLine("stamp=", 200);
        s.frameBytes = first.bytes;
        if (target == Target::Window)
            m_frameBytes = first.bytes;
        return true;
    }

    const Options &m_o;
    std::array<PtyLine, 3> m_bareLines; // the bare Qt windows', the Xlib one's
    std::array<FarEnd, kTargets> m_far; // [Target]
    FakePointer m_user;
    std::mt19937 m_random{25};
    long long m_frameBytes = 0;
};

// A ratio of per-round medians: one target's input over another's.
struct RatioOf {
    const char *name;
    Target a;
    Input ia;
    Target b;
    Input ib;
};
constexpr RatioOf kRatios[] = {
    {"alarm-tester mouse / bare Qt mouse", Target::Window, Input::Mouse, Target::Bare,
     Input::Mouse},
    {"alarm-tester Space / bare Qt Space", Target::Window, Input::Space, Target::Bare,
     Input::Space},
    {"alarm-tester Enter / bare Qt Enter", Target::Window, Input::Enter, Target::Bare,
     Input::Enter},
    {"alarm-tester mouse / mnemonic mouse", Target::Window, Input::Mouse, Target::BareMnemonic,
     Input::Mouse},
    {"alarm-tester Space / mnemonic Space", Target::Window, Input::Space, Target::BareMnemonic,
     Input::Space},
    {"alarm-tester Enter / mnemonic Enter", Target::Window, Input::Enter, Target::BareMnemonic,
     Input::Enter},
    {"mnemonic Enter / bare Qt Enter", Target::BareMnemonic, Input::Enter, Target::Bare,
     Input::Enter},
    {"bare Qt mouse / bare Xlib mouse", Target::Bare, Input::Mouse, Target::BareX, Input::Mouse},
    {"bare Qt Space / bare Xlib Space", Target::Bare, Input::Space, Target::BareX, Input::Space},
    {"bare Qt Enter / bare Xlib Enter", Target::Bare, Input::Enter, Target::BareX, Input::Enter},
    {"alarm-tester Enter / its mouse", Target::Window, Input::Enter, Target::Window, Input::Mouse},
    {"bare Qt Enter / its mouse", Target::Bare, Input::Enter, Target::Bare, Input::Mouse},
};
constexpr int kRatioCount = static_cast<int>(std::size(kRatios));
constexpr bool isRatio(int k, Target a, Input ia, Target b, Input ib)
{
    return kRatios[k].a == a && kRatios[k].ia == ia && kRatios[k].b == b && kRatios[k].ib == ib;
}
// The targets name these by their place.
static_assert(isRatio(0, Target::Window, Input::Mouse, Target::Bare, Input::Mouse));
static_assert(isRatio(1, Target::Window, Input::Space, Target::Bare, Input::Space));
static_assert(isRatio(2, Target::Window, Input::Enter, Target::Bare, Input::Enter));
static_assert(isRatio(5, Target::Window, Input::Enter, Target::BareMnemonic, Input::Enter));

struct ClickFiguresUser {
    bool ran = false, ok = false;
    std::array<Samples, kTargets> all; // [Target]
    // Per round, each of kRatios.
    std::array<std::vector<double>, kRatioCount> roundRatio;
};

void printQuartiles(const char *name, const Quartiles &q)
{
    std::printf("   %-26s %7.3f  [%6.3f – %6.3f]  {%6.3f – %6.3f}  %5d\n", name, q.median, q.q1,
                q.q3, q.low, q.high, q.n);
}

void printBreakdown(const Samples &s, int input)
{
    if (s.toHanded[input].empty())
        return;
    if (s.toEvent[input].empty())
        std::printf("   %-26s of which to the bytes handed to the line %.3f (median; the button "
                    "saw no event)\n",
                    "", median(s.toHanded[input]));
    else
        std::printf("   %-26s of which to the button's event %.3f, to the bytes handed to the "
                    "line %.3f (medians)\n",
                    "", median(s.toEvent[input]), median(s.toHanded[input]));
}

void printRatio(const char *name, const Quartiles &q)
{
    if (!q.n) {
        std::printf("   %-36s -\n", name);
        return;
    }
    std::printf("   %-36s %5.2fx  [%4.2f – %4.2f]  {%4.2f – %4.2f}  over %d rounds\n", name,
                q.median, q.q1, q.q3, q.low, q.high, q.n);
}

ClickFiguresUser measureClicks(const Options &o, PtyLine &line)
{
    ClickFiguresUser f;
    if (!std::getenv("DISPLAY"))
        return f;
    f.ran = true;
    ClickRun run(o, line);
    if (!run.isValid()) {
        std::fprintf(stderr, "no XTest on $DISPLAY\n");
        return f;
    }
    // Warm the caches, and learn the frame's length: a round not counted.
    if (std::array<Samples, kTargets> warm; !run.round(false, warm))
        return f;
    for (int r = 0; r < o.rounds; ++r) {
        std::array<Samples, kTargets> round;
        if (!run.round(true, round))
            return f;
        for (int k = 0; k < kRatioCount; ++k) {
            const RatioOf &q = kRatios[k];
            const std::vector<double> &a = round[static_cast<int>(q.a)].ms[static_cast<int>(q.ia)];
            const std::vector<double> &b = round[static_cast<int>(q.b)].ms[static_cast<int>(q.ib)];
            if (!a.empty() && !b.empty())
                f.roundRatio[static_cast<std::size_t>(k)].push_back(median(a) / median(b));
        }
        for (int t = 0; t < kTargets; ++t) {
            Samples &into = f.all[t];
            into.frameBytes = round[t].frameBytes;
            for (int i = 0; i < kInputs; ++i) {
                const auto append = [](std::vector<double> &to, const std::vector<double> &from) {
                    to.insert(to.end(), from.begin(), from.end());
                };
                append(into.ms[i], round[t].ms[i]);
                append(into.toEvent[i], round[t].toEvent[i]);
                append(into.toHanded[i], round[t].toHanded[i]);
                into.pressed[i] += round[t].pressed[i];
                into.onPress[i] += round[t].onPress[i];
            }
        }
        std::fprintf(stderr, "round %d of %d done\n", r + 1, o.rounds);
    }
    f.ok = true;
    return f;
}

void printClicksUser(const Options &o, const ClickFiguresUser &f)
{
    std::printf("A. Click and keys to the wire: XTest press/release from this process to the\n"
                "   first byte at the far end of the line, which this process holds; each window\n"
                "   is a process of its own on X\n");
    if (!f.ran) {
        std::printf("   (no display: run under xvfb-run for these)\n\n");
        return;
    }
    if (!f.ok) {
        std::printf("   FAILED: see the messages above\n\n");
        return;
    }
    std::printf(
        "   %d rounds; each launches the four windows, in shuffled order %d ms apart, and\n"
        "   with all up does %d clicks and %d Space and %d Enter on each in one shuffled list,\n"
        "   the pointer moved onto the button (and for a key the focus given to its window)\n"
        "   and %d ms idle before each\n",
        o.rounds, o.pauseMs, o.clicks, o.keys, o.keys, o.gapMs);
    std::printf("   frame: %lld bytes from the program's window, %lld and %lld from the bare Qt "
                "ones (plain; with a mnemonic, Alt+S), %lld from the Xlib one\n",
                f.all[0].frameBytes, f.all[1].frameBytes, f.all[2].frameBytes, f.all[3].frameBytes);
    if (o.bareQSerialPort)
        std::printf("   the bare Qt windows write through QSerialPort::write() and flush()\n");
    if (o.windowBareHandler)
        std::printf("   the program's Enter is written by the bare window's handler, put in front\n"
                    "   of its button's own\n");
    std::printf("   %-26s %7s  %-17s  %-17s  %5s\n", "ms, all rounds", "median", "[quartiles]",
                "{min – max}", "n");
    for (int t = kTargets - 1; t >= 0; --t) {
        const Samples &s = f.all[static_cast<std::size_t>(t)];
        for (int i = 0; i < kInputs; ++i) {
            const std::string name =
                std::string(targetName(static_cast<Target>(t))) + ", " + kInputNames[i];
            if (s.ms[i].empty()) {
                std::printf("   %-26s nothing written in %d presses\n", name.c_str(), s.pressed[i]);
                continue;
            }
            printQuartiles(name.c_str(), quartiles(s.ms[i]));
            printBreakdown(s, i);
            if (i != 0 && s.onPress[i])
                std::printf("   %-26s (%d of them wrote on the press, timed from it)\n", "",
                            s.onPress[i]);
            if (static_cast<int>(s.ms[i].size()) < s.pressed[i])
                std::printf("   %-26s (%d of %d presses wrote nothing)\n", "",
                            s.pressed[i] - static_cast<int>(s.ms[i].size()), s.pressed[i]);
        }
    }
    std::printf("   ratios of each round's medians: median [quartiles] {min – max}\n");
    for (int k = 0; k < kRatioCount; ++k)
        printRatio(kRatios[k].name, quartiles(f.roundRatio[static_cast<std::size_t>(k)]));
    std::printf("\n");
}

void printClickTargetsUser(const ClickFiguresUser &f)
{
    if (!f.ran)
        return;
    // The first three of kRatios, each input against the plain bare Qt
    // window's; then Enter against the bare window with a mnemonic, which
    // is what is left when Enter's remainder over the plain one is Qt's
    // shortcut handling for the mnemonic the window must have.
    const std::pair<int, const char *> targets[] = {
        {0, "click within 1.05x the bare Qt window"},
        {1, "Space within 1.05x the bare Qt window's"},
        {2, "Enter within 1.05x the bare Qt window's"},
        {5, "or within 1.05x the one with a mnemonic"},
    };
    for (const auto &[k, name] : targets) {
        const Quartiles q = quartiles(f.roundRatio[static_cast<std::size_t>(k)]);
        if (q.n)
            std::printf("   %-40s %5.2fx  %s\n", name, q.median, verdict(f.ok && q.median <= 1.05));
        else
            std::printf("   %-40s nothing written  %s\n", name, verdict(false));
    }
}

} // namespace
} // namespace bench

int main(int argc, char **argv)
{
    using namespace bench;
    if (const int rc = runWindowChild(argc, argv); rc >= 0)
        return rc;
    if (const int rc = runStartupChild(argc, argv); rc >= 0)
        return rc;
    Options o;
    if (!readOptions(argc, argv, o))
        return 2;
    // This process draws nothing; its children say where they run.
    qputenv("QT_QPA_PLATFORM", "offscreen");
    PortLinks links; // a private runtime directory for the children
    PtyLine line;
    if (!links.isValid() || !line.isValid() || !links.link(1, line.slavePath())) {
        std::fprintf(stderr, "could not make a pseudo-terminal and its COM1 link\n");
        return 1;
    }
    QApplication app(argc, argv);
    const char *display = std::getenv("DISPLAY");
    std::printf("alarm-bench-user: %u cores, running on cores %s (its children and, started "
                "under the same taskset, the X server too), %s build, Qt %s, X display %s\n"
                "load average at the start: %s\n\n",
                std::thread::hardware_concurrency(), allowedCores().c_str(), ALARM_BENCH_BUILD_TYPE,
                qVersion(), display ? display : "none", loadNow().c_str());
    const long long startedNs = nowNs();
    std::fflush(stdout);

    ClickFiguresUser clicks;
    if (o.clicksToo) {
        clicks = measureClicks(o, line);
        printClicksUser(o, clicks);
        std::fflush(stdout);
    }
    StartupFigures startup;
    if (o.startup) {
        startup = measureStartup(o.startupRuns, ui::songFace().toStdString());
        printStartup(startup);
    }
    std::printf("Targets\n");
    if (o.clicksToo)
        printClickTargetsUser(clicks);
    if (o.startup)
        printStartupTargets(startup);
    std::printf("\nload average at the end: %s; the run took %.0f s\n", loadNow().c_str(),
                ms(nowNs() - startedNs) / 1000);
    return 0;
}
