// SPDX-FileCopyrightText: 2026 the alarm-tester authors
//
// SPDX-License-Identifier: MIT

// The window under heavy or broken lines on a real pseudo-terminal: a large
// flood of random bytes, the far end hanging up in the middle of one, a
// command pressed after the far end has gone, and commands on a line whose
// far end reads nothing for a while.
#include <QLabel>
#include <QTest>
#include <cerrno>
#include <fcntl.h>
#include <poll.h>
#include <unistd.h>

#include "serial/errornumbers.h"
#include "support/difference.h"
#include "support/linefaults.h"
#include "texts/texts.h"
#include "windowfixture.h"

using C = protocol::CommandId;

namespace {
using testsupport::difference;
using testsupport::randomBytes;

// The window shows the port closed after a loss: one box saying so, the
// command frame hidden, the lists and 打开 usable again.
void verifyLost(WindowFixture &f)
{
    QCOMPARE(
        f.log.errors,
        QStringList{texts::serialErrorMessage(serial::errorNumber(serial::SerialError::PortLost))});
    QVERIFY(!f.window->MSComm1().portOpen());
    QVERIFY(!f.c().Frm_Cmd_02->isVisible());
    QVERIFY(f.c().Com_Open->isEnabled());
    QVERIFY(!f.c().Com_Close->isEnabled());
    QVERIFY(f.c().Combo_CKH->isEnabled());
    QCOMPARE(f.c().Label8->text(), QString("端口已关闭！"));
}
// Writes towards the far end through the fixture's own slave end until the
// line takes no more, as an earlier session would have left it; returns
// what it wrote. The kernel makes room in steps as it moves bytes along, so
// the line is full once it has stayed so for a while.
QByteArray fillTheLine(const testsupport::Pty &pty)
{
    const int flags = ::fcntl(pty.slave(), F_GETFL);
    ::fcntl(pty.slave(), F_SETFL, flags | O_NONBLOCK);
    const QByteArray chunk = randomBytes(9, 512);
    QByteArray written;
    for (;;) {
        const ssize_t n = ::write(pty.slave(), chunk.constData(), chunk.size());
        if (n > 0) {
            written += chunk.left(n);
            continue;
        }
        if (n < 0 && errno == EINTR)
            continue;
        pollfd room{pty.slave(), POLLOUT, 0};
        if (::poll(&room, 1, 100) <= 0)
            break;
    }
    ::fcntl(pty.slave(), F_SETFL, flags);
    return written;
}
} // namespace

class TestWindowFaults : public QObject
{
    Q_OBJECT
private slots:
    void megabyteFloodShowsAsExactHex();
    void hangUpInAFloodShowsWhatCameAndOneBox_data();
    void hangUpInAFloodShowsWhatCameAndOneBox();
    void commandAfterTheFarEndVanishedShowsOneBox();
    void writeThatLosesThePortShowsWhatItTried();
    void commandsOnAFullLineWaitForRoom_data();
    void commandsOnAFullLineWaitForRoom();
};

void TestWindowFaults::megabyteFloodShowsAsExactHex()
{
    WindowFixture f;
    QVERIFY(f.pty.isValid());
    QVERIFY(f.open());
    const QByteArray bytes = randomBytes(2024, 1024 * 1024);
    const QByteArray hex = bytes.toHex().toUpper();

    QVERIFY(f.deliver(bytes, bytes.size(), 30000));

    const QString diff = difference(f.c().Rev_Data->bytes(), hex);
    QVERIFY2(diff.isEmpty(), qPrintable(diff));
    QVERIFY(f.receiveText() == QString::fromLatin1(hex));
    QCOMPARE(f.c().Rev_Data->cursorPosition(), hex.size());
    QVERIFY(f.log.errors.isEmpty());
    QVERIFY(f.window->MSComm1().portOpen());
}

void TestWindowFaults::hangUpInAFloodShowsWhatCameAndOneBox_data()
{
    QTest::addColumn<bool>("lineFull");
    QTest::newRow("line full") << true;          // the hang-up takes what is on it
    QTest::newRow("line just emptied") << false; // a third reader took it first
}

