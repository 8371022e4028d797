// SPDX-FileCopyrightText: 2026 the alarm-tester authors
//
// SPDX-License-Identifier: MIT

// alarm-sim as processes, as users and scripts meet it: a crowd started at
// once on one port, a log nobody takes, a test process that dies with its
// simulator running, and the README batch's start and stop where
// XDG_RUNTIME_DIR is unset. The log writer is tried on its own too.
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QFileInfo>
#include <QProcess>
#include <QSet>
#include <QStandardPaths>
#include <QTest>
#include <cerrno>
#include <csignal>
#include <cstdio>
#include <memory>
#include <fcntl.h>
#include <poll.h>
#include <sys/ioctl.h>
#include <sys/prctl.h>
#include <sys/wait.h>
#include <termios.h>
#include <unistd.h>
#include <vector>

#include "protocol/commands.h"
#include "serial/errornumbers.h"
#include "serial/portmap.h"
#include "sim/logwriter.h"
#include "support/commandframes.h"
#include "support/portlinks.h"
#include "support/serialtest.h"
#include "support/simprocess.h"

namespace {
using testsupport::SimProcess;
using Source = serial::PortTarget::Source;
constexpr int kWaitMs = SimProcess::kWaitMs;

QByteArray bytesOf(const protocol::Bytes &bytes)
{
    return {reinterpret_cast<const char *>(bytes.data()), static_cast<qsizetype>(bytes.size())};
}

// A write-ID frame whose digits are n: its echo says which request it answers.
QByteArray numberedRequest(int n)
{
    protocol::IdDigits id{};
    for (int i = static_cast<int>(id.size()) - 1, v = n; i >= 0; --i, v /= 10)
        id[static_cast<std::size_t>(i)] = static_cast<std::uint8_t>(v % 10);
    return bytesOf(protocol::withChecksum(frames::writeIdFrame(1, id)));
}

// The link's own text.
QByteArray linkText(const QString &path)
{
    char text[4096];
    const ssize_t n = ::readlink(QFile::encodeName(path).constData(), text, sizeof text);
    return n > 0 ? QByteArray(text, n) : QByteArray();
}

// The lines of a simulator's proof: the link's target, the process id.
QList<QByteArray> proofLines(const QString &path)
{
    QFile proof(path);
    return proof.open(QIODevice::ReadOnly) ? proof.readAll().trimmed().split('\n')
                                           : QList<QByteArray>();
}

// The line behind a link, opened as the tool would: raw, not blocking.
int openLine(const QString &path)
{
    const int fd =
        ::open(QFile::encodeName(path).constData(), O_RDWR | O_NOCTTY | O_NONBLOCK | O_CLOEXEC);
    termios raw{};
    if (fd >= 0 && ::tcgetattr(fd, &raw) == 0) {
        ::cfmakeraw(&raw);
        ::tcsetattr(fd, TCSANOW, &raw);
    }
    return fd;
}

// Writes frame and reads until as many bytes came back, or ms passed.
QByteArray exchange(int fd, const QByteArray &frame, int ms = 5000)
{
    if (::write(fd, frame.constData(), frame.size()) != frame.size())
        return {};
    QByteArray got;
    QElapsedTimer clock;
    clock.start();
    while (got.size() < frame.size() && clock.elapsed() < ms) {
        pollfd p{fd, POLLIN, 0};
        if (::poll(&p, 1, 50) > 0) {
            char buffer[256];
            const ssize_t n = ::read(fd, buffer, sizeof buffer);
            if (n > 0)
                got.append(buffer, n);
        }
    }
    return got;
}

// Waits up to ms for child pid of this process to end; its wait status, or
// -1 if it still ran (it is killed then).
int reap(pid_t pid, int ms)
{
    QElapsedTimer clock;
    clock.start();
    int status = 0;
    pid_t got = 0;
    while ((got = ::waitpid(pid, &status, WNOHANG)) == 0 && clock.elapsed() < ms)
        ::usleep(10000);
    if (got == pid)
        return status;
    ::kill(pid, SIGKILL);
    ::waitpid(pid, &status, 0);
    return -1;
}

// Whether the line behind path is exclusive now: 1 if it is (an open fails
// with EBUSY, or root's open finds the flag set), 0 if not, -1 if it cannot
// be told.
int exclusiveHold(const QString &path)
{
    const int fd =
        ::open(QFile::encodeName(path).constData(), O_RDWR | O_NOCTTY | O_NONBLOCK | O_CLOEXEC);
    if (fd < 0)
        return errno == EBUSY ? 1 : -1;
    int exclusive = 0;
    const int got = ::ioctl(fd, TIOCGEXCL, &exclusive);
    ::close(fd);
    return got != 0 ? -1 : exclusive != 0 ? 1 : 0;
}

// Orphans of this process's children become its own children while it
// lives, so it can see how they end.
struct Subreaper {
    Subreaper() { ::prctl(PR_SET_CHILD_SUBREAPER, 1); }
    ~Subreaper() { ::prctl(PR_SET_CHILD_SUBREAPER, 0); }
};
} // namespace

