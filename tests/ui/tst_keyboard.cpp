// SPDX-FileCopyrightText: 2026 the alarm-tester authors
//
// SPDX-License-Identifier: MIT

// The keyboard order of the window: from every control the operator can click,
// with any baud option selected, Tab visits every control that takes focus
// exactly once, in ascending tab place, before it comes back (Shift+Tab the
// same in reverse); the baud options are one stop, entered at the selected
// one, and the arrow keys move the selection round them.
#include <QApplication>
#include <QComboBox>
#include <QRadioButton>
#include <QScrollBar>
#include <QTest>

#include "windowdesign.h"
#include "windowfixture.h"

namespace {

// The stops of one port state, in tab order, from the design; the baud
// options are one stop, entered at the one selected.
QStringList designOrder(bool open, const QString &selectedOption)
{
    QStringList names;
    for (const design::Control &c : design::inChainOrder()) {
        if (design::shownWhen(c) == (open ? design::Shown::Closed : design::Shown::Open))
            continue;
        const QString name = design::isBaudOption(c) ? selectedOption : c.name;
        if (!names.contains(name))
            names << name;
    }
    return names;
}

// The order walked from start: round once and back to start.
QStringList walkFrom(QStringList order, const QString &start, bool backwards)
{
    if (backwards)
        std::reverse(order.begin(), order.end());
    const qsizetype at = order.indexOf(start);
    QStringList walk = order.mid(at) + order.mid(0, at);
    walk << start;
    return walk;
}

QStringList pressTab(ui::MainWindow &w, int steps, bool backwards)
{
    QStringList visited;
    for (int i = 0; i < steps; ++i) {
        QWidget *f = QApplication::focusWidget();
        visited << (f ? f->objectName() : QString("<none>"));
        QTest::keyClick(f ? f : &w, Qt::Key_Tab, backwards ? Qt::ShiftModifier : Qt::NoModifier);
    }
    return visited;
}

// Focus by the mouse, as the operator gives it. Buttons that would change
// the port state are pressed and the pointer let go outside them, which
// focuses without clicking; a list's popup is closed again with Escape.
void clickToFocus(QWidget *control)
{
    const QString name = control->objectName();
    const bool changesPortState = name == "Com_Open" || name == "Com_Close" || name == "Comm_Exit";
    if (changesPortState) {
        QTest::mousePress(control, Qt::LeftButton, {}, control->rect().center());
        QTest::mouseRelease(control, Qt::LeftButton, {}, QPoint(-20, -20));
    } else {
        QTest::mouseClick(control, Qt::LeftButton, {}, control->rect().center());
    }
    if (qobject_cast<QComboBox *>(control)) {
        if (QWidget *popup = QApplication::activePopupWidget())
            QTest::keyClick(popup, Qt::Key_Escape);
    }
}

const char *const kOptionRates[] = {"1200",  "2400",  "4800",  "9600",
                                    "19200", "38400", "57600", "115200"};

} // namespace

class TestKeyboard : public QObject
{
    Q_OBJECT
private slots:
    void tabVisitsEveryControlOnce_data();
    void tabVisitsEveryControlOnce();
    void arrowsMoveTheSelection_data();
    void arrowsMoveTheSelection();
    void optionPressedButNotSelectedIsNoTrap();
    void stateChangeNeverFocusesExit_data();
    void stateChangeNeverFocusesExit();
    void spaceTwiceOpensAndClosesOnly();
    void focusedScrollBarShowsIt_data();
    void focusedScrollBarShowsIt();
    void enterPressesTheFocusedButton_data();
    void enterPressesTheFocusedButton();
    void spinnerSidewaysKeysAsUpAndDown_data();
    void spinnerSidewaysKeysAsUpAndDown();
};

void TestKeyboard::tabVisitsEveryControlOnce_data()
{
    QTest::addColumn<bool>("open");
    QTest::addColumn<int>("selected"); // baud option
    QTest::addColumn<QString>("start");
    QTest::addColumn<bool>("backwards");
    for (bool open : {false, true}) {
        for (int selected : {0, 3, 7}) {
            const QString option = QString("Txt_Opt(%1)").arg(selected);
            for (const QString &start : designOrder(open, option)) {
                for (bool backwards : {false, true}) {
                    QTest::addRow("%s, %s selected, from %s, %s", open ? "open" : "closed",
                                  kOptionRates[selected], qPrintable(start),
                                  backwards ? "Shift+Tab" : "Tab")
                        << open << selected << start << backwards;
                }
            }
        }
    }
}

