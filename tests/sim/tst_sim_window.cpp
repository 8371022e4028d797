// SPDX-FileCopyrightText: 2026 the alarm-tester authors
//
// SPDX-License-Identifier: MIT

// The real window against the real virtual alarm: alarm-sim runs as a child
// process and publishes COM1 in a private link directory.
#include <QComboBox>
#include <QDir>
#include <QGroupBox>
#include <QFile>
#include <QFileInfo>
#include <QProcess>
#include <QPushButton>
#include <QScrollBar>
#include <QTest>
#include <memory>

#include "../ui/windowfixture.h"
#include "protocol/commands.h"
#include "protocol/hex.h"
#include "serial/errornumbers.h"
#include "support/commandframes.h"
#include "support/lineshapes.h"
#include "support/pty.h"
#include "support/simprocess.h"
#include "ui/mainwindow.h"
#include "ui/receivebox/receivebox.h"
#include "ui/textbox.h"
#include "texts/texts.h"

using C = protocol::CommandId;

namespace {
constexpr int kWaitMs = testsupport::SimProcess::kWaitMs;

QString hexOf(const protocol::Bytes &bytes)
{
    return QString::fromStdString(protocol::hexBytes(bytes));
}
QString reply(const protocol::Bytes &frame)
{
    return hexOf(protocol::withChecksum(frame));
}

using Sim = testsupport::SimProcess;

// The window on COM1, with the simulator behind it.
struct Session {
    testsupport::PortLinks links;
    Sim sim;
    RecordingPrompter::Log log;
    std::unique_ptr<ui::MainWindow> window;

    bool start(QStringList arguments = {})
    {
        if (!sim.start(arguments << QStringLiteral("--com") << QStringLiteral("1")))
            return false;
        window = makeTestWindow(log, 1);
        c().Com_Open->click();
        return window->MSComm1().portOpen();
    }
    ui::Controls &c() { return window->controls(); }
    QString sent() { return c().Txt_Send->text(); }
    QString received() { return c().Rev_Data->wholeText(); }
    void press(QPushButton *button) { QTest::mouseClick(button, Qt::LeftButton); }
};
} // namespace

class TestSimWindow : public QObject
{
    Q_OBJECT
private slots:
    void everyButtonGetsItsReply_data();
    void everyButtonGetsItsReply();
    void newAddressAnswersNextRead();
    void writtenIdReadsBack();
    void repliesSurviveSplitsAndGarbage_data();
    void repliesSurviveSplitsAndGarbage();
    void hangUpClosesThePortWithOneBox_data();
    void hangUpClosesThePortWithOneBox();
    void linkIsPublishedRefusedAndRemoved();
    void killedSimulatorsLinkOpensNothing();
};

void TestSimWindow::everyButtonGetsItsReply_data()
{
    using namespace protocol;
    QTest::addColumn<QString>("button");
    QTest::addColumn<QString>("reply"); // empty: the request comes back

    for (int m = 0; m < kModeCount; ++m)
        QTest::addRow("SG_Cmd(%d)", m) << QString("SG_Cmd(%1)").arg(m) << QString();
    // The simulator starts at address 1, baud code 3, mode off, ID ...001.
    const QString id = QString::fromLatin1(QByteArray("000000000000001").toHex().toUpper());
    QTest::newRow("V2_Cmd(1) read parameters")
        << "V2_Cmd(1)" << reply(*parseHexPairs(("A00AAA010300" + id).toStdString()));
    QTest::newRow("V2_Cmd(2) restore defaults") << "V2_Cmd(2)" << QString();
    QTest::newRow("V2_Cmd(3) reset") << "V2_Cmd(3)" << QString();
    QTest::newRow("V2_Cmd(4) read ID")
        << "V2_Cmd(4)" << reply(*parseHexPairs(("01013000000F" + id).toStdString()));
    QTest::newRow("V2_Cmd(5) write ID") << "V2_Cmd(5)" << QString();
    QTest::newRow("V2_Cmd(6) read address")
        << "V2_Cmd(6)" << reply(*parseHexPairs("01090040000101"));
    QTest::newRow("V2_Cmd(7) write address") << "V2_Cmd(7)" << QString();
    QTest::newRow("V2_Cmd(8) write baud") << "V2_Cmd(8)" << QString();
}

void TestSimWindow::everyButtonGetsItsReply()
{
    QFETCH(QString, button);
    QFETCH(QString, reply);
    Session s;
    QVERIFY(s.start());
    s.press(s.c().Frm_Cmd_02->findChild<QPushButton *>(button));
    const QString expected = reply.isEmpty() ? s.sent() : reply;
    QVERIFY(!expected.isEmpty());
    QTRY_COMPARE_WITH_TIMEOUT(s.received(), expected, kWaitMs);
    // The simulator understood it, and logged what it was.
    QVERIFY(s.sim.waitFor("收 " + s.sent().toLatin1()));
}