class TestSimProcess : public QObject
{
    Q_OBJECT
private slots:
    void crowdLeavesOneRunning_data();
    void crowdLeavesOneRunning();
    void logThatTakesNothingStopsNothing_data();
    void logThatTakesNothingStopsNothing();
    void logWriterDropsAndCounts();
    void logWriterWakesForEachLineWhenIdle();
    void crashedTestLeavesNoSimulator();
    void batchStartsAndStopsWithoutRuntimeDirectory();
    void killedClientLeavesTheLineFree();
};

void TestSimProcess::crowdLeavesOneRunning_data()
{
    QTest::addColumn<bool>("staleLink");
    QTest::newRow("no link") << false;
    QTest::newRow("a killed simulator's link") << true;
}

void TestSimProcess::crowdLeavesOneRunning()
{
    QFETCH(bool, staleLink);
    testsupport::PortLinks links;
    const QString com = links.directory() + "/COM6";
    const QString proof = com + ".alive";
    constexpr int kTrials = 10;
    constexpr int kCrowd = 12;
    for (int trial = 0; trial < kTrials; ++trial) {
        if (staleLink) {
            SimProcess killed;
            QVERIFY(killed.start({"--com", "6"}));
            killed.process.kill();
            QVERIFY(killed.process.waitForFinished(kWaitMs));
            QVERIFY(QFileInfo(com).isSymLink());
        }
        std::vector<std::unique_ptr<SimProcess>> crowd;
        for (int i = 0; i < kCrowd; ++i) {
            crowd.push_back(std::make_unique<SimProcess>());
            QVERIFY(crowd.back()->launch({"--com", "6"}));
        }
        auto running = [&] {
            return std::count_if(crowd.begin(), crowd.end(), [](const auto &s) {
                return s->process.state() != QProcess::NotRunning;
            });
        };
        // What the window would make of COM6 meanwhile: never a link made by
        // hand (a simulator's link beside a proof that names something else).
        QSet<int> seen;
        QElapsedTimer clock;
        clock.start();
        while (running() > 1 && clock.elapsed() < 3 * kWaitMs) {
            seen.insert(int(serial::PortMap(links.directory()).resolve(6).source));
            QCoreApplication::processEvents(QEventLoop::AllEvents, 5);
        }
        QCOMPARE(running(), 1);
        QVERIFY2(!seen.contains(int(Source::Link)),
                 qPrintable(QStringLiteral("trial %1").arg(trial)));

        SimProcess *survivor = nullptr;
        for (const auto &s : crowd) {
            if (s->process.state() != QProcess::NotRunning)
                survivor = s.get();
        }
        QVERIFY(survivor->waitFor("Ctrl+C"));
        const QByteArray target = linkText(com);
        QVERIFY(target.startsWith("/dev/pts/"));
        const QList<QByteArray> named = proofLines(proof);
        QCOMPARE(named.size(), 2);
        QCOMPARE(named[0], target);
        QCOMPARE(named[1].toLongLong(), survivor->process.processId());
        QVERIFY(survivor->out.contains((com + " → ").toUtf8() + target));
        if (staleLink)
            QVERIFY(survivor->waitFor("replaced stale"));
        const QByteArray runs = "is run by alarm-sim " + named[1];
        for (const auto &s : crowd) {
            if (s.get() == survivor)
                continue;
            QCOMPARE(s->process.exitStatus(), QProcess::NormalExit);
            QCOMPARE(s->process.exitCode(), 4);
            const QByteArray said = s->process.readAllStandardError();
            QVERIFY2(said.contains(runs), said.constData());
        }
        QCOMPARE(serial::PortMap(links.directory()).resolve(6).source, Source::Simulator);
        survivor->process.terminate();
        QVERIFY(survivor->process.waitForFinished(kWaitMs));
        QCOMPARE(survivor->process.exitCode(), 0);
        QVERIFY(!QFileInfo(com).isSymLink());
        QVERIFY(!QFileInfo::exists(proof));
    }
}

