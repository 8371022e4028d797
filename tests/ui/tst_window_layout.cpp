// SPDX-FileCopyrightText: 2026 the alarm-tester authors
//
// SPDX-License-Identifier: MIT

// The window as designed: every control's kind, container, caption,
// rectangle and state at start, the keyboard order, the spinners and the
// look of the text boxes and labels.
#include <QAccessible>
#include <QApplication>
#include <QComboBox>
#include <QFontInfo>
#include <QGroupBox>
#include <QLabel>
#include <QMenu>
#include <QScopeGuard>
#include <QScreen>
#include <QRadioButton>
#include <QScrollBar>
#include <QStyle>
#include <QStyleOptionSlider>
#include <QTest>

#include "recordingprompter.h"
#include "ui/appearance.h"
#include "ui/mainwindow.h"
#include "ui/picturebutton.h"
#include "ui/receivebox/receivebox.h"
#include "ui/textbox.h"
#include "windowdesign.h"
#include "windowfixture.h"

using C = protocol::CommandId;

namespace {

using design::Control;

// The casts are tried in turn and the first match gives the text, so a control is compared by
// whatever it shows. A scroll bar has no caption; its range and value stand in, so a bar from 1 to
// 254 at 1 reads 1..254=1. Text boxes fall through to the last line, where a widget without a text
// property gives an empty string.
QString captionOf(QWidget *w)
{
    if (auto *g = qobject_cast<QGroupBox *>(w))
        return g->title();
    if (auto *l = qobject_cast<QLabel *>(w))
        return l->text();
    if (auto *b = qobject_cast<QAbstractButton *>(w))
        return b->text();
    if (auto *c = qobject_cast<QComboBox *>(w))
        return c->currentText();
    if (auto *s = qobject_cast<QScrollBar *>(w))
        return QString("%1..%2=%3").arg(s->minimum()).arg(s->maximum()).arg(s->value());
    return w->property("text").toString();
}

// Controls that Tab should visit, in order, for the window as it stands. The
// option buttons are one stop, where the first of them stands, and focus
// lands on the selected one.
QStringList expectedTabWalk(ui::MainWindow &w)
{
    QStringList names;
    bool optionsVisited = false;
    for (const Control &e : design::inChainOrder()) {
        QWidget *c = w.findChild<QWidget *>(e.name);
        // isVisible() is false for a child of a hidden container, so while the port is closed
        // everything inside the command frame drops out here without being named.
        if (!c->isVisible() || !c->isEnabled())
            continue;
        // The first visible option reached fixes the place of the stop, but the name entered is
        // that of the checked one. With option 3 checked, the walk holds Txt_Opt(3) where
        // Txt_Opt(0) stands in the chain, and the other options add nothing.
        if (qobject_cast<QRadioButton *>(c)) {
            if (optionsVisited)
                continue;
            optionsVisited = true;
            for (QRadioButton *option : w.controls().Txt_Opt)
                if (option->isChecked())
                    names << option->objectName();
            continue;
        }
        names << e.name;
    }
    return names;
}

QStringList tabWalk(ui::MainWindow &w, int steps)
{
    QStringList visited;
    for (int i = 0; i < steps; ++i) {
        QWidget *f = QApplication::focusWidget();
        visited << (f ? f->objectName() : QString("<none>"));
        QTest::keyClick(f ? f : &w, Qt::Key_Tab);
    }
    return visited;
}

// Clicks a scroll bar's arrow: the upper one subtracts, the lower one adds.
void pressArrow(QScrollBar *bar, bool lower)
{
    // The bar's own initStyleOption() is protected, so the option is filled by hand from the
    // public getters. Range, position and steps all have to be carried over, as the style works
    // out the parts of the bar from them.
    QStyleOptionSlider opt;
    opt.initFrom(bar);
    opt.orientation = bar->orientation();
    opt.minimum = bar->minimum();
    opt.maximum = bar->maximum();
    opt.sliderPosition = bar->sliderPosition();
    opt.sliderValue = bar->value();
    opt.singleStep = bar->singleStep();
    opt.pageStep = bar->pageStep();
    opt.subControls = QStyle::SC_All;
    // Asking the style for the arrow's rectangle keeps the click right for whatever bar size and
    // style are in use. One click on it moves the bar by one single step, or not at all at the end
    // of its range.
    const QRect arrow = bar->style()->subControlRect(
        QStyle::CC_ScrollBar, &opt,
        lower ? QStyle::SC_ScrollBarAddLine : QStyle::SC_ScrollBarSubLine, bar);
    QTest::mouseClick(bar, Qt::LeftButton, {}, arrow.center());
}

} // namespace

