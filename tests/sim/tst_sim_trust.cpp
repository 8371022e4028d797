// SPDX-FileCopyrightText: 2026 the alarm-tester authors
//
// SPDX-License-Identifier: MIT

// alarm-sim among other users and other processes: the link directory's
// trust rule on every path (reading a link, publishing, stopping), --stop
// and --force signalling only a simulator they have verified, and starts
// and stops that finish whatever holds COMn.lock. Cases that need a second
// user run it in a forked child on an unused numeric uid (as root only).
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QFileInfo>
#include <QProcess>
#include <QTemporaryDir>
#include <QTest>
#include <QThread>
#include <cerrno>
#include <csignal>
#include <climits>
#include <fcntl.h>
#include <poll.h>
#include <pwd.h>
#include <sys/file.h>
#include <sys/ioctl.h>
#include <sys/prctl.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <termios.h>
#include <unistd.h>

#include "protocol/commandset.h"
#include "protocol/frame.h"
#include "serial/portmap.h"
#include "sim/portlink.h"
#include "sim/simulator.h"
#include "support/commandframes.h"
#include "support/portlinks.h"
#include "support/pty.h"
#include "support/simprocess.h"

namespace {
using testsupport::SimProcess;
using Source = serial::PortTarget::Source;
constexpr int kWaitMs = SimProcess::kWaitMs;
// Far more than the second a simulator may take to end, and far less than
// the ten seconds a wait for COMn.lock takes.
constexpr int kEndMs = 5000;

QByteArray encoded(const QString &path)
{
    return QFile::encodeName(path);
}

// A numeric uid no account has, for a second user (after the one skipped);
// -1 unless root.
int unusedUid(int skip = -1)
{
    if (::geteuid() != 0)
        return -1;
    for (uid_t uid = 61000; uid < 65000; ++uid) {
        if (!::getpwuid(uid) && static_cast<int>(uid) != skip)
            return static_cast<int>(uid);
    }
    return -1;
}

// In a forked child: takes uid's identity for good.
bool become(int uid)
{
    return ::setresgid(gid_t(uid), gid_t(uid), gid_t(uid)) == 0
        && ::setresuid(uid_t(uid), uid_t(uid), uid_t(uid)) == 0;
}

// A forked child that blocks SIGTERM and waits for its pipe to close, as
// another user (uid) when uid >= 0. Whether a SIGTERM was sent to it can be
// read from /proc at any moment: it stays pending.
struct Victim {
    pid_t pid = -1;
    int release = -1;

    explicit Victim(int uid = -1)
    {
        int pipe[2];
        if (::pipe2(pipe, O_CLOEXEC) != 0)
            return;
        pid = ::fork();
        if (pid == 0) {
            sigset_t term;
            sigemptyset(&term);
            sigaddset(&term, SIGTERM);
            ::sigprocmask(SIG_BLOCK, &term, nullptr);
            if (uid >= 0 && (::setresgid(uid, uid, uid) != 0 || ::setresuid(uid, uid, uid) != 0))
                ::_exit(3);
            ::close(pipe[1]);
            char byte;
            while (::read(pipe[0], &byte, 1) != 0) {}
            ::_exit(0);
        }
        ::close(pipe[0]);
        release = pipe[1];
    }
    ~Victim()
    {
        if (release >= 0)
            ::close(release);
        if (pid > 0) {
            ::kill(pid, SIGKILL);
            ::waitpid(pid, nullptr, 0);
        }
    }
    Victim(const Victim &) = delete;
    Victim &operator=(const Victim &) = delete;