void TestSimProcess::logThatTakesNothingStopsNothing_data()
{
    QTest::addColumn<QString>("output");
    QTest::newRow("standard output closed") << "closed";
    QTest::newRow("a pipe nobody reads") << "unread";
    QTest::newRow("a pipe whose reader has gone") << "gone";
}

void TestSimProcess::logThatTakesNothingStopsNothing()
{
    QFETCH(QString, output);
    testsupport::PortLinks links;
    SimProcess sim;
    int pipe[2] = {-1, -1};
    int filled = 0;
    if (output == "closed") {
        sim.standardOutput = SimProcess::kClosed;
    } else {
        QCOMPARE(::pipe2(pipe, O_CLOEXEC), 0);
        if (output == "gone") {
            ::close(pipe[0]);
            pipe[0] = -1;
        } else {
            // As small as a pipe gets, and full before the simulator starts;
            // blocking again for the simulator, whose writes must wait.
            ::fcntl(pipe[1], F_SETPIPE_SZ, 4096);
            ::fcntl(pipe[1], F_SETFL, O_NONBLOCK);
            const QByteArray filler(512, 'x');
            ssize_t n = 0;
            while ((n = ::write(pipe[1], filler.constData(), filler.size())) > 0)
                filled += static_cast<int>(n);
            ::fcntl(pipe[1], F_SETFL, 0);
        }
        sim.standardOutput = pipe[1];
    }
    QVERIFY(sim.launch({"--com", "3"}));
    if (pipe[1] >= 0)
        ::close(pipe[1]);
    const QString com = links.directory() + "/COM3";
    QTRY_COMPARE_WITH_TIMEOUT(serial::PortMap(links.directory()).resolve(3).source,
                              Source::Simulator, kWaitMs);
    const int line = openLine(com);
    QVERIFY(line >= 0);
    int answered = 0;
    for (int i = 0; i < 100; ++i) {
        const QByteArray request = numberedRequest(i);
        if (exchange(line, request) == request)
            ++answered;
    }
    ::close(line);
    QCOMPARE(answered, 100);
    QCOMPARE(sim.process.state(), QProcess::Running);
    if (output == "unread") { // the log is stuck, not drained
        int queued = 0;
        QCOMPARE(::ioctl(pipe[0], FIONREAD, &queued), 0);
        QCOMPARE(queued, filled);
    }

    QElapsedTimer clock;
    clock.start();
    sim.process.terminate();
    const bool ended = sim.process.waitForFinished(5000);
    qInfo("ended %.1f ms after SIGTERM", clock.nsecsElapsed() / 1e6);
    QVERIFY(ended);
    QCOMPARE(sim.process.exitStatus(), QProcess::NormalExit);
    QCOMPARE(sim.process.exitCode(), 0);
    QVERIFY(!QFileInfo(com).isSymLink());
    QVERIFY(!QFileInfo::exists(com + ".alive"));
    if (pipe[0] >= 0)
        ::close(pipe[0]);
}

