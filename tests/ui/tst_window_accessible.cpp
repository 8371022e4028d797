// SPDX-FileCopyrightText: 2026 the alarm-tester authors
//
// SPDX-License-Identifier: MIT

// What a screen reader hears of the window: every control that takes focus
// has a name of its own that says what it is, the lists by their captions,
// and the window is a frame with its title.
#include <QAccessible>
#include <QApplication>
#include <QComboBox>
#include <QSet>
#include <QTest>

#include "windowdesign.h"
#include "windowfixture.h"

class TestWindowAccessible : public QObject
{
    Q_OBJECT
private slots:
    void controlsSayWhatTheyAre_data();
    void controlsSayWhatTheyAre();
    void everyStopHasANameOfItsOwn();
    void windowIsAFrame();
};

void TestWindowAccessible::controlsSayWhatTheyAre_data()
{
    QTest::addColumn<QString>("control");
    QTest::addColumn<QString>("name");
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
    QTest::newRow("its spinner") << "VScroll_01"
                                 << "当前设备地址 微调" << bar;
    QTest::newRow("new address") << "Txt_Adr_02"
                                 << "新设备地址" << text;
    QTest::newRow("its spinner") << "VScroll_02"
                                 << "新设备地址 微调" << bar;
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
    QCOMPARE(iface->text(QAccessible::Name), name);
    QCOMPARE(int(iface->role()), role);
    // A list's entry is its value, not its name.
    if (auto *box = qobject_cast<QComboBox *>(w))
        QCOMPARE(iface->text(QAccessible::Value), box->currentText());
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
        const QString name =
            QAccessible::queryAccessibleInterface(w)->text(QAccessible::Name).trimmed();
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
    QCOMPARE(iface->text(QAccessible::Name), f.window->windowTitle());
}

QTEST_MAIN(TestWindowAccessible)
#include "tst_window_accessible.moc"
