// SPDX-FileCopyrightText: 2026 the alarm-tester authors
//
// SPDX-License-Identifier: MIT

// The serial control when things go wrong on a real pseudo-terminal: many
// opens and closes, a second instance, the far end hanging up in a flood or
// before a write, a far end that stops reading, and a holder killed with its
// lock left behind.
#include <QDir>
#include <QFile>
#include <QMap>
#include <QProcess>
#include <QSignalSpy>
#include <QTest>
#include <algorithm>
#include <fcntl.h>
#include <functional>
#include <memory>
#include <poll.h>
#include <termios.h>
#include <thread>
#include <unistd.h>

#include "serial/errornumbers.h"
#include "serial/serialcontrol.h"
#include "support/linefaults.h"
#include "support/pty.h"
#include "support/serialtest.h"

using namespace serial;
using testsupport::controlFor;
using testsupport::randomBytes;

namespace {

// Every descriptor this process has open, with what it refers to.
QMap<int, QString> openDescriptors()
{
    QMap<int, QString> fds;
    const QDir dir(QStringLiteral("/proc/self/fd"));
    for (const QString &name : dir.entryList(QDir::Files | QDir::System | QDir::NoDotAndDotDot)) {
        const QString target = QFile::symLinkTarget(dir.filePath(name));
        // The listing's own descriptor is gone by now.
        if (!target.isEmpty())
            fds.insert(name.toInt(), target);
    }
    return fds;
}

// The descriptors in now that were not in before, for a failure message.
QString newDescriptors(const QMap<int, QString> &before, const QMap<int, QString> &now)
{
    QStringList extra;
    for (auto it = now.begin(); it != now.end(); ++it)
        if (before.value(it.key()) != it.value())
            extra << QStringLiteral("%1 -> %2").arg(it.key()).arg(it.value());
    return QStringLiteral("%1 more descriptors: %2")
        .arg(now.size() - before.size())
        .arg(extra.mid(0, 5).join(QStringLiteral(", ")));
}

// Descriptors open on the device other than the fixture's own slave end.
int descriptorsOn(const testsupport::Pty &pty)
{
    int n = 0;
    const QMap<int, QString> fds = openDescriptors();
    for (auto it = fds.begin(); it != fds.end(); ++it)
        if (it.key() != pty.slave() && it.value().startsWith(pty.slavePath()))
            ++n;
    return n;
}

// Everything the control receives while this lives, taken as each event
// reports it, the way the window takes it.
struct Received {
    QByteArray bytes;
    QObject connection; // ends the connection with this object
    explicit Received(SerialControl &comm)
    {
        QObject::connect(&comm, &SerialControl::commEvent, &connection,
                         [this, &comm](CommEvent event) {
                             if (event == kEvReceive)
                                 bytes += comm.input();
                         });
    }
};

// How often the control said that everything written has left, while this lives.
struct SentEvents {
    int count = 0;
    QObject connection; // ends the connection with this object
    explicit SentEvents(SerialControl &comm)
    {
        QObject::connect(&comm, &SerialControl::commEvent, &connection, [this](CommEvent event) {
            if (event == kEvSend)
                ++count;
        });
    }
};

// A frame goes out to the far end whole, and bytes from the far end come in.
void verifyLineWorks(SerialControl &comm, testsupport::Pty &pty, quint32 seed)
{
    QVERIFY(comm.portOpen());
    const QByteArray frame = randomBytes(seed, 8);
    QVERIFY(comm.output(frame));
    QCOMPARE(pty.readUntilQuiet(), frame);
    Received in(comm);
    const QByteArray answer = randomBytes(seed + 1, 7);
    pty.write(answer);
    QTRY_COMPARE_WITH_TIMEOUT(in.bytes, answer, 3000);
}

// What the control reported event by event while this lives: the bytes
// waiting when each event came, and the bytes taken. Every takeEvery-th
// event takes all that waits (the others leave it for later, as the window
// leaves a lone byte); atFirst runs once the first event is handled.
struct Turns {
    QList<qint64> waiting;
    QByteArray bytes;
    QObject connection; // ends the connection with this object
    Turns(SerialControl &comm, int takeEvery, const std::function<void()> &atFirst)
    {
        QObject::connect(&comm, &SerialControl::commEvent, &connection,
                         [this, &comm, takeEvery, atFirst](CommEvent event) {
                             if (event != kEvReceive)
                                 return;
                             waiting.append(comm.inBufferCount());
                             if (waiting.size() % takeEvery == 0)
                                 bytes += comm.input();
                             if (waiting.size() == 1 && atFirst)
                                 atFirst();
                         });
    }
};

// Writes the far end's bytes until the line takes no more: what it took.
QByteArray fillTheLine(testsupport::Pty &pty, quint32 seed)
{
    const QByteArray offered = randomBytes(seed, 256 * 1024);
    qsizetype done = 0;
    for (;;) {
        const ssize_t n =
            ::write(pty.master(), offered.constData() + done,
                    static_cast<std::size_t>(std::min<qsizetype>(512, offered.size() - done)));
        if (n <= 0)
            break;
        done += n;
    }
    return offered.left(done);
}

// Frames that tell each other apart: a marker, the number in 15 digits, an end.
QByteArray numberedFrame(int n)
{
    return 'F' + QByteArray::number(n).rightJustified(15, '0') + ';';
}

// The frames of output() calls in the order outputQueued reported them.
QByteArray reportedFrames(const QSignalSpy &queued)
{
    QByteArray all;
    for (const QList<QVariant> &call : queued)
        all += call.at(0).toByteArray();
    return all;
}

// Starts port-holder on the device; its first line says whether it got it.
QByteArray startHolder(QProcess &holder, const QString &device)
{
    holder.start(QStringLiteral(PORT_HOLDER), {device});
    if (!holder.waitForReadyRead(10000))
        return "no answer";
    return holder.readLine().trimmed();
}

} // namespace

