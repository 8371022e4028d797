// SPDX-FileCopyrightText: 2026 the alarm-tester authors
//
// SPDX-License-Identifier: MIT

// The receive text box: the text kept whole and in order at any size, caret
// and selection by keys and mouse, the view while text arrives, read-only,
// its menu, the look of the text boxes beside it, and the window's receive
// path past the length where a line edit stops.
#include <QApplication>
#include <QClipboard>
#include <QDir>
#include <QFontInfo>
#include <QInputMethodEvent>
#include <QLineEdit>
#include <QMenu>
#include <QProcess>
#include <QPushButton>
#include <QRandomGenerator>
#include <QScopeGuard>
#include <QTest>
#include <QTestEventList>
#include <QTextLayout>
#include <memory>
#include <vector>

#include "support/difference.h"
#include "support/linefaults.h"
#include "privatefonts.h"
#include "ui/appearance.h"
#include "ui/controltable.h"
#include "ui/receivebox/receivebox.h"
#include "texts/texts.h"
#include "ui/textbox.h"
#include "receivehex.h"
#include "windowfixture.h"

namespace {
using testsupport::difference;

// Rev_Data's size in the window.
constexpr QSize kBoxSize(8895 / ui::kTwipsPerPixel, 315 / ui::kTwipsPerPixel);

// The same seed and length give the same text on each run, so a failing row can be repeated as it
// stands. The alphabet decides whether the text has letters, which matters because digits take
// other widths beside letters than alone.
QByteArray hexText(quint32 seed, qsizetype n, const char *alphabet = "0123456789ABCDEF")
{
    QRandomGenerator random(seed);
    // Counted from the alphabet itself, so a row that passes only the ten digits draws indexes 0
    // to 9 and leaves letters out.
    const auto k = static_cast<quint32>(qstrlen(alphabet));
    // The bytes hold garbage until the loop below has written each of them; n may be 0, and then
    // the loop does nothing.
    QByteArray text(n, Qt::Uninitialized);
    for (char &c : text)
        c = alphabet[random.bounded(k)];
    return text;
}

// Where the text engine puts each caret boundary of a single line, rounded
// to pixels as a line edit rounds them.
std::vector<int> engineBoundaries(const QByteArray &text, const QFont &font)
{
    // Latin-1 turns one byte into one QChar, so an index into the byte array is also a cursor
    // position in the layout.
    QTextLayout layout(QString::fromLatin1(text), font);
    layout.beginLayout();
    // No line width is set, so the layout puts the whole text on this one line instead of breaking
    // it.
    QTextLine line = layout.createLine();
    layout.endLayout();
    std::vector<int> xs;
    // A text of n characters has n + 1 boundaries, so the loop runs up to and including size(); an
    // empty text gives the single boundary 0. Each position is rounded by itself from the exact
    // one, so rounding errors do not add up along the line.
    for (qsizetype i = 0; i <= text.size(); ++i)
        xs.push_back(qRound(line.cursorToX(static_cast<int>(i))));
    return xs;
}

// The text engine's advance of every character, in 1/64 px, for a text too
// long to lay out as one line (the engine shapes a long line in separate
// items of a few thousand characters and drops the kerning where it splits
// them). Measured in short windows, each holding the character after its
// last and, when the text has letters, a letter before its first, so every
// digit is shaped as it is in a line that has letters.
std::vector<qint64> engineAdvances(const QByteArray &text, const QFont &font)
{
    // Only capital letters count, which is what hexText and the toUpper() calls here produce;
    // lower-case hex would be taken for a text without letters.
    const bool letters =
        std::any_of(text.begin(), text.end(), [](char c) { return c >= 'A' && c <= 'F'; });
    const QByteArray lead = letters ? QByteArray("A") : QByteArray();
    constexpr qsizetype kWindow = 64;
    std::vector<qint64> advances(static_cast<std::size_t>(text.size()));
    for (qsizetype start = 0; start < text.size(); start += kWindow) {
        // mid() stops at the end of the text, so the last window is shorter and its last character
        // has nothing after it, just as in the full line. With 100 characters the second window
        // starts at 64 and holds the remaining 36.
        QTextLayout layout(QString::fromLatin1(lead + text.mid(start, kWindow + 1)), font);
        layout.beginLayout();
        QTextLine line = layout.createLine();
        layout.endLayout();
        // Skips the leading letter when there is one: the first measured character is then at
        // position 1 of the layout, otherwise at 0.
        const int first = static_cast<int>(lead.size());
        // Up to 64 characters are recorded from a window though it may hold 65: the extra one is
        // there only for the kerning of the one before it, and is measured as the first of the
        // next window.
        for (qsizetype j = 0; j < kWindow && start + j < text.size(); ++j) {
            const int k = first + static_cast<int>(j);
            // The difference of two neighbouring boundaries is the advance, kerning included. Kept
            // as a whole number of 1/64 px, an advance of 7.5 px becomes 480, and hundreds of
            // thousands of them can be summed without drift.
            advances[static_cast<std::size_t>(start + j)] =
                qRound64(64 * (line.cursorToX(k + 1) - line.cursorToX(k)));
        }
    }
    return advances;
}

// Opens the box's menu as a right click in its middle would and returns it, or null when no menu
// came up, so callers check before use. sendEvent delivers at once, so the popup is already active
// on return. The caller closes it; cleanup() closes one that a failed test left open.
QMenu *openContextMenu(ui::ReceiveBox *box)
{
    const QPoint at(box->width() / 2, box->height() / 2);
    QContextMenuEvent event(QContextMenuEvent::Mouse, at, box->mapToGlobal(at));
    QCoreApplication::sendEvent(box, &event);
    return qobject_cast<QMenu *>(QApplication::activePopupWidget());
}

// Drops the separators, so that index 0 is the copy entry and index 1 the select-all entry
// wherever the tests pick one.
QList<QAction *> entries(QMenu *menu)
{
    QList<QAction *> list;
    for (QAction *a : menu->actions())
        if (!a->isSeparator())
            list << a;
    return list;
}

} // namespace

// Qt Test runs each private slot as a test and repeats it for each row of the matching _data slot.
// init() and cleanup() run around each row, so a row starts with an empty receive box, an empty
// text box of the same size and font above it, and the focus on neither. Most tests compare the
// box with that text box, with a QLineEdit, or with what QTextLayout computes, instead of with
// stored numbers or pictures.
class TestReceiveBox : public QObject
{
    Q_OBJECT
private slots:
    // Runs once before the first test, while init() and cleanup() run again for each data row.
    void initTestCase();
    void init();
    void cleanup();

    void appendKeepsEverythingInOrder_data();
    void appendKeepsEverythingInOrder();
    void caretBoundariesMatchTheTextEngine_data();
    void caretBoundariesMatchTheTextEngine();
    void caretBoundariesFarIntoALongText_data();
    void caretBoundariesFarIntoALongText();
    void looksLikeTheTextBoxBesideIt_data();
    void looksLikeTheTextBoxBesideIt();
    void sizedAndHandledLikeALineEdit();
    void fontChangeRemeasures();

    void keysMoveAndSelect_data();
    void keysMoveAndSelect();
    void clickPlacesTheCaret_data();
    void clickPlacesTheCaret();
    void shiftEndFromAPlacedCaret_data();
    void shiftEndFromAPlacedCaret();
    void dragAndDoubleClickSelect_data();
    void dragAndDoubleClickSelect();
    void selectAllAndCopy_data();
    void selectAllAndCopy();
    void keysSetThePrimarySelection_data();
    void keysSetThePrimarySelection();
    void caretAndViewWhileTextArrives_data();
    void caretAndViewWhileTextArrives();
    void readOnly_data();
    void readOnly();
    void contextMenuHasCopyAndSelectAll();
    void menuKeyOpensBelowTheText_data();
    void menuKeyOpensBelowTheText();
    void clearTextEmpties();

    // These two go through a whole window instead of the host widget that init() builds, though
    // init() still runs before them.
    void windowReceivesPastALineEditsLimit();
    void fullDiskIsSaidOnceAndKeepsEverything();

private:
    void fill(const QByteArray &text);
    QPoint boundaryPoint() const; // where the caret's boundary is, in the box
    void activate(QWidget *w);

    // Owns the three widgets below as their parent. The raw pointers dangle once cleanup() has
    // reset it, until init() sets them again.
    std::unique_ptr<QWidget> m_host;
    ui::TextBox *m_twin = nullptr; // the text box beside it, for comparison
    ui::ReceiveBox *m_box = nullptr;
    // Holds the focus when neither box should have it, and is the last stop in the Tab order.
    QPushButton *m_elsewhere = nullptr;
};