void TestSimProcess::logWriterDropsAndCounts()
{
    int pipe[2];
    QCOMPARE(::pipe2(pipe, O_CLOEXEC), 0);
    constexpr int kLines = 20000; // 2 MB: far more than the pipe and the queue hold
    const std::string padding(90, '.');
    {
        sim::LogWriter log(pipe[1]);
        for (int i = 0; i < kLines; ++i)
            log.post(std::to_string(i) + padding);
        // Only now does anyone read.
        QByteArray text;
        QElapsedTimer clock;
        clock.start();
        while (!text.contains("dropped") && clock.elapsed() < kWaitMs) {
            pollfd p{pipe[0], POLLIN, 0};
            if (::poll(&p, 1, 50) > 0) {
                char buffer[65536];
                const ssize_t n = ::read(pipe[0], buffer, sizeof buffer);
                if (n > 0)
                    text.append(buffer, n);
            }
        }
        QVERIFY(log.finish(kWaitMs));
        ::close(pipe[1]);
        char buffer[65536];
        ssize_t n = 0;
        while ((n = ::read(pipe[0], buffer, sizeof buffer)) > 0)
            text.append(buffer, n);
        ::close(pipe[0]);

        // Every line that came is whole and in order, and the one line about
        // the others counts them.
        const QList<QByteArray> lines = text.trimmed().split('\n');
        QVERIFY(lines.size() > 1);
        const QByteArray &last = lines.last();
        QVERIFY2(last.startsWith("日志丢弃 "), last.constData());
        const qint64 dropped = last.split(' ').at(1).toLongLong();
        QVERIFY(dropped > 0);
        int previous = -1;
        for (qsizetype i = 0; i + 1 < lines.size(); ++i) {
            QVERIFY(lines[i].endsWith(padding.c_str()));
            const int number = lines[i].chopped(qsizetype(padding.size())).toInt();
            QVERIFY(number > previous);
            previous = number;
        }
        QCOMPARE(lines.size() - 1 + dropped, qint64(kLines));
    }
}

void TestSimProcess::logWriterWakesForEachLineWhenIdle()
{
    // Each line is posted only once the one before it has been read, so the
    // writer has gone back to waiting every time: no line may wait for the
    // next one to be written.
    int pipe[2];
    QCOMPARE(::pipe2(pipe, O_CLOEXEC), 0);
    sim::LogWriter log(pipe[1]);
    QByteArray text;
    for (int i = 0; i < 200; ++i) {
        const QByteArray line = "line " + QByteArray::number(i) + "\n";
        log.post(line.chopped(1).toStdString());
        QElapsedTimer clock;
        clock.start();
        while (!text.endsWith(line) && clock.elapsed() < kWaitMs) {
            pollfd p{pipe[0], POLLIN, 0};
            if (::poll(&p, 1, 50) > 0) {
                char buffer[256];
                const ssize_t n = ::read(pipe[0], buffer, sizeof buffer);
                if (n > 0)
                    text.append(buffer, n);
            }
        }
        QVERIFY2(text.endsWith(line), line.constData());
    }
    QVERIFY(log.finish(kWaitMs));
    ::close(pipe[1]);
    ::close(pipe[0]);
    QCOMPARE(text.count('\n'), 200);
}

void TestSimProcess::crashedTestLeavesNoSimulator()
{
    testsupport::PortLinks links;
    const Subreaper subreaper;
    QProcess crashing;
    crashing.start(QStringLiteral(SIM_ORPHAN), {"--com", "4", "--hangup-after", "1", "--flood"});
    QVERIFY(crashing.waitForFinished(kWaitMs));
    QCOMPARE(crashing.exitStatus(), QProcess::CrashExit);
    const pid_t simulator = crashing.readAllStandardOutput().trimmed().toInt();
    QVERIFY(simulator > 0);
    // Its parent gone, it is this process's to reap: it must end by itself.
    const int status = reap(simulator, 5000);
    QVERIFY2(status != -1, "the simulator outlived the process that started it");
    QVERIFY(WIFEXITED(status));
    QCOMPARE(WEXITSTATUS(status), 0); // SIGTERM, handled: it removed its link
    QVERIFY(!QFileInfo(links.directory() + "/COM4").isSymLink());
}