class TestFaults : public QObject
{
    Q_OBJECT
    // A private runtime directory, so the controls' port maps find no links
    // of the user's.
    testsupport::PortLinks m_links;
private slots:
    void manyOpensLeaveNoDescriptorOrLock_data();
    void manyOpensLeaveNoDescriptorOrLock();
    void secondInstanceIs8005AndFirstKeepsWorking_data();
    void secondInstanceIs8005AndFirstKeepsWorking();
    void floodWaitingIsTakenInFewTurns_data();
    void floodWaitingIsTakenInFewTurns();
    void hangUpInAFloodKeepsWhatCameInOrder_data();
    void hangUpInAFloodKeepsWhatCameInOrder();
    void fullLineKeepsFramesQueued_data();
    void fullLineKeepsFramesQueued();
    void writeAfterTheFarEndVanishedLosesThePort_data();
    void writeAfterTheFarEndVanishedLosesThePort();
    void killedHolderLeavesAStaleLockThatIsIgnored();
};

void TestFaults::manyOpensLeaveNoDescriptorOrLock_data()
{
    QTest::addColumn<bool>("destroy");
    QTest::newRow("closePort") << false;
    QTest::newRow("control destroyed") << true;
}

void TestFaults::manyOpensLeaveNoDescriptorOrLock()
{
    QFETCH(bool, destroy);
    testsupport::Pty pty;
    QVERIFY(pty.isValid());
    auto comm = controlFor(pty.slavePath());
    // One round first, so whatever Qt sets up once for the first port is in
    // the count before.
    QCOMPARE(comm->open(1), SerialError::None);
    comm->closePort();
    const QMap<int, QString> before = openDescriptors();

    for (int i = 0; i < 1000; ++i) {
        if (destroy)
            comm = controlFor(pty.slavePath());
        const SerialError opened = comm->open(1);
        if (opened != SerialError::None)
            QFAIL(
                qPrintable(QStringLiteral("open %1 gave %2").arg(i + 1).arg(errorNumber(opened))));
        if (destroy)
            comm.reset();
        else
            comm->closePort();
    }

    const QMap<int, QString> after = openDescriptors();
    QVERIFY2(after.size() <= before.size(), qPrintable(newDescriptors(before, after)));
    QCOMPARE(descriptorsOn(pty), 0);
    QVERIFY2(testsupport::lockFileFor(pty.slavePath()).isEmpty(),
             "the lock file outlived the last close");

    // Another process, and another control, can take the port now.
    QProcess holder;
    QCOMPARE(startHolder(holder, pty.slavePath()), QByteArray("open"));
    holder.closeWriteChannel();
    QVERIFY(holder.waitForFinished(10000));
    auto other = controlFor(pty.slavePath());
    QCOMPARE(other->open(1), SerialError::None);
    verifyLineWorks(*other, pty, 1);
}

void TestFaults::secondInstanceIs8005AndFirstKeepsWorking_data()
{
    QTest::addColumn<bool>("otherProcess");
    QTest::newRow("second control") << false;
    QTest::newRow("another process") << true;
}