// Every test function and every data row starts from the closed, freshly shown window that init()
// makes. Tests that need an open port use a WindowFixture instead, and those that must act before
// the window is shown build a MainWindow of their own beside m_window.
class TestWindowLayout : public QObject
{
    Q_OBJECT
private slots:
    void initTestCase();
    void init();
    void cleanup();
    void windowItself();
    void qtTextsAreChinese();
    void everyControlAsDesigned_data();
    void everyControlAsDesigned();
    void listsHoldTheirEntries();
    void tabWalksInTabPlaceOrder();
    void everyControlThereHoweverBuilt_data();
    void everyControlThereHoweverBuilt();
    void addressSpinners_data();
    void addressSpinners();
    void idSpinnersChangeOnlyTheirDigit();
    void baudOptionsAreOneGroup();
    void captionsBesideTheirFields_data();
    void captionsBesideTheirFields();
    void optionSelectsFromItsWholeRectangle_data();
    void optionSelectsFromItsWholeRectangle();
    void textBoxesAreReadOnly();
    void fontsAndColours();
    void cursorsAndIcon();
    void controlsStayPutOnResize();
    void nextFrameUsesTheDisplayedValues();

private:
    // Declared ahead of the window: members are destroyed in reverse order, so the window and the
    // prompter it owns go before the log that prompter was given.
    RecordingPrompter::Log m_log;
    std::unique_ptr<ui::MainWindow> m_window;
};

void TestWindowLayout::initTestCase()
{
    // Runs once, before init() makes the first window, so all windows here are built under the
    // application's look. The checks of fonts, texts and sizes count on that.
    ui::installApplicationLook(*qApp);
}

// A fresh window for every test, so that one test's failure cannot leave
// state behind for the next.
void TestWindowLayout::init()
{
    // Qt Test calls this before each data row too, not just once per function. If the window is
    // not exposed in time the check fails here and the test body is not run.
    m_window = std::make_unique<ui::MainWindow>(std::make_unique<RecordingPrompter>(m_log));
    m_window->show();
    QVERIFY(QTest::qWaitForWindowExposed(m_window.get()));
}

void TestWindowLayout::cleanup()
{
    // The window goes first, so that anything recorded while it is torn down is wiped together
    // with the rest of the log.
    m_window.reset();
    m_log = {};
}

void TestWindowLayout::windowItself()
{
    QCOMPARE(m_window->objectName(), QString("main"));
    QCOMPARE(m_window->windowTitle(), QString("Morvessa 声光报警器测试软件"));
    // The design is kept in twips, and the division by twips per pixel is a whole-number one, here
    // as for the controls' rectangles below.
    const QSize designed(design::kWindowWidth / design::kTwipsPerPixel,
                         design::kWindowHeight / design::kTwipsPerPixel);
    QCOMPARE(m_window->size(), designed);
    QVERIFY(!(m_window->windowState() & (Qt::WindowMinimized | Qt::WindowMaximized)));
    QVERIFY(m_window->maximumSize().width() > designed.width()); // resizable
    QCOMPARE(QApplication::focusWidget()->objectName(), QString("Combo_TZW"));

    // This second window is never shown, so its place comes from centreOnScreen() alone and not
    // from a window manager. The centre of a rectangle is rounded to whole pixels, hence the
    // allowance of 2 for both axes together, such as one pixel off in each.
    RecordingPrompter::Log log;
    ui::MainWindow other(std::make_unique<RecordingPrompter>(log));
    other.centreOnScreen();
    const QPoint middle = other.screen()->availableGeometry().center();
    QVERIFY((other.frameGeometry().center() - middle).manhattanLength() <= 2);
}