void TestReceiveBox::initTestCase()
{
    // Must come before any widget is made, so the boxes and the plain line edits are all built
    // under the same look. The cast is not null because QTEST_MAIN creates a QApplication in a
    // widgets program.
    ui::installApplicationLook(*qobject_cast<QApplication *>(QCoreApplication::instance()));
}

void TestReceiveBox::init()
{
    m_host = std::make_unique<QWidget>();
    // The boxes start at x = 10, so 20 extra pixels leave a margin of 10 on both sides. The height
    // of 90 takes in the button, which ends at 68 + 18 = 86.
    m_host->resize(kBoxSize.width() + 20, 90);
    const QFont font = ui::songFont(ui::FontStyle::Song10_5);
    m_twin = new ui::TextBox(m_host.get());
    // The twin gets the same size, font and x as the receive box and differs only in y, 10 against
    // 40, so pictures of the two can be compared pixel by pixel.
    m_twin->setGeometry(QRect(QPoint(10, 10), kBoxSize));
    m_twin->setFont(font);
    m_box = new ui::ReceiveBox(m_host.get());
    m_box->setGeometry(QRect(QPoint(10, 40), kBoxSize));
    m_box->setFont(font);
    m_elsewhere = new QPushButton(QStringLiteral("x"), m_host.get());
    m_elsewhere->setGeometry(10, 68, 30, 18);
    // The chain is twin, receive box, button. The Tab and Backtab steps in
    // sizedAndHandledLikeALineEdit rely on this order.
    QWidget::setTabOrder(m_twin, m_box);
    QWidget::setTabOrder(m_box, m_elsewhere);
    m_host->show();
    // Until the window is exposed, painting and input may not reach the boxes, and the results
    // would depend on timing.
    QVERIFY(QTest::qWaitForWindowExposed(m_host.get()));
    // Rows that do not ask for focus see both boxes without it.
    activate(m_elsewhere);
}

void TestReceiveBox::cleanup()
{
    // A check that fails returns from its test at once and may leave a menu open. It has to go
    // before its box is deleted, or it would take the input of the next row.
    if (QWidget *popup = QApplication::activePopupWidget())
        popup->close();
    m_host.reset();
}

// Gives w the keyboard focus and waits until it has it. setFocus() without a reason does not count
// as arriving by Tab, so it does not select the text. A check that fails in here marks the test as
// failed but returns only from this helper; the calling test goes on.
void TestReceiveBox::activate(QWidget *w)
{
    // hasFocus() is true only in the active window, so the window has to be activated before the
    // focus is checked.
    m_host->activateWindow();
    QVERIFY(QTest::qWaitForWindowActive(m_host.get()));
    w->setFocus();
    QTRY_VERIFY(w->hasFocus());
}

// Replaces the text in one append and leaves the caret at the end: clearing puts it at 0, which is
// the end of an empty text, and a caret at the end follows what arrives. Tests that start with
// Shift+Left or Shift+Home count on that.
void TestReceiveBox::fill(const QByteArray &text)
{
    m_box->clearText();
    appendHex(m_box, text);
    // length() counts characters, two for each byte received.
    QCOMPARE(m_box->length(), text.size());
}

// Gives a point in the box's own coordinates, on the boundary and at half the caret's height, so
// it can be compared with other boundaries and also be clicked. It moves with the view when the
// box scrolls.
QPoint TestReceiveBox::boundaryPoint() const
{
    // The caret is drawn one pixel left of its boundary.
    const QRect caret = m_box->cursorRect();
    return QPoint(caret.x() + 1, caret.center().y());
}

// ---- Text ----------------------------------------------------------------

void TestReceiveBox::appendKeepsEverythingInOrder_data()
{
    // The totals are in characters and are all even, since the box takes whole bytes of two
    // characters.
    QTest::addColumn<qsizetype>("total");
    QTest::addColumn<int>("largestChunk"); // in bytes, two characters each
    QTest::addColumn<quint32>("seed");
    // The chunk size is drawn from 0 to largestChunk bytes, so this row mixes empty appends with
    // single bytes.
    QTest::newRow("one byte at a time") << qsizetype(3000) << 1 << 11u;
    QTest::newRow("byte pairs, past a line edit's 32767") << qsizetype(40000) << 2 << 12u;
    QTest::newRow("mixed chunks, empty ones too") << qsizetype(300000) << 2500 << 13u;
    // 6 MiB and 4 characters are 3 MiB and 2 bytes: with storage pieces of 1 MiB, three are filled
    // and the last two bytes start a fourth.
    QTest::newRow("six megabytes") << qsizetype(6 * 1024 * 1024 + 4) << 35000 << 14u;
}

void TestReceiveBox::appendKeepsEverythingInOrder()
{
    QFETCH(qsizetype, total);
    QFETCH(int, largestChunk);
    QFETCH(quint32, seed);
    const QByteArray text = hexText(seed, total);
    // A generator of its own, seeded differently from the text (78 for seed 11), so that drawing
    // chunk sizes does not change the text.
    QRandomGenerator random(seed * 7 + 1);
    qsizetype done = 0;
    int appends = 0;
    while (done < total) {
        // bounded(n + 1) gives 0 to n, and doubling it keeps bytes whole. The minimum cuts the
        // last chunk to what is left, which is even as well. A chunk of 0 leaves `done` as it is
        // and the loop simply draws again.
        const qsizetype chunk =
            std::min<qsizetype>(total - done, 2 * random.bounded(largestChunk + 1)); // 0 too
        appendHex(m_box, QByteArrayView(text.constData() + done, chunk));
        done += chunk;
        QCOMPARE(m_box->length(), done);
        if (++appends % 64 == 0)
            QCoreApplication::processEvents(); // paint in between
    }
    QCoreApplication::processEvents();
    // An empty result from difference() means the two are equal; otherwise its text becomes the
    // failure message.
    const QString diff = difference(m_box->bytes(), text);
    QVERIFY2(diff.isEmpty(), qPrintable(diff));
    QVERIFY(m_box->wholeText() == QString::fromLatin1(text));
    // The same text again, read by name through the meta-object, as code that knows only a QObject
    // would read it.
    QVERIFY(m_box->property("text").toString() == QString::fromLatin1(text));
    // Nobody moved the caret, so it followed the end all the way.
    QCOMPARE(m_box->cursorPosition(), total);
    QVERIFY(!m_box->hasSelectedText());
}

// ---- Geometry and look -----------------------------------------------------

void TestReceiveBox::caretBoundariesMatchTheTextEngine_data()
{
    // The text is given as a list because the split matters: the box measures as it goes, and the
    // result must be the same as for the whole text laid out at once.
    QTest::addColumn<QList<QByteArray>>("chunks");
    QTest::addColumn<bool>("clearAfterFirst");
    QTest::newRow("letters and digits") << QList<QByteArray>{hexText(21, 56)} << false;
    QTest::newRow("letters and digits, in pieces")
        << QList<QByteArray>{hexText(22, 10), hexText(23, 2), hexText(24, 30)} << false;
    QTest::newRow("digits only") << QList<QByteArray>{hexText(25, 60, "0123456789")} << false;
    // The first 40 digits are measured while the text has no letter; the A in the second chunk
    // then changes the width of digits already placed.
    QTest::newRow("digits, then a letter")
        << QList<QByteArray>{hexText(26, 40, "0123456789"), "0A", hexText(27, 6, "0123456789")}
        << false;
    // Clearing has to forget that the text ever had letters, or the new digits would keep the
    // widths they take beside them.
    QTest::newRow("digits only after a text with letters was cleared")
        << QList<QByteArray>{"ABCDEF", hexText(28, 50, "0123456789")} << true;
    QTest::newRow("every pair") << QList<QByteArray>{"00112233445566778899AABBCCDDEEFF",
                                                     "0F1E2D3C4B5A69788796A5B4C3D2E1F0"}
                                << false;
}