void TestFaults::secondInstanceIs8005AndFirstKeepsWorking()
{
    QFETCH(bool, otherProcess);
    testsupport::Pty pty;
    auto first = controlFor(pty.slavePath());
    QCOMPARE(first->open(1), SerialError::None);
    const termios settings = pty.slaveSettings();

    if (otherProcess) {
        QProcess holder;
        const QByteArray said = startHolder(holder, pty.slavePath());
        QVERIFY2(said.startsWith("failed"), said.constData());
        QVERIFY(holder.waitForFinished(10000));
        QCOMPARE(holder.exitCode(), 1);
    } else {
        auto second = controlFor(pty.slavePath());
        QCOMPARE(second->open(1), SerialError::PortAlreadyOpen);
        QVERIFY(!second->portOpen());
        QVERIFY(!second->output("x"));
    }

    // The refused open changed nothing for the first: its line settings, its
    // bytes both ways, and its hold on the port.
    const termios now = pty.slaveSettings();
    QCOMPARE(now.c_cflag, settings.c_cflag);
    QCOMPARE(now.c_iflag, settings.c_iflag);
    verifyLineWorks(*first, pty, 2);
    if (QTest::currentTestFailed())
        return;
    auto third = controlFor(pty.slavePath());
    QCOMPARE(third->open(1), SerialError::PortAlreadyOpen);
    QProcess late;
    QVERIFY(startHolder(late, pty.slavePath()).startsWith("failed"));
    QVERIFY(late.waitForFinished(10000));
    verifyLineWorks(*first, pty, 3);
}

void TestFaults::floodWaitingIsTakenInFewTurns_data()
{
    QTest::addColumn<qsizetype>("bound");
    QTest::addColumn<int>("takeEvery");
    QTest::addColumn<bool>("hangUpAtFirst");
    // A full line holds several terminal reads' worth: the first event has
    // it all, not one read's.
    QTest::newRow("all in one turn") << SerialControl::kReadPerTurn << 1 << false;
    // A turn reads on up to its bound (the port's own first read may take
    // more: the system hands a read what it has, up to the whole line); the
    // rest comes in later turns, in order.
    QTest::newRow("a turn's bound") << qsizetype(10000) << 1 << false;
    // Bytes left waiting at an event come first at the next one.
    QTest::newRow("left waiting") << qsizetype(10000) << 2 << false;
    // The far end hangs up with bytes still on their way: the port is lost
    // once, after the bytes it took, in order.
    QTest::newRow("lost between turns") << qsizetype(10000) << 1 << true;
}

void TestFaults::floodWaitingIsTakenInFewTurns()
{
    QFETCH(qsizetype, bound);
    QFETCH(int, takeEvery);
    QFETCH(bool, hangUpAtFirst);
    testsupport::Pty pty;
    auto comm = controlFor(pty.slavePath());
    QCOMPARE(comm->open(1, *LineSettings::parse("115200,n,8,1")), SerialError::None);
    comm->setReadPerTurnForTests(bound);
    QSignalSpy lost(comm.get(), &SerialControl::portLost);
    Turns turns(*comm, takeEvery, [&pty, hangUpAtFirst] {
        if (hangUpAtFirst)
            pty.hangUp();
    });

    // Written before the event loop runs: all of it waits at the first event.
    const QByteArray flood = fillTheLine(pty, 11);
    // More than a terminal read usually hands over (4 KiB), and than a
    // bound's worth where the row sets one.
    QVERIFY2(flood.size()
                 > std::max<qsizetype>(8192, bound == SerialControl::kReadPerTurn ? 0 : bound),
             qPrintable(QString::number(flood.size())));

    if (hangUpAtFirst) {
        testsupport::verifyLostOnceThenQuiet(lost, *comm, 2000, 300);
        if (QTest::currentTestFailed())
            return;
        QVERIFY(turns.waiting.value(0) >= std::min(bound, flood.size()));
        QVERIFY(turns.bytes.size() >= turns.waiting.value(0));
        QVERIFY2(turns.bytes == flood.left(turns.bytes.size()),
                 qPrintable(QStringLiteral("%1 bytes received are not the flood's first")
                                .arg(turns.bytes.size())));
        QVERIFY(comm->input().isEmpty());
        return;
    }
    QTRY_COMPARE_WITH_TIMEOUT(turns.bytes.size() + comm->inBufferCount(), flood.size(), 3000);
    if (bound >= flood.size())
        QCOMPARE(turns.waiting.value(0), flood.size());
    else
        QVERIFY2(
            turns.waiting.value(0) >= bound,
            qPrintable(QStringLiteral("%1 bytes at the first event").arg(turns.waiting.value(0))));
    // Left waiting, bytes are only added to.
    for (qsizetype i = 1; i < turns.waiting.size(); i += 2)
        QVERIFY(takeEvery == 1 || turns.waiting.at(i) > turns.waiting.at(i - 1));
    QCOMPARE(turns.bytes + comm->input(), flood);
    QCOMPARE(lost.count(), 0);
    QVERIFY(comm->portOpen());
}

