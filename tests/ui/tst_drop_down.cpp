// SPDX-FileCopyrightText: 2026 the alarm-tester authors
//
// SPDX-License-Identifier: MIT

// The settings lists drop down below their box, 8 rows at a time, scrolled to
// the selected entry; in the port list the entries whose device is there now
// are bold, their texts as they were. A reader hears each list's entry as
// its name and the popup's entry that has the focus, and nothing of the
// popup once it has closed.
#include <QAbstractItemView>
#include <QAccessible>
#include <QStyleOptionComboBox>
#include <QApplication>
#include <QComboBox>
#include <QScopeGuard>
#include <QScrollBar>
#include <QTest>

#include "windowfixture.h"

namespace {

QAbstractItemView *dropDown(QComboBox *list)
{
    list->showPopup();
    QAbstractItemView *view = list->view();
    if (!QTest::qWaitFor([view] { return view->isVisible(); }))
        return nullptr;
    return view;
}

// Rows whose whole height is inside the popup's viewport.
QList<int> rowsShown(QAbstractItemView *view)
{
    QList<int> rows;
    for (int row = 0; row < view->model()->rowCount(); ++row) {
        const QRect r = view->visualRect(view->model()->index(row, 0));
        if (r.top() >= 0 && r.bottom() <= view->viewport()->rect().bottom())
            rows << row;
    }
    return rows;
}

// What an assistive tool is told while it listens (the window's own
// announcements; offscreen, Qt's bridge sends nothing).
QList<QPair<QAccessible::Event, QAccessibleInterface *>> g_heard;
void hear(QAccessibleEvent *event)
{
    g_heard.append({event->type(), event->accessibleInterface()});
}

struct Listening {
    Listening() { QAccessible::installUpdateHandler(hear); }
    ~Listening()
    {
        QAccessible::installUpdateHandler(nullptr);
        g_heard.clear();
    }
};

} // namespace

class TestDropDown : public QObject
{
    Q_OBJECT
private slots:
    void dropsEightRowsBelowTheBox_data();
    void dropsEightRowsBelowTheBox();
    void presentDevicesStandOut();
    void arrowBesideTheField_data();
    void arrowBesideTheField();
    void entryIsTheName_data();
    void entryIsTheName();
    void popupFocusesTheSelectedEntryAndLetsGo_data();
    void popupFocusesTheSelectedEntryAndLetsGo();
    void portEntriesDescribeTheirDevice();
};

void TestDropDown::dropsEightRowsBelowTheBox_data()
{
    QTest::addColumn<QString>("list");
    QTest::addColumn<int>("selected");
    QTest::addColumn<int>("rows");
    QTest::newRow("ports, COM1") << "Combo_CKH" << 0 << 8;
    QTest::newRow("ports, COM64") << "Combo_CKH" << 63 << 8;
    QTest::newRow("ports, COM128") << "Combo_CKH" << 127 << 8;
    QTest::newRow("baud rates, 115200") << "Combo_BTL" << 7 << 8;
    QTest::newRow("data bits") << "Combo_SJW" << 0 << 1;
}

void TestDropDown::dropsEightRowsBelowTheBox()
{
    QFETCH(QString, list);
    QFETCH(int, selected);
    QFETCH(int, rows);
    WindowFixture f;
    QVERIFY(QTest::qWaitForWindowExposed(f.window.get()));
    auto *box = f.window->findChild<QComboBox *>(list);
    box->setCurrentIndex(selected);
    QAbstractItemView *view = dropDown(box);
    // Closed whatever the outcome: a window must not go with its popup open.
    const auto closed = qScopeGuard([box] { box->hidePopup(); });
    QVERIFY(view);
    const QRect popup = view->window()->geometry();
    const QRect field(box->mapToGlobal(QPoint(0, 0)), box->size());
    QVERIFY2(popup.top() >= field.bottom(), "the list drops below its box, not over it");
    QVERIFY(popup.top() <= field.bottom() + 2);
    QVERIFY(popup.left() >= field.left() - 1 && popup.left() <= field.left() + 1);

    const QList<int> shown = rowsShown(view);
    QCOMPARE(shown.size(), rows);
    QVERIFY2(shown.contains(selected), "the popup opens at the selected entry");
    QCOMPARE(view->verticalScrollBar()->isVisible(), box->count() > rows);
}

