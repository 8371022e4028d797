/*
 * Shows a read-only line of received Latin-1 bytes that stays cheap to append to, scroll and
 * hit-test as it grows. Arriving bytes go into fixed-size chunks while their widths are summed in
 * 1/64 pixel, and the left edge of every kBlock-th character is kept, so finding a position or an
 * x walks at most one block. These sums need the current font measured first, which append and
 * changeEvent see to. Keys, mouse and focus move the shared anchor and cursor through
 * setSelectionRange. Painting places prepared glyphs for the visible stretch only, and arrivals
 * close together share one repaint.
 */
#include "ui/receivebox.h"

#include <QAction>
#include <QApplication>
#include <QClipboard>
#include <QContextMenuEvent>
#include <QFocusEvent>
#include <QFontMetricsF>
#include <QGlyphRun>
#include <QKeyEvent>
#include <QMenu>
#include <QMouseEvent>
#include <QPainter>
#include <QRawFont>
#include <QStyle>
#include <QStyleOptionFrame>
#include <QTextLayout>
#include <QtMath>
#include <algorithm>

namespace ui {
namespace {

// The gaps a line edit keeps between its frame and its text.
constexpr int kHorizontalMargin = 2;
constexpr int kVerticalMargin = 1;

// Arriving text is shown at most this often; the text itself is always
// complete, only the painting waits.
constexpr int kFrameMs = 16;

// Word selection and word movement accept hex digits in both cases, while the width tables below
// treat only the uppercase ones as digits. Everything else, a space for instance, separates words.
bool isWordCharacter(unsigned char c)
{
    return (c >= '0' && c <= '9') || (c >= 'A' && c <= 'F') || (c >= 'a' && c <= 'f');
}

// One-character strings for painting, made once.
const QString &characterText(unsigned char c)
{
    // The table lives as long as the program, so the returned reference stays valid. The index is
    // an unsigned char and cannot leave the 256 entries.
    static const std::array<QString, 256> texts = [] {
        std::array<QString, 256> t;
        for (int i = 0; i < 256; ++i)
            t[i] = QString(QChar(static_cast<char16_t>(i)));
        return t;
    }();
    return texts[c];
}

// Matching goes through the platform's standard key bindings, and one key press may match several
// of them. Callers therefore group the bindings that should have the same effect.
bool matchesAny(QKeyEvent *event, std::initializer_list<QKeySequence::StandardKey> keys)
{
    return std::any_of(keys.begin(), keys.end(), [event](auto key) { return event->matches(key); });
}

// The keys the box acts on; everything else (typing, paste, cut, delete)
// goes on to the window unchanged.
bool isOwnKey(QKeyEvent *event)
{
    using K = QKeySequence;
    // This list has to agree with the branches of keyPressEvent. A key listed here without a
    // branch there would be taken from the window's shortcuts in event and then ignored.
    return matchesAny(event,
                      {K::Copy,
                       K::SelectAll,
                       K::MoveToNextChar,
                       K::MoveToPreviousChar,
                       K::SelectNextChar,
                       K::SelectPreviousChar,
                       K::MoveToStartOfLine,
                       K::MoveToStartOfBlock,
                       K::MoveToStartOfDocument,
                       K::MoveToEndOfLine,
                       K::MoveToEndOfBlock,
                       K::MoveToEndOfDocument,
                       K::SelectStartOfLine,
                       K::SelectStartOfBlock,
                       K::SelectStartOfDocument,
                       K::SelectEndOfLine,
                       K::SelectEndOfBlock,
                       K::SelectEndOfDocument,
                       K::MoveToNextWord,
                       K::MoveToPreviousWord,
                       K::SelectNextWord,
                       K::SelectPreviousWord,
                       K::Deselect});
}

constexpr char kHexDigits[] = "0123456789ABCDEF";

// The digit's value for each byte, -1 for anything else.
constexpr std::array<std::int16_t, 256> kHexIndex = [] {
    // Lowercase letters keep -1 as well, so advanceOf gives them their own width without kerning.
    std::array<std::int16_t, 256> t{};
    for (auto &v : t)
        v = -1;
    for (int i = 0; i < 16; ++i)
        t[static_cast<unsigned char>(kHexDigits[i])] = static_cast<std::int16_t>(i);
    return t;
}();

// The whole alphabet counts, not just A to F, because any Latin letter changes the script the
// digits beside it are shaped in.
bool isLetter(unsigned char c)
{
    return (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z');
}

// Every ordered pair of the first k hex digits, once: the de Bruijn sequence
// of order two (the Lyndon words "a" and "ab", a < b, in order), made linear
// by repeating its first digit at the end.
QString everyPair(int k)
{
    // For k = 3 the loops give 0, 01, 02, 1, 12, 2, joined as 001021122, and the repeated first
    // digit makes 0010211220. Its nine neighbouring pairs are the nine possible ones. In general
    // the length is k * k + 1, so 257 characters for sixteen digits and 101 for ten.
    QString s;
    for (int a = 0; a < k; ++a) {
        s += QLatin1Char(kHexDigits[a]);
        for (int b = a + 1; b < k; ++b) {
            s += QLatin1Char(kHexDigits[a]);
            s += QLatin1Char(kHexDigits[b]);
        }
    }
    s += s.front();
    return s;
}

// Widths are kept as whole 64ths of a pixel: 7.5 pixels become 480. Integer sums are exact, so
// extendLayout can take back an advance it added earlier without the total drifting over a long
// text.
qint32 units(qreal px)
{
    return static_cast<qint32>(qRound64(px * 64));
}

} // namespace

ReceiveBox::ReceiveBox(QWidget *parent) : QWidget(parent)
{
    setFocusPolicy(Qt::StrongFocus);
    setCursor(Qt::IBeamCursor);
    setBackgroundRole(QPalette::Base);
    setAttribute(Qt::WA_KeyCompression);
    setAttribute(Qt::WA_MacShowFocusRect);
    // Nothing can be typed into the box, so it asks for no input method.
    setAttribute(Qt::WA_InputMethodEnabled, false);
    setSizePolicy(QSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed, QSizePolicy::LineEdit));
    // This works before any font has been measured: with the cursor at 0, unitsAt returns 0
    // without touching the metrics.
    updateLineGeometry();
    // scheduleRepaint reads this clock on the first append, possibly before any paint, so it has
    // to be running from the start.
    m_sincePaint.start();
}

ReceiveBox::~ReceiveBox() = default;

// ---- Text and geometry -------------------------------------------------

void ReceiveBox::append(QByteArrayView ascii)
{
    if (ascii.isEmpty())
        return;
    // The metrics must exist before the text is laid out, and paintText relies on them whenever
    // the length is not zero. Measuring is put off until here so that an empty box costs nothing.
    if (!m_measured)
        measureFont();
    // The old end and the two follow flags have to be taken before store changes m_length. With
    // ten characters and the cursor at 10, two more bytes move it to 12. An anchor also at 10 goes
    // along, an anchor at 4 stays and the selection grows, and a cursor at 3 is left where the
    // operator put it.
    const qsizetype end = m_length;
    const bool follow = m_cursor == end;
    const bool anchorFollows = follow && m_anchor == end;
    const auto *p = reinterpret_cast<const unsigned char *>(ascii.data());
    // Once a letter has been seen the flag stays set until the text is cleared, so later calls
    // skip this scan.
    const bool firstLetter = !m_hasLetter
        && std::any_of(p, p + ascii.size(), [](unsigned char c) { return isLetter(c); });
    store(ascii);
    if (firstLetter) {
        // Every digit so far changes width: once per text.
        m_hasLetter = true;
        // m_hasLetter has to be set first, because advanceOf picks its width table by it. The
        // rebuild covers the new bytes too, since they are already stored.
        rebuildLayout();
    } else {
        extendLayout(end);
    }
    if (follow) {
        m_cursor = m_length;
        if (anchorFollows)
            m_anchor = m_cursor;
        emit cursorPositionChanged(end, m_cursor);
        if (!anchorFollows)
            emit selectionChanged();
    }
    updateScroll();
    scheduleRepaint();
}

// Fills the last chunk before opening another, so every chunk except the last holds exactly kChunk
// bytes. slice depends on that to find a position by arithmetic alone. Existing chunks are not
// moved when text arrives, so a long text is not copied again.
void ReceiveBox::store(QByteArrayView ascii)
{
    qsizetype done = 0;
    while (done < ascii.size()) {
        if (m_chunks.empty() || m_chunks.back().size() == kChunk) {
            m_chunks.emplace_back();
            m_chunks.back().reserve(kChunk);
        }
        QByteArray &chunk = m_chunks.back();
        // Takes what fits in the chunk or what is left of the input, whichever is less. With 3
        // bytes free and 10 arriving, the first round stores 3 and the next continues in a new
        // chunk.
        const qsizetype take = std::min(kChunk - chunk.size(), ascii.size() - done);
        chunk.append(ascii.data() + done, take);
        done += take;
    }
    m_length += ascii.size();
}

// The range must lie within the text; nothing is checked here, and callers pass an already clamped
// selection.
QByteArray ReceiveBox::slice(qsizetype start, qsizetype length) const
{
    QByteArray out;
    out.reserve(length);
    while (length > 0) {
        // Shift and mask stand for division and remainder, which needs kChunk to be 1 <<
        // kChunkBits. If the chunks held 8 bytes, position 13 would be chunk 1, offset 5.
        const QByteArray &chunk = m_chunks[static_cast<std::size_t>(start >> kChunkBits)];
        const qsizetype offset = start & (kChunk - 1);
        const qsizetype take = std::min(length, chunk.size() - offset);
        out.append(chunk.constData() + offset, take);
        start += take;
        length -= take;
    }
    return out;
}

QString ReceiveBox::wholeText() const
{
    // The string starts uninitialised and is filled exactly once, since m_length equals the sum of
    // the chunk sizes.
    QString text(m_length, Qt::Uninitialized);
    char16_t *out = reinterpret_cast<char16_t *>(text.data());
    for (const QByteArray &chunk : m_chunks) {
        // The cast through unsigned char keeps bytes from 0x80 up as their Latin-1 code points. A
        // signed char would be sign-extended into a different character.
        for (char c : chunk)
            *out++ = static_cast<unsigned char>(c);
    }
    return text;
}

void ReceiveBox::clearText()
{
    // Every command clears the box before it sends; an empty box has nothing
    // to repaint, and its frame must not hold up the command.
    if (m_length == 0)
        return;
    // Both values are read before the reset because the signals at the end report the change from
    // the old state.
    const qsizetype oldCursor = m_cursor;
    const bool hadSelection = hasSelectedText();
    m_chunks.clear();
    m_length = 0;
    m_blockX.clear();
    m_width = 0;
    // The next text starts again with the digits-only widths. The measured font tables stay valid
    // and are kept.
    m_hasLetter = false;
    m_cursor = m_anchor = 0;
    updateScroll();
    // The repaint requested on the next line covers whatever a pending frame would have shown.
    m_frame.stop();
    update();
    if (oldCursor != 0)
        emit cursorPositionChanged(oldCursor, 0);
    if (hadSelection)
        emit selectionChanged();
}

// ---- Metrics ---------------------------------------------------------------
//
// The text engine does not give a character one fixed width: digits are
// narrower or wider depending on whether letters share the line (the script
// the run is shaped in), and pairs of characters are kerned. For text made of
// hex digits both effects are captured by laying out, once per font, a string
// in which every ordered pair of hex digits occurs exactly once (a de Bruijn
// sequence) and reading the caret positions off it: the advance of a digit
// depends only on the digit after it. The glyphs come from the same layout,
// so what is painted is what a line edit would paint.

struct ReceiveBox::Metrics {
    // [letters present][digit][next digit]: advance of a digit followed by
    // another; [letters present][digit]: advance of a digit ending the text.
    qint32 pair[2][16][16] = {};
    // The last digit has no neighbour to be kerned against, so its advance is kept apart. It is
    // replaced by a pair advance as soon as another digit follows.
    qint32 last[2][16] = {};
    // Zero means that no glyph has been recorded yet; measureFont uses this to notice a digit that
    // gets two different glyphs.
    quint32 glyph[2][16] = {};
    // Anything that is not an uppercase hex digit: its own advance, no kerning.
    std::array<qint32, 256> other{};
    std::array<quint32, 256> otherGlyph{};
    QRawFont rawFont;
    // When this is false, paintText draws character by character at the same measured positions,
    // so caret and hit-testing do not depend on it.
    bool glyphsUsable = false;
    qreal ascent = 0;
    qreal lineHeight = 0;
};

void ReceiveBox::measureFont()
{
    if (!m_metrics)
        m_metrics = std::make_unique<Metrics>();
    Metrics &m = *m_metrics;
    // Starting from empty tables matters after a font change: old glyph numbers or the old raw
    // font would otherwise be compared with the new ones and fail to match.
    m = Metrics{};
    const QFont f = font();
    const QFontMetricsF fm(f);
    m.ascent = fm.ascent();
    m.lineHeight = fm.ascent() + fm.descent();

    bool glyphsUsable = true;
    // Lays out one sample string and records the glyph of each digit in the given context. With
    // pairs set, it also records the distance between neighbouring caret positions as the pair
    // advance. The samples hold uppercase hex digits only, so the kHexIndex lookups inside do not
    // give -1.
    auto shape = [&](const QString &text, int context, bool pairs) {
        QTextLayout layout(text, f);
        layout.beginLayout();
        QTextLine line = layout.createLine();
        layout.endLayout();
        const QList<QGlyphRun> runs = layout.glyphRuns();
        QList<quint32> glyphs;
        // Glyphs can be reused one by one only if the sample forms a single run with one glyph per
        // character. Several runs would mean, for example, that a second font supplied some of
        // them.
        if (runs.size() == 1 && runs.front().glyphIndexes().size() == text.size()) {
            glyphs = runs.front().glyphIndexes();
            if (!m.rawFont.isValid())
                m.rawFont = runs.front().rawFont();
            else if (!(runs.front().rawFont() == m.rawFont))
                glyphsUsable = false;
        } else {
            glyphsUsable = false;
        }
        for (qsizetype j = 0; j < text.size(); ++j) {
            const int a = kHexIndex[static_cast<unsigned char>(text.at(j).toLatin1())];
            if (!glyphs.isEmpty()) {
                // A digit whose glyph depends on its neighbours cannot be drawn from a table with
                // one entry per digit.
                if (m.glyph[context][a] != 0 && m.glyph[context][a] != glyphs[j])
                    glyphsUsable = false;
                m.glyph[context][a] = glyphs[j];
            }
            if (pairs && j + 1 < text.size()) {
                const int b = kHexIndex[static_cast<unsigned char>(text.at(j + 1).toLatin1())];
                m.pair[context][a][b] = units(line.cursorToX(j + 1) - line.cursorToX(j));
            }
        }
        struct Widths {
            qreal whole;
            qreal first;
        };
        // The position after the first character lets the caller subtract a leading letter from
        // the whole width.
        return Widths{line.naturalTextWidth(), line.cursorToX(1)};
    };

    // Letters present: all sixteen digits share a Latin run.
    shape(everyPair(16), 1, true);
    for (int a = 0; a < 16; ++a) {
        // After a letter, so the digit is shaped as it is next to letters.
        const QString text = QStringLiteral("A") + QLatin1Char(kHexDigits[a]);
        const auto widths = shape(text, 1, false);
        // The whole width less the leading A leaves the digit's advance at the end of a text. If
        // A7 measures 15.5 pixels and the caret after A stands at 8, the entry for 7 is 7.5
        // pixels, or 480 units.
        m.last[1][a] = units(widths.whole - widths.first);
    }
    // Digits only.
    shape(everyPair(10), 0, true);
    for (int a = 0; a < 10; ++a) {
        // A single digit is its own last character, so here the whole width is the answer.
        m.last[0][a] = units(shape(QString(QLatin1Char(kHexDigits[a])), 0, false).whole);
    }
    // A letter makes the text "letters present"; keep the table whole anyway.
    for (int a = 10; a < 16; ++a) {
        m.last[0][a] = m.last[1][a];
        m.glyph[0][a] = m.glyph[1][a];
        for (int b = 0; b < 16; ++b)
            m.pair[0][a][b] = m.pair[1][a][b];
    }
    // A digit followed by a letter also implies that letters are present, so these entries come
    // from the other context too.
    for (int a = 0; a < 10; ++a)
        for (int b = 10; b < 16; ++b)
            m.pair[0][a][b] = m.pair[1][a][b];

    QString all;
    for (int c = 0; c < 256; ++c) {
        m.other[c] = units(fm.horizontalAdvance(QChar(static_cast<char16_t>(c))));
        all += QChar(static_cast<char16_t>(c));
    }
    if (m.rawFont.isValid()) {
        const QList<quint32> glyphs = m.rawFont.glyphIndexesForString(all);
        // These glyphs come from the same raw font as the digits, because paintText puts both into
        // one glyph run.
        for (int c = 0; c < 256 && c < glyphs.size(); ++c)
            m.otherGlyph[c] = glyphs[c];
    }
    m.glyphsUsable = glyphsUsable && m.rawFont.isValid();
    m_measured = true;
}

// A next of -1 means that the character ends the text. A following character that is not an
// uppercase hex digit is treated the same way, because kerning was measured between digits only.
qint64 ReceiveBox::advanceOf(unsigned char c, int next) const
{
    const Metrics &m = *m_metrics;
    const int a = kHexIndex[c];
    if (a < 0)
        return m.other[c];
    const int context = m_hasLetter ? 1 : 0;
    if (next >= 0) {
        const int b = kHexIndex[next];
        if (b >= 0)
            return m.pair[context][a][b];
    }
    return m.last[context][a];
}

qint64 ReceiveBox::advanceAt(qsizetype index) const
{
    return advanceOf(at(index), index + 1 < m_length ? at(index + 1) : -1);
}

// Adds the widths of the characters from the given index on, so an append costs only its own
// length. The given index must be the length before the append, with m_width still the width of
// that shorter text.
void ReceiveBox::extendLayout(qsizetype from)
{
    const qsizetype n = m_length;
    if (from >= n)
        return;
    qint64 x = m_width;
    if (from > 0) {
        // The character that ended the text now has one after it.
        const unsigned char before = at(from - 1);
        // If the last digit was counted as 480 units and is 470 before its new neighbour, the
        // total drops by 10. Earlier m_blockX entries stay correct, because the left edge of a
        // character depends only on characters up to and including itself.
        x += advanceOf(before, at(from)) - advanceOf(before, -1);
    }
    int c = at(from);
    for (qsizetype i = from; i < n; ++i) {
        const int next = i + 1 < n ? at(i + 1) : -1;
        // The edge is recorded before the character's own advance is added, so entry b is the left
        // edge of character b * kBlock. Rebuilding has to empty the list first, or the entries
        // would no longer match their index.
        if (i % kBlock == 0)
            m_blockX.push_back(x);
        x += advanceOf(static_cast<unsigned char>(c), next);
        c = next;
    }
    m_width = x;
}

void ReceiveBox::rebuildLayout()
{
    m_blockX.clear();
    m_blockX.reserve(static_cast<std::size_t>(m_length / kBlock + 1));
    m_width = 0;
    extendLayout(0);
}

// Returns the left edge of a character, or the full width for the end of the text. Positions
// outside the text are clamped, so the lookup below has an entry for every block it asks for.
qint64 ReceiveBox::unitsAt(qsizetype position) const
{
    if (position <= 0)
        return 0;
    if (position >= m_length)
        return m_width;
    const qsizetype block = position / kBlock;
    qint64 x = m_blockX[static_cast<std::size_t>(block)];
    for (qsizetype i = block * kBlock; i < position; ++i)
        x += advanceAt(i);
    return x;
}

// Returns the character that covers x, clamped to the first or last one. Empty text also gives 0,
// which is then not a valid index, so callers have to rule that case out.
qsizetype ReceiveBox::characterAtUnits(qint64 x) const
{
    const qsizetype n = m_length;
    if (n == 0 || x <= 0)
        return 0;
    if (x >= m_width)
        return n - 1;
    // The search finds the first block that starts beyond x, and the one before it contains x.
    // With block edges 0, 1000 and 2000, x = 1500 finds the third and steps back to the second.
    const auto it = std::upper_bound(m_blockX.begin(), m_blockX.end(), x);
    const qsizetype block = std::max<qsizetype>(0, (it - m_blockX.begin()) - 1);
    qint64 right = m_blockX[static_cast<std::size_t>(block)];
    for (qsizetype i = block * kBlock; i < n; ++i) {
        right += advanceAt(i);
        if (x < right)
            return i;
    }
    return n - 1;
}

qsizetype ReceiveBox::boundaryNearX(qreal x) const
{
    const qsizetype n = m_length;
    const qint64 u = qRound64(x * 64);
    if (n == 0 || u <= 0)
        return 0;
    if (u >= m_width)
        return n;
    const qsizetype i = characterAtUnits(u);
    const qint64 left = unitsAt(i);
    // Doubling avoids halving an odd advance. In a character 448 units wide, a point 64 units in
    // gives 128 < 448 and the boundary before it; the exact middle goes to the boundary after it.
    return 2 * (u - left) < advanceAt(i) ? i : i + 1;
}

void ReceiveBox::initStyleOption(QStyleOptionFrame *option) const
{
    if (!option)
        return;
    // initFrom fills in the rectangle and the state, so the box's own values have to come after
    // it.
    option->initFrom(this);
    option->rect = contentsRect();
    option->lineWidth = style()->pixelMetric(QStyle::PM_DefaultFrameWidth, option, this);
    option->midLineWidth = 0;
    option->state |= QStyle::State_Sunken | QStyle::State_ReadOnly;
    option->features = QStyleOptionFrame::None;
}

void ReceiveBox::updateLineGeometry()
{
    QStyleOptionFrame panel;
    initStyleOption(&panel);
    m_contentRect = style()->subElementRect(QStyle::SE_LineEditContents, &panel, this);
    const int lineHeight = QFontMetrics(font(), this).height();
    const int top = m_contentRect.y() + (m_contentRect.height() - lineHeight + 1) / 2;
    m_lineRect = QRect(m_contentRect.x() + kHorizontalMargin, top,
                       m_contentRect.width() - 2 * kHorizontalMargin, lineHeight);
    updateScroll();
}

// Keeps the caret in view with as little movement as possible. It has to run after any change to
// the text, the cursor or the line rectangle, since the offset depends on all three.
void ReceiveBox::updateScroll()
{
    const qint64 width = m_lineRect.width();
    const qint64 caret = qRound64(xAt(m_cursor));
    // The extra pixel is room for a caret behind the last character.
    const qint64 used = qRound64(m_width / 64.0) + 1;
    if (used <= width)
        m_hscroll = 0; // fits: left aligned
    else if (caret - m_hscroll >= width)
        m_hscroll = caret - width + 1; // caret right of the view
    else if (caret - m_hscroll < 0 && m_hscroll < used)
        m_hscroll = caret; // caret left of the view
    else if (used - m_hscroll < width)
        m_hscroll = used - width + 1; // text ends left of the view's end
    else
        m_hscroll = std::max<qint64>(0, m_hscroll);
}

// Turns a widget coordinate into a text coordinate by undoing the shift that painting applies.
// Points outside the text give its first or last boundary.
qsizetype ReceiveBox::cursorPositionAt(const QPoint &point) const
{
    return boundaryNearX(static_cast<qreal>(point.x() - m_lineRect.x() + m_hscroll));
}

QRect ReceiveBox::cursorRect() const
{
    // Just left of the boundary, where the text boxes beside it draw theirs.
    const qint64 x = m_lineRect.x() + qRound64(xAt(m_cursor)) - m_hscroll - 1;
    // A line edit's caret is its line's fractional height rounded up, plus one.
    const QFontMetricsF fm(font(), this);
    const int height = qCeil(fm.ascent() + fm.descent()) + 1;
    return QRect(static_cast<int>(x), m_lineRect.y(), 1, height);
}

QSize ReceiveBox::sizeHint() const
{
    // The style and font may still change until the widget is polished, and the sizes below are
    // taken from both.
    ensurePolished();
    const QFontMetrics fm(font(), this);
    const int iconSize = style()->pixelMetric(QStyle::PM_SmallIconSize, nullptr, this);
    // With a font height of 13 and icons of 16 pixels this gives 14 plus the margins, so 16 before
    // the style adds its frame.
    const int h = std::max(fm.height(), std::max(14, iconSize - 2)) + 2 * kVerticalMargin;
    const int w = fm.horizontalAdvance(QLatin1Char('x')) * 17 + 2 * kHorizontalMargin;
    QStyleOptionFrame option;
    initStyleOption(&option);
    return style()->sizeFromContents(QStyle::CT_LineEdit, &option, QSize(w, h), this);
}

QSize ReceiveBox::minimumSizeHint() const
{
    ensurePolished();
    const QFontMetrics fm(font(), this);
    const int h = fm.height() + std::max(2 * kVerticalMargin, fm.leading());
    // Room for one character of the widest kind is enough, because longer text scrolls.
    const int w = fm.maxWidth() + 2 * kHorizontalMargin;
    QStyleOptionFrame option;
    initStyleOption(&option);
    return style()->sizeFromContents(QStyle::CT_LineEdit, &option, QSize(w, h), this);
}

// ---- Caret and selection -------------------------------------------------

void ReceiveBox::setSelectionRange(qsizetype anchor, qsizetype cursor)
{
    const qsizetype n = m_length;
    anchor = std::clamp<qsizetype>(anchor, 0, n);
    cursor = std::clamp<qsizetype>(cursor, 0, n);
    const qsizetype oldCursor = m_cursor;
    const qsizetype oldStart = selectionStart();
    const qsizetype oldLength = selectionLength();
    m_anchor = anchor;
    m_cursor = cursor;
    updateScroll();
    restartBlink();
    update();
    // Signals go out last, so that a slot reading the box sees the finished state. The selection
    // is compared by start and length, so swapping anchor and cursor moves the cursor but does not
    // count as a new selection.
    if (oldCursor != m_cursor)
        emit cursorPositionChanged(oldCursor, m_cursor);
    if (oldStart != selectionStart() || oldLength != selectionLength())
        emit selectionChanged();
}

// With mark set the anchor stays and the selection stretches to the new position; without it both
// ends meet there and the selection is gone.
void ReceiveBox::moveCursor(qsizetype position, bool mark)
{
    setSelectionRange(mark ? m_anchor : position, position);
}

void ReceiveBox::setCursorPosition(qsizetype position)
{
    moveCursor(position, false);
}

qsizetype ReceiveBox::selectionStart() const
{
    return hasSelectedText() ? std::min(m_anchor, m_cursor) : -1;
}

qsizetype ReceiveBox::selectionLength() const
{
    return hasSelectedText() ? std::abs(m_cursor - m_anchor) : 0;
}

QString ReceiveBox::selectedText() const
{
    if (!hasSelectedText())
        return {};
    return QString::fromLatin1(slice(selectionStart(), selectionLength()));
}

// A negative length is allowed and leaves the cursor before the anchor.
void ReceiveBox::setSelection(qsizetype start, qsizetype length)
{
    setSelectionRange(start, start + length);
}

void ReceiveBox::deselect()
{
    setSelectionRange(m_cursor, m_cursor);
}

void ReceiveBox::selectAll()
{
    setSelectionRange(0, m_length);
}

void ReceiveBox::copy() const
{
    // Without a selection the clipboard keeps what it holds.
    if (hasSelectedText())
        QGuiApplication::clipboard()->setText(selectedText(), QClipboard::Clipboard);
}

void ReceiveBox::copyToSelectionClipboard() const
{
    QClipboard *clipboard = QGuiApplication::clipboard();
    // Only some platforms have a separate selection clipboard, such as the one X11 pastes with the
    // middle button; elsewhere this does nothing.
    if (hasSelectedText() && clipboard->supportsSelection())
        clipboard->setText(selectedText(), QClipboard::Selection);
}

// Returns a half-open range. In "A1 0F" position 3 gives {3, 5}, and position 2, the space, gives
// {2, 3} by itself. A position at the end of the text is taken as the last character.
std::pair<qsizetype, qsizetype> ReceiveBox::wordAt(qsizetype position) const
{
    const qsizetype n = m_length;
    if (n == 0)
        return {0, 0};
    const qsizetype i = std::clamp<qsizetype>(position, 0, n - 1);
    if (!isWordCharacter(at(i)))
        return {i, i + 1};
    qsizetype start = i;
    qsizetype end = i + 1;
    while (start > 0 && isWordCharacter(at(start - 1)))
        --start;
    while (end < n && isWordCharacter(at(end)))
        ++end;
    return {start, end};
}

// Stops wherever the kind of character changes, so a gap is a stop of its own: in "A1 0F" the
// steps from 0 are 2, 3 and 5. previousWordBoundary goes back through 3, 2 and 0.
qsizetype ReceiveBox::nextWordBoundary(qsizetype position) const
{
    const qsizetype n = m_length;
    if (position >= n)
        return n;
    const bool word = isWordCharacter(at(position));
    while (position < n && isWordCharacter(at(position)) == word)
        ++position;
    return position;
}

qsizetype ReceiveBox::previousWordBoundary(qsizetype position) const
{
    if (position <= 0)
        return 0;
    const bool word = isWordCharacter(at(position - 1));
    while (position > 0 && isWordCharacter(at(position - 1)) == word)
        --position;
    return position;
}

// ---- Painting ----------------------------------------------------------------

void ReceiveBox::scheduleRepaint()
{
    // The frame already waiting will show this text as well. Restarting the timer instead would
    // push the paint back for as long as text keeps arriving.
    if (m_frame.isActive())
        return;
    // If the last paint was 5 ms ago, the timer waits 11 ms more; after 20 ms the result is
    // negative and the repaint is requested at once.
    const qint64 wait = kFrameMs - m_sincePaint.elapsed();
    if (wait <= 0)
        update();
    else
        m_frame.start(static_cast<int>(wait), Qt::PreciseTimer, this);
}

void ReceiveBox::restartBlink()
{
    // Without focus no caret is drawn, so a cursor moved by the program starts no blink timer.
    if (hasFocus())
        m_caret.restart(this);
}

void ReceiveBox::paintEvent(QPaintEvent *)
{
    // Every paint counts as a frame, whatever caused it, so the clock restarts and a pending frame
    // is dropped.
    m_sincePaint.restart();
    m_frame.stop();

    QPainter p(this);
    QStyleOptionFrame panel;
    initStyleOption(&panel);
    style()->drawPrimitive(QStyle::PE_PanelLineEdit, &panel, &p, this);
    p.setClipRect(m_contentRect);
    if (m_length > 0)
        paintText(p);
    if (hasFocus() && m_caret.shown() && !hasSelectedText()) {
        // The caret's height comes from the font and not from the content rectangle, so it is
        // drawn without that clip.
        p.setClipping(false);
        p.fillRect(cursorRect(), palette().text());
    }
}

void ReceiveBox::paintText(QPainter &p)
{
    const Metrics &m = *m_metrics;
    const QPalette &pal = palette();
    const qsizetype n = m_length;
    const int context = m_hasLetter ? 1 : 0;
    // Glyph positions are relative to the start of the text; the origin adds the scroll offset and
    // puts y on the baseline.
    const QPointF origin(m_lineRect.x() - m_hscroll, m_lineRect.y() + m.ascent);

    // From one character before the view (its ink may reach in) to the first
    // one starting past it; the view runs on into the margin at its right,
    // where a line edit still shows the start of the next character.
    const qint64 viewStart = m_hscroll * 64;
    const qint64 viewEnd = (m_hscroll + m_lineRect.width() + kHorizontalMargin + 1) * 64;
    const qsizetype first = std::max<qsizetype>(0, characterAtUnits(viewStart) - 1);
    const qint64 firstX = unitsAt(first);

    QList<quint32> glyphs;
    QList<QPointF> positions;
    qsizetype last = first;
    // The loop ends at the right edge of the view, so the cost of a paint follows the width of the
    // box and not the length of the text.
    for (qint64 x = firstX; last < n && x < viewEnd; ++last) {
        const unsigned char c = at(last);
        const int a = kHexIndex[c];
        glyphs.append(a >= 0 ? m.glyph[context][a] : m.otherGlyph[c]);
        positions.append(QPointF(x / 64.0, 0));
        x += advanceAt(last);
    }
    auto drawVisible = [&] {
        if (m.glyphsUsable) {
            QGlyphRun run;
            run.setRawFont(m.rawFont);
            run.setGlyphIndexes(glyphs);
            run.setPositions(positions);
            p.drawGlyphRun(origin, run);
        } else {
            for (qsizetype i = first; i < last; ++i)
                p.drawText(origin + positions[i - first], characterText(at(i)));
        }
    };

    // Limits the selection to the characters being drawn: with 200 to 260 visible, a selection
    // from 10 to 5000 becomes 200 to 260. One wholly outside the view comes out empty and takes
    // the plain path.
    const qsizetype selStart = std::max(std::min(m_anchor, m_cursor), first);
    const qsizetype selEnd = std::min(std::max(m_anchor, m_cursor), last);
    if (!hasSelectedText() || selEnd <= selStart) {
        p.setPen(pal.text().color());
        drawVisible();
        return;
    }
    // As a line edit paints a selection: a highlight on whole pixels, the
    // text inside it in the highlighted colour, the rest in the plain one.
    const qreal x1 = xAt(selStart);
    const qreal x2 = xAt(selEnd);
    const QRect highlight =
        QRectF(origin.x() + x1, m_lineRect.y(), x2 - x1, m.lineHeight).toAlignedRect();
    p.fillRect(highlight, pal.brush(QPalette::Highlight));
    const QRegion content(m_contentRect);
    // The same glyphs are drawn twice under clips that complement each other. A glyph reaching
    // across the highlight's edge therefore changes colour exactly at that edge and keeps its
    // place.
    p.setClipRegion(content.intersected(highlight));
    p.setPen(pal.highlightedText().color());
    drawVisible();
    p.setClipRegion(content.subtracted(highlight));
    p.setPen(pal.text().color());
    drawVisible();
    p.setClipRect(m_contentRect);
}

void ReceiveBox::resizeEvent(QResizeEvent *event)
{
    QWidget::resizeEvent(event);
    updateLineGeometry();
}

void ReceiveBox::changeEvent(QEvent *event)
{
    switch (event->type()) {
    case QEvent::FontChange:
        m_measured = false;
        // Existing text is measured again at once, before the geometry update, whose scrolling
        // needs the new widths. An empty box leaves the measuring to the next append.
        if (m_length > 0) {
            measureFont();
            rebuildLayout();
        }
        updateLineGeometry();
        updateGeometry();
        update();
        break;
    case QEvent::StyleChange:
        // Character widths depend on the font alone, so a style change needs only new rectangles
        // and a new size hint.
        updateLineGeometry();
        updateGeometry();
        update();
        break;
    case QEvent::PaletteChange:
    case QEvent::EnabledChange:
    case QEvent::ActivationChange:
        update();
        break;
    default:
        break;
    }
    QWidget::changeEvent(event);
}

void ReceiveBox::timerEvent(QTimerEvent *event)
{
    if (event->timerId() == m_frame.timerId()) {
        // The timer would repeat, but a frame is wanted only once.
        m_frame.stop();
        update();
    } else if (m_caret.toggleOn(event)) {
        // A blink repaints only the caret's own rectangle.
        update(cursorRect());
    } else if (event->timerId() == m_tripleClick.timerId()) {
        m_tripleClick.stop();
    } else {
        QWidget::timerEvent(event);
    }
}

// ---- Operator input --------------------------------------------------------

bool ReceiveBox::event(QEvent *event)
{
    // Keys the box acts on win over the window's shortcuts while it has focus.
    if (event->type() == QEvent::ShortcutOverride) {
        auto *key = static_cast<QKeyEvent *>(event);
        if (isOwnKey(key)) {
            // Accepting the override makes Qt deliver the key as an ordinary key press, which
            // keyPressEvent then handles.
            key->accept();
            return true;
        }
    }
    return QWidget::event(event);
}

void ReceiveBox::keyPressEvent(QKeyEvent *event)
{
    using K = QKeySequence;
    const qsizetype n = m_length;
    if (event->matches(K::SelectAll)) {
        selectAll();
    } else if (event->matches(K::Copy)) {
        copy();
    } else if (event->matches(K::MoveToNextChar)) {
        // With a selection the arrow only collapses it to the side it points to: for 3 to 7, next
        // goes to 7 and previous to 3. Without one, the cursor moves by one character.
        moveCursor(hasSelectedText() ? std::max(m_anchor, m_cursor) : m_cursor + 1, false);
    } else if (event->matches(K::MoveToPreviousChar)) {
        moveCursor(hasSelectedText() ? std::min(m_anchor, m_cursor) : m_cursor - 1, false);
    } else if (event->matches(K::SelectNextChar)) {
        moveCursor(m_cursor + 1, true);
    } else if (event->matches(K::SelectPreviousChar)) {
        moveCursor(m_cursor - 1, true);
    } else if (matchesAny(
                   event,
                   {K::MoveToStartOfLine, K::MoveToStartOfBlock, K::MoveToStartOfDocument})) {
        moveCursor(0, false);
    } else if (matchesAny(event,
                          {K::MoveToEndOfLine, K::MoveToEndOfBlock, K::MoveToEndOfDocument})) {
        moveCursor(n, false);
    } else if (matchesAny(
                   event,
                   {K::SelectStartOfLine, K::SelectStartOfBlock, K::SelectStartOfDocument})) {
        moveCursor(0, true);
    } else if (matchesAny(event,
                          {K::SelectEndOfLine, K::SelectEndOfBlock, K::SelectEndOfDocument})) {
        moveCursor(n, true);
    } else if (event->matches(K::MoveToNextWord)) {
        moveCursor(nextWordBoundary(m_cursor), false);
    } else if (event->matches(K::MoveToPreviousWord)) {
        moveCursor(previousWordBoundary(m_cursor), false);
    } else if (event->matches(K::SelectNextWord)) {
        moveCursor(nextWordBoundary(m_cursor), true);
    } else if (event->matches(K::SelectPreviousWord)) {
        moveCursor(previousWordBoundary(m_cursor), true);
    } else if (event->matches(K::Deselect)) {
        deselect();
    } else {
        // Read-only: typing, paste, cut, delete and backspace do nothing here.
        event->ignore();
        return;
    }
    event->accept();
}

void ReceiveBox::mousePressEvent(QMouseEvent *event)
{
    if (event->button() != Qt::LeftButton) {
        // No middle-button paste: the box is read-only.
        event->accept();
        return;
    }
    const QPoint point = event->position().toPoint();
    // A third press near the double click and within its time limit selects everything. The flag
    // is cleared so that a small movement before the release does not shrink that selection again.
    if (m_tripleClick.isActive()
        && (point - m_tripleClickPoint).manhattanLength() < QApplication::startDragDistance()) {
        m_tripleClick.stop();
        selectAll();
        copyToSelectionClipboard();
        m_selecting = false;
        return;
    }
    const bool extend = event->modifiers() & Qt::ShiftModifier;
    moveCursor(cursorPositionAt(point), extend);
    m_selecting = true;
}

void ReceiveBox::mouseMoveEvent(QMouseEvent *event)
{
    // The flag keeps a drag after a double or triple click from altering what it selected, and the
    // button test stops the selection when the left button is no longer down.
    if (m_selecting && (event->buttons() & Qt::LeftButton))
        moveCursor(cursorPositionAt(event->position().toPoint()), true);
}

void ReceiveBox::mouseReleaseEvent(QMouseEvent *event)
{
    // Double and triple clicks have already copied their selection and cleared the flag, so their
    // release does not copy again.
    if (event->button() == Qt::LeftButton && m_selecting) {
        m_selecting = false;
        copyToSelectionClipboard();
    }
}

void ReceiveBox::mouseDoubleClickEvent(QMouseEvent *event)
{
    if (event->button() != Qt::LeftButton)
        return;
    const QPoint point = event->position().toPoint();
    const auto [start, end] = wordAt(cursorPositionAt(point));
    // The cursor ends up behind the word with the anchor before it, so a later Shift press extends
    // from the word's start.
    setSelectionRange(start, end);
    copyToSelectionClipboard();
    m_selecting = false;
    m_tripleClickPoint = point;
    m_tripleClick.start(QApplication::doubleClickInterval(), this);
}

QMenu *ReceiveBox::createStandardContextMenu()
{
    // The box is the parent, so a menu the caller does not delete lives as long as the box.
    auto *menu = new QMenu(this);
    menu->setObjectName(QStringLiteral("qt_edit_menu"));
    QAction *copyAction = menu->addAction(QStringLiteral("复制(&C)"), this, &ReceiveBox::copy);
    copyAction->setObjectName(QStringLiteral("edit-copy"));
    copyAction->setShortcut(QKeySequence::Copy);
    // The widget context keeps these shortcuts from acting across the whole window.
    copyAction->setShortcutContext(Qt::WidgetShortcut);
    // Both enabled states are fixed when the menu is built, so each opening needs a new menu.
    copyAction->setEnabled(hasSelectedText());
    QAction *allAction = menu->addAction(QStringLiteral("全选"), this, &ReceiveBox::selectAll);
    allAction->setObjectName(QStringLiteral("select-all"));
    allAction->setShortcut(QKeySequence::SelectAll);
    allAction->setShortcutContext(Qt::WidgetShortcut);
    allAction->setEnabled(m_length > 0 && selectionLength() != m_length);
    return menu;
}

void ReceiveBox::contextMenuEvent(QContextMenuEvent *event)
{
    QMenu *menu = createStandardContextMenu();
    // popup returns at once while the menu is still open, so the menu has to delete itself on
    // closing; otherwise one would pile up per right click.
    menu->setAttribute(Qt::WA_DeleteOnClose);
    menu->popup(event->globalPos());
}

void ReceiveBox::focusInEvent(QFocusEvent *event)
{
    // Like the text boxes beside it: arriving by keyboard selects everything.
    const Qt::FocusReason reason = event->reason();
    if ((reason == Qt::TabFocusReason || reason == Qt::BacktabFocusReason
         || reason == Qt::ShortcutFocusReason)
        && !hasSelectedText())
        selectAll();
    restartBlink();
    update();
    QWidget::focusInEvent(event);
}

void ReceiveBox::focusOutEvent(QFocusEvent *event)
{
    const Qt::FocusReason reason = event->reason();
    // The selection survives a switch to another window or an opening menu. Without the second
    // exception the context menu's copy action would find nothing selected.
    if (reason != Qt::ActiveWindowFocusReason && reason != Qt::PopupFocusReason)
        deselect();
    // deselect goes through restartBlink, so the caret is stopped only after it.
    m_caret.stop();
    update();
    QWidget::focusOutEvent(event);
}

} // namespace ui
