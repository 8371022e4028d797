// SPDX-FileCopyrightText: 2026 the alarm-tester authors
//
// SPDX-License-Identifier: MIT

// Port numbers to host devices: the default table, per-user links, and link
// directories that must not be trusted.
#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <QTest>
#include <atomic>
#include <cstdio>
#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <thread>
#include <unistd.h>

#include "serial/errornumbers.h"
#include "serial/portmap.h"
#include "serial/devicestate.h"
#include "serial/serialcontrol.h"
#include "support/pty.h"

using serial::PortMap;
using serial::PortTarget;

// Exercises port resolution against real symlinks, pseudo terminals, file locks and environment
// changes, and opens ports through SerialControl where the result must hold for an actual open. Qt
// Test runs a slot once per row of the table filled by the slot of the same name ending in _data,
// and QFETCH reads the row's columns. The class has no fields: tests build their own link
// directories and terminals as locals. What they do share is the process environment, so the test
// that changes it restores it before comparing anything.
class TestPortMap : public QObject
{
    Q_OBJECT
private slots:
    void defaultTable_data();
    void defaultTable();
    void linkOverridesDefault();
    void danglingLinkNamesAMissingDevice();
    void untrustedLinkDirectoriesAreIgnored_data();
    void untrustedLinkDirectoriesAreIgnored();
    void defaultDirectoryIsUnderRuntimeLocation();
    void defaultDirectoryWithoutRuntimeDirectory_data();
    void defaultDirectoryWithoutRuntimeDirectory();
    void proofDecidesASimulatorsLink_data();
    void proofDecidesASimulatorsLink();
    void swappedLinkDirectoryCannotRedirectAnOpen();
    void portStates_data();
    void portStates();
};

void TestPortMap::defaultTable_data()
{
    QTest::addColumn<int>("port");
    QTest::addColumn<QString>("device");
    // The rows sit on both ends of each block of 32 ports, where an offset error would show: 33
    // gives ttyUSB0 and 64 gives ttyUSB31, since 64 - 33 = 31.
    QTest::newRow("COM1") << 1 << "/dev/ttyS0";
    QTest::newRow("COM32") << 32 << "/dev/ttyS31";
    QTest::newRow("COM33") << 33 << "/dev/ttyUSB0";
    QTest::newRow("COM64") << 64 << "/dev/ttyUSB31";
    QTest::newRow("COM65") << 65 << "/dev/ttyACM0";
    QTest::newRow("COM96") << 96 << "/dev/ttyACM31";
    // Ports 97 to 128 have no default device, so they give the same empty string as numbers out of
    // range. Unlike those, they can still be linked, as linkOverridesDefault does with 128.
    QTest::newRow("COM97") << 97 << "";
    QTest::newRow("COM128") << 128 << "";
    QTest::newRow("0 is no port") << 0 << "";
    QTest::newRow("129 is no port") << 129 << "";
}

void TestPortMap::defaultTable()
{
    QFETCH(int, port);
    QFETCH(QString, device);
    QCOMPARE(PortMap::defaultDevice(port), device);
    // Without a link directory the map is the table.
    QCOMPARE(PortMap(QStringLiteral("/nonexistent/alarm-tester/ports")).resolve(port).device,
             device);
}

void TestPortMap::linkOverridesDefault()
{
    testsupport::PortLinks links;
    testsupport::Pty pty;
    QVERIFY(links.link(5, pty.slavePath()));
    QVERIFY(links.link(128, pty.slavePath()));
    const PortMap map(links.directory());
    QVERIFY(map.linksTrusted());
    QCOMPARE(map.resolve(5).device, pty.slavePath());
    QCOMPARE(map.resolve(128).device, pty.slavePath());
    // Links override port by port. Unlinked neighbours keep the table's answer: 6 is ttyS5, and
    // 127 lies past the last default at 96, so it stays empty.
    QCOMPARE(map.resolve(6).device, QString("/dev/ttyS5"));
    QCOMPARE(map.resolve(127).device, QString());
}

