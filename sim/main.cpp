// SPDX-FileCopyrightText: 2026 the alarm-tester authors
//
// SPDX-License-Identifier: MIT

// alarm-sim: a virtual alarm on a pseudo-terminal, published as COMn for the
// tool to open. Logs one decoded line per frame on standard output (or to
// --log FILE), from a thread of its own: the log never holds up the line.
#include "commandline/commandline.h"
#include "commandline/descriptors.h"
#include "commandline/endsignals.h"
#include "protocol/commands.h"
#include "protocol/commandset.h"
#include "serial/portmap.h"
#include "sim/background.h"
#include "sim/logwriter.h"
#include "sim/portlink.h"
#include "sim/pseudoterminal.h"
#include "sim/simulator.h"

#include <QCommandLineParser>
#include <QCoreApplication>
#include <QFile>
#include <QSocketNotifier>
#include <QTimer>
#include <algorithm>
#include <csignal>
#include <cstdio>
#include <cstring>
#include <fcntl.h>
#include <memory>
#include <optional>
#include <unistd.h>

namespace {
enum Exit { kOk = 0, kBadOptions = commandline::kBadOptions, kPortTaken = 3, kNoLine = 4 };

sim::LogWriter *g_log = nullptr;

void say(const std::string &line)
{
    if (g_log)
        g_log->post(line);
}

bool asksFor(int argc, char *argv[], const char *option)
{
    for (int i = 1; i < argc; ++i) {
        if (std::strcmp(argv[i], "--") == 0)
            break;
        if (std::strcmp(argv[i], option) == 0)
            return true;
    }
    return false;
}

bool intOption(const QCommandLineParser &parser, const QString &name, int low, int high, int &value)
{
    if (!parser.isSet(name))
        return true;
    const auto v = commandline::decimal(parser.value(name), low, high);
    if (!v) {
        std::fprintf(stderr, "alarm-sim: --%s takes a number from %d to %d (ASCII digits only)\n",
                     qPrintable(name), low, high);
        return false;
    }
    value = *v;
    return true;
}

// What the command line asks for.
struct Setup {
    int port = 1;
    bool force = false;
    bool stop = false;
    QString logFile; // empty: standard output
    sim::DeviceState state;
    sim::Options options;
};

void addOptions(QCommandLineParser &parser)
{
    parser.setApplicationDescription(QStringLiteral(
        "A virtual alarm on a pseudo-terminal, published as COMn for alarm-tester."));
    parser.addOptions({
        {QStringLiteral("com"),
         QStringLiteral("Port number to publish (%1 to %2, default 1).")
             .arg(protocol::kFirstPort)
             .arg(protocol::kLastPort),
         QStringLiteral("N")},
        {QStringLiteral("force"),
         QStringLiteral("Replace a link to a live device already at COMn.")},
        {QStringLiteral("address"),
         QStringLiteral("Device address at start (%1 to %2, default 1).")
             .arg(protocol::kFirstAddress)
             .arg(protocol::kLastAddress),
         QStringLiteral("A")},
        {QStringLiteral("split"), QStringLiteral("Send replies one byte at a time.")},
        {QStringLiteral("garbage"), QStringLiteral("Send N random bytes before each reply."),
         QStringLiteral("N")},
        {QStringLiteral("hangup-after"),
         QStringLiteral("Hang up and exit after answering N frames."), QStringLiteral("N")},
        {QStringLiteral("flood"), QStringLiteral("Stream parameter reports continuously.")},
        {QStringLiteral("quiet-ms"),
         QStringLiteral("Silence that ends a partial frame (default 50)."), QStringLiteral("MS")},
        {QStringLiteral("seed"), QStringLiteral("Seed for the garbage bytes."),
         QStringLiteral("S")},
        {QStringLiteral("baud"),
         QStringLiteral("Answer only while the line is at RATE (one of the eight rates); "
                        "the set-baud command moves it."),
         QStringLiteral("RATE")},
        {QStringLiteral("pace"),
         QStringLiteral("Take and send bytes at the line's rate, one byte time each.")},
        {QStringLiteral("background"),
         QStringLiteral("Run in the background: return once COMn is published, printing the "
                        "simulator's process id and the link's path.")},
        {QStringLiteral("log"),
         QStringLiteral("Append the log to FILE instead of standard output (in the background "
                        "the log goes nowhere without it)."),
         QStringLiteral("FILE")},
        {QStringLiteral("stop"),
         QStringLiteral("Stop the alarm-sim that runs as COMn and return once it is gone.")},
    });
}

// --baud RATE: the unit starts at that rate's code and answers only at the
// rate of its code.
bool baudOption(const QCommandLineParser &parser, Setup &setup)
{
    if (!parser.isSet(QStringLiteral("baud")))
        return true;
    const auto rate = commandline::decimal(parser.value(QStringLiteral("baud")), 1, 1 << 30);
    const auto &rates = protocol::kBaudRates;
    const auto found = std::find(rates.begin(), rates.end(), rate.value_or(0));
    if (!rate || found == rates.end()) {
        std::string known;
        for (int r : rates)
            known += (known.empty() ? "" : ", ") + std::to_string(r);
        std::fprintf(stderr, "alarm-sim: --baud takes one of %s\n", known.c_str());
        return false;
    }
    setup.state.baudCode = static_cast<std::uint8_t>(found - rates.begin());
    setup.options.holdRate = true;
    return true;
}

// The setup the options give; nothing, after saying why, for bad options.
std::optional<Setup> readOptions(const QCoreApplication &app)
{
    QCommandLineParser parser;
    addOptions(parser);
    // --help, --version, an unknown option or a stray argument end here.
    commandline::parseOrExit(parser, app);
    Setup setup;
    int address = setup.state.address;
    int seed = 0;
    if (!intOption(parser, QStringLiteral("com"), protocol::kFirstPort, protocol::kLastPort,
                   setup.port)
        || !intOption(parser, QStringLiteral("address"), protocol::kFirstAddress,
                      protocol::kLastAddress, address)
        || !intOption(parser, QStringLiteral("garbage"), 0, 4096, setup.options.garbage)
        || !intOption(parser, QStringLiteral("hangup-after"), 1, 1 << 30, setup.options.hangupAfter)
        || !intOption(parser, QStringLiteral("quiet-ms"), 1, 60000, setup.options.quietMs)
        || !intOption(parser, QStringLiteral("seed"), 0, 1 << 30, seed))
        return std::nullopt;
    if (!baudOption(parser, setup))
        return std::nullopt;
    setup.force = parser.isSet(QStringLiteral("force"));
    setup.stop = parser.isSet(QStringLiteral("stop"));
    setup.logFile = parser.value(QStringLiteral("log"));
    setup.options.pace = parser.isSet(QStringLiteral("pace"));
    setup.options.checkSilence = true;
    setup.options.split = parser.isSet(QStringLiteral("split"));
    setup.options.flood = parser.isSet(QStringLiteral("flood"));
    setup.options.seed = static_cast<unsigned>(seed);
    setup.state.address = static_cast<std::uint8_t>(address);
    return setup;
}

// Publishes the line as COMn; the exit status if that failed.
// note gets what the log should say about a link that was replaced.
std::optional<int> publish(sim::PortLink &link, const Setup &setup, const QString &device,
                           std::string *note)
{
    QString why;
    switch (link.publish(setup.port, device, setup.force, &why)) {
    case sim::PortLink::Result::Published:
        return std::nullopt;
    case sim::PortLink::Result::Replaced:
    case sim::PortLink::Result::ReplacedStale:
        *note = why.toStdString();
        return std::nullopt;
    case sim::PortLink::Result::Exists:
        std::fprintf(stderr, "alarm-sim: %s\n", qPrintable(why));
        return kPortTaken;
    case sim::PortLink::Result::Running:
    case sim::PortLink::Result::Untrusted:
    case sim::PortLink::Result::Failed:
        break;
    }
    std::fprintf(stderr, "alarm-sim: %s\n", qPrintable(why));
    return kNoLine;
}

// Hang up only once the tool has read the last reply: closing the master
// end throws away what still waits on the slave end. Bytes written reach
// the slave's queue a moment later, so the queue must stay empty for a
// while, not just once. While that queue cannot be read (a client holds the
// line and the simulator holds no slave end of its own) it counts as not
// empty, up to the bound.
void hangUpOnceDrained(QCoreApplication &app, sim::PseudoTerminal &line,
                       const sim::Simulator &simulator)
{
    auto *drained = new QTimer(&app);
    drained->setInterval(10);
    auto emptyTicks = std::make_shared<int>(0);
    auto ticks = std::make_shared<int>(0);
    QObject::connect(drained, &QTimer::timeout, &app, [&app, &line, drained, emptyTicks, ticks] {
        *emptyTicks = line.unreadByClients() == 0 ? *emptyTicks + 1 : 0;
        if (*emptyTicks >= 10 || ++*ticks > 500) {
            drained->stop();
            line.closeMaster();
            app.quit();
        }
    });
    QObject::connect(&simulator, &sim::Simulator::hangUpDue, drained,
                     [drained] { drained->start(); });
}

// A pty slave stays exclusive after its last close while the master is
// open, so a client killed with the line open, or one that closed without
// clearing its hold, would leave it exclusive, and every open after it but
// root's would fail (8005) until the simulator restarts. The simulator never
// clears a hold: the line tells when it is stuck (exclusive and hung up,
// no one holding it), and then a fresh pseudo-terminal takes its place as
// COMn. It looks on every open or close of the line (the pseudo-terminal's
// watch) and on a slow tick.
void renewStuckLines(QCoreApplication &app, sim::PseudoTerminal &line, sim::PortLink &link,
                     sim::Simulator &simulator, const QString &name)
{
    // The line a renewal last failed for: said once, tried again on each look.
    auto failedFor = std::make_shared<QString>();
    auto look = [&line, &link, &simulator, name, failedFor] {
        if (line.master() < 0)
            return; // hung up for good
        if (line.look() != sim::PseudoTerminal::Line::Stuck) {
            simulator.lineOpen();
            return;
        }
        const QString old = line.slavePath();
        QString why;
        const bool renewed =
            line.renew([&link, &why](const QString &fresh) { return link.retarget(fresh, &why); });
        if (!renewed) {
            if (*failedFor == old)
                return;
            *failedFor = old;
            say(QStringLiteral(
                    "alarm-sim: 无法换上新的伪终端，%1 仍被独占：%2 / cannot put a fresh "
                    "pseudo-terminal in place; %1 stays exclusive: %2")
                    .arg(name, why.isEmpty() ? QStringLiteral("no pseudo-terminal") : why)
                    .toStdString());
            return;
        }
        simulator.lineRenewed();
        say(QStringLiteral(
                "alarm-sim: %1 → %2：%3 无人打开却仍被独占，已换上新的伪终端 / %1 is now "
                "%2: %3 stayed exclusive with no one holding it open, so a fresh "
                "pseudo-terminal took its place")
                .arg(name, line.slavePath(), old)
                .toStdString());
    };
    auto *tick = new QTimer(&app);
    tick->setInterval(300);
    QObject::connect(tick, &QTimer::timeout, &app, look);
    tick->start();
    if (line.watchDescriptor() >= 0) {
        auto *watch = new QSocketNotifier(line.watchDescriptor(), QSocketNotifier::Read, &app);
        QObject::connect(watch, &QSocketNotifier::activated, &app, look);
    }
}

// Where the log goes: standard output, FILE, or nowhere in the background.
int openLog(const Setup &setup, bool background)
{
    if (!setup.logFile.isEmpty())
        return ::open(QFile::encodeName(setup.logFile).constData(),
                      O_WRONLY | O_CREAT | O_APPEND | O_CLOEXEC | O_NOCTTY, 0600);
    return background ? ::open("/dev/null", O_WRONLY | O_CLOEXEC) : STDOUT_FILENO;
}

int run(QCoreApplication &app, const Setup &setup, int readyFd)
{
    const bool background = readyFd >= 0;
    const int logFd = openLog(setup, background);
    if (logFd < 0) {
        std::fprintf(stderr, "alarm-sim: cannot open %s: %s\n", qPrintable(setup.logFile),
                     std::strerror(errno));
        return kBadOptions;
    }
    sim::LogWriter log(logFd);
    g_log = &log;
    sim::PseudoTerminal line;
    if (!line.isValid()) {
        std::perror("alarm-sim: openpty");
        return kNoLine;
    }
    // SIGINT, SIGTERM and SIGHUP end the event loop, so the link is removed.
    const int endSignal = commandline::onEndSignals(
        &app, [&app] { app.quit(); }, false);
    if (endSignal < 0) {
        std::perror("alarm-sim: pipe");
        return kNoLine;
    }
    sim::PortLink link;
    link.setCancel(endSignal);
    link.setWaitNotice(
        [](const QString &notice) { std::fprintf(stderr, "alarm-sim: %s\n", qPrintable(notice)); });
    std::string replaced;
    if (const auto failed = publish(link, setup, line.slavePath(), &replaced))
        return *failed;

    const QString name = QStringLiteral("COM%1").arg(setup.port);
    sim::Simulator simulator(line.master(), setup.options, setup.state);
    simulator.setLog(say);
    simulator.setClientGone([&line] { return line.clientsGone(); });
    say(QStringLiteral("alarm-sim: %1 → %2，地址 %3 / %4 is %2, address %3; Ctrl+C ends")
            .arg(link.path(), line.slavePath())
            .arg(int(setup.state.address))
            .arg(name)
            .toStdString());
    if (!replaced.empty())
        say(replaced);
    if (background)
        sim::reportReady(readyFd, std::to_string(::getpid()) + ' ' + link.path().toStdString());
    hangUpOnceDrained(app, line, simulator);
    renewStuckLines(app, line, link, simulator, name);

    const int rc = app.exec();
    if (link.remove())
        say("alarm-sim: " + name.toStdString() + " 已移除 / removed");
    else
        say("alarm-sim: " + name.toStdString()
            + " 已不是本机的链接，未移除 / is no longer this simulator's link; nothing removed");
    // A reader that takes nothing does not keep the process: the link and
    // the proof are gone already.
    log.finish(200);
    g_log = nullptr;
    return rc;
}
} // namespace

int main(int argc, char *argv[])
{
    // A descriptor 0, 1 or 2 that is closed would be the next one opened, and
    // the log would go to the line: each closed one is /dev/null instead.
    for (int fd = STDIN_FILENO; fd <= STDERR_FILENO; ++fd)
        commandline::reopenIfClosed(fd);
    // A log reader that goes away ends the log, not the simulator.
    std::signal(SIGPIPE, SIG_IGN);
    int readyFd = -1;
    // Before Qt starts anything; a bad option is then the child's to report.
    if (asksFor(argc, argv, "--background")) {
        if (const auto parentStatus = sim::goBackground(&readyFd))
            return *parentStatus;
    }
    QCoreApplication app(argc, argv);
    QCoreApplication::setApplicationName(QStringLiteral("alarm-sim"));
    const auto setup = readOptions(app);
    if (!setup)
        return kBadOptions;
    if (setup->stop)
        return sim::stopRunning(serial::PortMap::defaultLinkDirectory(), setup->port);
    return run(app, *setup, readyFd);
}