// SPDX-FileCopyrightText: 2026 the alarm-tester authors
//
// SPDX-License-Identifier: MIT

// The serial control on real pseudo-terminals: settings on the line, error
// numbers for failed opens, one write per output, and a port that goes away.
#include <QDeadlineTimer>
#include <QElapsedTimer>
#include <QFile>
#include <QProcess>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QTest>
#include <poll.h>
#include <sys/inotify.h>
#include <sys/ioctl.h>
#include <unistd.h>

#include "serial/errornumbers.h"
#include "serial/linesettings.h"
#include "serial/serialcontrol.h"
#include "support/pty.h"
#include "support/serialtest.h"

using namespace serial;
using testsupport::controlFor;

class TestSerialControl : public QObject
{
    Q_OBJECT
private slots:
    void settingsReachTheLine_data();
    void settingsReachTheLine();
    void unreadableSettingsAreRefused();
    void settingsAsParsedAndOpened_data();
    void settingsAsParsedAndOpened();
    void openFailures_data();
    void openFailures();
    void nonTerminalIsNeverOpened();
    void portHeldElsewhereIs8005();
    void portHeldByAnotherProcessIs8005();
    void errorNumbers_data();
    void errorNumbers();
    void outputIsOneExactWrite();
    void sentIsReportedOnceOnALaterTurn();
    void onTheWireOnAPtyIsAtTheFarEnd();
    void hangUpLosesThePortOnceAndGoesQuiet();
    void vanishedNodeLosesThePortOnce();
    void closeReleasesTheLock();
    void nodeSwappedAfterTheCheckIsRefused_data();
    void nodeSwappedAfterTheCheckIsRefused();
};

void TestSerialControl::settingsReachTheLine_data()
{
    QTest::addColumn<QString>("settings");
    QTest::addColumn<int>("speed");
    QTest::newRow("9600,n,8,1") << "9600,n,8,1" << int(B9600);
    QTest::newRow("115200,n,8,1") << "115200,n,8,1" << int(B115200);
    QTest::newRow("1200,n,8,1") << "1200,n,8,1" << int(B1200);
}

void TestSerialControl::settingsReachTheLine()
{
    QFETCH(QString, settings);
    QFETCH(int, speed);
    testsupport::Pty pty;
    auto comm = controlFor(pty.slavePath());
    const auto parsed = LineSettings::parse(settings);
    QVERIFY(parsed);
    QCOMPARE(comm->open(1, *parsed), SerialError::None);
    QVERIFY(comm->portOpen());

    const termios t = pty.slaveSettings();
    QCOMPARE(int(cfgetospeed(&t)), speed);
    QCOMPARE(int(cfgetispeed(&t)), speed);
    QCOMPARE(int(t.c_cflag & CSIZE), int(CS8));
    QVERIFY(!(t.c_cflag & PARENB));
    QVERIFY(!(t.c_cflag & CSTOPB));
    QVERIFY(!(t.c_cflag & CRTSCTS));
    QVERIFY(!(t.c_iflag & (IXON | IXOFF)));
    comm->closePort();
    QVERIFY(!comm->portOpen());
    QCOMPARE(comm->deviceName(), QString());
}

void TestSerialControl::unreadableSettingsAreRefused()
{
    QVERIFY(!LineSettings::parse("9600,x,8,1"));
    QVERIFY(!LineSettings::parse("9600 ,n,8,1"));
    QVERIFY(!LineSettings::parse("9600,n,8"));
    // What a control opens with when told nothing.
    SerialControl comm;
    QCOMPARE(comm.lineSettings().text(), QString("9600,n,8,1"));
    const auto parsed = LineSettings::parse("57600,e,7,2");
    QVERIFY(parsed);
    QCOMPARE(parsed->text(), QString("57600,e,7,2"));
}