void TestPortMap::danglingLinkNamesAMissingDevice()
{
    testsupport::PortLinks links;
    // Port 100 has no default, so the name can only come from the link. The target's existence
    // must not matter to resolve, or the caller would get an empty device instead of the missing
    // one's name.
    QVERIFY(links.link(100, QStringLiteral("/dev/alarm-tester-gone")));
    QCOMPARE(PortMap(links.directory()).resolve(100).device, QString("/dev/alarm-tester-gone"));
}

void TestPortMap::untrustedLinkDirectoriesAreIgnored_data()
{
    QTest::addColumn<int>("mode");
    QTest::newRow("group writable") << 0770;
    QTest::newRow("world writable") << 0777;
    // The sticky bit stops others from removing or renaming entries they don't own, but they can
    // still create new ones, so the directory must be refused all the same.
    QTest::newRow("world writable, sticky") << 01777;
}

void TestPortMap::untrustedLinkDirectoriesAreIgnored()
{
    QFETCH(int, mode);
    testsupport::PortLinks links;
    testsupport::Pty pty;
    QVERIFY(links.link(3, pty.slavePath()));
    const QByteArray dir = QFile::encodeName(links.directory());
    QCOMPARE(::chmod(dir.constData(), mode_t(mode)), 0);
    const PortMap map(links.directory());
    QString why;
    QVERIFY(!map.linksTrusted(&why));
    // Checking the reason keeps the test from passing on a refusal for some other cause.
    QVERIFY(why.contains("writable"));
    QCOMPARE(map.resolve(3).device, QString("/dev/ttyS2"));
    QCOMPARE(::chmod(dir.constData(), 0700), 0);
    // The same map object now follows the link, so trust has to be judged at each call and not
    // remembered from construction.
    QCOMPARE(map.resolve(3).device, pty.slavePath());
}

void TestPortMap::defaultDirectoryIsUnderRuntimeLocation()
{
    testsupport::PortLinks links;
    QCOMPARE(QDir(PortMap::defaultLinkDirectory()).canonicalPath(),
             QDir(links.directory()).canonicalPath());
    QCOMPARE(PortMap().linkDirectory(), PortMap::defaultLinkDirectory());
}

void TestPortMap::defaultDirectoryWithoutRuntimeDirectory_data()
{
    // QByteArray() is null and QByteArray("") is empty but not null. The test relies on that
    // difference to tell an unset variable from one set to nothing.
    QTest::addColumn<QByteArray>("runtime"); // null: unset
    QTest::addColumn<bool>("used");
    QTest::newRow("an absolute path") << QByteArray("/some/where") << true;
    QTest::newRow("unset, as under sudo -i") << QByteArray() << false;
    QTest::newRow("empty") << QByteArray("") << false;
    QTest::newRow("a relative path") << QByteArray("run/user") << false;
}

void TestPortMap::defaultDirectoryWithoutRuntimeDirectory()
{
    QFETCH(QByteArray, runtime);
    QFETCH(bool, used);
    const QByteArray saved = qgetenv("XDG_RUNTIME_DIR");
    if (runtime.isNull())
        qunsetenv("XDG_RUNTIME_DIR");
    else
        qputenv("XDG_RUNTIME_DIR", runtime);
    const QString directory = PortMap::defaultLinkDirectory();
    // Restored before the comparisons, because a failing QCOMPARE returns at once and would leave
    // the changed variable to later tests.
    if (saved.isNull())
        qunsetenv("XDG_RUNTIME_DIR");
    else
        qputenv("XDG_RUNTIME_DIR", saved);
    if (used) {
        QCOMPARE(directory, QString::fromUtf8(runtime) + "/alarm-tester/ports");
        return;
    }
    // The system's directory for the user when it is the user's, else one
    // of the user's own in /tmp; never a path relative to where one stands.
    const QString uid = QString::number(::geteuid());
    // The expected path depends on the machine, so it is worked out here. lstat does not follow a
    // symlink, so a link at that path fails S_ISDIR. For uid 1000 the result is
    // /run/user/1000/alarm-tester/ports or /tmp/alarm-tester-1000/ports.
    struct stat st {};
    const QByteArray system = "/run/user/" + uid.toLatin1();
    const bool systemIsOurs =
        ::lstat(system.constData(), &st) == 0 && S_ISDIR(st.st_mode) && st.st_uid == ::geteuid();
    QCOMPARE(directory,
             systemIsOurs ? QString::fromLatin1(system) + "/alarm-tester/ports"
                          : "/tmp/alarm-tester-" + uid + "/ports");
}