void TestDropDown::presentDevicesStandOut()
{
    WindowFixture f; // COM1 is a pseudo-terminal
    testsupport::Pty second;
    f.links.link(33, second.slavePath());
    f.links.link(5, "/dev/alarm-tester-no-such-tty");
    QVERIFY(QTest::qWaitForWindowExposed(f.window.get()));
    QComboBox *ports = f.c().Combo_CKH;
    const auto closed = qScopeGuard([ports] { ports->hidePopup(); });
    QVERIFY(dropDown(ports));
    for (int i = 0; i < ports->count(); ++i) {
        const bool present = i == 0 || i == 32;
        const QVariant font = ports->itemData(i, Qt::FontRole);
        QVERIFY2(font.isValid() == present && (!present || font.value<QFont>().bold()),
                 qPrintable(ports->itemText(i)));
        QCOMPARE(ports->itemText(i), QString("COM%1").arg(i + 1));
    }
    // The popup draws the entry in that font.
    QAbstractItemView *view = ports->view();
    QStyleOptionViewItem option;
    option.font = view->font();
    QVERIFY(view->itemDelegate()->sizeHint(option, view->model()->index(32, 0)).width()
            > view->itemDelegate()->sizeHint(option, view->model()->index(33, 0)).width());
}

void TestDropDown::arrowBesideTheField_data()
{
    QTest::addColumn<QString>("list");
    for (const char *list : {"Combo_CKH", "Combo_BTL", "Combo_SJW", "Combo_TZW"})
        QTest::newRow(list) << list;
}

// The arrow button and the field share the inside of the sunken edge
// between them, side by side, neither a pixel into the other.
void TestDropDown::arrowBesideTheField()
{
    QFETCH(QString, list);
    WindowFixture f;
    auto *box = f.window->findChild<QComboBox *>(list);
    QVERIFY(box);
    QStyleOptionComboBox option;
    option.initFrom(box);
    option.editable = box->isEditable();
    const auto rect = [&](QStyle::SubControl part) {
        return box->style()->subControlRect(QStyle::CC_ComboBox, &option, part, box);
    };
    const QRect arrow = rect(QStyle::SC_ComboBoxArrow);
    const QRect field = rect(QStyle::SC_ComboBoxEditField);
    const QRect inside = box->rect().adjusted(2, 2, -2, -2);
    QCOMPARE(arrow.width(), 16);
    QCOMPARE(arrow.left(), field.right() + 1);
    QVERIFY(!arrow.intersects(field));
    QCOMPARE(field.left(), inside.left());
    QCOMPARE(arrow.right(), inside.right());
    QCOMPARE(arrow.top(), inside.top());
    QCOMPARE(arrow.bottom(), inside.bottom());
    QCOMPARE(field.top(), inside.top());
    QCOMPARE(field.bottom(), inside.bottom());
}

void TestDropDown::entryIsTheName_data()
{
    QTest::addColumn<QString>("list");
    QTest::addColumn<QString>("caption");
    QTest::addColumn<QString>("before");
    QTest::addColumn<QString>("after"); // after one Down
    QTest::newRow("ports") << "Combo_CKH"
                           << "串口号"
                           << "COM1"
                           << "COM2";
    QTest::newRow("baud rates") << "Combo_BTL"
                                << "波特率"
                                << "9600"
                                << "19200";
    QTest::newRow("data bits") << "Combo_SJW"
                               << "数据位"
                               << "8"
                               << "8";
    QTest::newRow("stop bits") << "Combo_TZW"
                               << "停止位"
                               << "1"
                               << "1";
}

// Before and after a change by the keyboard: the entry is the name, the
// caption comes through the relation, and the change reaches the bridge as
// a value change of the list (which it sends as a name change).
void TestDropDown::entryIsTheName()
{
    QFETCH(QString, list);
    QFETCH(QString, caption);
    QFETCH(QString, before);
    QFETCH(QString, after);
    WindowFixture f;
    auto *box = f.window->findChild<QComboBox *>(list);
    QAccessibleInterface *face = QAccessible::queryAccessibleInterface(box);
    QCOMPARE(face->role(), QAccessible::ComboBox);
    const auto labels = face->relations(QAccessible::Label);
    QVERIFY(!labels.isEmpty());
    QCOMPARE(labels.first().first->text(QAccessible::Name), caption);
    QCOMPARE(face->text(QAccessible::Name), before);
    QCOMPARE(face->text(QAccessible::Value), before);
    QVERIFY(face->state().collapsed && !face->state().expanded);

    box->setFocus();
    QTest::keyClick(box, Qt::Key_Down);
    QCOMPARE(face->text(QAccessible::Name), after);
    QCOMPARE(face->text(QAccessible::Value), after);
}

void TestDropDown::popupFocusesTheSelectedEntryAndLetsGo_data()
{
    QTest::addColumn<QString>("list");
    QTest::addColumn<int>("selected");
    QTest::addColumn<QString>("close"); // how the popup closes
    QTest::newRow("ports, Escape") << "Combo_CKH" << 40 << "escape";
    QTest::newRow("baud rates, Enter") << "Combo_BTL" << 5 << "enter";
    QTest::newRow("ports, hidden") << "Combo_CKH" << 2 << "hide";
    QTest::newRow("stop bits, Enter") << "Combo_TZW" << 0 << "enter";
}

