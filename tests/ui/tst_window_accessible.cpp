// SPDX-FileCopyrightText: 2026 the alarm-tester authors
//
// SPDX-License-Identifier: MIT

// What a screen reader hears of the window: every control that takes focus
// has a name of its own that says what it is, the lists through the label
// that captions them (their own name is their entry, as a reader expects of
// a combo box), and the window is a frame with its title.
#include <QAccessible>
#include <QApplication>
#include <QComboBox>
#include <QScopeGuard>
#include <QSet>
#include <QTest>

#include "texts/texts.h"
#include "ui/spokennotice.h"
#include "windowdesign.h"
#include "windowfixture.h"

namespace {
// What a reader says a control is: a combo box by the label it is labelled
// by (the first; the frame around it follows), anything else by its name.
QString saysItIs(QAccessibleInterface *iface)
{
    if (iface->role() != QAccessible::ComboBox)
        return iface->text(QAccessible::Name);
    const auto labels = iface->relations(QAccessible::Label);
    if (labels.isEmpty() || labels.first().first->role() != QAccessible::StaticText)
        return {};
    return labels.first().first->text(QAccessible::Name);
}
// The notifications shown while a tool listens, by their names, as a reader
// hears them.
QStringList g_told;
void hearNotices(QAccessibleEvent *event)
{
    QAccessibleInterface *iface = event->accessibleInterface();
    if (event->type() == QAccessible::ObjectShow && iface
        && iface->role() == QAccessible::Notification)
        g_told << iface->text(QAccessible::Name);
}
} // namespace

class TestWindowAccessible : public QObject
{
    Q_OBJECT
private slots:
    void controlsSayWhatTheyAre_data();
    void controlsSayWhatTheyAre();
    void everyStopHasANameOfItsOwn();
    void windowIsAFrame();
    void whatHappensIsTold_data();
    void whatHappensIsTold();
    void textBoxesAreReadOnlyNotEditable();
};

void TestWindowAccessible::controlsSayWhatTheyAre_data()
{
    QTest::addColumn<QString>("control");
    QTest::addColumn<QString>("name");
    // The role travels as an int, and the constants below are ints to match: a streamed value must
    // have exactly its column's type.
    QTest::addColumn<int>("role");
    const int list = QAccessible::ComboBox;
    const int text = QAccessible::EditableText;
    const int bar = QAccessible::ScrollBar;
    const int frame = QAccessible::Grouping;
    QTest::newRow("port list") << "Combo_CKH"
                               << "串口号" << list;
    QTest::newRow("baud list") << "Combo_BTL"
                               << "波特率" << list;
    QTest::newRow("data bits list") << "Combo_SJW"
                                    << "数据位" << list;
    QTest::newRow("stop bits list") << "Combo_TZW"
                                    << "停止位" << list;
    QTest::newRow("send text") << "Txt_Send"
                               << "数据发送" << text;
    QTest::newRow("receive text") << "Rev_Data"
                                  << "数据接收" << text;
    QTest::newRow("current address") << "Txt_Adr_01"
                                     << "当前设备地址" << text;
    // A spinner's name is its box's name plus 微调, which keeps the two distinct for the sweep
    // below.
    QTest::newRow("its spinner") << "VScroll_01"
                                 << "当前设备地址 微调" << bar;
    QTest::newRow("new address") << "Txt_Adr_02"
                                 << "新设备地址" << text;
    QTest::newRow("its spinner") << "VScroll_02"
                                 << "新设备地址 微调" << bar;
    // The number in the object name is the position spoken: Txt_ID(1) is 第1位, VS_ID(3) is 第3位 微调.
    QTest::newRow("first ID digit") << "Txt_ID(1)"
                                    << "设备ID 第1位" << text;
    QTest::newRow("third ID spinner") << "VS_ID(3)"
                                      << "设备ID 第3位 微调" << bar;
    QTest::newRow("last ID digit") << "Txt_ID(15)"
                                   << "设备ID 第15位" << text;
    QTest::newRow("settings frame") << "串口设置"
                                    << "串口设置" << frame;
    QTest::newRow("command frame") << "Frm_Cmd_02"
                                   << "V2.0版本软件声光控制" << frame;
    QTest::newRow("address frame") << "Frame1"
                                   << "设备地址" << frame;
    QTest::newRow("baud frame") << "Frame3"
                                << "设备波特率选择" << frame;
    QTest::newRow("ID frame") << "Frame2"
                              << "设备ID" << frame;
}

void TestWindowAccessible::controlsSayWhatTheyAre()
{
    QFETCH(QString, control);
    QFETCH(QString, name);
    QFETCH(int, role);
    WindowFixture f;
    QWidget *w = f.window->findChild<QWidget *>(control);
    QVERIFY(w);
    QAccessibleInterface *iface = QAccessible::queryAccessibleInterface(w);
    QVERIFY(iface);
    QCOMPARE(saysItIs(iface), name);
    QCOMPARE(int(iface->role()), role);
    // A list's entry is its name and its value.
    if (auto *box = qobject_cast<QComboBox *>(w)) {
        QVERIFY(!box->currentText().isEmpty());
        QCOMPARE(iface->text(QAccessible::Name), box->currentText());
        QCOMPARE(iface->text(QAccessible::Value), box->currentText());
    }
}

