// SPDX-FileCopyrightText: 2026 the alarm-tester authors
//
// SPDX-License-Identifier: MIT

// The receive box as assistive tools see it: the same answers as a read-only
// line edit holding the same text (role, states, name, text, caret,
// selection, text boundaries), character boxes that match what is painted,
// and announcements of appended text, caret and selection, at most one
// insertion per painted frame however fast the text comes.
#include <QAccessible>
#include <QLabel>
#include <QLineEdit>
#include <QRandomGenerator>
#include <QTest>
#include <algorithm>
#include <memory>
#include <vector>

#include "ui/receivebox/receivebox.h"
#include "ui/receivebox/receiveboxaccessible.h"
#include "receivehex.h"
#include "windowfixture.h"

namespace {

// Builds n random hex digits, so n counts characters, not bytes. The seed fixes the sequence, so a
// failing run can be repeated with the same text.
QByteArray hexText(quint32 seed, qsizetype n)
{
    static const char digits[] = "0123456789ABCDEF";
    QRandomGenerator random(seed);
    // The array starts without defined contents; the loop below must write all n places.
    QByteArray text(n, Qt::Uninitialized);
    for (char &c : text)
        c = digits[random.bounded(16U)];
    return text;
}

// What an assistive tool was told, in order.
struct Heard {
    // The type decides which of the other fields hold anything. The rest keep their defaults, so
    // -1 means "not told by this kind of event".
    QAccessible::Event type;
    int position = -1;        // inserted or removed at; the caret for caret moves
    QString text = {};        // inserted or removed
    int start = -1, end = -1; // selections
};
// Global because Qt takes the update handler as a plain function, which cannot carry state of its
// own. listen() appends here, heard() reads, and cleanup() empties it between tests.
std::vector<Heard> g_heard;

// Stands in for Qt's own event delivery once installed. The details are copied out because the
// event is only valid during the call.
void listen(QAccessibleEvent *event)
{
    Heard h{event->type()};
    switch (event->type()) {
    case QAccessible::TextInserted: {
        auto *e = static_cast<QAccessibleTextInsertEvent *>(event);
        h.position = e->changePosition();
        h.text = e->textInserted();
        break;
    }
    case QAccessible::TextRemoved: {
        auto *e = static_cast<QAccessibleTextRemoveEvent *>(event);
        h.position = e->changePosition();
        h.text = e->textRemoved();
        break;
    }
    case QAccessible::TextCaretMoved:
        h.position = static_cast<QAccessibleTextCursorEvent *>(event)->cursorPosition();
        break;
    case QAccessible::TextSelectionChanged: {
        auto *e = static_cast<QAccessibleTextSelectionEvent *>(event);
        h.start = e->selectionStart();
        h.end = e->selectionEnd();
        h.position = e->cursorPosition();
        break;
    }
    default:
        return; // focus and the like: not the box's own
    }
    // The line edit and other widgets raise the same kinds of events, so only those from a receive
    // box are kept; otherwise the counts in the tests would be off.
    if (event->object() && qobject_cast<ui::ReceiveBox *>(event->object()))
        g_heard.push_back(h);
}

// Picks out one kind of event, keeping the order of arrival. The result is a copy, so it stays
// usable after g_heard is cleared.
std::vector<Heard> heard(QAccessible::Event type)
{
    std::vector<Heard> out;
    for (const Heard &h : g_heard) {
        if (h.type == type)
            out.push_back(h);
    }
    return out;
}

// A receive box and a read-only line edit side by side, each named by a
// label, as the window puts them.
struct Pair {
    // Must stay the first member: the widgets below are created with its address as parent. It
    // also owns them, so nothing here deletes them.
    QWidget window;
    QLabel *boxLabel = new QLabel(QStringLiteral("数据接收"), &window);
    ui::ReceiveBox *box = new ui::ReceiveBox(&window);
    QLabel *editLabel = new QLabel(QStringLiteral("数据接收"), &window);
    QLineEdit *edit = new QLineEdit(&window);