void TestReceiveBox::caretBoundariesMatchTheTextEngine()
{
    QFETCH(QList<QByteArray>, chunks);
    QFETCH(bool, clearAfterFirst);
    QByteArray text;
    for (qsizetype k = 0; k < chunks.size(); ++k) {
        appendHex(m_box, chunks[k]);
        text += chunks[k];
        // Only the first chunk is thrown away, and the expected text is emptied with it, so `text`
        // stays equal to what the box should hold.
        if (k == 0 && clearAfterFirst) {
            m_box->clearText();
            text.clear();
        }
    }
    QCOMPARE(m_box->bytes(), text);
    // The expected boundaries come from the complete text in one layout, so kerning across the
    // joins between chunks is part of what is compared.
    const std::vector<int> want = engineBoundaries(text, m_box->font());
    QVERIFY2(want.back() < m_box->width() - 8, "the text must fit: no scrolling here");
    // With the caret at 0, boundaryPoint() gives the left margin. Taking it off each later
    // position leaves pure text offsets, so the frame and margin need not be known here.
    m_box->setCursorPosition(0);
    const int origin = boundaryPoint().x();
    for (qsizetype i = 0; i <= text.size(); ++i) {
        m_box->setCursorPosition(i);
        QCOMPARE(m_box->cursorPosition(), i);
        QCOMPARE(boundaryPoint().x() - origin, want[static_cast<std::size_t>(i)]);
        // The way back: the point on a boundary must map to the same index that the caret was set
        // to.
        QCOMPARE(m_box->cursorPositionAt(boundaryPoint()), i);
    }
}

void TestReceiveBox::caretBoundariesFarIntoALongText_data()
{
    QTest::addColumn<QByteArray>("text");
    // Each piece size in the table is even, so a piece ends on a whole byte.
    QTest::addColumn<int>("piece");  // characters a piece, as the line delivers them
    QTest::addColumn<bool>("paint"); // whether the box paints after each piece
    // The box's own font, or a family whose digits and letters differ in
    // width (every byte then takes its own advances).
    QTest::addColumn<QString>("family");
    // Long enough for several blocks of kept positions, with a block boundary
    // among the characters in view at the end.
    QTest::newRow("letters and digits") << hexText(31, 256 * 7 + 30) << 38 << false << QString();
    // 256 * 9 + 6 is 2310 characters, so the last multiple of 256, 2304, lies 6 characters before
    // the end and well inside the view.
    QTest::newRow("digits only") << hexText(32, 256 * 9 + 6, "0123456789") << 38 << false
                                 << QString();
    // 1319 digits and the letter make 1320 characters. Pieces of 38 put the letter at the end of
    // the last piece, which has 28 characters, after 34 pieces of digits alone. The last multiple
    // of 256 is 1280, 40 characters before the end.
    QTest::newRow("one letter at the very end")
        << hexText(33, 256 * 5 + 39, "0123456789") + QByteArray("C") << 38 << false << QString();
    // The bytes are stored in 1 MiB pieces (two characters each); the view
    // at the end spans two.
    QTest::newRow("across a storage piece")
        << hexText(34, 2 * ui::ReceiveStore::kChunk + 30) << 38 << false << QString();
    // Measured segments of digits only, then the first letter: every digit
    // before it takes the width it has beside letters.
    QTest::newRow("digits over measured segments, then a letter")
        << hexText(35, 3 * (1 << 18) + 7, "0123456789") + QByteArray("E") << 38 << false
        << QString();
    // Painted as it arrives: the positions kept for the view at the end are
    // carried on with each piece, over segments and in both shapings.
    QTest::newRow("painted as it arrives, over segments")
        << hexText(36, 2 * (1 << 18) + 302) << 1030 << true << QString();
    // 263146 characters in pieces of 514 make 511 full pieces of digits, each painted, and a last
    // one of 492 that ends in the letter. Positions kept from the digits-only paintings are then
    // out of date and must be replaced.
    QTest::newRow("digits painted as they arrive, then a letter")
        << hexText(37, (1 << 18) + 1001, "0123456789") + QByteArray("B") << 514 << true
        << QString();
    const QString proportional = QStringLiteral("Noto Sans CJK SC");
    QTest::newRow("letters and digits, proportional")
        << hexText(38, 256 * 7 + 30) << 38 << false << proportional;
    // The same 263146 characters without a letter, so the text stays in the digits-only shaping to
    // its end.
    QTest::newRow("digits painted as they arrive, proportional")
        << hexText(40, (1 << 18) + 1002, "0123456789") << 514 << true << proportional;
    QTest::newRow("digits painted as they arrive, then a letter, proportional")
        << hexText(39, (1 << 18) + 1001, "0123456789") + QByteArray("B") << 514 << true
        << proportional;
}

void TestReceiveBox::caretBoundariesFarIntoALongText()
{
    QFETCH(QByteArray, text);
    QFETCH(int, piece);
    QFETCH(bool, paint);
    QFETCH(QString, family);
    // A row with a family runs twice: the test starts its own program again for just this row,
    // judges the result and returns. In the child inChild() is true, so the same function passes
    // this block and does the real work below.
    if (!family.isEmpty() && !testsupport::PrivateFonts::inChild()) {
        // Another face is read from the files the build depends on alone,
        // in a child of this test that sees just them and the Song face.
        const testsupport::PrivateFonts fonts(QStringList{testsupport::kSungtiFile}
                                              + testsupport::kNotoSansFiles);
        QVERIFY2(fonts.isValid(), qPrintable(fonts.error()));
        QProcess child;
        // Standard error joins standard output, so one read yields the child's whole report for
        // the messages below.
        child.setProcessChannelMode(QProcess::MergedChannels);
        // Qt Test takes "function:row" as an argument and runs only that row, so the child does
        // not go through the whole test program.
        fonts.start(child,
                    {QStringLiteral("%1:%2").arg(QString::fromLatin1(QTest::currentTestFunction()),
                                                 QString::fromLatin1(QTest::currentDataTag()))});
        QVERIFY(child.waitForFinished(120000));
        const QString output = QString::fromLocal8Bit(child.readAll());
        // A Qt Test program exits with the number of failed tests, so 0 means that none failed.
        QVERIFY2(child.exitStatus() == QProcess::NormalExit && child.exitCode() == 0,
                 qPrintable(output));
        // Exit code 0 alone does not show that the row ran, since a skipped row ends with 0 too.
        // The PASS line with this function and row name does.
        QVERIFY2(output.contains(QStringLiteral("PASS   : TestReceiveBox::%1(%2)")
                                     .arg(QString::fromLatin1(QTest::currentTestFunction()),
                                          QString::fromLatin1(QTest::currentDataTag()))),
                 qPrintable(output));
        return;
    }
    if (!family.isEmpty()) {
        QFont font(family);
        font.setPixelSize(14);
        // QFont silently falls back to another family when the one asked for is not there.
        // QFontInfo tells which one is really used, so the row cannot pass with the wrong font.
        QCOMPARE(QFontInfo(font).family(), family);
        m_box->setFont(font);
    }
    // Arrives in pieces, as it does from the line.
    for (qsizetype at = 0; at < text.size(); at += piece) {
        appendHex(m_box, text.mid(at, piece));
        // repaint() paints before it returns. update() would only schedule it, and many pieces
        // would share one painting.
        if (paint)
            m_box->repaint();
    }
    QCOMPARE(m_box->bytes(), text);
    const qsizetype n = text.size();
    std::vector<int> want; // the engine's boundaries, in pixels
    // The sum stays in whole 1/64 px and is rounded only where a boundary is stored. Three
    // advances of 7.5 px are 3 * 480 = 1440, which is 22.5 px and rounds to 23; adding up advances
    // rounded to 8 would give 24.
    qint64 x = 0;
    want.push_back(0);
    for (qint64 advance : engineAdvances(text, m_box->font())) {
        x += advance;
        want.push_back(static_cast<int>(qRound64(x / 64.0)));
    }
    QCOMPARE(m_box->cursorPosition(), n);
    // The text was appended with the caret following, so this is the boundary after the last
    // character, as the view at the end shows it.
    const int end = boundaryPoint().x();
    // The caret must be inside the box, or the positions measured from it below would not be on
    // screen.
    QVERIFY(m_box->cursorRect().x() > 0 && m_box->cursorRect().x() < m_box->width());
    // Moving the caret within the view does not scroll, so every boundary in
    // view sits where the engine puts it relative to the end.
    int checked = 0;
    for (qsizetype i = n; i >= 0; --i) {
        // This x is a place in the box and hides the running sum above. With the end drawn at 580,
        // a total width of 5000 and boundary i at 4970, it is 580 - 30 = 550.
        const int x = end - (want.back() - want[static_cast<std::size_t>(i)]);
        if (x < 4)
            break;
        // Runs from the end towards the left and stops before a boundary nearer than 4 px to the
        // left edge, where the view might have to scroll.
        m_box->setCursorPosition(i);
        QCOMPARE(boundaryPoint().x(), x);
        QCOMPARE(m_box->cursorPositionAt(QPoint(x, boundaryPoint().y())), i);
        ++checked;
    }
    // Guards against a loop that ends early and checks little. More than 40 means at least the 41
    // boundaries from n back to n - 40, which in the row of 1320 characters just reaches 1280.
    QVERIFY(checked > 40);
}