// Every control that takes focus, open or closed: a name, and no two alike.
void TestWindowAccessible::everyStopHasANameOfItsOwn()
{
    WindowFixture f;
    QVERIFY(f.open());
    QHash<QString, QString> owner;
    QStringList stops;
    for (QWidget *w : f.window->findChildren<QWidget *>()) {
        if (!(w->focusPolicy() & Qt::ClickFocus) || w->objectName().isEmpty()
            || w->window() != f.window.get())
            continue;
        stops << w->objectName();
        const QString name = saysItIs(QAccessible::queryAccessibleInterface(w)).trimmed();
        QVERIFY2(!name.isEmpty(), qPrintable(w->objectName()));
        QVERIFY2(!owner.contains(name),
                 qPrintable(QString("%1 and %2 are both \"%3\"")
                                .arg(owner.value(name), w->objectName(), name)));
        owner.insert(name, w->objectName());
    }
    // Every control of the design that takes focus, and no other.
    QStringList designed;
    for (const design::Control &c : design::inChainOrder())
        designed << c.name;
    stops.sort();
    designed.sort();
    QCOMPARE(stops, designed);
}

void TestWindowAccessible::windowIsAFrame()
{
    WindowFixture f;
    QAccessibleInterface *iface = QAccessible::queryAccessibleInterface(f.window.get());
    QCOMPARE(iface->role(), QAccessible::Window);
    // Compared with the live title, so rewording the title needs no change here.
    QCOMPARE(iface->text(QAccessible::Name), f.window->windowTitle());
}

void TestWindowAccessible::whatHappensIsTold_data()
{
    QTest::addColumn<QByteArray>("reply");
    QTest::addColumn<QString>("heard");
    QTest::newRow("a short reply, whole")
        << QByteArray::fromHex("A00AAA0A") << QStringLiteral("收到 4 字节：A0 0A AA 0A");
    QTest::newRow("a reply, its first bytes")
        << QByteArray::fromHex("0110001A000161CE99")
        << QStringLiteral("收到 9 字节：01 10 00 1A 00 01 61 CE …");
    QTest::newRow("a flood, its size and first bytes")
        << QByteArray(300000, '\x5A')
        << QStringLiteral("收到 300000 字节：5A 5A 5A 5A 5A 5A 5A 5A …");
}

// Without the operator moving: the port opened and closed, and what came
// back once it has been quiet, once, whatever its size.
void TestWindowAccessible::whatHappensIsTold()
{
    QFETCH(QByteArray, reply);
    QFETCH(QString, heard);
    WindowFixture f;
    g_told.clear();
    QAccessible::installUpdateHandler(hearNotices);
    const auto quiet = qScopeGuard([] { QAccessible::installUpdateHandler(nullptr); });
    QVERIFY(f.open());
    QTRY_COMPARE(g_told, QStringList{texts::kPortOpened});
    g_told.clear();
    QTest::mouseClick(f.window->findChild<QPushButton *>("SG_Cmd(0)"), Qt::LeftButton);
    QVERIFY(!f.pty.readUntilQuiet().isEmpty());
    QVERIFY(f.deliver(reply, 4096, 10000));
    // Once it is quiet. (A flood delivered in pieces may pause longer than
    // the quiet on a busy machine and be told in between; the last telling
    // is the whole.)
    QTRY_VERIFY(!g_told.isEmpty() && g_told.last() == heard);
    if (reply.size() < 4096)
        QCOMPARE(g_told, QStringList{heard});
    QVERIFY(QTest::qWaitFor([] { return g_told.size() > 1; }, 2 * ui::ReplyNotice::kQuietMs)
            == false);
    g_told.clear();
    f.c().Com_Close->click();
    QTRY_COMPARE(g_told, QStringList{texts::kPortClosed});
}

// A read-only box says so, and does not also claim to be editable.
void TestWindowAccessible::textBoxesAreReadOnlyNotEditable()
{
    WindowFixture f;
    QVERIFY(f.open());
    for (QWidget *box : std::initializer_list<QWidget *>{f.c().Txt_Send, f.c().Rev_Data,
                                                         f.c().Txt_Adr_01, f.c().Txt_ID(3)}) {
        QAccessibleInterface *face = QAccessible::queryAccessibleInterface(box);
        QVERIFY2(face->state().readOnly && !face->state().editable, qPrintable(box->objectName()));
        QCOMPARE(face->role(), QAccessible::EditableText);
        QVERIFY(face->textInterface());
    }
    auto *send = f.c().Txt_Send;
    QTest::mouseClick(f.window->findChild<QPushButton *>("V2_Cmd(1)"), Qt::LeftButton);
    QAccessibleTextInterface *text = QAccessible::queryAccessibleInterface(send)->textInterface();
    QCOMPARE(text->text(0, -1), send->text());
    QCOMPARE(text->characterCount(), send->text().size());
    send->setSelection(2, 4);
    int start = -1, end = -1;
    text->selection(0, &start, &end);
    QCOMPARE(start, 2);
    QCOMPARE(end, 6);
    // The character boxes follow one another along the line.
    const QRect first = text->characterRect(0), second = text->characterRect(1);
    QVERIFY(!first.isEmpty() && !second.isEmpty());
    QCOMPARE(second.left(), first.right() + 1);
    QCOMPARE(text->offsetAtPoint(second.center()), 1);
}

QTEST_MAIN(TestWindowAccessible)
#include "tst_window_accessible.moc"