    // The buddy link is what gives a line edit its accessible name, and the box is expected to
    // answer the same way. Both widgets get the same size so that their geometry can be compared.
    Pair()
    {
        boxLabel->setBuddy(box);
        editLabel->setBuddy(edit);
        edit->setReadOnly(true);
        // A line edit stops at 32767 characters by default, which would cut off the 2097152 digits
        // of the flood row.
        edit->setMaxLength(INT_MAX);
        box->setGeometry(80, 10, 593, 21);
        edit->setGeometry(80, 40, 593, 21);
        window.resize(700, 80);
        window.show();
    }
    bool exposed() { return QTest::qWaitForWindowExposed(&window); }

    // The box gets text as the window gives it, a piece per read.
    void fill(const QByteArray &text, qsizetype piece)
    {
        for (qsizetype at = 0; at < text.size(); at += piece)
            appendHex(box, QByteArrayView(text).sliced(at, std::min(piece, text.size() - at)));
        edit->setText(QString::fromLatin1(text));
    }
    // Qt caches and owns the interface, so callers must not delete it.
    QAccessibleInterface *boxFace() const { return QAccessible::queryAccessibleInterface(box); }
    QAccessibleInterface *editFace() const { return QAccessible::queryAccessibleInterface(edit); }
    QAccessibleTextInterface *boxText() const { return boxFace()->textInterface(); }
    QAccessibleTextInterface *editText() const { return editFace()->textInterface(); }
};

// A text answer with its range, end exclusive, so that text and both offsets are compared in one
// go.
struct Span {
    QString text;
    int start, end;
    bool operator==(const Span &o) const
    {
        return text == o.text && start == o.start && end == o.end;
    }
};

// QCOMPARE finds this by argument lookup and frees the returned string itself. Long text is cut to
// 40 characters to keep failure messages readable.
char *toString(const Span &s) // for QCOMPARE
{
    return QTest::toString(QStringLiteral("'%1' [%2, %3)")
                               .arg(s.text.size() > 40 ? s.text.left(40) + "…" : s.text)
                               .arg(s.start)
                               .arg(s.end));
}

// The numeric values, 0 to 2, appear in the row label of the boundary test.
enum class Where { Before, At, After };

// The offsets start at -9, which is no valid answer, so an interface that leaves them unset is
// told apart from one that answers -1 for "nothing".
Span ask(QAccessibleTextInterface *t, Where where, int offset, QAccessible::TextBoundaryType type)
{
    int s = -9, e = -9;
    QString text;
    switch (where) {
    case Where::Before:
        text = t->textBeforeOffset(offset, type, &s, &e);
        break;
    case Where::At:
        text = t->textAtOffset(offset, type, &s, &e);
        break;
    case Where::After:
        text = t->textAfterOffset(offset, type, &s, &e);
        break;
    }
    return {text, s, e};
}

// Reads only the first selection. The text stays empty, so comparing two of these compares ranges
// alone.
Span selectionOf(QAccessibleTextInterface *t)
{
    int s = -9, e = -9;
    t->selection(0, &s, &e);
    return {QString(), s, e};
}

} // namespace

// Qt Test pairs each _data slot with the test of the same name and runs the test once per row. The
// tests build their own widgets; the recorded events are the only state they share.
class TestReceiveBoxAccessible : public QObject
{
    Q_OBJECT

private slots:
    void cleanup();
    void answersAsALineEdit_data();
    void answersAsALineEdit();
    void boundariesAsALineEdit_data();
    void boundariesAsALineEdit();
    void characterBoxesAreWherePainted();
    void namedByTheirLabelsInTheWindow();
    void floodIsOneInsertionPerFrame();
    void caretSelectionAndClearAreAnnounced();
};

// Qt Test runs this after each test and each data row, failed ones too. The handler is
// process-wide, so it is taken out first, then the record is emptied; the next test starts with no
// listener and nothing heard.
void TestReceiveBoxAccessible::cleanup()
{
    QAccessible::installUpdateHandler(nullptr);
    g_heard.clear();
}