void TestWindowLayout::qtTextsAreChinese()
{
    // Qt's own texts: the standard context menu of a text box.
    std::unique_ptr<QMenu> menu(m_window->controls().Txt_Send->createStandardContextMenu());
    QStringList texts;
    for (QAction *a : menu->actions())
        texts << a->text().section('\t', 0, 0); // without the shortcut
    QVERIFY2(texts.contains("复制(&C)"), qPrintable(texts.join('|')));
    QVERIFY2(texts.contains("全选"), qPrintable(texts.join('|')));
}

void TestWindowLayout::everyControlAsDesigned_data()
{
    // Only the index travels through the data table; the test fetches the row again from
    // design::controls(), which therefore has to give the same order on each call. The rows are
    // named after the controls, so a failure says which one it was.
    QTest::addColumn<int>("row");
    const QList<Control> rows = design::controls();
    for (int i = 0; i < rows.size(); ++i)
        QTest::newRow(rows[i].name.toUtf8().constData()) << i;
}

void TestWindowLayout::everyControlAsDesigned()
{
    QFETCH(int, row);
    const Control e = design::controls().at(row);
    QWidget *w = m_window->findChild<QWidget *>(e.name);
    if (!w)
        QFAIL(qPrintable("no control " + e.name));
    // inherits() compares class names up the base classes, so a control of a class derived from
    // the designed kind passes as well.
    QVERIFY2(w->inherits(e.kind), w->metaObject()->className());
    QVERIFY(w->parentWidget());
    // The immediate parent is checked before the rectangle because geometry() is relative to it:
    // the same left and top in another container would be another place in the window.
    QCOMPARE(w->parentWidget()->objectName(), e.container);
    QCOMPARE(captionOf(w), e.caption);
    const int k = design::kTwipsPerPixel;
    const QPoint topLeft(e.left / k, e.top / k);
    if (e.name == "Label8") // sizes itself to its caption
        QCOMPARE(w->geometry(), QRect(topLeft, w->sizeHint()));
    else
        QCOMPARE(w->geometry(), QRect(topLeft, QSize(e.width / k, e.height / k)));
    QCOMPARE(w->isEnabled(), e.name != "Com_Close");
    // isHidden() asks whether this very widget was hidden. isVisible() would not do here, since it
    // is also false for all that merely sits inside the hidden command frame.
    QCOMPARE(w->isHidden(), e.name == "Frm_Cmd_02");
    if (auto *bar = qobject_cast<QScrollBar *>(w))
        QCOMPARE(bar->orientation(), Qt::Vertical);
    if (auto *combo = qobject_cast<QComboBox *>(w))
        QVERIFY(!combo->isEditable());
}

void TestWindowLayout::listsHoldTheirEntries()
{
    ui::Controls &c = m_window->controls();
    QCOMPARE(c.Combo_CKH->count(), 128);
    for (int i = 0; i < 128; ++i)
        QCOMPARE(c.Combo_CKH->itemText(i), QString("COM%1").arg(i + 1));
    QCOMPARE(c.Combo_CKH->currentIndex(), 0);
    const QStringList rates = {"1200", "2400", "4800", "9600", "19200", "38400", "57600", "115200"};
    QCOMPARE(c.Combo_BTL->count(), rates.size());
    for (int i = 0; i < rates.size(); ++i)
        QCOMPARE(c.Combo_BTL->itemText(i), rates[i]);
    // Index 3 is 9600, counted from 1200 at 0.
    QCOMPARE(c.Combo_BTL->currentIndex(), 3);
    QCOMPARE(c.Combo_SJW->count(), 1);
    QCOMPARE(c.Combo_TZW->count(), 1);
    QCOMPARE(c.Combo_SJW->currentText(), QString("8"));
    QCOMPARE(c.Combo_TZW->currentText(), QString("1"));
    // Typing into a list selects among its entries; it never enters free text.
    c.Combo_BTL->setFocus();
    // No rate begins with 7, so the typing matches no entry. A list that took free text would now
    // read 777, which is not among the rates.
    QTest::keyClicks(c.Combo_BTL, "777");
    QVERIFY(rates.contains(c.Combo_BTL->currentText()));
}

