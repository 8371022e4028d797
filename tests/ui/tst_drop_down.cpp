// SPDX-FileCopyrightText: 2026 the alarm-tester authors
//
// SPDX-License-Identifier: MIT

// The settings lists drop down below their box, 8 rows at a time, scrolled to
// the selected entry; in the port list the entries whose device is there now
// are bold, their texts as they were.
#include <QAbstractItemView>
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

} // namespace

class TestDropDown : public QObject
{
    Q_OBJECT
private slots:
    void dropsEightRowsBelowTheBox_data();
    void dropsEightRowsBelowTheBox();
    void presentDevicesStandOut();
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

QTEST_MAIN(TestDropDown)
#include "tst_drop_down.moc"