void TestSimWindow::newAddressAnswersNextRead()
{
    Session s;
    QVERIFY(s.start());
    s.c().VScroll_02->setValue(37);
    s.press(s.c().commandButton(C::WriteAddress));
    QTRY_COMPARE_WITH_TIMEOUT(s.received(), s.sent(), kWaitMs);

    // The old address gets no answer any more...
    s.press(s.c().commandButton(C::ReadAddress));
    QVERIFY(s.sim.waitFor("忽略 " + s.sent().toLatin1()));
    QVERIFY(s.received().isEmpty());

    // ...and the new one answers with itself.
    s.c().VScroll_01->setValue(37);
    s.press(s.c().commandButton(C::ReadAddress));
    QCOMPARE(s.sent(), reply(frames::readAddressFrame(37)));
    QTRY_COMPARE_WITH_TIMEOUT(s.received(),
                              reply(protocol::addressedFrame(37, 0x09, 0x0040, 1, {37})), kWaitMs);
}

void TestSimWindow::writtenIdReadsBack()
{
    Session s;
    QVERIFY(s.start());
    const QString digits = "271828182845904";
    for (int k = 0; k < 15; ++k)
        s.c().VS_ID(k + 1)->setValue(digits[k].digitValue());
    s.press(s.c().commandButton(C::WriteId));
    QTRY_COMPARE_WITH_TIMEOUT(s.received(), s.sent(), kWaitMs);

    s.press(s.c().commandButton(C::ReadId));
    const QString expected =
        reply(*protocol::parseHexPairs(("01013000000F" + digits.toLatin1().toHex()).toStdString()));
    QTRY_COMPARE_WITH_TIMEOUT(s.received(), expected, kWaitMs);
}

void TestSimWindow::repliesSurviveSplitsAndGarbage_data()
{
    lineshapes::addRows("arguments");
}

void TestSimWindow::repliesSurviveSplitsAndGarbage()
{
    QFETCH(QStringList, arguments);
    QFETCH(int, noise);
    Session s;
    QVERIFY(s.start(arguments));
    // Each reply is whole and comes after exactly the noise asked for. When
    // the last byte arrives alone the window holds it back for company: it
    // then leads what the next press shows.
    int held = 0;
    for (QPushButton *button :
         {s.c().commandButton(C::ReadAddress), s.c().commandButton(C::ReadId),
          s.c().commandButton(C::Flash), s.c().commandButton(C::ReadAddress)}) {
        s.press(button);
        const QString expected = button == s.c().commandButton(C::Flash) ? s.sent()
            : button == s.c().commandButton(C::ReadAddress)
            ? reply(*protocol::parseHexPairs("01090040000101"))
            : reply(*protocol::parseHexPairs("01013000000F303030303030303030303030303031"));
        const int total = 2 * (held + noise) + expected.size();
        auto arrived = [&] {
            return s.received().size() + 2 * s.window->MSComm1().inBufferCount();
        };
        QTRY_COMPARE_WITH_TIMEOUT(arrived(), total, kWaitMs);
        held = s.window->MSComm1().inBufferCount();
        QVERIFY(held <= 1);
        QCOMPARE((s.received() + expected.right(2 * held)).right(expected.size()), expected);
    }
}

void TestSimWindow::hangUpClosesThePortWithOneBox_data()
{
    QTest::addColumn<QStringList>("arguments");
    QTest::newRow("after a reply") << QStringList{"--hangup-after", "1"};
    QTest::newRow("in a flood") << QStringList{"--hangup-after", "1", "--flood"};
}

void TestSimWindow::hangUpClosesThePortWithOneBox()
{
    QFETCH(QStringList, arguments);
    const bool flood = arguments.contains("--flood");
    Session s;
    QVERIFY(s.start(arguments));
    if (flood)
        QTRY_VERIFY_WITH_TIMEOUT(s.received().size() > 100000, kWaitMs);
    s.press(s.c().commandButton(C::Flash));
    // Keep the event loop running: the simulator hangs up only once the
    // window has read the reply.
    QTRY_COMPARE_WITH_TIMEOUT(s.sim.process.state(), QProcess::NotRunning, kWaitMs);
    QCOMPARE(s.sim.process.exitCode(), 0);
    s.sim.out += s.sim.process.readAllStandardOutput();
    QVERIFY(s.sim.out.contains("挂断"));

    QTRY_VERIFY_WITH_TIMEOUT(!s.window->MSComm1().portOpen(), kWaitMs);
    QCOMPARE(
        s.log.errors,
        QStringList{texts::serialErrorMessage(serial::errorNumber(serial::SerialError::PortLost))});
    QVERIFY(s.c().Com_Open->isEnabled());
    QVERIFY(!s.c().Com_Close->isEnabled());
    QVERIFY(s.c().Frm_Cmd_02->isHidden());
    if (!flood)
        QCOMPARE(s.received(), s.sent()); // the reply came before the line went
    else
        QVERIFY(s.received().contains("A00AAA01030"));
    QVERIFY(!QFileInfo::exists(s.links.directory() + "/COM1"));
    QVERIFY(!QFileInfo(s.links.directory() + "/COM1").isSymLink());
    // Still only one box, and the window at rest: a port left spinning on
    // the lost line would wake it without end.
    const int wakeUps = testsupport::wakeUpsWhileIdle(500);
    QCOMPARE(s.log.errors.size(), 1);
    QVERIFY2(wakeUps < testsupport::kRestingWakeUps,
             qPrintable(QString("%1 wake-ups after the loss").arg(wakeUps)));
}