void TestPortMap::proofDecidesASimulatorsLink_data()
{
    QTest::addColumn<bool>("namesTheLink");
    QTest::addColumn<bool>("locked");
    QTest::addColumn<int>("source");
    QTest::addColumn<bool>("opens");
    using S = PortTarget::Source;
    // Two questions in order: does the proof name the link's target, and if so, is it locked? When
    // it names another device the lock is irrelevant, and the link counts as an ordinary one.
    QTest::newRow("running simulator") << true << true << int(S::Simulator) << true;
    QTest::newRow("killed simulator") << true << false << int(S::SimulatorGone) << false;
    // A link made by hand over a killed simulator's keeps working.
    QTest::newRow("hand link beside an old proof") << false << false << int(S::Link) << true;
    QTest::newRow("hand link beside a live proof") << false << true << int(S::Link) << true;
}

void TestPortMap::proofDecidesASimulatorsLink()
{
    QFETCH(bool, namesTheLink);
    QFETCH(bool, locked);
    QFETCH(int, source);
    QFETCH(bool, opens);
    testsupport::PortLinks links;
    testsupport::Pty pty;
    QVERIFY(links.link(9, pty.slavePath()));
    QFile proof(links.directory() + "/" + PortMap::proofName(9));
    QVERIFY(proof.open(QIODevice::WriteOnly));
    proof.write(QFile::encodeName(namesTheLink ? pty.slavePath() : QString("/dev/pts/999")) + "\n");
    // QFile buffers writes and the proof stays open, so without the flush resolve could read an
    // empty file.
    proof.flush();
    // Another open file description, as another process would hold it.
    QFile holder(proof.fileName());
    QVERIFY(holder.open(QIODevice::ReadOnly));
    // flock belongs to the open file description, so this lock conflicts with one tried through a
    // separate open, even in the same process. It lasts until holder closes at the end of the
    // test, covering both resolve and open.
    if (locked)
        QCOMPARE(::flock(holder.handle(), LOCK_EX | LOCK_NB), 0);

    const PortTarget target = PortMap(links.directory()).resolve(9);
    QCOMPARE(int(target.source), source);
    QCOMPARE(target.device, opens ? pty.slavePath() : QString());
    // The link's target is reported even when the device is withheld, so a caller can still tell
    // where a dead simulator's link pointed.
    QCOMPARE(target.link, pty.slavePath());
    serial::SerialControl comm;
    // open takes only a number, so it reaches this link through the default link directory.
    QCOMPARE(comm.open(9), opens ? serial::SerialError::None : serial::SerialError::InvalidPort);
}