// Both columns count received bytes; the test doubles them, as a byte is shown as two digits. The
// flood row thus makes 256 appends of 8192 digits, while "one frame" fits its 16 digits in a
// single append.
void TestReceiveBoxAccessible::answersAsALineEdit_data()
{
    QTest::addColumn<qsizetype>("bytes");
    QTest::addColumn<qsizetype>("piece");
    QTest::newRow("empty") << qsizetype(0) << qsizetype(1);
    QTest::newRow("one frame") << qsizetype(8) << qsizetype(16);
    QTest::newRow("1 MiB flood") << qsizetype(1 << 20) << qsizetype(4096);
}

void TestReceiveBoxAccessible::answersAsALineEdit()
{
    QFETCH(qsizetype, bytes);
    QFETCH(qsizetype, piece);
    Pair p;
    QVERIFY(p.exposed());
    const QByteArray text = hexText(7, 2 * bytes);
    p.fill(text, 2 * piece);

    QAccessibleInterface *box = p.boxFace();
    QAccessibleInterface *edit = p.editFace();
    // The order matters: boxText() and editText() go through the interfaces, so those are checked
    // for null first.
    QVERIFY(box && edit && p.boxText() && p.editText());
    QCOMPARE(box->role(), edit->role());
    QCOMPARE(box->role(), QAccessible::EditableText);
    QCOMPARE(box->text(QAccessible::Name), QStringLiteral("数据接收"));
    QCOMPARE(box->text(QAccessible::Name), edit->text(QAccessible::Name));
    QCOMPARE(box->text(QAccessible::Value), edit->text(QAccessible::Value));

    // A failed check inside the lambda returns from the lambda only, not from the test. That is
    // why the first call is followed by a look at currentTestFailed().
    auto compareAll = [&] {
        QAccessibleTextInterface *b = p.boxText();
        QAccessibleTextInterface *e = p.editText();
        // Focus is compared on its own below: one of the two has it. A
        // read-only line edit also claims to be editable; the box does not.
        QAccessible::State boxState = box->state();
        boxState.focused = edit->state().focused;
        QAccessible::State editState = edit->state();
        editState.editable = false;
        QVERIFY(!boxState.editable && boxState.readOnly);
        QCOMPARE(boxState, editState);
        QCOMPARE(b->characterCount(), e->characterCount());
        QCOMPARE(b->text(0, b->characterCount()), e->text(0, e->characterCount()));
        const int n = e->characterCount();
        // The ranges reach past both ends for short text: with 16 characters mid is 8, so the
        // first asks for -992 to 1008. The last range is empty. Both widgets must treat such
        // ranges alike.
        const int mid = n / 2;
        for (const auto &[from, to] : std::vector<std::pair<int, int>>{
                 {mid - 1000, mid + 1000}, {mid, mid + 1}, {0, 3}, {n - 3, n}, {mid, mid}})
            QCOMPARE(b->text(from, to), e->text(from, to));
        QCOMPARE(b->cursorPosition(), e->cursorPosition());
        QCOMPARE(b->selectionCount(), e->selectionCount());
        QCOMPARE(selectionOf(b), selectionOf(e));
    };
    compareAll();
    if (QTest::currentTestFailed())
        return;

    // Ctrl+A with focus, as the operator selects everything: the line edit
    // first, then the box. Focus leaves the line edit as when another window
    // is activated, which keeps its selection.
    p.edit->setFocus(Qt::MouseFocusReason);
    QTest::keyClick(p.edit, Qt::Key_A, Qt::ControlModifier);
    QVERIFY(!box->state().focused);
    p.box->setFocus(Qt::ActiveWindowFocusReason);
    QTest::keyClick(p.box, Qt::Key_A, Qt::ControlModifier);
    QVERIFY(box->state().focused);
    compareAll();
    // Selecting all of an empty box counts as no selection, with the range -1 to -1. With 8 bytes
    // it is one selection from 0 to 16.
    QCOMPARE(p.boxText()->selectionCount(), bytes ? 1 : 0);
    QCOMPARE(selectionOf(p.boxText()),
             (bytes ? Span{QString(), 0, int(2 * bytes)} : Span{QString(), -1, -1}));

    // The caret and the selection as a tool sets them.
    const int n = p.editText()->characterCount();
    // Everything is still selected here, so this also compares what moving the caret does to an
    // existing selection. With 16 characters the caret goes to 5, and the next step selects 4 to
    // 8.
    for (QAccessibleTextInterface *t : {p.boxText(), p.editText()})
        t->setCursorPosition(n / 3);
    compareAll();
    for (QAccessibleTextInterface *t : {p.boxText(), p.editText()})
        t->addSelection(n / 4, n / 2);
    compareAll();
    // Comparing after the removal covers the place where the caret is left, not only the missing
    // selection.
    for (QAccessibleTextInterface *t : {p.boxText(), p.editText()})
        t->removeSelection(0);
    compareAll();
}