void TestReceiveBox::looksLikeTheTextBoxBesideIt_data()
{
    QTest::addColumn<QByteArray>("text");
    // The caret is set before the selection, so it also decides from which side the view comes.
    QTest::addColumn<int>("caret");         // -1: where appending left it (the end)
    QTest::addColumn<int>("selectionFrom"); // -1: no selection
    QTest::addColumn<int>("selectionLength");
    QTest::addColumn<bool>("focused");

    const QByteArray shortText = "0110001A0001000FD8";
    // 16 characters 50 times, 800 in all, so that the text is wider than the box and scrolling is
    // part of the comparison.
    const QByteArray longText = QByteArray("0123456789ABCDEF").repeated(50);
    QTest::newRow("empty") << QByteArray() << -1 << -1 << 0 << false;
    QTest::newRow("empty, focused") << QByteArray() << -1 << -1 << 0 << true;
    QTest::newRow("short") << shortText << -1 << -1 << 0 << false;
    QTest::newRow("short, caret at the start, focused") << shortText << 0 << -1 << 0 << true;
    QTest::newRow("short, caret inside, focused") << shortText << 7 << -1 << 0 << true;
    QTest::newRow("digits only") << QByteArray("0011223344556677") << -1 << -1 << 0 << false;
    QTest::newRow("long, at the end") << longText << -1 << -1 << 0 << false;
    QTest::newRow("long, at the end, focused") << longText << -1 << -1 << 0 << true;
    QTest::newRow("long, caret at the start") << longText << 0 << -1 << 0 << false;
    QTest::newRow("long, caret in the middle, focused") << longText << 400 << -1 << 0 << true;
    QTest::newRow("selection") << shortText << -1 << 3 << 9 << false;
    QTest::newRow("selection, focused") << shortText << -1 << 3 << 9 << true;
    // Caret 0 first brings the view to the start in both boxes; the selection then covers
    // characters 20 to 59, with the caret at its end.
    QTest::newRow("selection in a long text") << longText << 0 << 20 << 40 << true;
}

// Puts the text box and the receive box through the same steps and compares their pictures pixel
// by pixel.
void TestReceiveBox::looksLikeTheTextBoxBesideIt()
{
    QFETCH(QByteArray, text);
    QFETCH(int, caret);
    QFETCH(int, selectionFrom);
    QFETCH(int, selectionLength);
    QFETCH(bool, focused);
    // The same steps on both, each painted after every step: a line edit
    // scrolls when it paints.
    m_twin->setText(QString::fromLatin1(text));
    fill(text);
    // grab() paints the widget at once into a picture, without waiting for the event loop. The
    // picture is dropped here; what counts is that the line edit has now scrolled to its caret.
    m_twin->grab();
    if (caret >= 0) {
        m_twin->setCursorPosition(caret);
        m_box->setCursorPosition(caret);
        m_twin->grab();
    }
    if (selectionFrom >= 0) {
        m_twin->setSelection(selectionFrom, selectionLength);
        m_box->setSelection(selectionFrom, selectionLength);
    }
    // Only one widget can have the focus, so the twin is pictured with it first, and then the
    // focus moves on and the box is pictured. Focus given by activate() leaves the selection of
    // the row in place.
    if (focused)
        activate(m_twin);
    const QImage want = m_twin->grab().toImage();
    if (focused)
        activate(m_box);
    const QImage got = m_box->grab().toImage();
    // Images of different size are unequal too; checking the size first gives a clearer message
    // for that case.
    QCOMPARE(got.size(), want.size());
    if (got != want) {
        want.save(QDir::temp().filePath("receivebox-want.png"));
        got.save(QDir::temp().filePath("receivebox-got.png"));
    }
    QVERIFY2(got == want, "differs from the text box; both saved in the temporary directory");
}

void TestReceiveBox::sizedAndHandledLikeALineEdit()
{
    // Is not shown at all: its size hints depend on the font and the style, and those are all that
    // is compared.
    QLineEdit edit;
    edit.setFont(m_box->font());
    QCOMPARE(m_box->sizeHint(), edit.sizeHint());
    QCOMPARE(m_box->minimumSizeHint(), edit.minimumSizeHint());
    QCOMPARE(m_box->sizePolicy(), edit.sizePolicy());
    QCOMPARE(m_box->focusPolicy(), Qt::StrongFocus);
    QCOMPARE(m_box->cursor().shape(), Qt::IBeamCursor);
    QCOMPARE(m_box->property("readOnly").toBool(), true);
    // inherits() compares the class name from the meta-object, so this holds only while the class
    // keeps its namespace and its Q_OBJECT.
    QVERIFY(m_box->inherits("ui::ReceiveBox"));

    // Tab arrives here from the box before it, and selects everything as
    // arriving in a line edit by Tab does.
    fill("0102030405");
    m_twin->setText("AB");
    activate(m_twin);
    // A real Tab key, unlike activate(): the way the focus arrives decides whether the text is
    // selected.
    QTest::keyClick(m_twin, Qt::Key_Tab);
    QTRY_VERIFY(m_box->hasFocus());
    QCOMPARE(m_box->selectedText(), QStringLiteral("0102030405"));
    QTest::keyClick(m_box, Qt::Key_Tab);
    QTRY_VERIFY(m_elsewhere->hasFocus());
    QVERIFY(!m_box->hasSelectedText()); // leaving deselects
    // Arriving backwards selects everything just as arriving by Tab does.
    QTest::keyClick(m_elsewhere, Qt::Key_Backtab);
    QTRY_VERIFY(m_box->hasFocus());
    QCOMPARE(m_box->selectedText(), QStringLiteral("0102030405"));
}

void TestReceiveBox::fontChangeRemeasures()
{
    const QByteArray text = hexText(41, 40);
    // The text is first measured in the font from init(), so the font set below has to replace
    // positions that already exist.
    fill(text);
    QFont font = ui::songFont(ui::FontStyle::Song12Bold);
    m_box->setFont(font);
    QLineEdit edit;
    edit.setFont(font);
    QCOMPARE(m_box->sizeHint(), edit.sizeHint());
    // Computed in the new font; a box that kept old advances would differ more with each
    // character.
    const std::vector<int> want = engineBoundaries(text, font);
    m_box->setCursorPosition(0);
    const int origin = boundaryPoint().x();
    for (qsizetype i = 0; i <= text.size(); ++i) {
        m_box->setCursorPosition(i);
        QCOMPARE(boundaryPoint().x() - origin, want[static_cast<std::size_t>(i)]);
    }
    // And what arrives later is measured in the new font too.
    appendHex(m_box, "FF00");
    // The longer text is laid out as a whole, so the kerning between the old last character and
    // the new first one is included.
    const std::vector<int> more = engineBoundaries(text + "FF00", font);
    m_box->setCursorPosition(text.size() + 4);
    QCOMPARE(boundaryPoint().x() - origin, more.back());
}

// ---- Operator ----------------------------------------------------------------