void TestSerialControl::settingsAsParsedAndOpened_data()
{
    QTest::addColumn<QString>("settings");
    QTest::addColumn<int>("baud");
    QTest::addColumn<int>("parity");
    QTest::addColumn<int>("dataBits");
    QTest::addColumn<int>("stopBits");
    // A pty reads back 8N1 whatever it was given, so the line's termios
    // cannot show these; what was parsed and what the port was set to can.
    QTest::newRow("9600,n,8,1") << "9600,n,8,1" << 9600 << int(QSerialPort::NoParity)
                                << int(QSerialPort::Data8) << int(QSerialPort::OneStop);
    QTest::newRow("19200,e,7,2") << "19200,e,7,2" << 19200 << int(QSerialPort::EvenParity)
                                 << int(QSerialPort::Data7) << int(QSerialPort::TwoStop);
    QTest::newRow("4800,O,5,1.5") << "4800,O,5,1.5" << 4800 << int(QSerialPort::OddParity)
                                  << int(QSerialPort::Data5) << int(QSerialPort::OneAndHalfStop);
    QTest::newRow("1200,m,6,1") << "1200,m,6,1" << 1200 << int(QSerialPort::MarkParity)
                                << int(QSerialPort::Data6) << int(QSerialPort::OneStop);
    QTest::newRow("57600,s,8,2") << "57600,s,8,2" << 57600 << int(QSerialPort::SpaceParity)
                                 << int(QSerialPort::Data8) << int(QSerialPort::TwoStop);
}

void TestSerialControl::settingsAsParsedAndOpened()
{
    QFETCH(QString, settings);
    QFETCH(int, baud);
    QFETCH(int, parity);
    QFETCH(int, dataBits);
    QFETCH(int, stopBits);
    const auto parsed = LineSettings::parse(settings);
    QVERIFY(parsed);
    QCOMPARE(parsed->baudRate, baud);
    QCOMPARE(int(parsed->parity), parity);
    QCOMPARE(int(parsed->dataBits), dataBits);
    QCOMPARE(int(parsed->stopBits), stopBits);

    testsupport::Pty pty;
    auto comm = controlFor(pty.slavePath());
    QCOMPARE(comm->open(1, *parsed), SerialError::None);
    const LineSettings applied = comm->lineSettings();
    QCOMPARE(applied.baudRate, baud);
    QCOMPARE(int(applied.parity), parity);
    QCOMPARE(int(applied.dataBits), dataBits);
    QCOMPARE(int(applied.stopBits), stopBits);
}

void TestSerialControl::openFailures_data()
{
    QTest::addColumn<QString>("device");
    QTest::addColumn<int>("error");
    QTest::newRow("no device at all") << "" << int(SerialError::InvalidPort);
    QTest::newRow("missing node") << "/dev/alarm-tester-no-such-tty"
                                  << int(SerialError::InvalidPort);
    QTest::newRow("character device, not a tty") << "/dev/null" << int(SerialError::DeviceNotOpen);
    QTest::newRow("directory") << "/dev" << int(SerialError::DeviceNotOpen);
    // Terminals, but not a line of their own: opening /dev/ptmx would make a
    // new pseudo-terminal and call it the port.
    QTest::newRow("controlling terminal") << "/dev/tty" << int(SerialError::DeviceNotOpen);
    QTest::newRow("pseudo-terminal multiplexer") << "/dev/ptmx" << int(SerialError::DeviceNotOpen);
    QTest::newRow("console") << "/dev/console" << int(SerialError::DeviceNotOpen);
}

void TestSerialControl::openFailures()
{
    QFETCH(QString, device);
    QFETCH(int, error);
    auto comm = controlFor(device);
    QCOMPARE(errorNumber(comm->open(1)), error);
    QVERIFY(!comm->portOpen());
}

void TestSerialControl::nonTerminalIsNeverOpened()
{
    // /dev/full, reached through a link: refused from what the node is, so
    // neither its lock file nor the node itself is ever opened.
    testsupport::PortLinks links;
    QVERIFY(links.link(100, "/dev/full"));
    const int watch = ::inotify_init1(IN_NONBLOCK | IN_CLOEXEC);
    QVERIFY(watch >= 0);
    QVERIFY(::inotify_add_watch(watch, "/dev/full", IN_OPEN) >= 0);
    SerialControl comm;
    QCOMPARE(comm.open(100), SerialError::DeviceNotOpen);
    char events[4096];
    QCOMPARE(::read(watch, events, sizeof events), ssize_t(-1));
    ::close(watch);
}