    // Whether SIGTERM was sent to it.
    bool termPending() const
    {
        QFile status(QStringLiteral("/proc/%1/status").arg(pid));
        if (!status.open(QIODevice::ReadOnly))
            return true; // gone: something ended it
        for (const QByteArray &line : status.readAll().split('\n')) {
            if (line.startsWith("ShdPnd:") || line.startsWith("SigPnd:")) {
                const qulonglong mask = line.mid(7).trimmed().toULongLong(nullptr, 16);
                if (mask & (1ULL << (SIGTERM - 1)))
                    return true;
            }
        }
        return false;
    }
};

// A proof beside COMn in directory naming pid, locked here as a running
// simulator's would be.
struct PlantedProof {
    int fd = -1;
    PlantedProof(const QString &directory, int port, qint64 pid)
    {
        const QByteArray path = encoded(directory + '/' + serial::PortMap::proofName(port));
        fd = ::open(path.constData(), O_RDWR | O_CREAT | O_TRUNC | O_CLOEXEC, 0600);
        const QByteArray text = "/dev/pts/99\n" + QByteArray::number(pid) + '\n';
        if (fd < 0 || ::write(fd, text.constData(), text.size()) != text.size()
            || ::flock(fd, LOCK_EX | LOCK_NB) != 0) {
            ::close(fd);
            fd = -1;
        }
    }
    ~PlantedProof()
    {
        if (fd >= 0)
            ::close(fd);
    }
    PlantedProof(const PlantedProof &) = delete;
    PlantedProof &operator=(const PlantedProof &) = delete;
};

// Runs alarm-sim with arguments to its end; its status, with what it said
// on standard error.
int runSim(const QStringList &arguments, QByteArray *said = nullptr,
           const QProcessEnvironment &environment = QProcessEnvironment::systemEnvironment())
{
    QProcess sim;
    sim.setProcessEnvironment(environment);
    sim.start(QStringLiteral(ALARM_SIM), arguments);
    if (!sim.waitForFinished(kWaitMs))
        return -1;
    if (said)
        *said = sim.readAllStandardError();
    return sim.exitStatus() == QProcess::NormalExit ? sim.exitCode() : -1;
}

// Reads a simulator's standard error until text appears or it ends.
bool waitForError(SimProcess &sim, QByteArray &err, const QByteArray &text)
{
    QElapsedTimer clock;
    clock.start();
    while (!err.contains(text) && clock.elapsed() < kWaitMs
           && sim.process.state() != QProcess::NotRunning) {
        sim.process.waitForReadyRead(20);
        err += sim.process.readAllStandardError();
        sim.out += sim.process.readAllStandardOutput();
    }
    err += sim.process.readAllStandardError();
    return err.contains(text);
}

// Holds an exclusive lock on COMn.lock, as a start that was stopped would.
struct HeldLock {
    int fd = -1;
    HeldLock(const QString &directory, int port)
    {
        const QByteArray path =
            encoded(directory + '/' + serial::PortMap::portName(port) + ".lock");
        fd = ::open(path.constData(), O_RDWR | O_CREAT | O_CLOEXEC, 0600);
        if (fd >= 0 && ::flock(fd, LOCK_EX | LOCK_NB) != 0) {
            ::close(fd);
            fd = -1;
        }
    }
    void release()
    {
        if (fd >= 0)
            ::close(fd);
        fd = -1;
    }
    ~HeldLock() { release(); }
    HeldLock(const HeldLock &) = delete;
    HeldLock &operator=(const HeldLock &) = delete;
};

// In a forked child: what an open of path by uid (or by this process's
// user when uid < 0) gives, 0 or the errno.
int openErrorAs(int uid, const QByteArray &path)
{
    const pid_t child = ::fork();
    if (child == 0) {
        if (uid >= 0 && !become(uid))
            ::_exit(255);
        const int fd = ::open(path.constData(), O_RDWR | O_NOCTTY | O_NONBLOCK);
        ::_exit(fd >= 0 ? 0 : errno);
    }
    int status = 0;
    if (child < 0 || ::waitpid(child, &status, 0) != child || !WIFEXITED(status))
        return -1;
    return WEXITSTATUS(status);
}

// Writes frame on fd (raw, at baud when baud > 0) and waits up to kWaitMs
// for the reply to a read-address frame: whether it came.
bool answered(int fd, int baud)
{
    termios t{};
    if (::tcgetattr(fd, &t) != 0)
        return false;
    ::cfmakeraw(&t);
    if (baud > 0)
        ::cfsetspeed(&t, baud == 9600 ? B9600 : B38400);
    if (::tcsetattr(fd, TCSANOW, &t) != 0)
        return false;
    const protocol::Bytes frame = protocol::withChecksum(frames::readAddressFrame(1));
    if (::write(fd, frame.data(), frame.size()) != ssize_t(frame.size()))
        return false;
    // address, 09, parameter, count, value, checksum
    QByteArray reply;
    QElapsedTimer clock;
    clock.start();
    while (reply.size() < 9 && clock.elapsed() < kWaitMs) {
        pollfd p{fd, POLLIN, 100};
        if (::poll(&p, 1, 100) <= 0)
            continue;
        char bytes[64];
        const ssize_t n = ::read(fd, bytes, sizeof bytes);
        if (n > 0)
            reply.append(bytes, n);
    }
    return reply.size() == 9 && reply.startsWith("\x01\x09");
}

// A client of COMn: opens it as uid (or as this process's user) in a forked
// child and asks it something; whether it was answered.
bool answeredAs(int uid, const QByteArray &com, int baud)
{
    const pid_t child = ::fork();
    if (child == 0) {
        if (uid >= 0 && !become(uid))
            ::_exit(3);
        const int fd = ::open(com.constData(), O_RDWR | O_NOCTTY);
        ::_exit(fd < 0 ? 4 : answered(fd, baud) ? 0 : 5);
    }
    int status = 0;
    return child > 0 && ::waitpid(child, &status, 0) == child && WIFEXITED(status)
        && WEXITSTATUS(status) == 0;
}

// Whether process pid is stopped (state T in /proc), waiting up to kWaitMs.
bool stopped(qint64 pid)
{
    QElapsedTimer clock;
    clock.start();
    while (clock.elapsed() < kWaitMs) {
        QFile stat(QStringLiteral("/proc/%1/stat").arg(pid));
        if (!stat.open(QIODevice::ReadOnly))
            return false;
        const QByteArray text = stat.readAll();
        const qsizetype end = text.lastIndexOf(')');
        if (end > 0 && text.mid(end + 2, 1) == "T")
            return true;
        QThread::msleep(1);
    }
    return false;
}
} // namespace