void TestReceiveBox::keysMoveAndSelect_data()
{
    // QTestEventList stores key events, so a whole sequence of keys fits in one column and is
    // played back by simulate().
    QTest::addColumn<QTestEventList>("keys");
    QTest::addColumn<qsizetype>("cursor");
    QTest::addColumn<QString>("selected");
    // Turns a list of key and modifier pairs into such a sequence, one press and release for each
    // pair.
    auto keys = [](std::initializer_list<std::pair<Qt::Key, Qt::KeyboardModifiers>> list) {
        QTestEventList events;
        for (const auto &[key, modifiers] : list)
            events.addKeyClick(key, modifiers);
        return events;
    };
    const Qt::KeyboardModifiers none = Qt::NoModifier;
    const Qt::KeyboardModifiers shift = Qt::ShiftModifier;
    const Qt::KeyboardModifiers ctrl = Qt::ControlModifier;
    // The text is 0123456789ABCDEF.
    QTest::newRow("Home") << keys({{Qt::Key_Home, none}}) << qsizetype(0) << "";
    // Home first, because the caret stands at the end after fill(); rows without it start from
    // position 16.
    QTest::newRow("Home, Right x3") << keys(
        {{Qt::Key_Home, none}, {Qt::Key_Right, none}, {Qt::Key_Right, none}, {Qt::Key_Right, none}})
                                    << qsizetype(3) << "";
    QTest::newRow("Home, Right x3, Shift+End") << keys({{Qt::Key_Home, none},
                                                        {Qt::Key_Right, none},
                                                        {Qt::Key_Right, none},
                                                        {Qt::Key_Right, none},
                                                        {Qt::Key_End, shift}})
                                               << qsizetype(16) << "3456789ABCDEF";
    // From 16 two steps left lead to 14, with the anchor still at 16, so "EF" is selected.
    QTest::newRow("Shift+Left x2 from the end")
        << keys({{Qt::Key_Left, shift}, {Qt::Key_Left, shift}}) << qsizetype(14) << "EF";
    QTest::newRow("Shift+Home from the end")
        << keys({{Qt::Key_Home, shift}}) << qsizetype(0) << "0123456789ABCDEF";
    // Three Shift+Right select 0 to 3. A plain Right then drops the selection and leaves the caret
    // at its end, 3, without going one further to 4.
    QTest::newRow("Right ends a selection at its end") << keys({{Qt::Key_Home, none},
                                                                {Qt::Key_Right, shift},
                                                                {Qt::Key_Right, shift},
                                                                {Qt::Key_Right, shift},
                                                                {Qt::Key_Right, none}})
                                                       << qsizetype(3) << "";
    QTest::newRow("Left ends a selection at its start")
        << keys({{Qt::Key_Home, shift}, {Qt::Key_Left, none}}) << qsizetype(0) << "";
    // The anchor is at 4. Two steps right reach 6, three back reach 3, so the caret has crossed
    // the anchor and the selection is the one character between 3 and 4, a "3".
    QTest::newRow("Shift+Right then back past the anchor") << keys({{Qt::Key_Home, none},
                                                                    {Qt::Key_Right, none},
                                                                    {Qt::Key_Right, none},
                                                                    {Qt::Key_Right, none},
                                                                    {Qt::Key_Right, none},
                                                                    {Qt::Key_Right, shift},
                                                                    {Qt::Key_Right, shift},
                                                                    {Qt::Key_Left, shift},
                                                                    {Qt::Key_Left, shift},
                                                                    {Qt::Key_Left, shift}})
                                                           << qsizetype(3) << "3";
    QTest::newRow("Left stops at the start")
        << keys({{Qt::Key_Home, none}, {Qt::Key_Left, none}}) << qsizetype(0) << "";
    QTest::newRow("Right stops at the end") << keys({{Qt::Key_Right, none}}) << qsizetype(16) << "";
    QTest::newRow("Ctrl+Home, Ctrl+End")
        << keys({{Qt::Key_Home, ctrl}, {Qt::Key_End, ctrl}}) << qsizetype(16) << "";
    // Home moves the caret to 0 before Ctrl+A, so the 16 expected afterwards shows that selecting
    // all moves the caret to the end.
    QTest::newRow("Ctrl+A") << keys({{Qt::Key_Home, none}, {Qt::Key_A, ctrl}}) << qsizetype(16)
                            << "0123456789ABCDEF";
}

void TestReceiveBox::keysMoveAndSelect()
{
    QFETCH(QTestEventList, keys);
    QFETCH(qsizetype, cursor);
    QFETCH(QString, selected);
    fill("0123456789ABCDEF");
    activate(m_box);
    keys.simulate(m_box);
    QCOMPARE(m_box->cursorPosition(), cursor);
    QCOMPARE(m_box->selectedText(), selected);
    // Checked separately, so that hasSelectedText() and selectedText() cannot disagree about an
    // empty selection.
    QCOMPARE(m_box->hasSelectedText(), !selected.isEmpty());
    QCOMPARE(m_box->bytes(), QByteArray("0123456789ABCDEF"));
}

void TestReceiveBox::clickPlacesTheCaret_data()
{
    QTest::addColumn<qsizetype>("total");
    QTest::newRow("a line") << qsizetype(60);
    QTest::newRow("300 thousand characters") << qsizetype(300000);
    // Four million characters are 2 MiB of stored bytes, so clicks also have to be found beyond
    // the first storage piece.
    QTest::newRow("four million characters") << qsizetype(4 * 1024 * 1024);
}

void TestReceiveBox::clickPlacesTheCaret()
{
    QFETCH(qsizetype, total);
    fill(hexText(51, total));
    activate(m_box);
    // A fixed seed of its own: each run tries the same 30 positions for a given length.
    QRandomGenerator random(52);
    for (int k = 0; k < 30; ++k) {
        // The upper limit of bounded() is left out, so total + 1 lets p be any boundary from 0 to
        // the very end.
        const qsizetype p = random.bounded(static_cast<qint64>(total + 1));
        // Coming from the end puts p at the left of the view (or the text
        // fits and nothing scrolls).
        m_box->setCursorPosition(p == total ? 0 : total);
        m_box->setCursorPosition(p);
        // Remembers where p shows in the present view. The clicks below are aimed at this point,
        // which is right only as long as the view stays where it is.
        const QPoint at = boundaryPoint();
        // A pixel either side of the boundary is still nearest to it.
        for (int dx : {0, -1, 1}) {
            // At the end there is no boundary to the right, so the caret goes to the left one
            // instead. Moving it away matters: otherwise the position would be right even if the
            // click did nothing.
            m_box->setCursorPosition(p == total ? p - 1 : p + 1); // next door, same view
            QTest::mouseClick(m_box, Qt::LeftButton, {}, at + QPoint(dx, 0));
            QCOMPARE(m_box->cursorPosition(), p);
            QVERIFY(!m_box->hasSelectedText());
            QCOMPARE(boundaryPoint(), at);
        }
        // Shift+click extends from the caret to the clicked boundary.
        const qsizetype q = std::min(p + 3, total);
        // Visits q only to learn its pixel position and then returns to p. The next check proves
        // that the view did not scroll on the way, so both points belong to the same view.
        m_box->setCursorPosition(q);
        const QPoint atQ = boundaryPoint();
        m_box->setCursorPosition(p);
        QCOMPARE(boundaryPoint(), at);
        QTest::mouseClick(m_box, Qt::LeftButton, Qt::ShiftModifier, atQ);
        QCOMPARE(m_box->cursorPosition(), q);
        // When p is the end, q equals p: nothing is selected, the start is then -1 and the length
        // 0. With 60 characters and p = 59, q is 60 and one character is selected from 59.
        QCOMPARE(m_box->selectionStart(), q > p ? p : qsizetype(-1));
        QCOMPARE(m_box->selectionLength(), q - p);
        // Not taken for a double-click by the next round.
        QTest::qWait(QApplication::doubleClickInterval() / 10);
    }
}

void TestReceiveBox::shiftEndFromAPlacedCaret_data()
{
    // In each row `placed` is below the total, so the boundary one to its right exists.
    QTest::addColumn<qsizetype>("total");
    QTest::addColumn<qsizetype>("placed");
    QTest::newRow("short, from inside") << qsizetype(40) << qsizetype(7);
    QTest::newRow("short, from the start") << qsizetype(40) << qsizetype(0);
    QTest::newRow("a megabyte, from near the start") << qsizetype(1 << 20) << qsizetype(12);
    QTest::newRow("a megabyte, from the middle") << qsizetype(1 << 20) << qsizetype(1 << 19);
}

void TestReceiveBox::shiftEndFromAPlacedCaret()
{
    QFETCH(qsizetype, total);
    QFETCH(qsizetype, placed);
    const QByteArray text = hexText(61, total);
    fill(text);
    activate(m_box);
    // Where `placed` shows with the view coming from the end...
    m_box->setCursorPosition(placed);
    const QPoint at = boundaryPoint();
    // ...and the caret next door, in the same view, before the click.
    m_box->setCursorPosition(placed + 1);
    // The click, not setCursorPosition, sets the anchor here: Shift+End has to extend from where
    // the mouse put the caret.
    QTest::mouseClick(m_box, Qt::LeftButton, {}, at);
    QCOMPARE(m_box->cursorPosition(), placed);
    QTest::keyClick(m_box, Qt::Key_End, Qt::ShiftModifier);
    QCOMPARE(m_box->cursorPosition(), total);
    // The start must still be the clicked place although the view may have moved across the whole
    // text to show the end.
    QCOMPARE(m_box->selectionStart(), placed);
    QVERIFY(m_box->selectedText() == QString::fromLatin1(text.mid(placed)));
    // Copies what Shift+End selected, so the clipboard must hold the text from the clicked place
    // to the end, up to a megabyte of it.
    QTest::keyClick(m_box, Qt::Key_C, Qt::ControlModifier);
    QVERIFY(QGuiApplication::clipboard()->text() == QString::fromLatin1(text.mid(placed)));
}