void TestSerialControl::portHeldElsewhereIs8005()
{
    testsupport::Pty pty;
    auto first = controlFor(pty.slavePath());
    auto second = controlFor(pty.slavePath());
    QCOMPARE(first->open(1), SerialError::None);
    QCOMPARE(second->open(1), SerialError::PortAlreadyOpen);
    QVERIFY(!second->portOpen());
    // Opening what this control already holds is the same refusal.
    QCOMPARE(first->open(1), SerialError::PortAlreadyOpen);
    QVERIFY(first->portOpen());
}

void TestSerialControl::portHeldByAnotherProcessIs8005()
{
    testsupport::Pty pty;
    QProcess holder;
    holder.start(PORT_HOLDER, {pty.slavePath()});
    QVERIFY(holder.waitForReadyRead(5000));
    QCOMPARE(holder.readAllStandardOutput().trimmed(), QByteArray("open"));

    auto comm = controlFor(pty.slavePath());
    QCOMPARE(comm->open(1), SerialError::PortAlreadyOpen);
    QVERIFY(!comm->portOpen());

    holder.closeWriteChannel();
    QVERIFY(holder.waitForFinished(5000));
    QCOMPARE(comm->open(1), SerialError::None);
}

void TestSerialControl::errorNumbers_data()
{
    QTest::addColumn<bool>("exists");
    QTest::addColumn<bool>("charDevice");
    QTest::addColumn<bool>("allowed");
    QTest::addColumn<int>("qtError");
    QTest::addColumn<int>("number");
    const int none = QSerialPort::NoError;
    QTest::newRow("missing") << false << false << false << none << int(SerialError::InvalidPort);
    QTest::newRow("not a device") << true << false << true << none
                                  << int(SerialError::DeviceNotOpen);
    QTest::newRow("permission denied on the node")
        << true << true << false << int(QSerialPort::PermissionError)
        << int(SerialError::PermissionDenied);
    QTest::newRow("lock refused") << true << true << true << int(QSerialPort::PermissionError)
                                  << int(SerialError::PortAlreadyOpen);
    QTest::newRow("vanished meanwhile")
        << true << true << true << int(QSerialPort::DeviceNotFoundError)
        << int(SerialError::InvalidPort);
    QTest::newRow("settings rejected")
        << true << true << true << int(QSerialPort::UnsupportedOperationError)
        << int(SerialError::DeviceNotOpen);
    QTest::newRow("usable") << true << true << true << none << int(SerialError::None);
}

void TestSerialControl::errorNumbers()
{
    QFETCH(bool, exists);
    QFETCH(bool, charDevice);
    QFETCH(bool, allowed);
    QFETCH(int, qtError);
    QFETCH(int, number);
    NodeProbe probe;
    probe.exists = exists;
    probe.isCharDevice = charDevice;
    probe.readWriteAllowed = allowed;
    QCOMPARE(errorNumber(openError(probe, QSerialPort::SerialPortError(qtError))), number);
}

void TestSerialControl::outputIsOneExactWrite()
{
    testsupport::Pty pty;
    auto comm = controlFor(pty.slavePath());
    QVERIFY(!comm->output("x")); // closed: nothing goes anywhere
    QCOMPARE(comm->open(1), SerialError::None);
    QSignalSpy queued(comm.get(), &SerialControl::outputQueued);
    const QByteArray frame = QByteArray::fromHex("A00AAA0A");
    QVERIFY(comm->output(frame));
    QCOMPARE(queued.count(), 1);
    QCOMPARE(pty.readUntilQuiet(), frame);
}

namespace {
// What the far end of a pty could read now.
int waitingAtMaster(const testsupport::Pty &pty)
{
    int waiting = -1;
    return ::ioctl(pty.master(), FIONREAD, &waiting) == 0 ? waiting : -1;
}
} // namespace