class TestSimTrust : public QObject
{
    Q_OBJECT
private slots:
    void untrustedComponentIsRefusedEverywhere_data();
    void untrustedComponentIsRefusedEverywhere();
    void directoriesAreMadeWithoutFollowingLinks_data();
    void directoriesAreMadeWithoutFollowingLinks();
    void stopSignalsOnlyItsOwnSimulator_data();
    void stopSignalsOnlyItsOwnSimulator();
    void stopIgnoresAnotherUsersRuntimeDirectory();
    void forcedReplacementEnds();
    void heldPortLockHoldsNoOneUp_data();
    void heldPortLockHoldsNoOneUp();
    void backgroundStatusTellsTheOutcome();
    void leftoverTemporaryProofIsRemoved();
    void hiddenHolderIsNeverOverridden_data();
    void hiddenHolderIsNeverOverridden();
    void hiddenHolderOpeningWithAnotherIsNeverOverridden_data();
    void hiddenHolderOpeningWithAnotherIsNeverOverridden();
    void lineNoOneHasOpenRestsTheSimulator();
    void retargetMovesOnlyItsOwnLink_data();
    void retargetMovesOnlyItsOwnLink();
};

void TestSimTrust::untrustedComponentIsRefusedEverywhere_data()
{
    QTest::addColumn<QString>("component"); // runtime, alarm-tester or ports
    QTest::addColumn<QString>("spoil");     // how
    QTest::newRow("runtime directory writable by all") << "runtime"
                                                       << "0777";
    QTest::newRow("runtime directory another user's") << "runtime"
                                                      << "chown";
    QTest::newRow("alarm-tester writable by the group") << "alarm-tester"
                                                        << "0770";
    QTest::newRow("alarm-tester a link") << "alarm-tester"
                                         << "link";
    QTest::newRow("alarm-tester another user's") << "alarm-tester"
                                                 << "chown";
    QTest::newRow("ports a link") << "ports"
                                  << "link";
    QTest::newRow("ports writable by all") << "ports"
                                           << "0777";
}

void TestSimTrust::untrustedComponentIsRefusedEverywhere()
{
    QFETCH(QString, component);
    QFETCH(QString, spoil);
    testsupport::PortLinks links;
    testsupport::Pty planted;
    QVERIFY(links.link(3, planted.slavePath()));
    const QString ports = links.directory();
    const QString tester = QFileInfo(ports).path();
    const QString runtime = QFileInfo(tester).path();
    const QString path = component == "runtime" ? runtime
        : component == "alarm-tester"           ? tester
                                                : ports;
    // A directory elsewhere as trusted as the real one, for the link.
    QTemporaryDir elsewhere;
    if (spoil == "chown") {
        const int other = unusedUid();
        if (other < 0)
            QSKIP("a second user needs root (setresuid to an unused uid)");
        QCOMPARE(::chown(encoded(path).constData(), uid_t(other), gid_t(other)), 0);
    } else if (spoil == "link") {
        QVERIFY(QDir().rename(path, elsewhere.path() + "/moved"));
        QVERIFY(QFile::link(elsewhere.path() + "/moved", path));
    } else {
        QCOMPARE(::chmod(encoded(path).constData(), mode_t(spoil.toInt(nullptr, 8))), 0);
    }

    // The window and alarm-cli (the port map) ignore the link there.
    const serial::PortMap map(ports);
    QString why;
    QVERIFY(!map.linksTrusted(&why));
    QVERIFY2(why.contains(QFileInfo(path).fileName()), qPrintable(why));
    QCOMPARE(map.resolve(3).source, Source::Table);
    QCOMPARE(map.resolve(3).device, QStringLiteral("/dev/ttyS2"));
    // alarm-sim publishes nothing there and stops nothing there.
    sim::PortLink link(ports);
    QCOMPARE(link.publish(4, planted.slavePath(), false, &why), sim::PortLink::Result::Untrusted);
    QVERIFY(!QFileInfo(ports + "/COM4").isSymLink());
    QByteArray said;
    QCOMPARE(runSim({"--com", "4"}, &said), 4);
    QVERIFY2(said.contains("link directory"), said.constData());
    QVERIFY(!QFileInfo(ports + "/COM4").isSymLink());
    QCOMPARE(runSim({"--com", "3", "--stop"}, &said), 4);
    QVERIFY2(said.contains("no alarm-sim runs as COM3"), said.constData());
}

void TestSimTrust::directoriesAreMadeWithoutFollowingLinks_data()
{
    // /tmp/alarm-tester-<uid>/ports in a shared directory: what another user
    // may have put in place of alarm-tester-<uid> before the first start.
    QTest::addColumn<QString>("planted");
    QTest::newRow("a link to the user's own directory") << "link";
    QTest::newRow("the user's directory anyone may write") << "0777";
    QTest::newRow("another user's directory anyone may write") << "other";
}

void TestSimTrust::directoriesAreMadeWithoutFollowingLinks()
{
    QFETCH(QString, planted);
    QTemporaryDir shared; // as /tmp: anyone may write, sticky
    QCOMPARE(::chmod(encoded(shared.path()).constData(), 01777), 0);
    QTemporaryDir home; // the user's own, where the link points
    const QString runtime = shared.path() + "/alarm-tester-" + QString::number(::geteuid());
    const QString ports = runtime + "/ports";
    QString inside = runtime; // where a followed link or a trusted directory would put ports
    if (planted == "link") {
        QVERIFY(QFile::link(home.path(), runtime));
        inside = home.path();
    } else {
        QCOMPARE(::mkdir(encoded(runtime).constData(), 0700), 0);
        QCOMPARE(::chmod(encoded(runtime).constData(), 0777), 0);
        if (planted == "other") {
            const int other = unusedUid();
            if (other < 0)
                QSKIP("a second user needs root (setresuid to an unused uid)");
            QCOMPARE(::chown(encoded(runtime).constData(), uid_t(other), gid_t(other)), 0);
        }
    }
    testsupport::Pty line;
    sim::PortLink link(ports);
    QString why;
    QCOMPARE(link.publish(5, line.slavePath(), false, &why), sim::PortLink::Result::Untrusted);
    QVERIFY2(why.contains("alarm-tester-"), qPrintable(why));
    QVERIFY(!QFileInfo::exists(inside + "/ports"));
    QVERIFY(!serial::PortMap(ports).linksTrusted());

    // Where nothing was planted the same start makes both, the user's only.
    QTemporaryDir clean;
    QCOMPARE(::chmod(encoded(clean.path()).constData(), 01777), 0);
    const QString made = clean.path() + "/alarm-tester-" + QString::number(::geteuid()) + "/ports";
    sim::PortLink good(made);
    QCOMPARE(good.publish(5, line.slavePath(), false, &why), sim::PortLink::Result::Published);
    QCOMPARE(serial::PortMap(made).resolve(5).source, Source::Simulator);
    QCOMPARE(QFileInfo(made).permissions() & (QFile::WriteGroup | QFile::WriteOther),
             QFileDevice::Permissions());
}