namespace {

const char kPrivateRootBatch[] = "--batch-in-private-root";

// Mounts a private /tmp (and /run/user) in the mount namespace unshare made,
// keeping the programs reachable where they were under /tmp, then runs the
// test program as the first process of its process namespace: when it ends,
// whatever it left running ends with it.
const char kPrivateRootScript[] = R"(set -e
mount --bind /tmp /mnt
mount -t tmpfs -o mode=1777 tmpfs /tmp
for p in "$@"; do
  case $p in
    /tmp/?*) top=${p#/tmp/}; top=${top%%/*}
      if [ ! -e "/tmp/$top" ]; then mkdir "/tmp/$top"; mount --bind "/mnt/$top" "/tmp/$top"; fi ;;
  esac
done
umount /mnt
if [ -d /run/user ]; then mount -t tmpfs tmpfs /run/user; fi
exec "$1" --batch-in-private-root
)";

// In the private root, as root under sudo -i or in a chroot would run it: no
// XDG_RUNTIME_DIR, no /run/user/<uid>, so the links go to /tmp. The
// README's batch starts a unit with --background and ends it with --stop.
// Empty when all went as it should, else what did not.
QString batchInPrivateRoot()
{
    if (qEnvironmentVariableIsSet("XDG_RUNTIME_DIR"))
        return QStringLiteral("XDG_RUNTIME_DIR is set");
    const QString directory = serial::PortMap::defaultLinkDirectory();
    const QString expected = QStringLiteral("/tmp/alarm-tester-%1/ports").arg(::geteuid());
    if (directory != expected)
        return QStringLiteral("link directory %1, not %2").arg(directory, expected);
    const QString com = directory + "/COM127";

    QProcess start;
    start.start(QStringLiteral(ALARM_SIM), {"--com", "127", "--background"});
    if (!start.waitForFinished(kWaitMs) || start.exitCode() != 0)
        return QStringLiteral("--background: ") + QString::fromLocal8Bit(start.readAll());
    const QList<QByteArray> said = start.readAllStandardOutput().trimmed().split(' ');
    if (said.size() != 2 || QString::fromUtf8(said[1]) != com)
        return QStringLiteral("--background said %1").arg(QString::fromUtf8(said.join(' ')));
    const pid_t simulator = said[0].toInt();
    // Up when the start returned: the window and alarm-cli find it there.
    if (serial::PortMap(directory).resolve(127).source != Source::Simulator)
        return QStringLiteral("COM127 is not the simulator's link");
    if (proofLines(com + ".alive").value(1).toInt() != simulator)
        return QStringLiteral("the proof does not name process %1").arg(simulator);

    QProcess stop;
    stop.start(QStringLiteral(ALARM_SIM), {"--com", "127", "--stop"});
    if (!stop.waitForFinished(kWaitMs) || stop.exitCode() != 0)
        return QStringLiteral("--stop: ") + QString::fromLocal8Bit(stop.readAll());
    // Gone when the stop returned.
    if (QFileInfo(com).isSymLink())
        return QStringLiteral("the link outlived --stop");
    // The first process of its namespace, this one reaps the simulator.
    const int status = reap(simulator, 5000);
    if (status == -1 || !WIFEXITED(status) || WEXITSTATUS(status) != 0)
        return QStringLiteral("the simulator did not end cleanly");
    return {};
}

} // namespace