void TestPortMap::swappedLinkDirectoryCannotRedirectAnOpen()
{
    // COM100 is the user's pty in the trusted directory, and another pty in
    // a directory anyone may write. A thread keeps swapping the two while
    // the port opens: the check and the reading must see the same directory.
    testsupport::PortLinks links;
    testsupport::Pty mine;
    testsupport::Pty planted;
    QVERIFY(links.link(100, mine.slavePath()));
    const QByteArray ports = QFile::encodeName(links.directory());
    const QByteArray decoy = ports + ".decoy";
    QCOMPARE(::mkdir(decoy.constData(), 0700), 0);
    QVERIFY(QFile::link(planted.slavePath(), QFile::decodeName(decoy) + "/COM100"));
    // The mode given to mkdir is cut down by the umask; chmod sets it exactly, so the decoy really
    // is writable by everyone.
    QCOMPARE(::chmod(decoy.constData(), 0777), 0);

    std::atomic<bool> stop{false};
    std::atomic<int> swaps{0};
    std::thread swapper([&] {
        while (!stop) {
            // RENAME_EXCHANGE swaps both names in one atomic step, so the ports path never goes
            // missing between two renames. The names share a parent directory, since a rename
            // cannot cross file systems.
            if (::renameat2(AT_FDCWD, ports.constData(), AT_FDCWD, decoy.constData(),
                            RENAME_EXCHANGE)
                == 0)
                ++swaps;
        }
    });
    serial::SerialControl comm;
    int opened = 0;
    int refused = 0;
    for (int i = 0; i < 3000; ++i) {
        const serial::SerialError result = comm.open(100);
        if (result == serial::SerialError::None) {
            ++opened;
            // One byte per successful open makes the byte count comparable with the number of
            // opens.
            comm.output("x");
            comm.closePort();
        } else {
            QCOMPARE(result,
                     serial::SerialError::InvalidPort); // the untrusted one: COM100 has no default
            ++refused;
        }
    }
    stop = true;
    swapper.join();
    // Without a swap, or with only one of the two outcomes, the race was never exercised and the
    // final checks would prove nothing.
    QVERIFY(swaps > 0);
    QVERIFY2(opened > 0 && refused > 0,
             qPrintable(QString("%1 opened, %2 refused").arg(opened).arg(refused)));
    // Each byte was written before its port closed: what the lines hold now
    // is all they will get.
    QCOMPARE(planted.readSentSoFar(), QByteArray());
    // With 1200 successful opens, exactly 1200 bytes must sit on the user's own line and none on
    // the planted one.
    QCOMPARE(mine.readSentSoFar().size(), opened);
}

void TestPortMap::portStates_data()
{
    QTest::addColumn<bool>("exists");
    QTest::addColumn<bool>("charDevice");
    QTest::addColumn<bool>("line");
    QTest::addColumn<bool>("allowed");
    QTest::addColumn<bool>("openHere");
    QTest::addColumn<int>("state");
    using P = serial::PortState;
    // Going down the rows, the conditions are met one after another and the first unmet one
    // decides: existence, being a line, permission. Only then does being open here separate
    // InUseHere from Present.
    QTest::newRow("missing") << false << false << false << false << false << int(P::Absent);
    QTest::newRow("a file") << true << false << false << true << false << int(P::NotALine);
    QTest::newRow("/dev/null") << true << true << false << true << false << int(P::NotALine);
    QTest::newRow("mode 000") << true << true << true << false << false << int(P::NoPermission);
    QTest::newRow("open here") << true << true << true << true << true << int(P::InUseHere);
    QTest::newRow("usable") << true << true << true << true << false << int(P::Present);
}

void TestPortMap::portStates()
{
    QFETCH(bool, exists);
    QFETCH(bool, charDevice);
    QFETCH(bool, line);
    QFETCH(bool, allowed);
    QFETCH(bool, openHere);
    QFETCH(int, state);
    // The probe is filled by hand, so classifyPort is tested without hardware and without
    // depending on the rights of the user running it.
    serial::NodeProbe probe;
    probe.exists = exists;
    probe.isCharDevice = charDevice;
    probe.isLine = line;
    probe.readWriteAllowed = allowed;
    const PortTarget target(QStringLiteral("/dev/ttyUSB3"));
    QCOMPARE(int(serial::classifyPort(target, probe, openHere)), state);
    // Without a device, or with a dead simulator's link, the node does not matter.
    QCOMPARE(serial::classifyPort(PortTarget(), probe, openHere), serial::PortState::NoDevice);
    const PortTarget gone({}, PortTarget::Source::SimulatorGone, "/dev/pts/4");
    QCOMPARE(serial::classifyPort(gone, probe, openHere), serial::PortState::SimulatorGone);
}

// The guiless main creates a QCoreApplication, so the tests run without a display.
QTEST_GUILESS_MAIN(TestPortMap)
#include "tst_portmap.moc"