void TestReceiveBox::dragAndDoubleClickSelect_data()
{
    QTest::addColumn<QByteArray>("text");
    QTest::addColumn<int>("at");
    QTest::addColumn<QString>("word"); // what a double-click at `at` selects
    // Hex digits and letters form one word without a break, so a double-click anywhere in it takes
    // all 18 characters.
    QTest::newRow("hex: the whole run")
        << QByteArray("0110001A0001000FD8") << 5 << "0110001A0001000FD8";
}

void TestReceiveBox::dragAndDoubleClickSelect()
{
    QFETCH(QByteArray, text);
    QFETCH(int, at);
    QFETCH(QString, word);
    fill(text);
    activate(m_box);
    // Finding a point moves the caret, so all four points are collected before the drag starts.
    // They stay valid together because the short text fits and nothing scrolls.
    auto pointAt = [this](qsizetype p) {
        m_box->setCursorPosition(p);
        return boundaryPoint();
    };
    const QPoint p1 = pointAt(1), p2 = pointAt(2), p6 = pointAt(6), pAt = pointAt(at);
    // Drag from 2 to 6, then back to 1 past where it started.
    QTest::mousePress(m_box, Qt::LeftButton, {}, p2);
    QTest::mouseMove(m_box, p6);
    QCOMPARE(m_box->selectedText(), QString::fromLatin1(text.mid(2, 4)));
    // The anchor stays at 2 while the mouse goes back to 1, so the selection turns round and holds
    // the one character between them.
    QTest::mouseMove(m_box, p1);
    QTest::mouseRelease(m_box, Qt::LeftButton, {}, p1);
    QCOMPARE(m_box->selectedText(), QString::fromLatin1(text.mid(1, 1)));
    QCOMPARE(m_box->cursorPosition(), qsizetype(1));
    // Waits out the double-click time, so the press that began the drag is not counted together
    // with the clicks that follow.
    QTest::qWait(QApplication::doubleClickInterval() + 50);

    // Double-click just inside the character at `at`.
    const QPoint inside = pAt + QPoint(2, 0);
    // Two pixels right of the boundary is inside the character and still nearest to `at`.
    QTest::mouseDClick(m_box, Qt::LeftButton, {}, inside);
    QCOMPARE(m_box->selectedText(), word);
    // A third click soon after selects everything.
    QTest::mouseClick(m_box, Qt::LeftButton, {}, inside);
    QCOMPARE(m_box->selectedText(), QString::fromLatin1(text));
    QCOMPARE(m_box->bytes(), text);
}

void TestReceiveBox::selectAllAndCopy_data()
{
    QTest::addColumn<qsizetype>("total");
    QTest::addColumn<QString>("way");
    // Three ways with two sizes each, and one more row below, make seven rows. The size of 3 MiB
    // characters is far past what a line edit holds.
    for (const char *way : {"Ctrl+A, Ctrl+C", "Ctrl+A, Ctrl+Insert", "menu"}) {
        QTest::addRow("a line, %s", way) << qsizetype(30) << way;
        QTest::addRow("three megabytes, %s", way) << qsizetype(3 * 1024 * 1024) << way;
    }
    QTest::newRow("past a line edit's limit, menu") << qsizetype(40000) << "menu";
}

void TestReceiveBox::keysSetThePrimarySelection_data()
{
    // Key and modifiers travel as plain integers and are cast back where the key is pressed.
    QTest::addColumn<int>("key");
    QTest::addColumn<int>("modifiers");
    QTest::newRow("Ctrl+A") << int(Qt::Key_A) << int(Qt::ControlModifier);
    QTest::newRow("Shift+Home") << int(Qt::Key_Home) << int(Qt::ShiftModifier);
    QTest::newRow("Shift+Left") << int(Qt::Key_Left) << int(Qt::ShiftModifier);
    // Before the key the caret is at 33 and the anchor at 34, so Shift+End crosses the anchor and
    // selects from 34 to 40. Shift+Home selects 0 to 34 from the same state, and Shift+Left two
    // characters.
    QTest::newRow("Shift+End") << int(Qt::Key_End) << int(Qt::ShiftModifier);
    QTest::newRow("Ctrl+Shift+Left")
        << int(Qt::Key_Left) << int(Qt::ControlModifier | Qt::ShiftModifier);
}

// A selection made by keys goes to the X11 primary selection, as the line
// edit beside the box puts its own there.
void TestReceiveBox::keysSetThePrimarySelection()
{
    QFETCH(int, key);
    QFETCH(int, modifiers);
    QClipboard *clipboard = QGuiApplication::clipboard();
    // Not each platform has a second clipboard for selections; there the test is reported as
    // skipped, not as passed.
    if (!clipboard->supportsSelection())
        QSKIP("this platform has no primary selection (run it under X11)");
    const QByteArray text = hexText(5, 40);
    appendHex(m_box, text);
    m_twin->setText(QString::fromLatin1(text));
    // What each holds selected, and the primary selection, after the key.
    QStringList seen[2];
    // The line edit goes first and the receive box second, so seen[0] becomes the model for
    // seen[1].
    for (QWidget *w : {static_cast<QWidget *>(m_twin), static_cast<QWidget *>(m_box)}) {
        activate(w);
        // From the end, 40, six steps left lead to 34 and Shift+Left to 33. A selection exists
        // before the key under test, which has to change it and hand over the new one.
        QTest::keyClick(w, Qt::Key_End);
        for (int i = 0; i < 6; ++i)
            QTest::keyClick(w, Qt::Key_Left);
        QTest::keyClick(w, Qt::Key_Left, Qt::ShiftModifier);
        // A known text in the primary selection, so that a key which does not put its selection
        // there cannot pass on what an earlier key left.
        clipboard->setText(QStringLiteral("before"), QClipboard::Selection);
        QTest::keyClick(w, static_cast<Qt::Key>(key), Qt::KeyboardModifiers(modifiers));
        const QString selected = w == m_box ? m_box->selectedText() : m_twin->selectedText();
        QVERIFY(!selected.isEmpty());
        // The clipboard may pass through another process, so the check is repeated for a while
        // with the event loop running.
        QTRY_COMPARE(clipboard->text(QClipboard::Selection), selected);
        // The comparison gives 0 for the line edit and 1 for the receive box, which picks the
        // slot.
        seen[w == m_box] = {selected, clipboard->text(QClipboard::Selection)};
    }
    QCOMPARE(seen[1], seen[0]);
}

void TestReceiveBox::selectAllAndCopy()
{
    QFETCH(qsizetype, total);
    QFETCH(QString, way);
    const QByteArray text = hexText(71, total);
    // Pieces of 4096 characters are 2048 bytes each; mid() shortens the last one.
    for (qsizetype at = 0; at < total; at += 4096)
        appendHex(m_box, text.mid(at, 4096));
    activate(m_box);
    // With the caret in the middle, selecting all has to reach out to both sides of it.
    m_box->setCursorPosition(total / 2);
    // Replaced by a successful copy; without it, text left by an earlier row could look like one.
    QGuiApplication::clipboard()->setText(QStringLiteral("before"));
    if (way == QLatin1String("menu")) {
        QMenu *menu = openContextMenu(m_box);
        QVERIFY(menu);
        entries(menu).at(1)->trigger(); // 全选
        menu->close();
        // The menu is opened a second time because copy was disabled when the first was built,
        // with nothing selected, and trigger() does nothing on a disabled entry.
        menu = openContextMenu(m_box);
        QVERIFY(menu);
        entries(menu).at(0)->trigger(); // 复制
        menu->close();
    } else {
        QTest::keyClick(m_box, Qt::Key_A, Qt::ControlModifier);
        if (way.endsWith(QLatin1String("Insert")))
            QTest::keyClick(m_box, Qt::Key_Insert, Qt::ControlModifier);
        else
            QTest::keyClick(m_box, Qt::Key_C, Qt::ControlModifier);
    }
    QCOMPARE(m_box->selectionLength(), total);
    const QString copied = QGuiApplication::clipboard()->text();
    // The length first: a copy that was cut short is then reported by its two sizes.
    QCOMPARE(copied.size(), total);
    QVERIFY(copied == QString::fromLatin1(text));
}