// The caret is a column of its own because one of the offsets asked about stands for the caret
// position.
void TestReceiveBoxAccessible::boundariesAsALineEdit_data()
{
    QTest::addColumn<QByteArray>("text");
    QTest::addColumn<int>("caret");
    QTest::newRow("eight digits, caret at the end") << QByteArray("0A1B2C3D") << 8;
    QTest::newRow("eight digits, caret inside") << QByteArray("0A1B2C3D") << 3;
    QTest::newRow("one digit pair") << QByteArray("7F") << 0;
    QTest::newRow("4 KiB of digits") << hexText(3, 4096) << 2048;
    QTest::newRow("empty") << QByteArray() << 0;
}

void TestReceiveBoxAccessible::boundariesAsALineEdit()
{
    QFETCH(QByteArray, text);
    QFETCH(int, caret);
    Pair p;
    p.fill(text, 64);
    // Both carets are set explicitly, since the box was filled by appending and the line edit in
    // one step, and the answers for offset -2 depend on the caret.
    p.boxText()->setCursorPosition(caret);
    p.editText()->setCursorPosition(caret);
    const int n = static_cast<int>(text.size());
    const QString whole = QString::fromLatin1(text);
    const Span none{QString(), -1, -1};
    using B = QAccessible::TextBoundaryType;
    for (const B type :
         {QAccessible::CharBoundary, QAccessible::WordBoundary, QAccessible::SentenceBoundary,
          QAccessible::ParagraphBoundary, QAccessible::LineBoundary, QAccessible::NoBoundary}) {
        // For these two types the line edit cannot serve as the model at some offsets, so the
        // expected answer is spelled out there.
        const bool wordLike =
            type == QAccessible::WordBoundary || type == QAccessible::SentenceBoundary;
        // Covers the two special offsets, both ends, the middle and one past the end. Short texts
        // repeat some of them: with two digits, n / 2 and n - 1 are both 1.
        for (const int offset : {-2, -1, 0, 1, n / 2, n - 1, n, n + 1}) {
            // Turns the special offsets into positions: -2 is the caret and -1 the end. With 8
            // digits and the caret at 3 they become 3 and 8. It only chooses the branch below; the
            // widgets get the raw offset.
            const int resolved = offset == -2 ? caret : offset == -1 ? n : offset;
            for (const Where where : {Where::Before, Where::At, Where::After}) {
                const QByteArray row = QByteArray::number(int(type)) + " offset "
                    + QByteArray::number(offset) + " " + QByteArray::number(int(where));
                // The box is asked every time, but the line edit only in the last branch, so the
                // question that would hang it is never put to it.
                const Span got = ask(p.boxText(), where, offset, type);
                if (n > 0 && wordLike && where == Where::At && resolved == n) {
                    // The line edit (Qt 6.4) never returns from this question.
                    QVERIFY2(got == none, row);
                } else if (n > 0 && wordLike && where == Where::Before && resolved > 0
                           && resolved < n) {
                    // The line edit says [-1, 0) for "nothing before".
                    QVERIFY2(got == none, row);
                } else {
                    const Span want = ask(p.editText(), where, offset, type);
                    QCOMPARE(got, want);
                }
            }
        }
        if (n > 0) {
            // The received text is all digits: one word, one sentence, one line.
            int s, e;
            // Checks the box against the text itself rather than the line edit. For "0A1B2C3D" the
            // middle offset is 4, so a character boundary gives "2" and the other types give all
            // eight digits. The offsets returned are not looked at.
            QCOMPARE(p.boxText()->textAtOffset(n / 2, type, &s, &e),
                     type == QAccessible::CharBoundary ? whole.mid(n / 2, 1) : whole);
        }
    }
}