void TestSimProcess::batchStartsAndStopsWithoutRuntimeDirectory()
{
    // A private /tmp and /run/user, so that no other run on this machine
    // meets this one in /tmp/alarm-tester-<uid>, and a private process
    // namespace, so that nothing this case starts outlives it.
    const QString unshare = QStandardPaths::findExecutable(QStringLiteral("unshare"));
    QVERIFY2(!unshare.isEmpty(), "util-linux's unshare is not installed");
    QStringList arguments;
    if (::geteuid() != 0)
        arguments << "--user"
                  << "--map-root-user";
    arguments << "--mount"
              << "--pid"
              << "--fork"
              << "--kill-child"
              << "--mount-proc"
              << "sh"
              << "-c" << kPrivateRootScript << "sh" << QCoreApplication::applicationFilePath()
              << QStringLiteral(ALARM_SIM);
    QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
    environment.remove(QStringLiteral("XDG_RUNTIME_DIR"));
    QProcess child;
    child.setProcessEnvironment(environment);
    child.start(unshare, arguments);
    QVERIFY(child.waitForFinished(4 * kWaitMs));
    const QByteArray errors = child.readAllStandardError();
    const QByteArray said = child.readAllStandardOutput();
    if (!said.contains("private root: ") && errors.startsWith("unshare: "))
        QSKIP(qPrintable("no private mount and process namespace here: "
                         + QString::fromLocal8Bit(errors.trimmed())));
    QVERIFY2(child.exitStatus() == QProcess::NormalExit && child.exitCode() == 0,
             (said + errors).constData());
    QCOMPARE(said.trimmed(), QByteArray("private root: ok"));
}

// A client killed while it holds the simulator's line: the kernel keeps its
// exclusive hold while the master end is open, and without the simulator
// every later open but root's would fail (8005) until it restarts; COMn
// then leads to a line no one holds. A live client's hold stays, and a
// second client is refused.
void TestSimProcess::killedClientLeavesTheLineFree()
{
    testsupport::PortLinks links;
    SimProcess sim;
    QVERIFY(sim.start({"--com", "7"}));
    const QString com = links.directory() + "/COM7";
    // The device as the tool opens it, the link's target, so that both
    // clients take the same lock file.
    const QString device = QString::fromLocal8Bit(linkText(com));

    QProcess holder;
    holder.start(QStringLiteral(PORT_HOLDER), {device});
    QVERIFY(holder.waitForReadyRead(kWaitMs));
    QCOMPARE(holder.readLine().trimmed(), QByteArray("open"));
    // Several of the simulator's ticks pass with the holder alive.
    testsupport::spin(1000);
    QCOMPARE(exclusiveHold(com), 1);
    auto second = testsupport::controlFor(com);
    QCOMPARE(second->open(1), serial::SerialError::PortAlreadyOpen);
    QCOMPARE(exclusiveHold(com), 1);

    holder.kill();
    QVERIFY(holder.waitForFinished(kWaitMs));
    QCOMPARE(holder.exitStatus(), QProcess::CrashExit);
    QTRY_COMPARE_WITH_TIMEOUT(exclusiveHold(com), 0, 3000);
    QCOMPARE(second->open(1), serial::SerialError::None);
    QVERIFY(second->portOpen());
    // Its own hold is a live one: it stays, and another process is refused
    // (on the line COMn leads to now, which may be a fresh one).
    testsupport::spin(1000);
    QCOMPARE(exclusiveHold(com), 1);
    QProcess late;
    late.start(QStringLiteral(PORT_HOLDER), {QString::fromLocal8Bit(linkText(com))});
    QVERIFY(late.waitForFinished(kWaitMs));
    QVERIFY(late.readAllStandardOutput().startsWith("failed"));
    second->closePort();
    QTRY_COMPARE_WITH_TIMEOUT(exclusiveHold(com), 0, 3000);
}

int main(int argc, char *argv[])
{
    if (argc > 1 && qstrcmp(argv[1], kPrivateRootBatch) == 0) {
        QCoreApplication app(argc, argv);
        const QString failed = batchInPrivateRoot();
        std::printf("private root: %s\n", failed.isEmpty() ? "ok" : qPrintable(failed));
        return failed.isEmpty() ? 0 : 1;
    }
    QCoreApplication app(argc, argv);
    TestSimProcess test;
    return QTest::qExec(&test, argc, argv);
}

#include "tst_sim_process.moc"