void TestWindowLayout::tabWalksInTabPlaceOrder()
{
    WindowFixture f;
    QVERIFY(QTest::qWaitForWindowActive(f.window.get()));
    f.c().Combo_TZW->setFocus();
    QStringList closed = expectedTabWalk(*f.window);
    QVERIFY(!closed.contains("SG_Cmd(0)"));
    // One step more than there are stops brings the focus back to where it began, so the
    // comparison also shows that the chain closes. It holds only if Combo_TZW, where the focus was
    // set, is the first stop expected.
    const QStringList walkedClosed = tabWalk(*f.window, closed.size() + 1);
    closed << "Combo_TZW"; // and round again
    QCOMPARE(walkedClosed, closed);

    QVERIFY(f.open());
    QStringList open = expectedTabWalk(*f.window);
    QCOMPARE(open.first(), QString("Com_Close")); // the lists are disabled now
    QVERIFY(open.contains("SG_Cmd(0)") && open.contains("VS_ID(15)"));
    // Option 3 is the one selected at start, so it represents the whole group, and option 0 must
    // not turn up although it is the first of them.
    QVERIFY(open.contains("Txt_Opt(3)") && !open.contains("Txt_Opt(0)"));
    f.c().Com_Close->setFocus();
    const QStringList walkedOpen = tabWalk(*f.window, open.size() + 1);
    open << open.first();
    QCOMPARE(walkedOpen, open);
}

void TestWindowLayout::everyControlThereHoweverBuilt_data()
{
    QTest::addColumn<bool>("askedBeforeShown");
    QTest::newRow("once on the screen") << false;
    QTest::newRow("asked for before shown") << true;
}

// The command frame's contents come after the rest; once the window is on
// the screen, or its controls have been asked for, all are there, each in
// its container, and the focus chain runs through them in the keyboard's
// order.
void TestWindowLayout::everyControlThereHoweverBuilt()
{
    QFETCH(bool, askedBeforeShown);
    RecordingPrompter::Log log;
    ui::MainWindow w(std::make_unique<RecordingPrompter>(log));
    // Called for its effect alone; the returned controls are not used.
    if (askedBeforeShown)
        w.controls();
    w.show();
    QVERIFY(QTest::qWaitForWindowExposed(&w));

    // The eight baud options are one stop: they sit together in the chain,
    // at the first one's place, the rest in tab place order.
    for (const Control &e : design::controls()) {
        QWidget *c = w.findChild<QWidget *>(e.name);
        QVERIFY2(c, qPrintable("no control " + e.name));
        QCOMPARE(c->parentWidget()->objectName(), e.container);
    }
    QStringList inTabOrder;
    for (const Control &e : design::inChainOrder())
        inTabOrder << e.name;
    QStringList chain;
    QWidget *first = w.findChild<QWidget *>(inTabOrder.first());
    // The chain also runs through labels, frames and inner widgets, so only the designed names are
    // kept. The walk ends on coming round to the first control. The size limit lets one name too
    // many in, so that a control met twice makes the lists differ rather than being cut off
    // unnoticed.
    for (QWidget *at = first; chain.size() <= inTabOrder.size(); at = at->nextInFocusChain()) {
        if (inTabOrder.contains(at->objectName()))
            chain << at->objectName();
        if (at->nextInFocusChain() == first)
            break;
    }
    QCOMPARE(chain, inTabOrder);
}

void TestWindowLayout::addressSpinners_data()
{
    QTest::addColumn<QString>("bar");
    QTest::addColumn<int>("start");       // set before pressing, 0 = as at start
    QTest::addColumn<QString>("presses"); // d = lower arrow, u = upper arrow
    QTest::addColumn<int>("value");
    QTest::addColumn<QString>("text");
    // At either end the arrow pointing outwards leaves bar and box alone: 1 stays 1 on the way up,
    // 254 stays 254 on the way down. The box shows three digits, so 42 reads 042.
    QTest::newRow("01 at 1, up") << "VScroll_01" << 0 << "u" << 1 << "001";
    QTest::newRow("01 at 1, down") << "VScroll_01" << 0 << "d" << 2 << "002";
    QTest::newRow("01 at 254, down") << "VScroll_01" << 254 << "d" << 254 << "254";
    QTest::newRow("01 at 254, up") << "VScroll_01" << 254 << "u" << 253 << "253";
    QTest::newRow("01 to 42") << "VScroll_01" << 40 << "dd" << 42 << "042";
    // The second bar starts at 1 while its box already shows 002. Up at 1 changes no value, so the
    // text stays; the first press down takes the bar to 2 and the text looks the same; only the
    // second, to 3, is seen in the box.
    QTest::newRow("02 untouched up") << "VScroll_02" << 0 << "u" << 1 << "002";
    QTest::newRow("02 first down") << "VScroll_02" << 0 << "d" << 2 << "002";
    QTest::newRow("02 second down") << "VScroll_02" << 0 << "dd" << 3 << "003";
}