void TestKeyboard::tabVisitsEveryControlOnce()
{
    QFETCH(bool, open);
    QFETCH(int, selected);
    QFETCH(QString, start);
    QFETCH(bool, backwards);
    WindowFixture f;
    QVERIFY(QTest::qWaitForWindowActive(f.window.get()));
    if (open)
        QVERIFY(f.open());
    f.c().Txt_Opt[selected]->setChecked(true);
    auto *control = f.window->findChild<QWidget *>(start);
    QVERIFY(control);
    clickToFocus(control);
    QTRY_VERIFY(!QApplication::activePopupWidget());
    QTRY_COMPARE(QApplication::focusWidget(), control);
    QCOMPARE(f.window->MSComm1().portOpen(), open);

    const QStringList expected =
        walkFrom(designOrder(open, f.c().Txt_Opt[selected]->objectName()), start, backwards);
    QCOMPARE(pressTab(*f.window, expected.size(), backwards), expected);
    QVERIFY(f.c().Txt_Opt[selected]->isChecked());
}

void TestKeyboard::arrowsMoveTheSelection_data()
{
    QTest::addColumn<int>("from");
    QTest::addColumn<int>("key");
    QTest::addColumn<int>("to");
    QTest::newRow("9600, right") << 3 << int(Qt::Key_Right) << 4;
    QTest::newRow("9600, down") << 3 << int(Qt::Key_Down) << 4;
    QTest::newRow("9600, left") << 3 << int(Qt::Key_Left) << 2;
    QTest::newRow("9600, up") << 3 << int(Qt::Key_Up) << 2;
    QTest::newRow("19200, right, past the tab places' gap") << 4 << int(Qt::Key_Right) << 5;
    QTest::newRow("38400, left, back over it") << 5 << int(Qt::Key_Left) << 4;
    QTest::newRow("115200, right, round to 1200") << 7 << int(Qt::Key_Right) << 0;
    QTest::newRow("1200, left, round to 115200") << 0 << int(Qt::Key_Left) << 7;
    QTest::newRow("1200, up, round to 115200") << 0 << int(Qt::Key_Up) << 7;
}

void TestKeyboard::arrowsMoveTheSelection()
{
    QFETCH(int, from);
    QFETCH(int, key);
    QFETCH(int, to);
    WindowFixture f;
    QVERIFY(QTest::qWaitForWindowActive(f.window.get()));
    QVERIFY(f.open());
    ui::Controls &c = f.c();
    QTest::mouseClick(c.Txt_Opt[from], Qt::LeftButton);
    QTRY_VERIFY(c.Txt_Opt[from]->hasFocus());
    QVERIFY(c.Txt_Opt[from]->isChecked());

    QTest::keyClick(c.Txt_Opt[from], static_cast<Qt::Key>(key));
    for (int k = 0; k < 8; ++k)
        QCOMPARE(c.Txt_Opt[k]->isChecked(), k == to);
    QVERIFY(c.Txt_Opt[to]->hasFocus());
    // The group is still one stop, now at the new selection.
    QCOMPARE(pressTab(*f.window, 2, false),
             QStringList({c.Txt_Opt[to]->objectName(), "V2_Cmd(3)"}));
    QCOMPARE(pressTab(*f.window, 4, true),
             QStringList({"SG_Cmd(0)", "V2_Cmd(3)", c.Txt_Opt[to]->objectName(), "VS_ID(15)"}));
    QVERIFY(f.sendText().isEmpty()); // moving the selection sends nothing
}

void TestKeyboard::optionPressedButNotSelectedIsNoTrap()
{
    // The button pressed on 1200 and let go beside it: 1200 has focus, 9600
    // is still selected. Tab leaves the group, and comes back in at 9600.
    WindowFixture f;
    QVERIFY(QTest::qWaitForWindowActive(f.window.get()));
    QVERIFY(f.open());
    ui::Controls &c = f.c();
    QTest::mousePress(c.Txt_Opt[0], Qt::LeftButton);
    QTest::mouseRelease(c.Txt_Opt[0], Qt::LeftButton, {}, QPoint(-20, -20));
    QTRY_VERIFY(c.Txt_Opt[0]->hasFocus());
    QVERIFY(c.Txt_Opt[3]->isChecked());
    const QStringList order = designOrder(true, "Txt_Opt(3)");
    QStringList expected = walkFrom(order, "V2_Cmd(3)", false);
    expected.prepend("Txt_Opt(0)");
    QCOMPARE(pressTab(*f.window, expected.size(), false), expected);
}