void TestSimTrust::stopSignalsOnlyItsOwnSimulator_data()
{
    QTest::addColumn<QString>("proof"); // whom COMn.alive names
    QTest::addColumn<int>("status");
    QTest::newRow("none runs") << "none" << 4;
    QTest::newRow("a proof nobody holds") << "stale" << 4;
    QTest::newRow("a process that is no alarm-sim") << "stranger" << 5;
    QTest::newRow("another user's process") << "other" << 5;
    QTest::newRow("an alarm-sim serving another port") << "sim" << 5;
    QTest::newRow("its own simulator") << "own" << 0;
}

void TestSimTrust::stopSignalsOnlyItsOwnSimulator()
{
    QFETCH(QString, proof);
    QFETCH(int, status);
    testsupport::PortLinks links;
    const QString dir = links.directory();
    std::unique_ptr<Victim> victim;
    std::unique_ptr<PlantedProof> planted;
    SimProcess other;
    SimProcess own;
    if (proof == "stale") {
        planted = std::make_unique<PlantedProof>(dir, 9, ::getpid());
        QVERIFY(planted->fd >= 0);
        ::close(planted->fd); // lets go of the lock
        planted->fd = -1;
    } else if (proof == "stranger" || proof == "other") {
        const int uid = proof == "other" ? unusedUid() : -1;
        if (proof == "other" && uid < 0)
            QSKIP("a second user needs root (setresuid to an unused uid)");
        victim = std::make_unique<Victim>(uid);
        QVERIFY(victim->pid > 0);
        planted = std::make_unique<PlantedProof>(dir, 9, victim->pid);
        QVERIFY(planted->fd >= 0);
    } else if (proof == "sim") {
        QVERIFY(other.start({"--com", "10"}));
        planted = std::make_unique<PlantedProof>(dir, 9, other.process.processId());
        QVERIFY(planted->fd >= 0);
    } else if (proof == "own") {
        QVERIFY(own.start({"--com", "9"}));
    }
    QByteArray said;
    QCOMPARE(runSim({"--com", "9", "--stop"}, &said), status);
    if (status != 0)
        QVERIFY2(!said.isEmpty(), "a failed stop says why");
    if (victim)
        QVERIFY2(!victim->termPending(), "the stop signalled a process that is no simulator");
    if (proof == "sim") {
        // Still serving its own port: its own stop ends it, as the first one.
        QCOMPARE(other.process.state(), QProcess::Running);
        QCOMPARE(runSim({"--com", "10", "--stop"}), 0);
        QVERIFY(other.process.waitForFinished(kWaitMs));
        QVERIFY(other.waitFor("已移除 / removed"));
    }
    if (proof == "own") {
        QVERIFY(own.process.waitForFinished(kWaitMs));
        QCOMPARE(own.process.exitCode(), 0);
        QVERIFY(!QFileInfo(dir + "/COM9").isSymLink());
    }
}

