// SPDX-FileCopyrightText: 2026 the alarm-tester authors
//
// SPDX-License-Identifier: MIT

// Opening and closing the port from the window: the state table, the error
// messages, a port that goes away, and leaving with the port open.
#include <QLabel>
#include <QProcess>
#include <QScrollBar>
#include <QSignalSpy>
#include <QTest>

#include <QFile>
#include <QFileInfo>
#include <sys/stat.h>
#include <unistd.h>

#include "serial/errornumbers.h"
#include "serial/devicestate.h"
#include "texts/texts.h"
#include "windowfixture.h"

namespace {
// One reading of what the window shows of the port state, taken in one go by shown(), so that
// verifyClosed and verifyOpen judge the same set of controls.
struct Shown {
    bool listsEnabled, comOpen, comClose, frame;
    QString label;
};

// Combo_CKH is the reference and the other three lists are compared with it. On a mismatch the
// result is built to fail both checks: with Combo_CKH enabled and another list not, listsEnabled
// is false, which fails verifyClosed, and verifyOpen then fails on comClose. With Combo_CKH
// disabled, listsEnabled is true, which fails verifyOpen, and verifyClosed then fails on comOpen.
Shown shown(ui::Controls &c)
{
    const bool lists = c.Combo_CKH->isEnabled();
    // The four lists always move together.
    for (QComboBox *l : {c.Combo_BTL, c.Combo_SJW, c.Combo_TZW})
        if (l->isEnabled() != lists)
            return {!lists, false, false, false, "lists disagree"};
    // isVisible() is true only while the parents are shown too, so the frame field means something
    // only with the window on screen.
    return {lists, c.Com_Open->isEnabled(), c.Com_Close->isEnabled(), c.Frm_Cmd_02->isVisible(),
            c.Label8->text()};
}

// A failing QVERIFY or QCOMPARE returns from this helper only. The test is marked as failed, but
// the calling slot runs on, so its later lines must not rely on the checks here having passed.
void verifyClosed(ui::MainWindow &w)
{
    const Shown s = shown(w.controls());
    QVERIFY(!w.MSComm1().portOpen());
    QVERIFY(s.listsEnabled);
    QVERIFY(s.comOpen);
    QVERIFY(!s.comClose);
    QVERIFY(!s.frame);
    QCOMPARE(s.label, QString("端口已关闭！"));
}

void verifyOpen(ui::MainWindow &w)
{
    const Shown s = shown(w.controls());
    QVERIFY(w.MSComm1().portOpen());
    QVERIFY(!s.listsEnabled);
    QVERIFY(!s.comOpen);
    QVERIFY(s.comClose);
    QVERIFY(s.frame);
    QCOMPARE(s.label, QString("端口已打开..."));
}
} // namespace

// Qt Test runs each private slot as a test, except that a slot ending in _data only supplies rows
// for the slot it is named after. The class has no data members, so nothing carries over from one
// test or row to the next.
class TestPortState : public QObject
{
    Q_OBJECT
private slots:
    void openAndCloseFollowTheStateTable();
    void openAppliesTheChosenSettings_data();
    void openAppliesTheChosenSettings();
    void failedOpenExplainsAndRestores_data();
    void failedOpenExplainsAndRestores();
    void comCloseHidesTheFrameBeforeClosing();
    void commCloseAloneLeavesTheFrame();
    void lostPortShowsOneBoxAndGoesIdle();
    void titleBarCloseReleasesThePort();
    void exitClosesThePortFirst_data();
    void exitClosesThePortFirst();
    void portTooltipsAreWorkedOutWhenTheListOpens();
    void portTooltipTexts_data();
    void portTooltipTexts();
};

void TestPortState::openAndCloseFollowTheStateTable()
{
    WindowFixture f;
    verifyClosed(*f.window);
    QVERIFY(f.open());
    verifyOpen(*f.window);
    QTest::mouseClick(f.c().Com_Close, Qt::LeftButton);
    verifyClosed(*f.window);
    // And again: nothing is left over from the first round.
    QVERIFY(f.open());
    verifyOpen(*f.window);
    QVERIFY(f.log.errors.isEmpty());
}