// A state change that disables or hides the control with the focus puts the
// focus on the port button it enables; focus elsewhere stays where it was.
void TestKeyboard::stateChangeNeverFocusesExit_data()
{
    QTest::addColumn<QString>("change");
    QTest::addColumn<QString>("start");
    QTest::addColumn<QString>("expected");
    const QStringList kept = {"Comm_Exit", "Txt_Send", "Rev_Data"};
    struct Change {
        const char *name;
        bool fromOpen;
        const char *enabledButton;
    };
    const Change changes[] = {{"open", false, "Com_Close"},
                              {"open error", false, "Com_Open"},
                              {"close", true, "Com_Open"},
                              {"lost port", true, "Com_Open"}};
    for (const Change &change : changes) {
        for (const QString &start : designOrder(change.fromOpen, "Txt_Opt(3)"))
            QTest::addRow("%s, from %s", change.name, qPrintable(start))
                << QString(change.name) << start
                << (kept.contains(start) ? start : QString(change.enabledButton));
    }
}

void TestKeyboard::stateChangeNeverFocusesExit()
{
    QFETCH(QString, change);
    QFETCH(QString, start);
    QFETCH(QString, expected);
    WindowFixture f;
    QVERIFY(QTest::qWaitForWindowActive(f.window.get()));
    if (change == "open error")
        f.links.link(1, "/dev/alarm-tester-no-such-tty");
    const bool startsOpen = change == "close" || change == "lost port";
    if (startsOpen)
        QVERIFY(f.open());
    auto *control = f.window->findChild<QWidget *>(start);
    QVERIFY(control);
    control->setFocus(Qt::TabFocusReason);
    QTRY_COMPARE(QApplication::focusWidget(), control);

    // Each change as the operator makes it: the focused port button by Space,
    // the other by a click that does not move the focus.
    QPushButton *button = startsOpen ? f.c().Com_Close : f.c().Com_Open;
    if (change == "lost port")
        f.pty.hangUp();
    else if (control == button)
        QTest::keyClick(button, Qt::Key_Space);
    else
        button->click();
    if (change == "lost port")
        QTRY_COMPARE_WITH_TIMEOUT(f.log.errors.size(), 1, 2000);
    QCOMPARE(f.window->MSComm1().portOpen(), change == "open");
    QCOMPARE(f.log.errors.size(), change == "open error" || change == "lost port" ? 1 : 0);

    QWidget *focused = QApplication::focusWidget();
    QVERIFY(focused);
    QCOMPARE(focused->objectName(), expected);
    if (start != "Comm_Exit")
        QVERIFY(focused != f.c().Comm_Exit);
}

void TestKeyboard::spaceTwiceOpensAndClosesOnly()
{
    WindowFixture f;
    int ended = 0;
    f.window->setEndProgram([&ended] { ++ended; });
    QVERIFY(QTest::qWaitForWindowActive(f.window.get()));
    // Tab ×4 from the stop bits, as the operator reaches 打开端口.
    pressTab(*f.window, 4, false);
    QCOMPARE(QApplication::focusWidget(), f.c().Com_Open);
    QTest::keyClick(QApplication::focusWidget(), Qt::Key_Space);
    QVERIFY(f.window->MSComm1().portOpen());
    QCOMPARE(QApplication::focusWidget(), f.c().Com_Close);
    QTest::keyClick(QApplication::focusWidget(), Qt::Key_Space);
    QVERIFY(!f.window->MSComm1().portOpen());
    QCOMPARE(QApplication::focusWidget(), f.c().Com_Open);
    QCOMPARE(ended, 0);
    QVERIFY(f.window->isVisible());
}

void TestKeyboard::focusedScrollBarShowsIt_data()
{
    QTest::addColumn<QString>("bar");
    QTest::newRow("VScroll_01") << "VScroll_01";
    QTest::newRow("VScroll_02") << "VScroll_02";
    for (int k = 1; k <= 15; ++k)
        QTest::addRow("VS_ID(%d)", k) << QString("VS_ID(%1)").arg(k);
}