void TestSimTrust::stopIgnoresAnotherUsersRuntimeDirectory()
{
    // Root with XDG_RUNTIME_DIR pointing at another user's runtime directory
    // (sudo -E): that user made alarm-tester/ports there with a proof that
    // names a process of root's, and holds its lock.
    const int uid = unusedUid();
    if (uid < 0)
        QSKIP("a second user needs root (setresuid to an unused uid)");
    QTemporaryDir shared;
    QCOMPARE(::chmod(encoded(shared.path()).constData(), 01777), 0);
    const QByteArray runtime = encoded(shared.path() + "/runtime");
    const QByteArray tester = runtime + "/alarm-tester";
    const QByteArray ports = tester + "/ports";
    Victim victim;
    QVERIFY(victim.pid > 0);
    const QByteArray proofPath = ports + "/COM1.alive";
    const QByteArray text = "/dev/pts/99\n" + QByteArray::number(victim.pid) + '\n';
    int ready[2];
    int done[2];
    QCOMPARE(::pipe2(ready, O_CLOEXEC), 0);
    QCOMPARE(::pipe2(done, O_CLOEXEC), 0);
    const pid_t attacker = ::fork();
    if (attacker == 0) {
        ::close(ready[0]);
        ::close(done[1]);
        if (::setresgid(uid, uid, uid) != 0 || ::setresuid(uid, uid, uid) != 0)
            ::_exit(3);
        if (::mkdir(runtime.constData(), 0700) != 0 || ::mkdir(tester.constData(), 0700) != 0
            || ::mkdir(ports.constData(), 0700) != 0)
            ::_exit(4);
        const int proof = ::open(proofPath.constData(), O_RDWR | O_CREAT | O_CLOEXEC, 0600);
        if (proof < 0 || ::write(proof, text.constData(), text.size()) != text.size()
            || ::flock(proof, LOCK_EX) != 0)
            ::_exit(5);
        char byte = 1;
        if (::write(ready[1], &byte, 1) != 1)
            ::_exit(6);
        while (::read(done[0], &byte, 1) != 0) {}
        ::_exit(0);
    }
    ::close(ready[1]);
    ::close(done[0]);
    char byte = 0;
    QCOMPARE(::read(ready[0], &byte, 1), ssize_t(1));
    ::close(ready[0]);

    QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
    environment.insert("XDG_RUNTIME_DIR", QFile::decodeName(runtime));
    QByteArray said;
    const int stopped = runSim({"--com", "1", "--stop"}, &said, environment);
    ::close(done[1]);
    int attackerStatus = 0;
    ::waitpid(attacker, &attackerStatus, 0);
    QCOMPARE(stopped, 4);
    QVERIFY2(said.contains("belongs to another user"), said.constData());
    QVERIFY(!victim.termPending());
    QVERIFY(WIFEXITED(attackerStatus) && WEXITSTATUS(attackerStatus) == 0);
}

void TestSimTrust::forcedReplacementEnds()
{
    testsupport::PortLinks links;
    const QString com = links.directory() + "/COM11";
    SimProcess first;
    QVERIFY(first.start({"--com", "11"}));
    SimProcess second;
    QVERIFY(second.start({"--com", "11", "--force"}));
    QElapsedTimer clock;
    clock.start();
    QVERIFY2(first.process.waitForFinished(kWaitMs), "the replaced simulator still runs");
    qInfo("the replaced simulator ended %lld ms after its replacement was up", clock.elapsed());
    QCOMPARE(first.process.exitCode(), 0);
    first.out += first.process.readAllStandardOutput();
    // It removed nothing, and says so.
    QVERIFY2(first.out.contains("nothing removed"), first.out.constData());
    QVERIFY(!first.out.contains("已移除 / removed"));
    QCOMPARE(second.process.state(), QProcess::Running);
    QCOMPARE(serial::PortMap(links.directory()).resolve(11).source, Source::Simulator);
    QVERIFY(second.out.contains(com.toUtf8() + " → " + QFile::symLinkTarget(com).toUtf8()));
    second.process.terminate();
    QVERIFY(second.process.waitForFinished(kWaitMs));
    QVERIFY(second.waitFor("已移除 / removed"));
    QVERIFY(!QFileInfo(com).isSymLink());
}

void TestSimTrust::heldPortLockHoldsNoOneUp_data()
{
    QTest::addColumn<QString>("when");
    // A start waits for the lock (and publishes nothing meanwhile) ...
    QTest::newRow("start, lock let go") << "released";
    // ... and SIGTERM ends that wait ...
    QTest::newRow("start, SIGTERM") << "start";
    // ... and a running simulator's ending never waits for it.
    QTest::newRow("running, SIGTERM") << "running";
}

void TestSimTrust::heldPortLockHoldsNoOneUp()
{
    QFETCH(QString, when);
    testsupport::PortLinks links;
    const QString com = links.directory() + "/COM12";
    SimProcess sim;
    QByteArray err;
    if (when == "running") {
        QVERIFY(sim.start({"--com", "12"}));
        const HeldLock lock(links.directory(), 12);
        QVERIFY(lock.fd >= 0);
        QElapsedTimer clock;
        clock.start();
        sim.process.terminate();
        QVERIFY2(sim.process.waitForFinished(kEndMs), "SIGTERM waited for COM12.lock");
        qInfo("ended %lld ms after SIGTERM", clock.elapsed());
        QCOMPARE(sim.process.exitCode(), 0);
        QVERIFY(!QFileInfo(com).isSymLink());
        return;
    }
    HeldLock lock(links.directory(), 12);
    QVERIFY(lock.fd >= 0);
    QVERIFY(sim.launch({"--com", "12"}));
    QVERIFY2(waitForError(sim, err, "waiting for COM12.lock"), err.constData());
    // It is waiting: nothing is published, and it still runs.
    QVERIFY(!QFileInfo(com).isSymLink());
    QVERIFY(!QFileInfo::exists(com + ".alive"));
    QCOMPARE(sim.process.state(), QProcess::Running);
    if (when == "released") {
        lock.release();
        QVERIFY(sim.waitFor("Ctrl+C"));
        QCOMPARE(serial::PortMap(links.directory()).resolve(12).source, Source::Simulator);
        return;
    }
    sim.process.terminate();
    QVERIFY2(sim.process.waitForFinished(kEndMs), "SIGTERM waited for COM12.lock");
    QCOMPARE(sim.process.exitCode(), 4);
    QVERIFY(!QFileInfo(com).isSymLink());
}