void TestPortState::openAppliesTheChosenSettings_data()
{
    QTest::addColumn<int>("port");
    QTest::addColumn<QString>("baud");
    // Holds the termios constant, not the rate: on Linux B9600 is a code and not the number 9600,
    // so it can be compared with cfgetospeed() but not with the baud text.
    QTest::addColumn<int>("speed");
    QTest::addColumn<QString>("settings");
    QTest::newRow("start selections") << 1 << "9600" << int(B9600) << "9600,n,8,1";
    QTest::newRow("COM128 at 115200") << 128 << "115200" << int(B115200) << "115200,n,8,1";
    QTest::newRow("COM97 at 1200") << 97 << "1200" << int(B1200) << "1200,n,8,1";
}

void TestPortState::openAppliesTheChosenSettings()
{
    QFETCH(int, port);
    QFETCH(QString, baud);
    QFETCH(int, speed);
    QFETCH(QString, settings);
    WindowFixture f(port);
    QCOMPARE(f.c().Combo_CKH->currentText(), QString("COM%1").arg(port));
    f.c().Combo_BTL->setCurrentText(baud);
    QVERIFY(f.open());
    serial::SerialControl &comm = f.window->MSComm1();
    // What the control was given, and what the line was set to.
    QCOMPARE(comm.lineSettings().text(), settings);
    QCOMPARE(comm.portNumber(), port);
    QCOMPARE(comm.lineSettings().flowControl, QSerialPort::NoFlowControl);
    QCOMPARE(comm.deviceName(), f.pty.slavePath());
    // Read back from the terminal itself, so that a setting the control only remembers, without
    // applying it to the line, fails here.
    const termios t = f.pty.slaveSettings();
    QCOMPARE(int(cfgetospeed(&t)), speed);
    // The character size is a field of several bits, so it is masked with CSIZE and compared
    // whole. CS7 shares a bit with CS8, and a plain test for CS8 would accept it too.
    QCOMPARE(int(t.c_cflag & CSIZE), int(CS8));
    QVERIFY(!(t.c_cflag & (PARENB | CSTOPB | CRTSCTS)));
    QVERIFY(!(t.c_iflag & (IXON | IXOFF)));
}

void TestPortState::failedOpenExplainsAndRestores_data()
{
    // Picks the branch in the test: "missing" and "not a tty" are matched by name, and any other
    // text starts the port holder.
    QTest::addColumn<QString>("cause");
    QTest::addColumn<QString>("message");
    QTest::newRow("8002 no device") << "missing"
                                    << "无效的串口号，请选择其它的端口号！";
    // The messages are compared exactly, including the spaces at both ends and before the
    // exclamation mark.
    QTest::newRow("8005 held by another instance")
        << "held"
        << "   该端口已经被打开，请使用其它的端口号！   ";
    QTest::newRow("8012 not a serial port") << "not a tty"
                                            << "   设备没有打开    ！   ";
}