void TestReceiveBox::caretAndViewWhileTextArrives_data()
{
    // `follows` says whether the caret is at the end after the placement. Then it must move with
    // the text that arrives; otherwise neither caret nor view may move.
    QTest::addColumn<QString>("placement");
    QTest::addColumn<bool>("follows");
    QTest::newRow("caret at the end") << "end" << true;
    QTest::newRow("select all: the selection grows") << "all" << true;
    QTest::newRow("Shift+End from inside: the selection grows") << "shift-end" << true;
    QTest::newRow("caret placed inside") << "inside" << false;
    QTest::newRow("caret placed at the start") << "start" << false;
    QTest::newRow("selection inside") << "selection" << false;
    // Everything is selected here too, but the caret is at the start and the anchor at the end, so
    // the selection must not grow.
    QTest::newRow("selection back from the end") << "shift-home" << false;
}

void TestReceiveBox::caretAndViewWhileTextArrives()
{
    QFETCH(QString, placement);
    QFETCH(bool, follows);
    const QByteArray first = hexText(81, 5000);
    fill(first);
    activate(m_box);
    // Serves as the place to click and lends its height to the probes at the two edges.
    const QPoint middle(m_box->width() / 2, m_box->height() / 2);
    if (placement == QLatin1String("all")) {
        QTest::keyClick(m_box, Qt::Key_A, Qt::ControlModifier);
    } else if (placement == QLatin1String("shift-end")) {
        QTest::mouseClick(m_box, Qt::LeftButton, {}, middle);
        QTest::keyClick(m_box, Qt::Key_End, Qt::ShiftModifier);
    } else if (placement == QLatin1String("inside")) {
        QTest::mouseClick(m_box, Qt::LeftButton, {}, middle);
    } else if (placement == QLatin1String("start")) {
        QTest::keyClick(m_box, Qt::Key_Home);
    } else if (placement == QLatin1String("selection")) {
        // The click places the caret in the middle of the view and the two keys take it two back,
        // so the selection is well away from both ends.
        QTest::mouseClick(m_box, Qt::LeftButton, {}, middle);
        QTest::keyClick(m_box, Qt::Key_Left, Qt::ShiftModifier);
        QTest::keyClick(m_box, Qt::Key_Left, Qt::ShiftModifier);
    } else if (placement == QLatin1String("shift-home")) {
        QTest::keyClick(m_box, Qt::Key_Home, Qt::ShiftModifier);
    }
    // The state before anything arrives. After 200 appends it is compared with the new one.
    const qsizetype cursor = m_box->cursorPosition();
    const qsizetype selStart = m_box->selectionStart();
    const qsizetype selLength = m_box->selectionLength();
    const QRect caret = m_box->cursorRect();
    // The characters at both edges of the view pin down what is shown. 4 from the left and width -
    // 5 are mirror images, since the pixels run from 0 to width - 1.
    const qsizetype leftmost = m_box->cursorPositionAt(QPoint(4, middle.y()));
    const qsizetype rightmost = m_box->cursorPositionAt(QPoint(m_box->width() - 5, middle.y()));
    // Makes sure that the placement did what the row says, before the appends put it to use.
    QCOMPARE(cursor == first.size(), follows);

    QByteArray text = first;
    QRandomGenerator random(82);
    for (int k = 0; k < 200; ++k) {
        // The upper limit is left out, so each append brings 1 to 1499 bytes, 2 to 2998
        // characters, with a seed of its own.
        const QByteArray more = hexText(100 + k, 2 * random.bounded(1, 1500));
        appendHex(m_box, more);
        text += more;
        // Lets the event loop paint now and then, so the text arrives both between paintings and
        // with several appends to one painting.
        if (k % 20 == 0)
            QTest::qWait(5);
    }
    QCOMPARE(m_box->bytes(), text);
    // The view did not jump: the caret is drawn where it was.
    QCOMPARE(m_box->cursorRect(), caret);
    if (follows) {
        QCOMPARE(m_box->cursorPosition(), text.size());
        // Without a selection selStart is -1 and the expected length 0. After select all it is 0
        // and the length is that of the whole new text; after Shift+End the start stays and only
        // the end moves on.
        QCOMPARE(m_box->selectionLength(), text.size() - (selStart < 0 ? text.size() : selStart));
        QVERIFY(m_box->cursorPositionAt(QPoint(4, middle.y())) > leftmost); // scrolled on
    } else {
        QCOMPARE(m_box->cursorPosition(), cursor);
        QCOMPARE(m_box->selectionStart(), selStart);
        QCOMPARE(m_box->selectionLength(), selLength);
        QCOMPARE(m_box->cursorPositionAt(QPoint(4, middle.y())), leftmost);
        QCOMPARE(m_box->cursorPositionAt(QPoint(m_box->width() - 5, middle.y())), rightmost);
        // Back to the end, and it follows again.
        QTest::keyClick(m_box, Qt::Key_End);
        appendHex(m_box, "0102");
        // `text` does not contain the four characters appended just above, hence the + 4.
        QCOMPARE(m_box->cursorPosition(), text.size() + 4);
    }
}

void TestReceiveBox::readOnly_data()
{
    // Each row is something that changes the text of an editable line edit or could do so. Input
    // method text does not come as key events and has a column of its own.
    QTest::addColumn<QTestEventList>("events");
    QTest::addColumn<QString>("inputMethodText");
    auto key = [](Qt::Key k, Qt::KeyboardModifiers m = Qt::NoModifier) {
        QTestEventList e;
        e.addKeyClick(k, m);
        return e;
    };
    auto typed = [](const char *text) {
        QTestEventList e;
        e.addKeyClicks(QString::fromLatin1(text));
        return e;
    };
    QTest::newRow("typing digits") << typed("0A1b") << "";
    QTest::newRow("typing a space") << key(Qt::Key_Space) << "";
    QTest::newRow("Backspace") << key(Qt::Key_Backspace) << "";
    QTest::newRow("Delete") << key(Qt::Key_Delete) << "";
    QTest::newRow("Ctrl+Backspace") << key(Qt::Key_Backspace, Qt::ControlModifier) << "";
    QTest::newRow("Ctrl+Delete") << key(Qt::Key_Delete, Qt::ControlModifier) << "";
    QTest::newRow("Ctrl+V") << key(Qt::Key_V, Qt::ControlModifier) << "";
    QTest::newRow("Shift+Insert") << key(Qt::Key_Insert, Qt::ShiftModifier) << "";
    QTest::newRow("Ctrl+X") << key(Qt::Key_X, Qt::ControlModifier) << "";
    QTest::newRow("Shift+Delete") << key(Qt::Key_Delete, Qt::ShiftModifier) << "";
    QTest::newRow("Ctrl+Z") << key(Qt::Key_Z, Qt::ControlModifier) << "";
    QTest::newRow("Enter") << key(Qt::Key_Return) << "";
    // On X11 a middle click pastes the primary selection; the point lies inside the box.
    QTestEventList middle;
    middle.addMouseClick(Qt::MiddleButton, {}, QPoint(40, 10));
    QTest::newRow("middle click") << middle << "";
    // The event list is empty, so only the committed "FF" reaches the box.
    QTest::newRow("input method") << QTestEventList() << "FF";
}

void TestReceiveBox::readOnly()
{
    QFETCH(QTestEventList, events);
    QFETCH(QString, inputMethodText);
    const QByteArray text = "0110001A0001000FD8";
    fill(text);
    activate(m_box);
    m_box->setSelection(2, 6); // something a delete or a cut would take
    // Serves two checks: a paste would bring characters that the text does not contain, and a cut
    // would replace them in the clipboard.
    QGuiApplication::clipboard()->setText(QStringLiteral("EEEE"));
    events.simulate(m_box);
    if (!inputMethodText.isEmpty()) {
        // Stands for what an input method sends when it commits finished text, without any key
        // press.
        QInputMethodEvent event;
        event.setCommitString(inputMethodText);
        QCoreApplication::sendEvent(m_box, &event);
    }
    QCOMPARE(m_box->bytes(), text);
    QCOMPARE(m_box->wholeText(), QString::fromLatin1(text));
    // Unchanged even after Ctrl+X and Shift+Delete: a read-only box does not even do the copying
    // half of a cut.
    QCOMPARE(QGuiApplication::clipboard()->text(), QStringLiteral("EEEE"));
}