void TestWindowLayout::addressSpinners()
{
    QFETCH(QString, bar);
    QFETCH(int, start);
    QFETCH(QString, presses);
    QFETCH(int, value);
    QFETCH(QString, text);
    RecordingPrompter::Log log;
    ui::MainWindow w(std::make_unique<RecordingPrompter>(log));
    // The frame starts hidden and is normally shown by opening the port. Showing it by hand lets
    // the arrows be clicked without any port.
    w.controls().Frm_Cmd_02->show();
    w.show();
    auto *scroll = w.findChild<QScrollBar *>(bar);
    auto *box = bar == "VScroll_01" ? w.controls().Txt_Adr_01 : w.controls().Txt_Adr_02;
    // The start value is given to the bar, not to the box, so the text has to follow it in the
    // same way as after a press.
    if (start)
        scroll->setValue(start);
    for (QChar p : presses)
        pressArrow(scroll, p == 'd');
    QCOMPARE(scroll->value(), value);
    QCOMPARE(box->text(), text);
}

void TestWindowLayout::idSpinnersChangeOnlyTheirDigit()
{
    RecordingPrompter::Log log;
    ui::MainWindow w(std::make_unique<RecordingPrompter>(log));
    w.controls().Frm_Cmd_02->show();
    w.show();
    ui::Controls &c = w.controls();
    // Reads the fifteen boxes, numbered from 1, as one string, so that each comparison also
    // catches a neighbour that changed by mistake.
    auto digits = [&] {
        QString s;
        for (int k = 1; k <= 15; ++k)
            s += c.Txt_ID(k)->text();
        return s;
    };
    pressArrow(c.VS_ID(1), false);
    QCOMPARE(digits(), QString("011111111111111"));
    pressArrow(c.VS_ID(1), false); // 0 is the end
    QCOMPARE(c.VS_ID(1)->value(), 0);
    pressArrow(c.VS_ID(15), true);
    QCOMPARE(digits(), QString("011111111111112"));
    // From 1, eight presses reach 9 and the ninth has no effect: a digit stops at 9 and does not
    // roll over to 0 or carry into the box beside it.
    for (int i = 0; i < 9; ++i)
        pressArrow(c.VS_ID(8), true);
    QCOMPARE(c.VS_ID(8)->value(), 9);
    QCOMPARE(digits(), QString("011111191111112"));
}

void TestWindowLayout::baudOptionsAreOneGroup()
{
    ui::Controls &c = m_window->controls();
    // Lists every checked option instead of the first, so that none checked, or two at once, fails
    // the comparison as well.
    auto checked = [&] {
        QList<int> on;
        for (int k = 0; k < 8; ++k)
            if (c.Txt_Opt[k]->isChecked())
                on << k;
        return on;
    };
    QCOMPARE(checked(), QList<int>{3});
    // Clicking the option that is already on must not switch it off; one of the eight stays
    // selected.
    c.Txt_Opt[3]->click();
    QCOMPARE(checked(), QList<int>{3});
    c.Txt_Opt[6]->click();
    QCOMPARE(checked(), QList<int>{6});
    c.Txt_Opt[3]->click();
}

void TestWindowLayout::captionsBesideTheirFields_data()
{
    QTest::addColumn<QString>("label");
    QTest::addColumn<QString>("field");
    QTest::newRow("数据发送") << "Label1"
                              << "Txt_Send";
    QTest::newRow("数据接收") << "Label2"
                              << "Rev_Data";
    QTest::newRow("串口号") << "Label9"
                            << "Combo_CKH";
    QTest::newRow("波特率") << "Label10"
                            << "Combo_BTL";
    QTest::newRow("数据位") << "Label11"
                            << "Combo_SJW";
    QTest::newRow("停止位") << "Label12"
                            << "Combo_TZW";
}