void TestReceiveBoxAccessible::characterBoxesAreWherePainted()
{
    Pair p;
    QVERIFY(p.exposed());
    const QByteArray text = hexText(11, 400);
    p.fill(text, 400);
    QAccessibleTextInterface *b = p.boxText();
    QAccessibleTextInterface *e = p.editText();
    const int n = b->characterCount();
    // Character rectangles are in screen coordinates, so the box's area is mapped to the screen
    // before comparing.
    const QRect inView = QRect(p.box->mapToGlobal(QPoint(0, 0)), p.box->size());

    // Caret at the end: the view shows the end; the first character is left of it.
    QVERIFY(inView.contains(b->characterRect(n - 1)));
    QVERIFY(b->characterRect(0).right() < inView.left());
    int shown = 0;
    // Goes through characters out of view as well: each needs a non-empty rectangle that begins
    // exactly where the previous one ends. The edge is taken as left plus width because
    // QRect::right() lies one pixel short of it.
    for (int i = 0; i < n; ++i) {
        const QRect r = b->characterRect(i);
        QVERIFY2(!r.isEmpty(), QByteArray::number(i));
        QCOMPARE(r.height(), e->characterRect(i).height());
        if (i > 0)
            QCOMPARE(r.left(), b->characterRect(i - 1).left() + b->characterRect(i - 1).width());
        // Only characters whose centre is in view can be hit by a point. Moving the caret below
        // might scroll the view, so both sides of the last comparison are read after the move and
        // r is not used again.
        if (inView.contains(r.center())) {
            ++shown;
            QCOMPARE(b->offsetAtPoint(r.center()), i);
            // The caret placed after it is drawn at its right edge.
            p.box->setCursorPosition(i + 1);
            // The caret rectangle starts one pixel left of the character's edge, hence the 1.
            QCOMPARE(p.box->mapToGlobal(p.box->cursorRect().topLeft()).x() + 1,
                     b->characterRect(i).left() + b->characterRect(i).width());
        }
    }
    // Keeps the test from passing without having compared anything, should the loop find no
    // character in view.
    QVERIFY(shown > 20);
    // Offset n is a valid caret position but has no character, so its rectangle is empty. A point
    // outside the box likewise gives -1.
    QVERIFY(b->characterRect(n).isEmpty());
    QCOMPARE(b->offsetAtPoint(inView.topLeft() - QPoint(5, 5)), -1);

    // The loop left the caret at the last character in view, so this has to bring the start back.
    // The caret is expected to go there too, not just the view.
    b->scrollToSubstring(0, 4);
    QVERIFY(inView.contains(b->characterRect(0)));
    QVERIFY(inView.contains(b->characterRect(3)));
    QCOMPARE(b->cursorPosition(), 0);
}

void TestReceiveBoxAccessible::namedByTheirLabelsInTheWindow()
{
    // Declared before the window so that it is destroyed after it.
    RecordingPrompter::Log log;
    const auto window = makeTestWindow(log, 1);
    for (const auto &[name, label] :
         {std::pair{"Rev_Data", "数据接收"}, std::pair{"Txt_Send", "数据发送"}}) {
        // Found by object name. If a name no longer matches, the widget is null, no interface
        // comes back and the check below fails.
        auto *w = window->findChild<QWidget *>(QLatin1String(name));
        QAccessibleInterface *face = QAccessible::queryAccessibleInterface(w);
        QVERIFY(face);
        QCOMPARE(face->text(QAccessible::Name), QString::fromUtf8(label));
        QCOMPARE(face->role(), QAccessible::EditableText);
        QVERIFY(face->state().readOnly && face->state().focusable);
    }
}