void TestWindowFaults::hangUpInAFloodShowsWhatCameAndOneBox()
{
    QFETCH(bool, lineFull);
    WindowFixture f;
    QVERIFY(f.open());
    const QByteArray flood = randomBytes(77, 512 * 1024);
    f.pty.write(flood);
    const QByteArray taken = lineFull ? QByteArray() : testsupport::takeWhatIsOnTheLine(f.pty);
    f.pty.hangUp();

    QTRY_COMPARE_WITH_TIMEOUT(f.log.errors.size(), 1, 2000);
    verifyLost(f);
    if (QTest::currentTestFailed())
        return;
    const int wakeUps = testsupport::wakeUpsWhileIdle(500);
    QVERIFY2(wakeUps < testsupport::kRestingWakeUps,
             qPrintable(QString("%1 wake-ups after the hang-up").arg(wakeUps)));
    QCOMPARE(f.log.errors.size(), 1);

    // Rev_Data shows the flood from its first byte, in order, as whole
    // bytes. Missing are only what was still on the line and at most the
    // lone byte the window holds back for company.
    const QByteArray shown = f.c().Rev_Data->bytes();
    QCOMPARE(shown.size() % 2, 0);
    const QByteArray hex = flood.toHex().toUpper();
    QVERIFY2(shown == hex.left(shown.size()),
             qPrintable(difference(shown, hex.left(shown.size()))));
    const qsizetype missing = flood.size() - shown.size() / 2 - taken.size();
    const qsizetype mayMiss = lineFull ? testsupport::lineCapacity() + 1 : 1;
    QVERIFY2(missing >= 0 && missing <= mayMiss,
             qPrintable(
                 QStringLiteral("%1 bytes missing, at most %2 may be").arg(missing).arg(mayMiss)));
    if (!lineFull)
        QVERIFY(taken == flood.right(taken.size()));
}

void TestWindowFaults::commandAfterTheFarEndVanishedShowsOneBox()
{
    WindowFixture f;
    QVERIFY(f.open());
    f.pty.hangUp();
    // Pressed before the window has heard of the hang-up: the write is the
    // first to meet it.
    f.c().commandButton(C::Off)->click();
    QCOMPARE(f.log.errors.size(), 1);
    verifyLost(f);
    if (QTest::currentTestFailed())
        return;
    const int wakeUps = testsupport::wakeUpsWhileIdle(300);
    QCOMPARE(f.log.errors.size(), 1);
    QVERIFY2(wakeUps < testsupport::kRestingWakeUps,
             qPrintable(QString("%1 wake-ups after the loss").arg(wakeUps)));
}

void TestWindowFaults::writeThatLosesThePortShowsWhatItTried()
{
    // A reply is in the receive box and an older frame in 数据发送 when the
    // next command's write meets a hang-up: the box is told, 数据发送 shows
    // the frame the command tried to send and the receive box is cleared,
    // as for a command that went out.
    WindowFixture f;
    QVERIFY(f.open());
    f.c().Txt_Send->setText(QStringLiteral("0103"));
    QVERIFY(f.deliver(QByteArray::fromHex("0110001A0001"), 6, 2000));
    QVERIFY(!f.receiveText().isEmpty());
    f.pty.hangUp();
    QStringList whileBoxShown;
    f.log.whileErrorShown = [&] { whileBoxShown << f.sendText() << f.receiveText(); };
    f.c().commandButton(C::Off)->click();
    QCOMPARE(f.log.errors.size(), 1);
    QCOMPARE(whileBoxShown, (QStringList{QStringLiteral("0110001A0001000FD8"), QString()}));
    QCOMPARE(f.sendText(), QStringLiteral("0110001A0001000FD8"));
    QCOMPARE(f.receiveText(), QString());
    verifyLost(f);
}

void TestWindowFaults::commandsOnAFullLineWaitForRoom_data()
{
    QTest::addColumn<bool>("reopen");
    QTest::newRow("port open") << false;
    QTest::newRow("closed and opened again") << true;
}

void TestWindowFaults::commandsOnAFullLineWaitForRoom()
{
    QFETCH(bool, reopen);
    WindowFixture f;
    QVERIFY(f.open());
    const QByteArray filler = fillTheLine(f.pty);
    QVERIFY(!filler.isEmpty());
    if (reopen) {
        f.c().Com_Close->click();
        QVERIFY(f.open());
    }

    QByteArray frames;
    for (QPushButton *button : {f.c().commandButton(C::Flash), f.c().commandButton(C::ReadAddress),
                                f.c().commandButton(C::Off)}) {
        button->click();
        frames += QByteArray::fromHex(f.sendText().toLatin1());
    }
    // Waiting for room, it rests: no error, and no spinning on the full line.
    const int wakeUps = testsupport::wakeUpsWhileIdle(200);
    QVERIFY2(wakeUps < testsupport::kRestingWakeUps,
             qPrintable(QString("%1 wake-ups waiting for room").arg(wakeUps)));
    QVERIFY(f.log.errors.isEmpty());
    QVERIFY(f.window->MSComm1().portOpen());
    QVERIFY(f.c().Frm_Cmd_02->isVisible());
    QVERIFY(!f.c().Com_Open->isEnabled());

    // The far end reads again: what filled the line, then each frame once,
    // in the order pressed.
    QByteArray got = f.pty.readAtLeast(filler.size() + frames.size());
    got += f.pty.readUntilQuiet();
    QCOMPARE(got.size(), filler.size() + frames.size());
    QVERIFY(got == filler + frames);
    QVERIFY(f.log.errors.isEmpty());
    QVERIFY(f.window->MSComm1().portOpen());
}

QTEST_MAIN(TestWindowFaults)
#include "tst_window_faults.moc"