void TestFaults::hangUpInAFloodKeepsWhatCameInOrder_data()
{
    QTest::addColumn<bool>("lineFull");
    // What is still on the line goes with the hang-up: the port has the
    // flood from its first byte, in order, up to what the line held.
    QTest::newRow("line full") << true;
    // A third reader empties the line first: between them, the port and
    // that reader have every byte, none twice.
    QTest::newRow("line just emptied") << false;
}

void TestFaults::hangUpInAFloodKeepsWhatCameInOrder()
{
    QFETCH(bool, lineFull);
    testsupport::Pty pty;
    auto comm = controlFor(pty.slavePath());
    QCOMPARE(comm->open(1, *LineSettings::parse("115200,n,8,1")), SerialError::None);
    Received in(*comm);
    QSignalSpy lost(comm.get(), &SerialControl::portLost);

    // The far end writes without pause as fast as the port takes it, then
    // hangs up.
    const QByteArray flood = randomBytes(7, 512 * 1024);
    pty.write(flood);
    const QByteArray taken = lineFull ? QByteArray() : testsupport::takeWhatIsOnTheLine(pty);
    pty.hangUp();

    testsupport::verifyLostOnceThenQuiet(lost, *comm, 2000, 500);
    if (QTest::currentTestFailed())
        return;
    QCOMPARE(descriptorsOn(pty), 0);
    QVERIFY(comm->input().isEmpty());

    const qsizetype got = in.bytes.size();
    QVERIFY2(in.bytes == flood.left(got),
             qPrintable(QStringLiteral("%1 bytes received are not the flood's first").arg(got)));
    if (lineFull) {
        const qsizetype missing = flood.size() - got;
        const qsizetype capacity = testsupport::lineCapacity();
        QVERIFY2(
            missing <= capacity,
            qPrintable(
                QStringLiteral("%1 bytes missing, the line holds %2").arg(missing).arg(capacity)));
    } else {
        QVERIFY2(got + taken.size() == flood.size(),
                 qPrintable(QStringLiteral("the port has %1 bytes and the line had %2 of %3")
                                .arg(got)
                                .arg(taken.size())
                                .arg(flood.size())));
        QVERIFY(taken == flood.mid(got));
    }
}

enum class FarEnd { Resumes, PortReopened, HangsUp, ReadsWhileClosing, StalledAtClose };
Q_DECLARE_METATYPE(FarEnd)

void TestFaults::fullLineKeepsFramesQueued_data()
{
    QTest::addColumn<FarEnd>("then");
    // Every frame reaches it once, in order, and is reported as it goes.
    QTest::newRow("far end resumes reading") << FarEnd::Resumes;
    // The port is closed with frames waiting (they are dropped, never
    // reported) and opened again on the line still full.
    QTest::newRow("port reopened on the full line") << FarEnd::PortReopened;
    // Only now is the port lost, once, and it goes quiet.
    QTest::newRow("far end hangs up") << FarEnd::HangsUp;
    // An operator's close lets what waits leave while the line moves...
    QTest::newRow("far end reads while the port closes") << FarEnd::ReadsWhileClosing;
    // ...and gives up on a line that does not: what had not left is reported
    // as dropped and never reaches the far end.
    QTest::newRow("far end stalled at the close") << FarEnd::StalledAtClose;
}