// A label draws its caption from its top edge, a little below its field's
// top, so the caption's ink lies within the field's height.
void TestWindowLayout::captionsBesideTheirFields()
{
    QFETCH(QString, label);
    QFETCH(QString, field);
    auto *caption = m_window->findChild<QLabel *>(label);
    auto *box = m_window->findChild<QWidget *>(field);
    QVERIFY(caption && box);
    // The caption is measured from its painted pixels, since the label's rectangle says nothing
    // about where the text lies inside it. The fixed RGB format makes the pixel reads independent
    // of what the grab delivers.
    const QImage image = caption->grab().toImage().convertToFormat(QImage::Format_RGB32);
    const qreal ratio = image.devicePixelRatio();
    int top = -1, bottom = -1;
    // The first row holding a pixel darker than mid-grey gives the top and the last such row the
    // bottom. One dark pixel settles a row, so the inner loop stops there.
    for (int y = 0; y < image.height(); ++y) {
        for (int x = 0; x < image.width(); ++x) {
            if (qGray(image.pixel(x, y)) < 128) {
                top = top < 0 ? y : top;
                bottom = y;
                break;
            }
        }
    }
    // A blank caption leaves top at -1 and fails here, before the positions below are worked out
    // from it.
    QVERIFY(top >= 0);
    // Image rows are device pixels and are divided by the ratio to get widget pixels: at a ratio
    // of 2, row 30 is 15 down. Both ends are then mapped to the window, so that label and field
    // are compared in the same coordinates even if their parents differ.
    const int inkTop = caption->mapTo(m_window.get(), QPoint(0, 0)).y() + int(top / ratio);
    const int inkBottom = caption->mapTo(m_window.get(), QPoint(0, 0)).y() + int(bottom / ratio);
    const QRect fieldRect(box->mapTo(m_window.get(), QPoint(0, 0)), box->size());
    QVERIFY2(inkTop >= fieldRect.top() && inkBottom <= fieldRect.bottom(),
             qPrintable(QString("caption ink at y %1–%2, field at %3–%4")
                            .arg(inkTop)
                            .arg(inkBottom)
                            .arg(fieldRect.top())
                            .arg(fieldRect.bottom())));
    QVERIFY(caption->alignment() & Qt::AlignLeft);
}

void TestWindowLayout::optionSelectsFromItsWholeRectangle_data()
{
    QTest::addColumn<int>("option");
    // Option 3 is left out, as it is the one the test selects in between to clear the option under
    // test.
    for (int k : {0, 4, 7})
        QTest::addRow("Txt_Opt(%d)", k) << k;
}

// A click in the blank part right of the caption selects the option, and
// assistive tools are told the option covers its whole rectangle.
void TestWindowLayout::optionSelectsFromItsWholeRectangle()
{
    QFETCH(int, option);
    ui::Controls &c = m_window->controls();
    QRadioButton *button = c.Txt_Opt[option];
    c.Frm_Cmd_02->show(); // as the open port shows it
    const auto hidden = qScopeGuard([&c] { c.Frm_Cmd_02->hide(); });
    QVERIFY(QTest::qWaitForWindowExposed(m_window.get()));
    const QRect whole(button->mapToGlobal(QPoint(0, 0)), button->size());
    // The points are on the last pixel column, width - 1, at half height and in the top corner.
    // Both are inside the button, as far from the indicator and caption as its width allows.
    for (const QPoint corner :
         {QPoint(button->width() - 1, button->height() / 2), QPoint(button->width() - 1, 0)}) {
        // Selecting option 3 before each click unchecks the option under test; otherwise the
        // second point would pass on the strength of the first.
        c.Txt_Opt[3]->click();
        QVERIFY(!button->isChecked() || option == 3);
        QTest::mouseClick(button, Qt::LeftButton, {}, corner);
        QVERIFY2(button->isChecked(),
                 qPrintable(QString("(%1, %2)").arg(corner.x()).arg(corner.y())));
    }
    // Accessible rectangles are in screen coordinates, which is why the button's rectangle was
    // mapped to global ones above.
    QCOMPARE(QAccessible::queryAccessibleInterface(button)->rect(), whole);
    c.Txt_Opt[3]->click();
}