void TestSimTrust::backgroundStatusTellsTheOutcome()
{
    // Its process id cannot be printed: nobody could stop it, so it does not
    // stay, and the status says the start failed.
    testsupport::PortLinks links;
    QProcess start;
    start.setStandardOutputFile(QStringLiteral("/dev/full"));
    start.start(QStringLiteral(ALARM_SIM), {"--com", "13", "--background"});
    QVERIFY(start.waitForFinished(kWaitMs));
    const QByteArray said = start.readAllStandardError();
    QCOMPARE(start.exitCode(), 5);
    QVERIFY2(said.contains("stopped again"), said.constData());
    QVERIFY(!QFileInfo(links.directory() + "/COM13").isSymLink());
    QVERIFY(!QFileInfo::exists(links.directory() + "/COM13.alive"));
    QCOMPARE(runSim({"--com", "13", "--stop"}), 4);
}

void TestSimTrust::leftoverTemporaryProofIsRemoved()
{
    // A start killed between making its proof and renaming it into place.
    testsupport::PortLinks links;
    const QString dir = links.directory();
    // Proofs, and links to a fresh line, left by a kill before the rename.
    const QStringList mine = {"COM14.alive.4242.new", "COM14.alive.1.new", "COM14.4242.new"};
    const QStringList others = {"COM141.alive.7.new", "COM14.alive.x.new", "COM14.alive.9",
                                "COM141.7.new", "COM14.x.new"};
    for (const QString &name : mine + others) {
        QFile file(dir + '/' + name);
        QVERIFY(file.open(QIODevice::WriteOnly));
    }
    SimProcess sim;
    QVERIFY(sim.start({"--com", "14"}));
    for (const QString &name : mine)
        QVERIFY2(!QFileInfo::exists(dir + '/' + name), qPrintable(name));
    for (const QString &name : others)
        QVERIFY2(QFileInfo::exists(dir + '/' + name), qPrintable(name));
}

void TestSimTrust::hiddenHolderIsNeverOverridden_data()
{
    QTest::addColumn<bool>("otherUser");
    QTest::newRow("a process of another user's") << true;
    QTest::newRow("a process of the same user's that is not dumpable") << false;
}

void TestSimTrust::hiddenHolderIsNeverOverridden()
{
    // A client holds a fixture's line exclusively from a process whose
    // descriptors the fixture's release cannot read (the fixtures clear a
    // gone holder's hold in place; alarm-sim clears none, below). Root
    // reads every process's, so as root the release looks from a user of
    // its own.
    QFETCH(bool, otherUser);
    const int looker = unusedUid();
    const int holderUid = otherUser ? unusedUid(looker) : looker;
    if (otherUser && holderUid < 0)
        QSKIP("a second user needs root (setresuid to an unused uid)");
    testsupport::Pty line;
    const QByteArray slave = encoded(line.slavePath());
    int ready[2];
    int done[2];
    QCOMPARE(::pipe2(ready, O_CLOEXEC), 0);
    QCOMPARE(::pipe2(done, O_CLOEXEC), 0);
    const pid_t holder = ::fork();
    if (holder == 0) {
        ::close(ready[0]);
        ::close(done[1]);
        const int fd = ::open(slave.constData(), O_RDWR | O_NOCTTY);
        if (fd < 0 || ::ioctl(fd, TIOCEXCL) != 0)
            ::_exit(3);
        if (holderUid >= 0 ? !become(holderUid) : ::prctl(PR_SET_DUMPABLE, 0) != 0)
            ::_exit(4);
        char byte = 1;
        if (::write(ready[1], &byte, 1) != 1)
            ::_exit(5);
        while (::read(done[0], &byte, 1) != 0) {}
        ::_exit(0);
    }
    ::close(ready[1]);
    ::close(done[0]);
    char byte = 0;
    QCOMPARE(::read(ready[0], &byte, 1), ssize_t(1));
    ::close(ready[0]);
    auto exclusive = [&] {
        int flag = 0;
        return ::ioctl(line.slave(), TIOCGEXCL, &flag) == 0 && flag != 0;
    };
    QVERIFY(exclusive());

    // From this process, or from another user's.
    QVERIFY(!line.releaseUnheldExclusive());
    if (looker >= 0) {
        const pid_t look = ::fork();
        if (look == 0)
            ::_exit(!become(looker) ? 3 : line.releaseUnheldExclusive() ? 1 : 0);
        int status = 0;
        QCOMPARE(::waitpid(look, &status, 0), look);
        QVERIFY(WIFEXITED(status));
        QCOMPARE(WEXITSTATUS(status), 0); // 1: it cleared a live holder's hold
    }
    QVERIFY2(exclusive(), "the hidden holder's hold was lifted");

    // Once it has closed the line, the hold goes.
    ::close(done[1]);
    int status = 0;
    QCOMPARE(::waitpid(holder, &status, 0), holder);
    QVERIFY(WIFEXITED(status) && WEXITSTATUS(status) == 0);
    QVERIFY(exclusive());
    QVERIFY(line.releaseUnheldExclusive());
    QVERIFY(!exclusive());
}

void TestSimTrust::hiddenHolderOpeningWithAnotherIsNeverOverridden_data()
{
    QTest::addColumn<bool>("otherUser");
    QTest::addColumn<int>("baud"); // 0: alarm-sim without --baud
    QTest::newRow("a process of another user's") << true << 0;
    QTest::newRow("a process of the same user's that is not dumpable, --baud") << false << 9600;
}