// Tab onto a spinner changes its pixels; Tab off it gives them back.
void TestKeyboard::focusedScrollBarShowsIt()
{
    QFETCH(QString, bar);
    WindowFixture f;
    QVERIFY(QTest::qWaitForWindowActive(f.window.get()));
    QVERIFY(f.open());
    auto *control = f.window->findChild<QScrollBar *>(bar);
    QVERIFY(control);
    const QImage before = control->grab().toImage();
    // Reached by Tab from the control before it in the chain.
    QWidget *previous = control->previousInFocusChain();
    previous->setFocus(Qt::TabFocusReason);
    QTest::keyClick(previous, Qt::Key_Tab);
    QTRY_COMPARE(QApplication::focusWidget(), control);
    QVERIFY2(control->grab().toImage() != before, "focus shows on the bar");
    QTest::keyClick(control, Qt::Key_Tab);
    QTRY_VERIFY(!control->hasFocus());
    QCOMPARE(control->grab().toImage(), before);
}

void TestKeyboard::enterPressesTheFocusedButton_data()
{
    QTest::addColumn<QString>("button");
    QTest::addColumn<int>("key");
    QTest::addColumn<bool>("openFirst");
    QTest::addColumn<bool>("openAfter");
    QTest::addColumn<bool>("ended");
    QTest::newRow("打开端口, Enter") << "Com_Open" << int(Qt::Key_Return) << false << true << false;
    QTest::newRow("打开端口, keypad Enter")
        << "Com_Open" << int(Qt::Key_Enter) << false << true << false;
    QTest::newRow("打开端口, Space") << "Com_Open" << int(Qt::Key_Space) << false << true << false;
    QTest::newRow("关闭端口, Enter")
        << "Com_Close" << int(Qt::Key_Return) << true << false << false;
    QTest::newRow("退出, keypad Enter")
        << "Comm_Exit" << int(Qt::Key_Enter) << true << false << true;
}

void TestKeyboard::enterPressesTheFocusedButton()
{
    QFETCH(QString, button);
    QFETCH(int, key);
    QFETCH(bool, openFirst);
    QFETCH(bool, openAfter);
    QFETCH(bool, ended);
    WindowFixture f;
    int endings = 0;
    f.window->setEndProgram([&endings] { ++endings; });
    QVERIFY(QTest::qWaitForWindowActive(f.window.get()));
    if (openFirst)
        QVERIFY(f.open());
    auto *target = f.window->findChild<QPushButton *>(button);
    QVERIFY(target);
    target->setFocus();
    QVERIFY(target->hasFocus());
    const Qt::KeyboardModifiers modifiers =
        key == Qt::Key_Enter ? Qt::KeypadModifier : Qt::NoModifier;
    QTest::keyClick(target, static_cast<Qt::Key>(key), modifiers);
    QCOMPARE(f.window->MSComm1().portOpen(), openAfter);
    QCOMPARE(endings, ended ? 1 : 0);
    if (!ended) // the command frame goes with the port
        QCOMPARE(f.c().Frm_Cmd_02->isVisible(), openAfter);
}

void TestKeyboard::spinnerSidewaysKeysAsUpAndDown_data()
{
    QTest::addColumn<QString>("bar");
    QTest::addColumn<int>("key");
    QTest::addColumn<int>("sameAs");
    for (const char *bar : {"VScroll_01", "VScroll_02", "VS_ID(7)"}) {
        QTest::addRow("%s, Left", bar) << bar << int(Qt::Key_Left) << int(Qt::Key_Up);
        QTest::addRow("%s, Right", bar) << bar << int(Qt::Key_Right) << int(Qt::Key_Down);
    }
}

// As a scroll bar on the classic desktop takes them: Left steps as Up does
// and Right as Down, the text beside the bar following.
void TestKeyboard::spinnerSidewaysKeysAsUpAndDown()
{
    QFETCH(QString, bar);
    QFETCH(int, key);
    QFETCH(int, sameAs);
    WindowFixture f;
    QVERIFY(f.open());
    auto *spinner = f.window->findChild<QScrollBar *>(bar);
    QVERIFY(spinner);
    spinner->setValue(5);
    spinner->setFocus();
    QTest::keyClick(spinner, Qt::Key(sameAs));
    const int expected = spinner->value();
    QVERIFY(expected != 5);
    spinner->setValue(5);
    QTest::keyClick(spinner, Qt::Key(key));
    QCOMPARE(spinner->value(), expected);
    QTest::keyClick(spinner, Qt::Key(key));
    QCOMPARE(spinner->value(), 5 + 2 * (expected - 5));
}

QTEST_MAIN(TestKeyboard)
#include "tst_keyboard.moc"