void TestFaults::fullLineKeepsFramesQueued()
{
    QFETCH(FarEnd, then);
    testsupport::Pty pty;
    auto comm = controlFor(pty.slavePath());
    QCOMPARE(comm->open(1, *LineSettings::parse("115200,n,8,1")), SerialError::None);
    QSignalSpy lost(comm.get(), &SerialControl::portLost);
    QSignalSpy queued(comm.get(), &SerialControl::outputQueued);
    SentEvents sent(*comm);

    // The far end reads nothing: write frames until the line holds what it
    // can and a few hundred more wait for room.
    int frames = 0;
    const qsizetype frameSize = numberedFrame(0).size();
    auto fill = [&] {
        QByteArray written;
        const int start = frames;
        while (frames - queued.count() < 300 && frames - start < 100000) {
            const QByteArray frame = numberedFrame(frames++);
            if (!comm->output(frame))
                break;
            written += frame;
        }
        return written;
    };
    QByteArray stream = fill();
    QCOMPARE(stream.size(), frames * frameSize);
    const int wakeUps = testsupport::wakeUpsWhileIdle(500);
    QVERIFY2(wakeUps < testsupport::kRestingWakeUps,
             qPrintable(QString("%1 wake-ups waiting for room").arg(wakeUps)));
    QVERIFY(comm->portOpen());
    QCOMPARE(lost.count(), 0);
    const int reported = queued.count();
    QVERIFY(reported < frames);
    QCOMPARE(reportedFrames(queued), stream.left(reported * frameSize));
    QCOMPARE(sent.count, 0);

    switch (then) {
    case FarEnd::Resumes: {
        QByteArray got = pty.readAtLeast(stream.size(), 5000);
        got += pty.readUntilQuiet(); // and nothing more
        QCOMPARE(got, stream);
        QTRY_COMPARE(queued.count(), frames);
        QCOMPARE(reportedFrames(queued), stream);
        QVERIFY(sent.count > 0);
        break;
    }
    case FarEnd::PortReopened: {
        comm->closePort();
        const int handedOver = queued.count();
        QCOMPARE(comm->open(1), SerialError::None);
        const int firstAfter = frames;
        const QByteArray more = fill();
        QCOMPARE(more.size(), (frames - firstAfter) * frameSize);
        QVERIFY(comm->portOpen());
        QByteArray got = pty.readAtLeast(more.size(), 5000);
        got += pty.readUntilQuiet();
        // What the line held of the first frames, a frame cut short by the
        // close at most, then every frame written after the reopening.
        QVERIFY(got.endsWith(more));
        const qsizetype held = got.size() - more.size();
        QCOMPARE(got.left(held), stream.left(held));
        QVERIFY(held >= handedOver * frameSize);
        QVERIFY(held < (handedOver + 1) * frameSize);
        QTRY_COMPARE(queued.count(), handedOver + frames - firstAfter);
        QCOMPARE(reportedFrames(queued), stream.left(handedOver * frameSize) + more);
        break;
    }
    case FarEnd::ReadsWhileClosing: {
        QSignalSpy dropped(comm.get(), &SerialControl::unsentDropped);
        QByteArray got;
        std::thread reader([&] {
            // Whatever comes, until the line has been quiet a while.
            for (;;) {
                pollfd p{pty.master(), POLLIN, 0};
                if (::poll(&p, 1, 500) <= 0)
                    return;
                char buffer[4096];
                const ssize_t n = ::read(pty.master(), buffer, sizeof buffer);
                if (n > 0)
                    got.append(buffer, n);
            }
        });
        comm->closePortWhenSent();
        reader.join();
        QCOMPARE(got, stream);
        QCOMPARE(dropped.count(), 0);
        QCOMPARE(queued.count(), frames);
        break;
    }
    case FarEnd::StalledAtClose: {
        QSignalSpy dropped(comm.get(), &SerialControl::unsentDropped);
        // A far end that reads nothing still makes room later (the kernel
        // moves what the line took towards it on its own time), so the line
        // is stopped outright, as a flow-control stop would: top the waiting
        // frames up, then nothing more leaves until it is started again.
        QCOMPARE(::tcflow(pty.slave(), TCOOFF), 0);
        stream += fill();
        QCOMPARE(stream.size(), frames * frameSize);
        const int before = queued.count();
        comm->closePortWhenSent();
        const int handedOver = queued.count();
        QVERIFY(handedOver >= before);
        QCOMPARE(dropped.count(), 1);
        QCOMPARE(dropped[0][0].toInt(), frames - handedOver);
        QCOMPARE(dropped[0][1].toLongLong(), qint64(frames - handedOver) * frameSize);
        QCOMPARE(::tcflow(pty.slave(), TCOON), 0);
        // The line gives the far end what it took before the close (a frame
        // cut short by it at most), and nothing that was dropped.
        const QByteArray got = pty.readUntilQuiet();
        QCOMPARE(got, stream.left(got.size()));
        QVERIFY(got.size() >= handedOver * frameSize);
        QVERIFY(got.size() < (handedOver + 1) * frameSize);
        break;
    }
    case FarEnd::HangsUp: {
        pty.hangUp();
        QTRY_COMPARE_WITH_TIMEOUT(lost.count(), 1, 2000);
        const int wakeUps = testsupport::wakeUpsWhileIdle(500);
        QVERIFY2(wakeUps < testsupport::kRestingWakeUps,
                 qPrintable(QString("%1 wake-ups after the hang-up").arg(wakeUps)));
        QCOMPARE(lost.count(), 1);
        // A hung-up line may still take what waited (and lose it with the
        // line); what was reported is still each frame once, in order.
        QCOMPARE(reportedFrames(queued), stream.left(queued.count() * frameSize));
        QCOMPARE(sent.count, 0);
        break;
    }
    }
    QCOMPARE(comm->portOpen(), then == FarEnd::Resumes || then == FarEnd::PortReopened);
    QCOMPARE(lost.count(), then == FarEnd::HangsUp ? 1 : 0);
}