void TestSimTrust::hiddenHolderOpeningWithAnotherIsNeverOverridden()
{
    // A holder the simulator cannot see into (another user's process, or a
    // non-dumpable one of its own user's) and a second client open the line
    // while the simulator is stopped, so the two opens reach it as one; the
    // second closes. The holder's exclusive hold must stay for as long as
    // it holds the line, and once it is gone, COMn must work again. As
    // root, the simulator runs as a user of its own, who cannot read every
    // process's descriptors as root can.
    QFETCH(bool, otherUser);
    QFETCH(int, baud);
    const int simUid = unusedUid();
    const int holderUid = otherUser ? unusedUid(simUid) : simUid;
    if (otherUser && holderUid < 0)
        QSKIP("a second user needs root (setresuid to an unused uid)");
    QTemporaryDir runtime;
    QVERIFY(runtime.isValid());
    if (simUid >= 0)
        QCOMPARE(::chown(encoded(runtime.path()).constData(), uid_t(simUid), gid_t(simUid)), 0);
    QCOMPARE(::chmod(encoded(runtime.path()).constData(), 0700), 0);
    QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
    environment.insert(QStringLiteral("XDG_RUNTIME_DIR"), runtime.path());
    SimProcess sim;
    sim.process.setProcessEnvironment(environment);
    sim.process.setChildProcessModifier([simUid] {
        if (simUid >= 0 && !become(simUid))
            ::_exit(126);
        ::prctl(PR_SET_PDEATHSIG, SIGTERM); // after the change of user, which clears it
    });
    QStringList arguments{"--com", "21"};
    if (baud > 0)
        arguments << "--baud" << QString::number(baud);
    sim.process.start(QStringLiteral(ALARM_SIM), arguments);
    QVERIFY(sim.waitFor("Ctrl+C"));
    const QByteArray com = encoded(runtime.path() + "/alarm-tester/ports/COM21");
    char target[PATH_MAX] = {};
    QVERIFY(::readlink(com.constData(), target, sizeof target - 1) > 0);
    const QByteArray device(target);

    QVERIFY(::kill(pid_t(sim.process.processId()), SIGSTOP) == 0);
    QVERIFY(stopped(sim.process.processId()));
    int report[2];
    int command[2];
    QCOMPARE(::pipe2(report, O_CLOEXEC), 0);
    QCOMPARE(::pipe2(command, O_CLOEXEC), 0);
    const pid_t holder = ::fork();
    if (holder == 0) {
        // Opens, then on 'x' takes the line for itself and hides; each 'a'
        // asks the unit something and reports whether it answered; the end
        // of its commands closes the line without letting go of the hold.
        ::close(report[0]);
        ::close(command[1]);
        const int fd = ::open(device.constData(), O_RDWR | O_NOCTTY);
        char byte = 'o';
        if (fd < 0 || ::write(report[1], &byte, 1) != 1)
            ::_exit(3);
        while (::read(command[0], &byte, 1) == 1) {
            if (byte == 'x') {
                const bool hidden = ::ioctl(fd, TIOCEXCL) == 0
                    && (holderUid < 0 || become(holderUid))
                    && (otherUser || ::prctl(PR_SET_DUMPABLE, 0) == 0);
                byte = hidden ? 'h' : 'f';
            } else {
                byte = answered(fd, baud) ? 'y' : 'n';
            }
            if (::write(report[1], &byte, 1) != 1)
                ::_exit(4);
        }
        ::_exit(0);
    }
    QVERIFY(holder > 0);
    ::close(report[1]);
    ::close(command[0]);
    auto tell = [&](char what) {
        char got = 0;
        return ::write(command[1], &what, 1) == 1 && ::read(report[0], &got, 1) == 1 ? got : '?';
    };
    char got = 0;
    QCOMPARE(::read(report[0], &got, 1), ssize_t(1));
    QCOMPARE(got, 'o');
    const int client = ::open(device.constData(), O_RDWR | O_NOCTTY);
    QVERIFY(client >= 0);
    QCOMPARE(tell('x'), 'h');
    ::close(client);
    QVERIFY(::kill(pid_t(sim.process.processId()), SIGCONT) == 0);

    // Two exchanges in turn: the second is read on a later turn of the
    // simulator's loop than the one that found the opens and the close.
    QCOMPARE(tell('a'), 'y');
    QCOMPARE(tell('a'), 'y');
    QCOMPARE(openErrorAs(simUid, device), EBUSY); // 0: the hold was lifted
    QCOMPARE(tell('a'), 'y');
    QCOMPARE(openErrorAs(simUid, device), EBUSY);

    // The holder goes, leaving the line exclusive: COMn leads to a line
    // that works.
    ::close(command[1]);
    int status = 0;
    QCOMPARE(::waitpid(holder, &status, 0), holder);
    QVERIFY(WIFEXITED(status) && WEXITSTATUS(status) == 0);
    ::close(report[0]);
    QVERIFY2(sim.waitFor("a fresh pseudo-terminal took its place"), sim.out.constData());
    // The fresh line has the old one's settings: raw, the rate a client
    // set, and EXTPROC, by which --baud hears of changes.
    {
        const int fresh = ::open(com.constData(), O_RDWR | O_NOCTTY | O_NONBLOCK);
        QVERIFY(fresh >= 0);
        termios t{};
        QCOMPARE(::tcgetattr(fresh, &t), 0);
        ::close(fresh);
        QVERIFY(!(t.c_lflag & (ICANON | ECHO)));
        if (baud > 0) {
            QCOMPARE(::cfgetospeed(&t), speed_t(B9600));
            QVERIFY(t.c_lflag & EXTPROC);
        }
    }
    QVERIFY(answeredAs(simUid, com, baud));
    QVERIFY(answeredAs(simUid, com, baud)); // and again: the first left no hold
}