void TestDropDown::popupFocusesTheSelectedEntryAndLetsGo()
{
    QFETCH(QString, list);
    QFETCH(int, selected);
    QFETCH(QString, close);
    WindowFixture f;
    QVERIFY(QTest::qWaitForWindowExposed(f.window.get()));
    auto *box = f.window->findChild<QComboBox *>(list);
    box->setCurrentIndex(selected);
    box->setFocus();
    Listening listening;
    QAccessibleInterface *face = QAccessible::queryAccessibleInterface(box);
    QAbstractItemView *view = dropDown(box);
    const auto closed = qScopeGuard([box] { box->hidePopup(); });
    QVERIFY(view);
    QVERIFY(face->state().expanded && !face->state().collapsed);
    QAccessibleInterface *popup = QAccessible::queryAccessibleInterface(view);
    QCOMPARE(popup->text(QAccessible::Name),
             face->relations(QAccessible::Label).first().first->text(QAccessible::Name));
    // The first focus on an entry is on the selected one.
    QVERIFY(QTest::qWaitFor([] {
        return std::any_of(g_heard.cbegin(), g_heard.cend(), [](const auto &heard) {
            return heard.first == QAccessible::Focus
                && heard.second->role() == QAccessible::ListItem;
        });
    }));
    QAccessibleInterface *entry = nullptr;
    for (const auto &[type, iface] : g_heard)
        if (type == QAccessible::Focus && iface->role() == QAccessible::ListItem) {
            entry = iface;
            break;
        }
    QCOMPARE(entry->text(QAccessible::Name), box->itemText(selected));
    QVERIFY(entry->state().focused);
    QVERIFY(std::any_of(g_heard.cbegin(), g_heard.cend(), [box](const auto &heard) {
        return heard.first == QAccessible::StateChanged && heard.second->object() == box;
    }));

    g_heard.clear();
    if (close == "escape")
        QTest::keyClick(view, Qt::Key_Escape);
    else if (close == "enter")
        QTest::keyClick(view, Qt::Key_Return);
    else
        view->window()->hide();
    QVERIFY(QTest::qWaitFor([view] { return !view->isVisible(); }));
    QCOMPARE(box->currentIndex(), selected); // Enter picked the selected entry
    QVERIFY(!face->state().expanded && face->state().collapsed);
    QVERIFY(std::any_of(g_heard.cbegin(), g_heard.cend(), [box](const auto &heard) {
        return heard.first == QAccessible::StateChanged && heard.second->object() == box;
    }));
    // No entry of the closed popup claims the focus.
    QVERIFY(QTest::qWaitFor([popup] {
        for (int i = 0; i < popup->childCount(); ++i)
            if (popup->child(i)->state().focused)
                return false;
        return true;
    }));
    // The entry stays selected: a reader finds the list's value there.
    QVERIFY(view->selectionModel()->isRowSelected(selected, QModelIndex()));
    // Nor after a change by the keyboard while it is closed.
    QTest::keyClick(box, Qt::Key_Down);
    const int now = box->currentIndex();
    QVERIFY(QTest::qWaitFor([popup, view, now] {
        for (int i = 0; i < popup->childCount(); ++i)
            if (popup->child(i)->state().focused)
                return false;
        return view->selectionModel()->isRowSelected(now, QModelIndex());
    }));
    QCOMPARE(face->child(0), popup);
    // Opened again, it is at the list's entry.
    QVERIFY(dropDown(box));
    QCOMPARE(view->currentIndex().row(), now);
}

// Each entry of the port list says what its device is, as its tooltip does.
void TestDropDown::portEntriesDescribeTheirDevice()
{
    WindowFixture f; // COM1 is a pseudo-terminal
    f.links.link(5, "/dev/alarm-tester-no-such-tty");
    QVERIFY(QTest::qWaitForWindowExposed(f.window.get()));
    QComboBox *ports = f.c().Combo_CKH;
    QAbstractItemView *view = dropDown(ports);
    const auto closed = qScopeGuard([ports] { ports->hidePopup(); });
    QVERIFY(view);
    QAccessibleInterface *popup = QAccessible::queryAccessibleInterface(view);
    for (int row : {0, 4}) {
        QAccessibleInterface *entry = popup->child(row);
        QVERIFY(entry);
        const QString tip = ports->itemData(row, Qt::ToolTipRole).toString();
        QCOMPARE(entry->text(QAccessible::Name), QString("COM%1").arg(row + 1));
        QVERIFY(!tip.isEmpty());
        QCOMPARE(entry->text(QAccessible::Description), tip);
    }
    QVERIFY(popup->child(4)->text(QAccessible::Description).contains("alarm-tester-no-such-tty"));
}

QTEST_MAIN(TestDropDown)
#include "tst_drop_down.moc"