void TestWindowLayout::textBoxesAreReadOnly()
{
    m_window->activateWindow();
    QVERIFY(QTest::qWaitForWindowActive(m_window.get()));
    ui::Controls &c = m_window->controls();
    for (ui::TextBox *box : {c.Txt_Send, c.Txt_Adr_01, c.Txt_ID(4)}) {
        const QString before = box->text();
        box->setFocus();
        QTest::keyClicks(box, "99");
        QTest::keyClick(box, Qt::Key_Backspace);
        QTest::keyClick(box, Qt::Key_Delete);
        QTest::keyClick(box, Qt::Key_V, Qt::ControlModifier);
        QCOMPARE(box->text(), before);
        QVERIFY(box->isReadOnly());
        QCOMPARE(box->cursor().shape(), Qt::IBeamCursor);
    }
    // The caret shows where it was placed, read-only or not.
    ui::TextBox *send = c.Txt_Send;
    // Being read-only stops the keyboard, not the program: setText() still works. From position 4
    // of the eight characters, Shift+End takes in the last four, 001A.
    send->setText("0110001A");
    send->setFocus();
    QTRY_VERIFY(send->hasFocus());
    send->setCursorPosition(4);
    QCOMPARE(send->cursorPosition(), 4);
    QTest::keyClick(send, Qt::Key_End, Qt::ShiftModifier);
    QCOMPARE(send->selectedText(), QString("001A"));
    // Shift+End left the caret at 8, so it is put back in the middle of the text before its column
    // is measured.
    send->setCursorPosition(4);
    // Counts the dark pixels in the column through the middle of the caret. Strokes of a character
    // may fall in it too, so the number means something only against a second count at the same
    // position without focus.
    auto darkInCaretColumn = [send] {
        const QImage image = send->grab().toImage();
        const QRect caret = send->caretRect();
        int dark = 0;
        for (int y = caret.top(); y <= caret.bottom(); ++y)
            dark += qGray(image.pixel(caret.center().x(), y)) < 96;
        return dark;
    };
    const int withCaret = darkInCaretColumn();
    c.Txt_Adr_01->setFocus();
    QTRY_VERIFY(!send->hasFocus());
    // With the focus gone the text is the same and only the caret is missing. The margin of more
    // than 4 pixels keeps a small difference in drawing from passing as a caret.
    QVERIFY2(withCaret > darkInCaretColumn() + 4, qPrintable(QString::number(withCaret)));
    send->clear();

    QCOMPARE(c.Txt_Adr_01->alignment() & Qt::AlignHCenter, Qt::AlignHCenter);
    QCOMPARE(c.Txt_ID(1)->alignment() & Qt::AlignHCenter, Qt::AlignHCenter);
}

void TestWindowLayout::fontsAndColours()
{
    ui::Controls &c = m_window->controls();
    // 宋体 is mapped to a Song-style face, not to a sans-serif fallback.
    auto isSong = [](QWidget *w) {
        // QFontInfo names the face really in use, while font().family() would only repeat the one
        // asked for and hide a fallback.
        const QString face = QFontInfo(w->font()).family();
        return face.contains("Serif") || face.contains("Song") || face.contains("Sung")
            || face.contains("Sim") || face.contains("Ming");
    };
    for (QWidget *w :
         std::initializer_list<QWidget *>{c.Txt_Send, c.Txt_Adr_01, c.Txt_Opt[7],
                                          c.commandButton(C::ReadParameters), c.Frm_Cmd_02})
        QVERIFY2(isSong(w), qPrintable(w->objectName() + ": " + QFontInfo(w->font()).family()));
    QCOMPARE(c.Txt_Opt[7]->font().pointSizeF(), 9.0); // the window's own font
    QCOMPARE(c.Txt_Send->font().pointSizeF(), 10.5);
    QCOMPARE(c.Txt_Adr_01->font().pointSizeF(), 12.0);
    QCOMPARE(c.Txt_Adr_01->font().weight(), QFont::Bold);
    QCOMPARE(c.Txt_ID(9)->font().weight(), QFont::Bold);
    for (QWidget *w : std::initializer_list<QWidget *>{c.Rev_Data, c.Com_Open, c.Com_Close,
                                                       c.Combo_CKH, c.Combo_TZW, c.Label8})
        QCOMPARE(w->font().pointSizeF(), 10.5);
    QCOMPARE(c.Label8->palette().color(QPalette::WindowText), QColor(255, 0, 0));
    for (QLabel *label : m_window->findChildren<QLabel *>())
        QVERIFY(!label->autoFillBackground());
    // The state label fits each caption.
    ui::setPortStateText(m_window->controls(), "端口已打开...");
    // The size is compared after each of two different captions, so a label sized once and then
    // left alone would not pass.
    QCOMPARE(c.Label8->size(), c.Label8->sizeHint());
    ui::setPortStateText(m_window->controls(), "端口已关闭！");
    QCOMPARE(c.Label8->size(), c.Label8->sizeHint());
}