void TestSimWindow::linkIsPublishedRefusedAndRemoved()
{
    testsupport::PortLinks links;
    const QString com7 = links.directory() + "/COM7";
    Sim first;
    QVERIFY(first.start({"--com", "7"}));
    const QString firstTarget = QFile::symLinkTarget(com7);
    QVERIFY(firstTarget.startsWith("/dev/pts/"));

    { // A second simulator may not take a port another one runs...
        Sim second;
        QVERIFY(!second.start({"--com", "7"}));
        second.process.waitForFinished(kWaitMs);
        QCOMPARE(second.process.state(), QProcess::NotRunning);
        QCOMPARE(second.process.exitCode(), 4);
        QVERIFY(second.process.readAllStandardError().contains(
            "is run by alarm-sim " + QByteArray::number(first.process.processId())));
        QCOMPARE(QFile::symLinkTarget(com7), firstTarget);
    }
    { // ...unless forced; then the first one leaves the new link alone.
        Sim forced;
        QVERIFY(forced.start({"--com", "7", "--force"}));
        const QString forcedTarget = QFile::symLinkTarget(com7);
        QVERIFY(forcedTarget != firstTarget);
        first.process.terminate();
        QVERIFY(first.process.waitForFinished(kWaitMs));
        QCOMPARE(first.process.exitStatus(), QProcess::NormalExit);
        QCOMPARE(QFile::symLinkTarget(com7), forcedTarget);
        forced.process.terminate();
        QVERIFY(forced.process.waitForFinished(kWaitMs));
        QCOMPARE(forced.process.exitCode(), 0);
        QVERIFY(!QFileInfo(com7).isSymLink());
    }
    // A link left by a run that was killed points at nothing: it is replaced.
    QVERIFY(QFile::link("/dev/pts/no-such-terminal", com7));
    Sim next;
    QVERIFY(next.start({"--com", "7"}));
    QVERIFY(next.waitFor("stale")); // the line after the first
    QVERIFY(QFile::symLinkTarget(com7).startsWith("/dev/pts/"));
    QVERIFY(QFileInfo::exists(com7));

    { // A link made by hand to a live device is refused with its own status.
        testsupport::Pty device;
        QVERIFY(links.link(10, device.slavePath()));
        Sim refused;
        QVERIFY(!refused.start({"--com", "10"}));
        refused.process.waitForFinished(kWaitMs);
        QCOMPARE(refused.process.exitCode(), 3);
        QCOMPARE(QFile::symLinkTarget(links.directory() + "/COM10"), device.slavePath());
    }

    // A directory others may write is one the tool ignores: nothing is published there.
    QVERIFY(QFile::setPermissions(links.directory(),
                                  QFile::permissions(links.directory()) | QFileDevice::WriteGroup));
    Sim untrusted;
    QVERIFY(!untrusted.start({"--com", "8"}));
    untrusted.process.waitForFinished(kWaitMs);
    QCOMPARE(untrusted.process.exitCode(), 4);
    QVERIFY(!QFileInfo(links.directory() + "/COM8").isSymLink());
}

void TestSimWindow::killedSimulatorsLinkOpensNothing()
{
    testsupport::PortLinks links;
    const QString com9 = links.directory() + "/COM9";
    Sim killed;
    QVERIFY(killed.start({"--com", "9"}));
    const QString target = QFile::symLinkTarget(com9);
    killed.process.kill();
    QVERIFY(killed.process.waitForFinished(kWaitMs));
    QVERIFY(QFileInfo(com9).isSymLink()); // nothing could remove it

    // The system hands the pseudo-terminal's number to the next one asked for.
    std::vector<std::unique_ptr<testsupport::Pty>> others;
    testsupport::Pty *other = nullptr;
    while (!other && others.size() < 256) {
        others.push_back(std::make_unique<testsupport::Pty>());
        if (others.back()->slavePath() == target)
            other = others.back().get();
    }
    serial::SerialControl comm;
    QCOMPARE(comm.open(9), serial::SerialError::InvalidPort);
    QVERIFY(!comm.output("A00AAA0A"));
    if (other) // else another process has it, which is the same case
        QCOMPARE(other->readSentSoFar(), QByteArray()); // nothing was queued

    // A new simulator takes the port over without --force, and it opens.
    Sim next;
    QVERIFY(next.start({"--com", "9"}));
    QVERIFY(next.waitFor("stale")); // the line after the first
    QCOMPARE(comm.open(9), serial::SerialError::None);
    QVERIFY(QFile::symLinkTarget(com9) != target || !other);
}

QTEST_MAIN(TestSimWindow)
#include "tst_sim_window.moc"