void TestSimTrust::lineNoOneHasOpenRestsTheSimulator()
{
    // Once the simulator has let go of its own slave end (as it does to
    // tell whether a client still holds the line), a line no one has open
    // reads EIO and polls as hung up for good: the simulator rests until
    // someone opens it, then answers as before.
    testsupport::Pty line;
    const QByteArray path = encoded(line.slavePath());
    sim::Simulator simulator(line.master(), sim::Options{}, sim::DeviceState{});
    const int client = ::open(path.constData(), O_RDWR | O_NOCTTY | O_NONBLOCK);
    QVERIFY(client >= 0);
    QVERIFY(!line.clientsGone());
    QCOMPARE(line.slave(), -1);
    ::close(client);
    QVERIFY(line.clientsGone());
    QVERIFY(line.slave() >= 0); // taken again: no one held it
    const int again = ::open(path.constData(), O_RDWR | O_NOCTTY | O_NONBLOCK);
    QVERIFY(again >= 0);
    QVERIFY(!line.clientsGone());
    ::close(again);
    const int woken = testsupport::wakeUpsWhileIdle(500);
    QVERIFY2(woken < testsupport::kRestingWakeUps, qPrintable(QString::number(woken)));

    QCOMPARE(line.look(), sim::PseudoTerminal::Line::Idle);
    simulator.lineOpen();
    const int next = ::open(path.constData(), O_RDWR | O_NOCTTY | O_NONBLOCK);
    QVERIFY(next >= 0);
    const protocol::Bytes frame = protocol::withChecksum(frames::readAddressFrame(1));
    QCOMPARE(::write(next, frame.data(), frame.size()), ssize_t(frame.size()));
    QByteArray reply;
    auto replied = [&] {
        char bytes[64];
        const ssize_t n = ::read(next, bytes, sizeof bytes);
        if (n > 0)
            reply.append(bytes, n);
        return reply.size() >= 9;
    };
    QTRY_VERIFY_WITH_TIMEOUT(replied(), kWaitMs);
    QVERIFY(reply.startsWith("\x01\x09"));
    ::close(next);
}

void TestSimTrust::retargetMovesOnlyItsOwnLink_data()
{
    QTest::addColumn<QString>("since"); // what happened after publishing
    QTest::addColumn<bool>("moves");
    QTest::newRow("nothing: its own link") << "" << true;
    QTest::newRow("the link made by hand") << "hand" << false;
    QTest::newRow("the proof replaced") << "proof" << false;
    QTest::newRow("the directory writable by all") << "0777" << false;
}

void TestSimTrust::retargetMovesOnlyItsOwnLink()
{
    // A fresh line goes under COMn only where the link and its proof are
    // still this simulator's and the directory passes the trust rule; the
    // link then names the new line, and so does its proof, at once.
    QFETCH(QString, since);
    QFETCH(bool, moves);
    testsupport::PortLinks links;
    testsupport::Pty first;
    testsupport::Pty second;
    const QString dir = links.directory();
    const QByteArray com = encoded(dir + "/COM6");
    const QByteArray proof = encoded(dir + '/' + serial::PortMap::proofName(6));
    sim::PortLink link(dir);
    QString why;
    QCOMPARE(link.publish(6, first.slavePath(), false, &why), sim::PortLink::Result::Published);
    if (since == "hand") {
        QCOMPARE(::unlink(com.constData()), 0);
        QCOMPARE(::symlink("/dev/null", com.constData()), 0);
    } else if (since == "proof") {
        QCOMPARE(::unlink(proof.constData()), 0);
        QFile planted(QFile::decodeName(proof));
        QVERIFY(planted.open(QIODevice::WriteOnly));
        planted.write(encoded(first.slavePath()) + "\n1\n");
    } else if (!since.isEmpty()) {
        QCOMPARE(::chmod(encoded(dir).constData(), mode_t(since.toInt(nullptr, 8))), 0);
    }
    char before[PATH_MAX] = {};
    QVERIFY(::readlink(com.constData(), before, sizeof before - 1) > 0);

    QCOMPARE(link.retarget(second.slavePath(), &why), moves);
    char after[PATH_MAX] = {};
    QVERIFY(::readlink(com.constData(), after, sizeof after - 1) > 0);
    if (!since.isEmpty())
        ::chmod(encoded(dir).constData(), 0700);
    if (!moves) {
        QVERIFY(!why.isEmpty());
        QCOMPARE(QByteArray(after), QByteArray(before));
        return;
    }
    QCOMPARE(QFile::decodeName(after), second.slavePath());
    QFile named(QFile::decodeName(proof));
    QVERIFY(named.open(QIODevice::ReadOnly));
    QCOMPARE(named.readLine().trimmed(), encoded(second.slavePath()));
    const serial::PortTarget target = serial::PortMap(dir).resolve(6);
    QCOMPARE(target.source, Source::Simulator);
    QCOMPARE(target.device, second.slavePath());
    // Nothing was left beside them.
    QCOMPARE(QDir(dir).entryList(QDir::Files | QDir::System | QDir::NoDotAndDotDot).size(), 3);
    QVERIFY(link.remove());
}

QTEST_GUILESS_MAIN(TestSimTrust)
#include "tst_sim_trust.moc"