void TestPortState::failedOpenExplainsAndRestores()
{
    QFETCH(QString, cause);
    QFETCH(QString, message);
    WindowFixture f;
    QProcess otherInstance;
    if (cause == "missing") {
        f.links.link(1, "/dev/alarm-tester-no-such-tty");
    } else if (cause == "not a tty") {
        f.links.link(1, "/dev/null");
    } else {
        // The holder must have the port before the window tries it. The test therefore waits for
        // the word "open" on its output; without that wait the window could get there first and
        // open the port.
        otherInstance.start(PORT_HOLDER, {f.pty.slavePath()});
        QVERIFY(otherInstance.waitForReadyRead(5000));
        QCOMPARE(otherInstance.readAllStandardOutput().trimmed(), QByteArray("open"));
    }

    // Both flags start false and are set only from inside the callback, so the test also fails if
    // no error is ever shown.
    bool listsDisabledDuringBox = false;
    bool frameHiddenDuringBox = false;
    f.log.whileErrorShown = [&] {
        listsDisabledDuringBox = !f.c().Combo_CKH->isEnabled() && !f.c().Combo_BTL->isEnabled()
            && !f.c().Combo_SJW->isEnabled() && !f.c().Combo_TZW->isEnabled();
        frameHiddenDuringBox = !f.c().Frm_Cmd_02->isVisible();
    };
    QVERIFY(!f.open());
    QCOMPARE(f.log.errors, QStringList{message});
    QVERIFY(listsDisabledDuringBox);
    QVERIFY(frameHiddenDuringBox);
    verifyClosed(*f.window);
    // Closing the write channel gives the holder end of input, and the test then waits up to five
    // seconds for it to end. In the other two rows no process was started and waitForFinished
    // returns at once.
    otherInstance.closeWriteChannel();
    otherInstance.waitForFinished(5000);
}

void TestPortState::comCloseHidesTheFrameBeforeClosing()
{
    WindowFixture f;
    QVERIFY(f.open());
    bool openWhenHidden = false;
    // Hide events are delivered while the frame is being hidden, so onHide sees the port as it is
    // at that moment. Returning false lets the event go on to the frame. The watch is declared
    // after the fixture and so is destroyed first, which removes the filter before the window is
    // torn down.
    struct HideWatch : QObject {
        std::function<void()> onHide;
        bool eventFilter(QObject *, QEvent *e) override
        {
            if (e->type() == QEvent::Hide)
                onHide();
            return false;
        }
    } watch;
    // Set before the filter is installed, because calling an empty std::function throws.
    watch.onHide = [&] { openWhenHidden = f.window->MSComm1().portOpen(); };
    f.c().Frm_Cmd_02->installEventFilter(&watch);
    QTest::mouseClick(f.c().Com_Close, Qt::LeftButton);
    QVERIFY(openWhenHidden);
    verifyClosed(*f.window);
}

void TestPortState::commCloseAloneLeavesTheFrame()
{
    WindowFixture f;
    QVERIFY(f.open());
    // Called directly, this closes the port and sets the buttons and label but leaves the frame
    // alone; hiding the frame belongs to the Com_Close button's own path.
    f.window->Comm_Close();
    QVERIFY(!f.window->MSComm1().portOpen());
    QVERIFY(f.c().Frm_Cmd_02->isVisible());
    QVERIFY(f.c().Com_Open->isEnabled());
    QVERIFY(!f.c().Com_Close->isEnabled());
    // Closing a closed port only sets the controls again.
    f.window->Comm_Close();
    QCOMPARE(f.c().Label8->text(), QString("端口已关闭！"));
}

void TestPortState::lostPortShowsOneBoxAndGoesIdle()
{
    WindowFixture f;
    QVERIFY(f.open());
    // Sampled while the box is up: the port must already be closed, the frame hidden and Com_Open
    // enabled by then, not only after the operator dismisses it.
    bool closedWhenShown = false;
    f.log.whileErrorShown = [&] {
        closedWhenShown = !f.window->MSComm1().portOpen() && !f.c().Frm_Cmd_02->isVisible()
            && f.c().Com_Open->isEnabled();
    };
    f.pty.hangUp();
    // The loss is noticed through the event loop, so the test has to keep it running until the
    // error arrives, for at most a second.
    QTRY_COMPARE_WITH_TIMEOUT(f.log.errors.size(), 1, 1000);
    QCOMPARE(f.log.errors.at(0),
             texts::serialErrorMessage(serial::errorNumber(serial::SerialError::PortLost)));
    QVERIFY(closedWhenShown);
    verifyClosed(*f.window);

    // From the hang-up on, the port must not spin: it closes at the first error.
    const int wakeUps = testsupport::wakeUpsWhileIdle(500);
    QVERIFY2(wakeUps < testsupport::kRestingWakeUps,
             qPrintable(QString("%1 wake-ups after the hang-up").arg(wakeUps)));
    // Checked again after the idle half second, in which a repeated error would have had time to
    // show.
    QCOMPARE(f.log.errors.size(), 1);
}