void TestReceiveBoxAccessible::floodIsOneInsertionPerFrame()
{
    Pair p;
    QVERIFY(p.exposed());
    int frames = 0;
    QObject::connect(p.box, &ui::ReceiveBox::painted, p.box, [&] { ++frames; });
    // Lets the paints from showing the window settle before frames are counted.
    QTest::qWait(50);
    // Text shown before anyone listens is not told again.
    appendHex(p.box, "0102");
    QTRY_VERIFY(frames > 0);
    QAccessible::installUpdateHandler(listen);
    QVERIFY(ui::accessibilityListening());
    frames = 0;

    // A whole flood between two turns of the event loop: one insertion, of
    // the last characters only, at their place.
    const QByteArray burst = hexText(5, 200000);
    // 200000 is a multiple of 64, so the fixed-size slice never runs past the end. The loop must
    // not process events, or a frame could be painted midway and split the insertion.
    for (qsizetype at = 0; at < burst.size(); at += 64)
        appendHex(p.box, QByteArrayView(burst).sliced(at, 64));
    QTRY_VERIFY(!heard(QAccessible::TextInserted).empty());
    constexpr int kMost = int(ui::ReceiveBoxAnnouncer::kMostCharactersTold);
    QCOMPARE(heard(QAccessible::TextInserted).size(), std::size_t(1));
    // The position is where the told tail begins in the whole text, not where the burst began:
    // 200004 less the number of characters told. The caret is reported at the very end, 200004.
    QCOMPARE(heard(QAccessible::TextInserted)[0].position, 4 + burst.size() - kMost);
    QCOMPARE(heard(QAccessible::TextInserted)[0].text, QString::fromLatin1(burst.right(kMost)));
    QCOMPARE(heard(QAccessible::TextCaretMoved).size(), std::size_t(1));
    QCOMPARE(heard(QAccessible::TextCaretMoved)[0].position, burst.size() + 4);

    // Text arriving across many turns of the loop: never more insertions than
    // frames, each one the text at its place, in order, none longer than the
    // most told, and where a frame's arrivals fit they are told whole.
    g_heard.clear();
    // Reset together with the record, so that insertions and frames are counted over the same
    // stretch.
    frames = 0;
    QByteArray trickle;
    // Adds 12000 characters in pieces of 40. Processing events after each lets frames be painted
    // in between, and the short waits every 50 pieces give them time, so that more than one
    // insertion is heard.
    for (int k = 0; k < 300; ++k) {
        const QByteArray piece = hexText(100 + k, 40);
        trickle += piece;
        appendHex(p.box, piece);
        QCoreApplication::processEvents();
        if (k % 50 == 0)
            QTest::qWait(20);
    }
    QTRY_COMPARE(p.boxText()->characterCount(), int(4 + burst.size() + trickle.size()));
    // The text is complete before the last announcement is made, so this waits until the latest
    // insertion ends at the end of the text.
    QTRY_VERIFY(!heard(QAccessible::TextInserted).empty()
                && heard(QAccessible::TextInserted).back().position
                        + heard(QAccessible::TextInserted).back().text.size()
                    == p.boxText()->characterCount());
    const std::vector<Heard> inserts = heard(QAccessible::TextInserted);
    QVERIFY(inserts.size() <= std::size_t(frames));
    QVERIFY(inserts.size() > 1);
    const QString whole = QStringLiteral("0102") + QString::fromLatin1(burst + trickle);
    // The end of what has been told so far, starting after the burst at 200004.
    int toldTo = int(4 + burst.size());
    for (const Heard &h : inserts) {
        // Starting at or after toldTo means nothing is told twice. A gap is allowed only when the
        // insertion has the full permitted length, which is when older characters had to be left
        // out.
        QVERIFY(h.position >= toldTo);
        QVERIFY(h.text.size() <= kMost);
        QVERIFY(h.position == toldTo || h.text.size() == kMost);
        QCOMPARE(h.text, whole.mid(h.position, h.text.size()));
        toldTo = int(h.position + h.text.size());
    }
    QVERIFY(heard(QAccessible::TextCaretMoved).size() <= inserts.size());
}