namespace {
// n bytes from the far end of a pty, read without turning the event loop.
QByteArray readWithoutTurning(const testsupport::Pty &pty, qsizetype n)
{
    QByteArray got;
    QDeadlineTimer deadline(1000);
    while (got.size() < n && !deadline.hasExpired()) {
        pollfd p{pty.master(), POLLIN, 0};
        if (::poll(&p, 1, static_cast<int>(deadline.remainingTime())) <= 0)
            break;
        char buffer[256];
        const ssize_t r = ::read(pty.master(), buffer, sizeof buffer);
        if (r <= 0)
            break;
        got.append(buffer, r);
    }
    return got;
}
} // namespace

void TestSerialControl::sentIsReportedOnceOnALaterTurn()
{
    testsupport::Pty pty;
    auto comm = controlFor(pty.slavePath());
    QCOMPARE(comm->open(1), SerialError::None);
    int sent = 0;
    connect(comm.get(), &SerialControl::commEvent, this, [&sent](CommEvent event) {
        if (event == kEvSend)
            ++sent;
    });
    // Two frames in one turn of the event loop: each is at the far end when
    // output() returns (the far end reads without this loop turning)...
    const QByteArray first = QByteArray::fromHex("01030000000AC5CD");
    const QByteArray second = QByteArray::fromHex("A00AAA0A");
    QVERIFY(comm->output(first));
    QCOMPARE(readWithoutTurning(pty, first.size()), first);
    QVERIFY(comm->output(second));
    QCOMPARE(readWithoutTurning(pty, second.size()), second);
    // ...and both are reported sent once, never from inside output(), where
    // a receiver writing again would run inside the writer.
    QCOMPARE(sent, 0);
    QTRY_COMPARE(sent, 1);
    QCoreApplication::processEvents(); // whatever else was posted meanwhile
    QCOMPARE(sent, 1);
    // The next frame, on a later turn, has a report of its own.
    QVERIFY(comm->output(first));
    QTRY_COMPARE(sent, 2);
    QCOMPARE(pty.readUntilQuiet(), first);
}

void TestSerialControl::onTheWireOnAPtyIsAtTheFarEnd()
{
    testsupport::Pty pty;
    auto comm = controlFor(pty.slavePath());
    QVERIFY(!comm->outputOnWire()); // closed: nothing is known to have left
    QCOMPARE(comm->open(1), SerialError::None);
    // A pty has no UART: its status register answers nothing, and waiting
    // for a transmitter-empty bit would wait for ever.
    QCOMPARE(comm->transmitterCheck(), TransmitterCheck::QueueOnly);
    QVERIFY(comm->outputOnWire());
    const QByteArray frame = QByteArray::fromHex("01030000000AC5CD");
    QVERIFY(comm->output(frame));
    QTRY_VERIFY_WITH_TIMEOUT(comm->outputOnWire(), 1000);
    QCOMPARE(comm->notOnWire(), 0);
    QCOMPARE(pty.readUntilQuiet(), frame);

    // A far end that takes nothing: the line fills and the rest waits here,
    // neither sent nor lost.
    const QByteArray flood(256 * 1024, '\x5a');
    QVERIFY(comm->output(flood));
    QTRY_VERIFY_WITH_TIMEOUT(waitingAtMaster(pty) > 0, 1000);
    QVERIFY(!comm->outputOnWire());
    const qint64 waiting = comm->notOnWire();
    QVERIFY(waiting > 0);
    QVERIFY(waiting + waitingAtMaster(pty) <= flood.size());
    // It reads again: the rest leaves, and then it was sent.
    QByteArray taken;
    QElapsedTimer clock;
    clock.start();
    while (!comm->outputOnWire() && clock.elapsed() < 5000)
        taken += pty.readAtLeast(1, 100);
    QVERIFY(comm->outputOnWire());
    QCOMPARE(comm->notOnWire(), 0);
    taken += pty.readUntilQuiet();
    QCOMPARE(taken.size(), flood.size());
}