void TestPortState::titleBarCloseReleasesThePort()
{
    WindowFixture f;
    QVERIFY(f.open());
    f.window->close();
    QVERIFY(!f.window->MSComm1().portOpen());
    // A second control opening the same device proves that the hold on it is gone, not just that
    // the window reports it closed. The resolver ignores the number it is given, so the 1 passed
    // to open() still leads to the pty.
    serial::SerialControl other;
    other.setResolver([&](int) { return f.pty.slavePath(); });
    QCOMPARE(other.open(1), serial::SerialError::None);
}

void TestPortState::exitClosesThePortFirst_data()
{
    QTest::addColumn<bool>("byKeyboard");
    QTest::newRow("click") << false;
    QTest::newRow("Alt+E") << true;
}

void TestPortState::exitClosesThePortFirst()
{
    QFETCH(bool, byKeyboard);
    WindowFixture f;
    QVERIFY(f.open());
    int ended = 0;
    // Starts true so that only a callback that really ran and found the port closed can clear it.
    bool openAtEnd = true;
    f.window->setEndProgram([&] {
        ++ended;
        openAtEnd = f.window->MSComm1().portOpen();
    });
    // Alt+E is a shortcut, and Qt matches shortcuts only in the active window.
    f.window->activateWindow();
    QVERIFY(QTest::qWaitForWindowActive(f.window.get()));
    if (byKeyboard)
        QTest::keyClick(f.window.get(), Qt::Key_E, Qt::AltModifier);
    else
        QTest::mouseClick(f.c().Comm_Exit, Qt::LeftButton);
    // A mnemonic presses the button as a short animated click.
    QTRY_COMPARE(ended, 1);
    QVERIFY(!openAtEnd);
    QCOMPARE(f.c().Label8->text(), QString("端口已关闭！"));
    // The exit does not hide the command frame first.
    QVERIFY(f.c().Frm_Cmd_02->isVisible());
}

void TestPortState::portTooltipsAreWorkedOutWhenTheListOpens()
{
    WindowFixture f(100);
    QComboBox *list = f.c().Combo_CKH;
    // Rows count from 0 and ports from 1, so COM100 is read from row 99.
    auto tip = [&](int port) { return list->itemData(port - 1, Qt::ToolTipRole).toString(); };
    auto openList = [&] {
        list->showPopup();
        list->hidePopup();
    };
    openList();
    QCOMPARE(list->count(), 128);
    QCOMPARE(list->itemText(0), QString("COM1"));
    QCOMPARE(list->itemText(127), QString("COM128"));
    QCOMPARE(tip(100), f.pty.slavePath() + "：存在");
    QCOMPARE(tip(120), QString("不存在：此端口没有对应的设备"));
    // COM64 falls back to /dev/ttyUSB31. The text expected here holds only on a machine without
    // that node, so the check is skipped where it exists.
    if (!QFileInfo::exists("/dev/ttyUSB31"))
        QCOMPARE(tip(64), QString("/dev/ttyUSB31：不存在"));

    // A link made after start shows only once the list opens again...
    testsupport::Pty second;
    QVERIFY(f.links.link(120, second.slavePath()));
    QCOMPARE(tip(120), QString("不存在：此端口没有对应的设备"));
    openList();
    QCOMPARE(tip(120), second.slavePath() + "：存在");
    // ...and so does a link retargeted or removed.
    QVERIFY(f.links.link(120, "/dev/alarm-tester-gone"));
    openList();
    QCOMPARE(tip(120), QString("/dev/alarm-tester-gone：不存在"));
    // /dev/null exists but is no terminal, which separates "present" from "a serial port".
    QVERIFY(f.links.link(120, "/dev/null"));
    openList();
    QCOMPARE(tip(120), QString("/dev/null：不是串口"));
    QVERIFY(QFile::remove(f.links.directory() + "/COM120"));
    openList();
    QCOMPARE(tip(120), QString("不存在：此端口没有对应的设备"));

    // The port this tool has open says so.
    QVERIFY(f.open());
    // Called directly because the port list is disabled while the port is open, so the operator
    // could not open it to refresh the texts.
    f.window->refreshPortTooltips();
    QCOMPARE(tip(100), f.pty.slavePath() + "：本程序正在使用");
    f.c().Com_Close->click();

    // A node this user may not use (root may use any: then the probe-built
    // texts below cover it).
    if (::geteuid() != 0) {
        // Mode 0 refuses the owner as well, so the test needs no second user. The link is made
        // anew because COM120 was removed above, and only the start of the text is compared since
        // advice follows it.
        QCOMPARE(::chmod(QFile::encodeName(second.slavePath()).constData(), 0), 0);
        QVERIFY(f.links.link(120, second.slavePath()));
        openList();
        QVERIFY(tip(120).startsWith(second.slavePath() + "：没有权限"));
    }
}