void TestFaults::writeAfterTheFarEndVanishedLosesThePort_data()
{
    QTest::addColumn<bool>("noticedFirst");
    // The write is the first thing to meet the hang-up ...
    QTest::newRow("write meets the hang-up") << false;
    // ... or the read side has already closed the port.
    QTest::newRow("after the loss") << true;
}

void TestFaults::writeAfterTheFarEndVanishedLosesThePort()
{
    QFETCH(bool, noticedFirst);
    testsupport::Pty pty;
    auto comm = controlFor(pty.slavePath());
    QCOMPARE(comm->open(1), SerialError::None);
    QSignalSpy lost(comm.get(), &SerialControl::portLost);
    QSignalSpy queued(comm.get(), &SerialControl::outputQueued);
    SentEvents sent(*comm);

    pty.hangUp();
    if (noticedFirst)
        QTRY_COMPARE_WITH_TIMEOUT(lost.count(), 1, 2000);
    QVERIFY(!comm->output(QByteArray::fromHex("A00AAA0A")));

    // Lost by the write itself, at once.
    testsupport::verifyLostOnceThenQuiet(lost, *comm, 0, 200);
    if (QTest::currentTestFailed())
        return;
    QCOMPARE(descriptorsOn(pty), 0);
    // Nothing was reported as handed to the line or as sent.
    QCOMPARE(queued.count(), 0);
    QCOMPARE(sent.count, 0);
    QVERIFY(!comm->output("x"));
    QCOMPARE(lost.count(), 1);
}

void TestFaults::killedHolderLeavesAStaleLockThatIsIgnored()
{
    testsupport::Pty pty;
    QProcess holder;
    QCOMPARE(startHolder(holder, pty.slavePath()), QByteArray("open"));
    const QString lock = testsupport::lockFileFor(pty.slavePath());
    QVERIFY2(!lock.isEmpty(), "the holder took no lock file");
    auto comm = controlFor(pty.slavePath());
    QCOMPARE(comm->open(1), SerialError::PortAlreadyOpen);

    holder.kill();
    QVERIFY(holder.waitForFinished(10000));
    QCOMPARE(holder.exitStatus(), QProcess::CrashExit);
    QVERIFY2(QFile::exists(lock), "no stale lock: the killed holder's lock file is gone");
    // On a device the holder's death is the last close, which clears its
    // exclusive hold on the line; the fixture keeps the slave end open, so it
    // clears it itself, as alarm-sim does. Left set, every open but root's
    // would fail.
    QVERIFY2(pty.releaseUnheldExclusive(), "the holder left the line not exclusive");

    QCOMPARE(comm->open(1), SerialError::None);
    verifyLineWorks(*comm, pty, 4);
    if (QTest::currentTestFailed())
        return;
    // The lock is now this process's own: another process is refused ...
    QProcess late;
    QVERIFY(startHolder(late, pty.slavePath()).startsWith("failed"));
    QVERIFY(late.waitForFinished(10000));
    // ... until the port closes.
    comm->closePort();
    QVERIFY(!QFile::exists(lock));
    QProcess after;
    QCOMPARE(startHolder(after, pty.slavePath()), QByteArray("open"));
    after.closeWriteChannel();
    QVERIFY(after.waitForFinished(10000));
}

QTEST_GUILESS_MAIN(TestFaults)
#include "tst_faults.moc"