void TestWindowLayout::cursorsAndIcon()
{
    for (QWidget *w : m_window->findChildren<QWidget *>()) {
        // Widgets without a name are not controls of the design, and a failure could not say which
        // one it was.
        if (w->objectName().isEmpty())
            continue;
        // Whatever can be pressed, dragged or dropped down has the picture cursor, the two kinds
        // of text box have the I-beam, and labels, frames and the rest keep the arrow. A new kind
        // of control needs its place in one of these groups.
        const bool hand = qobject_cast<QAbstractButton *>(w) || qobject_cast<QScrollBar *>(w)
            || qobject_cast<QComboBox *>(w);
        const bool text = w->inherits("ui::TextBox") || w->inherits("ui::ReceiveBox");
        const QCursor cursor = w->cursor();
        if (hand) {
            QCOMPARE(cursor.shape(), Qt::BitmapCursor);
            // The hot spot is the pixel of the 32 by 32 picture that does the pointing; a shifted
            // one would make clicks land beside what the hand shows.
            QCOMPARE(cursor.hotSpot(), QPoint(13, 9));
            QCOMPARE(cursor.bitmap().size(), QSize(32, 32));
        } else if (text) {
            QCOMPARE(cursor.shape(), Qt::IBeamCursor);
        } else {
            QVERIFY2(cursor.shape() == Qt::ArrowCursor, qPrintable(w->objectName()));
        }
    }
    QVERIFY(!m_window->windowIcon().isNull());
    auto *exit = m_window->findChild<ui::PictureButton *>("Comm_Exit");
    QCOMPARE(exit->picture().size(), QSize(32, 32));
    QCOMPARE(exit->shortcut(), QKeySequence(Qt::ALT | Qt::Key_E));
}

void TestWindowLayout::controlsStayPutOnResize()
{
    // Rectangles are kept by name and are relative to each parent, so a frame that moved shows up
    // once, under its own name, and not for all it contains.
    QHash<QString, QRect> before;
    for (QWidget *w : m_window->findChildren<QWidget *>())
        if (!w->objectName().isEmpty())
            before[w->objectName()] = w->geometry();
    m_window->resize(1000, 800);
    // Laid out again once the window has its new size and the layout
    // requests that posted are handled.
    QTRY_COMPARE(m_window->size(), QSize(1000, 800));
    QCoreApplication::sendPostedEvents();
    for (auto it = before.cbegin(); it != before.cend(); ++it)
        QCOMPARE(m_window->findChild<QWidget *>(it.key())->geometry(), it.value());
}

void TestWindowLayout::nextFrameUsesTheDisplayedValues()
{
    WindowFixture f;
    QVERIFY(f.open());
    // From 1, three presses of the lower arrow give 4, shown as 004. The frame sent next must
    // start with that address as the single byte 04.
    for (int i = 0; i < 3; ++i)
        pressArrow(f.c().VScroll_01, true);
    QCOMPARE(f.c().Txt_Adr_01->text(), QString("004"));
    QTest::mouseClick(f.c().commandButton(C::ReadAddress), Qt::LeftButton);
    // The far end's bytes are checked first, then the send box, whose first two characters are the
    // same byte in hex. Together they show that the line and the display agree on the address.
    QCOMPARE(f.pty.readUntilQuiet().left(1), QByteArray::fromHex("04"));
    QCOMPARE(f.sendText().left(2), QString("04"));
}

// The test class is declared in this source file, so the moc output has to be included after it;
// without it the Q_OBJECT members would have no definitions to link.
QTEST_MAIN(TestWindowLayout)
#include "tst_window_layout.moc"