void TestPortState::portTooltipTexts_data()
{
    using serial::PortState;
    using serial::PortTarget;
    QTest::addColumn<int>("state");
    QTest::addColumn<int>("source");
    // Description, maker and serial number packed into one text with | between them; an empty part
    // must leave its line out of the tooltip.
    QTest::addColumn<QString>("adapter");
    QTest::addColumn<QString>("tooltip");
    const int link = int(PortTarget::Source::Link);
    QTest::newRow("no permission") << int(PortState::NoPermission) << link << ""
                                   << "/dev/ttyUSB0：没有权限（请把用户加入 dialout 组：sudo "
                                      "adduser $USER dialout，然后重新登录）";
    QTest::newRow("adapter known")
        << int(PortState::Present) << link << "FT232R USB UART|FTDI|A10K1234"
        << "/dev/ttyUSB0：存在\n描述：FT232R USB UART\n厂商：FTDI\n序列号：A10K1234";
    QTest::newRow("maker unknown") << int(PortState::Present) << link << "USB Serial||"
                                   << "/dev/ttyUSB0：存在\n描述：USB Serial";
    QTest::newRow("running simulator")
        << int(PortState::Present) << int(PortTarget::Source::Simulator) << ""
        << "/dev/ttyUSB0：存在（alarm-sim 虚拟报警器）";
    QTest::newRow("killed simulator")
        << int(PortState::SimulatorGone) << int(PortTarget::Source::SimulatorGone) << ""
        << "不存在：这是已不再运行的 alarm-sim 留下的链接（曾指向 /dev/pts/4）";
    QTest::newRow("in use") << int(PortState::InUseHere) << link << ""
                            << "/dev/ttyUSB0：本程序正在使用";
}

void TestPortState::portTooltipTexts()
{
    QFETCH(int, state);
    QFETCH(int, source);
    QFETCH(QString, adapter);
    QFETCH(QString, tooltip);
    serial::PortReport report;
    // Every row gets the same two paths, and only the killed simulator's text mentions /dev/pts/4,
    // as the place the link used to lead to.
    report.target =
        serial::PortTarget(QStringLiteral("/dev/ttyUSB0"), serial::PortTarget::Source(source),
                           QStringLiteral("/dev/pts/4"));
    report.state = serial::PortState(state);
    report.device = QStringLiteral("/dev/ttyUSB0");
    // An empty text splits into a single empty part. value() then gives an empty string for the
    // missing positions 1 and 2, where at() would be out of range; "USB Serial||" gives three
    // parts, the last two empty.
    const QStringList known = adapter.split('|');
    report.description = known.value(0);
    report.manufacturer = known.value(1);
    report.serialNumber = known.value(2);
    QCOMPARE(texts::portTooltip(report), tooltip);
}

QTEST_MAIN(TestPortState)
#include "tst_port_state.moc"