void TestSerialControl::hangUpLosesThePortOnceAndGoesQuiet()
{
    testsupport::Pty pty;
    auto comm = controlFor(pty.slavePath());
    QCOMPARE(comm->open(1), SerialError::None);
    QSignalSpy lost(comm.get(), &SerialControl::portLost);
    QSignalSpy events(comm.get(), &SerialControl::commEvent);

    pty.hangUp();
    // A port left open after a hang-up spins at full speed until something
    // closes it; this one is closed at the first error and then idles.
    testsupport::verifyLostOnceThenQuiet(lost, *comm, 1000, 500);
    if (QTest::currentTestFailed())
        return;
    QVERIFY(events.count() < 5);
}

void TestSerialControl::vanishedNodeLosesThePortOnce()
{
    // Opened through a link, the control watches the link as well as the
    // node it leads to: deleting the link is the name vanishing while the
    // line itself stays up, which only the periodic check can notice.
    testsupport::Pty pty;
    QTemporaryDir dir;
    QVERIFY(dir.isValid());
    const QString link = dir.filePath(QStringLiteral("ttyLink"));
    QVERIFY(QFile::link(pty.slavePath(), link));
    auto comm = controlFor(link);
    QCOMPARE(comm->open(1), SerialError::None);
    QCOMPARE(comm->deviceName(), pty.slavePath()); // the node, links followed
    QSignalSpy lost(comm.get(), &SerialControl::portLost);
    testsupport::spin(700);
    QCOMPARE(lost.count(), 0); // the node is still there

    QVERIFY(QFile::remove(link));
    testsupport::verifyLostOnceThenQuiet(lost, *comm, 2000, 700);
    if (QTest::currentTestFailed())
        return;
    QCOMPARE(comm->deviceName(), QString());
}

void TestSerialControl::closeReleasesTheLock()
{
    testsupport::Pty pty;
    auto first = controlFor(pty.slavePath());
    auto second = controlFor(pty.slavePath());
    QCOMPARE(first->open(1), SerialError::None);
    first->closePort();
    QCOMPARE(second->open(1), SerialError::None);
    second.reset(); // destruction closes too
    QCOMPARE(first->open(1), SerialError::None);
}

void TestSerialControl::nodeSwappedAfterTheCheckIsRefused_data()
{
    QTest::addColumn<bool>("swapped");
    QTest::addColumn<int>("error");
    QTest::newRow("the node checked") << false << int(SerialError::None);
    QTest::newRow("another line swapped in") << true << int(SerialError::InvalidPort);
}

void TestSerialControl::nodeSwappedAfterTheCheckIsRefused()
{
    // The open must reach the node the probe checked. Here a second pty takes
    // the probed node's place between the two: it is a usable line, so only
    // the comparison with what was probed can refuse it.
    QFETCH(bool, swapped);
    QFETCH(int, error);
    testsupport::Pty checked;
    testsupport::Pty planted;
    auto comm = controlFor(checked.slavePath());
    QString handed;
    comm->setNodeSwap([&](const QString &probed) {
        handed = probed;
        return swapped ? planted.slavePath() : probed;
    });
    QCOMPARE(errorNumber(comm->open(1)), error);
    QCOMPARE(handed, checked.slavePath());
    QCOMPARE(comm->portOpen(), !swapped);
    QCOMPARE(comm->deviceName(), swapped ? QString() : checked.slavePath());
    // Whatever is written reaches the node checked, or nothing at all.
    QCOMPARE(comm->output("A0"), !swapped);
    QCOMPARE(planted.readUntilQuiet(100), QByteArray());
    QCOMPARE(checked.readUntilQuiet(100), swapped ? QByteArray() : QByteArray("A0"));
    // The refused node is let go: another control opens it.
    comm->closePort();
    auto other = controlFor(planted.slavePath());
    QCOMPARE(other->open(1), SerialError::None);
}

QTEST_GUILESS_MAIN(TestSerialControl)
#include "tst_serialcontrol.moc"