void TestReceiveBoxAccessible::caretSelectionAndClearAreAnnounced()
{
    Pair p;
    QVERIFY(p.exposed());
    QAccessible::installUpdateHandler(listen);
    const QByteArray text = hexText(9, 64);
    appendHex(p.box, text);
    // Waits for the first insertion, and focus is set before the record is cleared, so that
    // neither is counted among the events of Ctrl+A.
    QTRY_COMPARE(heard(QAccessible::TextInserted).size(), std::size_t(1));
    p.box->setFocus(Qt::MouseFocusReason);

    g_heard.clear();
    QTest::keyClick(p.box, Qt::Key_A, Qt::ControlModifier);
    QTRY_COMPARE(heard(QAccessible::TextSelectionChanged).size(), std::size_t(1));
    const Heard all = heard(QAccessible::TextSelectionChanged)[0];
    QCOMPARE(all.start, 0);
    QCOMPARE(all.end, 64);
    QCOMPARE(all.position, 64);

    g_heard.clear();
    // Home both moves the caret to 0 and drops the selection, so one event of each kind is
    // expected. Equal start and end stand for "nothing selected".
    QTest::keyClick(p.box, Qt::Key_Home);
    QTRY_COMPARE(heard(QAccessible::TextCaretMoved).size(), std::size_t(1));
    QCOMPARE(heard(QAccessible::TextCaretMoved)[0].position, 0);
    QCOMPARE(heard(QAccessible::TextSelectionChanged).size(), std::size_t(1));
    QCOMPARE(heard(QAccessible::TextSelectionChanged)[0].start,
             heard(QAccessible::TextSelectionChanged)[0].end);

    // Text arriving while the caret is elsewhere moves neither caret nor selection.
    g_heard.clear();
    // The caret is at 0 after Home, not at the end, so it must stay put. The zero counts are
    // checked only once the insertion has been heard; before that they would prove nothing.
    appendHex(p.box, "ABCD");
    QTRY_COMPARE(heard(QAccessible::TextInserted).size(), std::size_t(1));
    QCOMPARE(heard(QAccessible::TextCaretMoved).size(), std::size_t(0));
    QCOMPARE(heard(QAccessible::TextSelectionChanged).size(), std::size_t(0));

    g_heard.clear();
    // The removal is checked without waiting, so it has to be announced before clearText() returns
    // rather than with the next frame.
    p.box->clearText();
    QCOMPARE(heard(QAccessible::TextRemoved).size(), std::size_t(1));
    QCOMPARE(heard(QAccessible::TextRemoved)[0].position, 0);
    QCOMPARE(heard(QAccessible::TextRemoved)[0].text, QString()); // not the whole text again
    appendHex(p.box, "EE");
    QTRY_COMPARE(heard(QAccessible::TextInserted).size(), std::size_t(1));
    // Clearing also resets the place up to which text was told: the next insertion is at 0, not at
    // 68 after the 64 and 4 characters from before.
    QCOMPARE(heard(QAccessible::TextInserted)[0].position, 0);
    QCOMPARE(heard(QAccessible::TextInserted)[0].text, QStringLiteral("EE"));
}

// Supplies main() with the application object that widgets need. The .moc include below is
// required because the Q_OBJECT class is defined in a source file, not a header.
QTEST_MAIN(TestReceiveBoxAccessible)
#include "tst_receivebox_accessible.moc"