void TestReceiveBox::contextMenuHasCopyAndSelectAll()
{
    // Goes through three states, each with a menu of its own: an empty box, text without a
    // selection, and everything selected.
    QMenu *menu = openContextMenu(m_box);
    QVERIFY(menu);
    QList<QAction *> list = entries(menu);
    QCOMPARE(list.size(), 2);
    QCOMPARE(list[0]->text(), QStringLiteral("复制(&C)"));
    QCOMPARE(list[1]->text(), QStringLiteral("全选"));
    // A separator between them, as in the line edit's menu.
    const QList<QAction *> all = menu->actions();
    // Two entries and the separator, so nothing else, such as a disabled cut or paste, is in the
    // menu.
    QCOMPARE(all.size(), 3);
    QVERIFY(all[1]->isSeparator());
    QVERIFY(!list[0]->isEnabled()); // nothing to copy
    QVERIFY(!list[1]->isEnabled()); // nothing to select
    menu->close();

    fill("0110001A");
    menu = openContextMenu(m_box);
    QVERIFY(menu);
    list = entries(menu);
    QVERIFY(!list[0]->isEnabled());
    QVERIFY(list[1]->isEnabled());
    // Triggers the entry itself, so the action is tested as well as its enabled state.
    list[1]->trigger();
    QCOMPARE(m_box->selectedText(), QStringLiteral("0110001A"));
    menu->close();

    menu = openContextMenu(m_box);
    QVERIFY(menu);
    // Fetched again, because the entries in the list belong to the menu that was opened before.
    list = entries(menu);
    QVERIFY(list[0]->isEnabled());
    QVERIFY(!list[1]->isEnabled()); // everything is selected already
    QGuiApplication::clipboard()->setText(QStringLiteral("before"));
    list[0]->trigger();
    QCOMPARE(QGuiApplication::clipboard()->text(), QStringLiteral("0110001A"));
    menu->close();
}

void TestReceiveBox::menuKeyOpensBelowTheText_data()
{
    // The same checks run on the receive box and on the text box, so both are held to the same
    // behaviour.
    QTest::addColumn<bool>("receive"); // the receive box, or its twin text box
    QTest::addColumn<int>("caret");    // -1: at the end
    QTest::newRow("receive box, caret at the end") << true << -1;
    QTest::newRow("receive box, caret inside") << true << 6;
    QTest::newRow("text box, caret at the end") << false << -1;
    QTest::newRow("text box, caret inside") << false << 6;
}

// From the Menu key the menu opens below the line, at the caret, and covers
// none of the text.
void TestReceiveBox::menuKeyOpensBelowTheText()
{
    QFETCH(bool, receive);
    QFETCH(int, caret);
    fill("0110001A0001000FD8");
    m_twin->setText(QStringLiteral("0110001A0001000FD8"));
    QWidget *box = receive ? static_cast<QWidget *>(m_box) : m_twin;
    activate(box);
    // 18 is the length of the text, so -1 becomes the boundary at its end.
    const int at = caret < 0 ? 18 : caret;
    if (receive)
        m_box->setCursorPosition(at);
    else
        m_twin->setCursorPosition(at);
    // What the window sends for the Menu key: an event at the middle of the
    // box (a widget without a text cursor rectangle for input methods) or at
    // the caret.
    const QPoint middle(box->width() / 2, box->height() / 2);
    // The event carries the middle of the box, as for a menu key. The menu must not open there:
    // its place has to come from the caret.
    QContextMenuEvent event(QContextMenuEvent::Keyboard, middle, box->mapToGlobal(middle));
    QCoreApplication::sendEvent(box, &event);
    auto *menu = qobject_cast<QMenu *>(QApplication::activePopupWidget());
    QVERIFY(menu);
    // Closes the menu at the end of the test and also when one of the checks below returns early.
    const auto closed = qScopeGuard([menu] { menu->close(); });
    const QRect shown = menu->geometry();
    // The menu's geometry is in screen coordinates, so the box is brought into the same ones
    // before they are compared.
    const QRect field(box->mapToGlobal(QPoint(0, 0)), box->size());
    QVERIFY2(shown.top() >= field.bottom(), "the menu is below the text, not over it");
    // The two boxes describe their caret differently: the receive box by the left edge of its
    // rectangle, the text box by the middle of its own.
    const int caretX =
        box->mapToGlobal(receive ? m_box->cursorRect().topLeft() : m_twin->caretRect().center())
            .x();
    // One pixel of play allows for the rounding between the two ways of giving the caret's place.
    QVERIFY(std::abs(shown.left() - caretX) <= 1);
}

void TestReceiveBox::clearTextEmpties()
{
    fill(hexText(91, 20000));
    // A selection inside the old text would point past the end of the empty one, so clearing has
    // to drop it too.
    m_box->setSelection(10, 100);
    m_box->clearText();
    QCOMPARE(m_box->length(), qsizetype(0));
    QVERIFY(m_box->wholeText().isEmpty());
    QVERIFY(m_box->bytes().isEmpty());
    QVERIFY(m_box->property("text").toString().isEmpty());
    QVERIFY(!m_box->hasSelectedText());
    QCOMPARE(m_box->cursorPosition(), qsizetype(0));
    // Nothing of the old text is left on screen.
    m_twin->clear();
    // The focus is still on the button, so neither picture has a caret and an emptied box must
    // look like the empty text box.
    QVERIFY(m_box->grab().toImage() == m_twin->grab().toImage());
    // And what comes next is followed from the start.
    appendHex(m_box, "0102");
    QCOMPARE(m_box->wholeText(), QStringLiteral("0102"));
    // The caret at 0 of an empty text is at its end, so it goes along with the first four
    // characters.
    QCOMPARE(m_box->cursorPosition(), qsizetype(4));
}

// ---- Through the window ----------------------------------------------------------

void TestReceiveBox::windowReceivesPastALineEditsLimit()
{
    // Sends bytes along the window's own receive path instead of calling the box directly.
    WindowFixture f;
    QVERIFY(f.pty.isValid());
    QVERIFY(f.open());
    // 24000 bytes become 48000 characters, beyond the 32767 at which a line edit stops.
    const QByteArray bytes = testsupport::randomBytes(101, 24000);
    // toHex() gives lower-case letters, while the box shows capitals.
    const QByteArray hex = bytes.toHex().toUpper();
    QVERIFY(hex.size() > 32767);

    QVERIFY(f.deliver(bytes, 3000, 10000));

    const QString diff = difference(f.c().Rev_Data->bytes(), hex);
    QVERIFY2(diff.isEmpty(), qPrintable(diff));
    QVERIFY(f.receiveText() == QString::fromLatin1(hex));
    QCOMPARE(f.c().Rev_Data->cursorPosition(), hex.size());
}

void TestReceiveBox::fullDiskIsSaidOnceAndKeepsEverything()
{
    // The temporary file takes one chunk, then it is as if the disk were full.
    RecordingPrompter::Log log;
    // `log` is declared before the window and so is destroyed after it; a warning sent while the
    // window goes down still finds it.
    auto window = makeTestWindow(log, 1);
    ui::ReceiveBox *box = window->controls().Rev_Data;
    // The limit is static and holds for each store in the process, so it has to be put back. No
    // check stands between setting and resetting it, because a failed one would return and leave
    // it in force for later tests.
    ui::ReceiveStore::setFileLimitForTests(ui::ReceiveStore::kChunk);
    // Three chunks and 5 bytes: the file takes the first, and the rest arrives after the limit is
    // reached and must still be kept.
    const QByteArray bytes = testsupport::randomBytes(102, 3 * ui::ReceiveStore::kChunk + 5);
    // Pieces of 64 KiB, the last of only 5 bytes. sliced() demands a range inside the data, so the
    // length is cut by hand. Most of the appends come after the file is full, yet one warning is
    // expected.
    for (qsizetype at = 0; at < bytes.size(); at += 65536)
        box->appendBytes(
            QByteArrayView(bytes).sliced(at, std::min<qsizetype>(65536, bytes.size() - at)));
    ui::ReceiveStore::setFileLimitForTests(-1);
    QCOMPARE(log.warnings, QStringList{texts::kStorageFullMessage});
    QVERIFY(box->bytes() == bytes.toHex().toUpper());
    // Cleared, the next full disk is said again.
    box->clearText();
    // With a limit of 0 the file takes nothing at all, so this text meets the full disk from its
    // first byte.
    ui::ReceiveStore::setFileLimitForTests(0);
    box->appendBytes(bytes);
    ui::ReceiveStore::setFileLimitForTests(-1);
    // One more than before: clearing made the box ready to warn again, and a single append warns
    // once.
    QCOMPARE(log.warnings.size(), 2);
    QVERIFY(box->bytes() == bytes.toHex().toUpper());
}

// Creates the application object and runs the tests. The moc file is included below because the
// class with Q_OBJECT is defined in a .cpp file, and its generated code needs to see that
// definition.
QTEST_MAIN(TestReceiveBox)
#include "tst_receivebox.moc"
