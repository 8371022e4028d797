// SPDX-FileCopyrightText: 2026 the alarm-tester authors
//
// SPDX-License-Identifier: MIT

// The receive box's text, caret, selection, clipboard and painting; its input is in
// receiveboxinput.cpp.
#include "ui/receivebox/receivebox.h"

#include <QApplication>
#include <QClipboard>
#include <QGlyphRun>
#include <QMimeData>
#include <QPainter>
#include <QStyle>
#include <QStyleOptionFrame>
#include <QtMath>
#include <algorithm>
#include <array>
#include <utility>

namespace ui {
namespace {

// The gaps a line edit keeps between its frame and its text.
constexpr int kHorizontalMargin = 2;
constexpr int kVerticalMargin = 1;

// Arriving text is shown at most this often; the text itself is always
// complete, only the painting waits.
constexpr int kFrameMs = 16;

const QString kTextPlain = QStringLiteral("text/plain");

// What the clipboard holds after a copy: text/plain, rendered from the
// stored bytes as ASCII when a program asks for it, never before. The
// snapshot keeps the bytes alive after the box is cleared.
class ReceiveMimeData : public QMimeData
{
public:
    explicit ReceiveMimeData(ReceiveText::Snapshot text) : m_text(std::move(text)) {}
    // Replaced on the clipboard: the store may be the last of a cleared text.
    ~ReceiveMimeData() override { m_text.release(); }
    ReceiveMimeData(const ReceiveMimeData &) = delete;
    ReceiveMimeData &operator=(const ReceiveMimeData &) = delete;
    QStringList formats() const override { return {kTextPlain}; }
    bool hasFormat(const QString &mimeType) const override { return mimeType == kTextPlain; }

protected:
    QVariant retrieveData(const QString &mimeType, QMetaType type) const override
    {
        Q_UNUSED(type); // asked as a string, the bytes are read as UTF-8: ASCII is
        if (mimeType != kTextPlain)
            return {};
        // render gets only a pointer, so the buffer must already have the snapshot's full length.
        QByteArray out(m_text.length(), Qt::Uninitialized);
        m_text.render(out.data());
        return out;
    }

private:
    ReceiveText::Snapshot m_text;
};

// One-character strings for painting, made once.
const QString &characterText(unsigned char c)
{
    // Built on the first call and kept until the program ends, so the returned references stay
    // valid. With 256 entries, an unsigned char needs no range check.
    static const std::array<QString, 256> texts = [] {
        std::array<QString, 256> t;
        for (int i = 0; i < 256; ++i)
            t[i] = QString(QChar(static_cast<char16_t>(i)));
        return t;
    }();
    return texts[c];
}

} // namespace

ReceiveBox::ReceiveBox(QWidget *parent) : QWidget(parent)
{
    setFocusPolicy(Qt::StrongFocus);
    setCursor(Qt::IBeamCursor);
    setBackgroundRole(QPalette::Base);
    setAttribute(Qt::WA_KeyCompression);
    setAttribute(Qt::WA_MacShowFocusRect);
    setAttribute(Qt::WA_InputMethodEnabled, false);
    setSizePolicy(QSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed, QSizePolicy::LineEdit));
    // The font goes in before updateLineGeometry, which ends in updateScroll and there asks
    // m_geometry for the caret's position and the text's width.
    m_geometry.setFont(font());
    updateLineGeometry();
    // Started here because scheduleRepaint reads the elapsed time, and text may arrive before the
    // first paint.
    m_sincePaint.start();
    attachAccessibility(this);
}

ReceiveBox::~ReceiveBox() = default;

// ---- Text and geometry -------------------------------------------------

void ReceiveBox::appendBytes(QByteArrayView bytes)
{
    if (bytes.isEmpty())
        return;
    // The length before the append; appended compares the caret with it to tell whether the caret
    // stood at the end.
    const qsizetype end = m_text.length();
    m_text.appendBytes(bytes);
    appended(end);
}

void ReceiveBox::appended(qsizetype end)
{
    // Compared before anything moves. With length, caret and anchor at 10, 10 and 4, three bytes
    // add six digits: the caret goes to 16, the anchor stays at 4 and the selection grows from 6
    // to 12 characters. With the anchor at 10 too, both move and nothing becomes selected.
    const bool follow = m_cursor == end;
    const bool anchorFollows = follow && m_anchor == end;
    // The geometry has to take in the new text before updateScroll asks it for positions and the
    // width.
    m_geometry.textAppended(end);
    if (m_text.spillFailed() && !m_storageFullShown) {
        m_storageFullShown = true;
        emit storageFull();
    }
    if (follow) {
        m_cursor = m_text.length();
        if (anchorFollows)
            m_anchor = m_cursor;
        emit cursorPositionChanged(end, m_cursor);
        if (!anchorFollows)
            emit selectionChanged();
    }
    updateScroll();
    scheduleRepaint();
}

void ReceiveBox::clearText()
{
    // Every command clears the box before it sends; an empty box has nothing
    // to repaint, and its frame must not hold up the command.
    if (m_text.isEmpty())
        return;
    // Emitted while the text, caret and selection are still whole, so a listener can read them.
    emit aboutToClear();
    // Both are noted before the reset, because the signals go out only at the end, when text,
    // caret and scroll agree again.
    const qsizetype oldCursor = m_cursor;
    const bool hadSelection = hasSelectedText();
    m_text.clear();
    m_geometry.textCleared();
    m_storageFullShown = false;
    m_cursor = m_anchor = 0;
    updateScroll();
    // The update below shows the empty box, so a repaint held back for appended text is no longer
    // needed.
    m_frame.stop();
    update();
    if (oldCursor != 0)
        emit cursorPositionChanged(oldCursor, 0);
    if (hadSelection)
        emit selectionChanged();
}

QString ReceiveBox::textSlice(qsizetype start, qsizetype length) const
{
    const qsizetype n = m_text.length();
    // Clamping start first keeps n - start from going negative. In a text of 10, start 8 with
    // length 5 gives 2 characters, and start 12 gives none.
    start = std::clamp<qsizetype>(start, 0, n);
    length = std::clamp<qsizetype>(length, 0, n - start);
    return QString::fromLatin1(m_text.slice(start, length));
}

void ReceiveBox::initStyleOption(QStyleOptionFrame *option) const
{
    if (!option)
        return;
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
    // The + 1 puts an odd spare pixel above the line: 16 in a height of 21 leaves 3 above and 2
    // below.
    const int top = m_contentRect.y() + (m_contentRect.height() - lineHeight + 1) / 2;
    m_lineRect = QRect(m_contentRect.x() + kHorizontalMargin, top,
                       m_contentRect.width() - 2 * kHorizontalMargin, lineHeight);
    updateScroll();
}

void ReceiveBox::updateScroll()
{
    const qint64 width = m_lineRect.width();
    const qint64 caret = qRound64(xAt(m_cursor));
    // The geometry's width is in 64ths of a pixel; the extra pixel leaves room for a caret after
    // the last character.
    const qint64 used = qRound64(m_geometry.width() / 64.0) + 1;
    // The first case that matches decides. In a view 100 wide with 301 used, a caret at 300
    // scrolls to 201 and so sits in the last column, 99. Moving it to 150 scrolls to 150, the left
    // edge. If instead the view widens to 140 with the caret still at 300, the caret is in view
    // but space is left over, so the scroll drops to 162.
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

qsizetype ReceiveBox::cursorPositionAt(const QPoint &point) const
{
    // Adding the scroll turns a widget x into an x on the line. The point's y is ignored, so a
    // drag above or below the line still finds a boundary.
    return m_geometry.boundaryNearX(static_cast<qreal>(point.x() - m_lineRect.x() + m_hscroll));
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

QRect ReceiveBox::characterRect(qsizetype index) const
{
    if (index < 0 || index >= m_text.length())
        return {};
    // Each edge is rounded by itself, so neighbouring boxes meet without gap or overlap:
    // boundaries at 0, 7.4 and 14.8 give widths of 7 and 8.
    const qint64 left = m_lineRect.x() + qRound64(xAt(index)) - m_hscroll;
    const qint64 right = m_lineRect.x() + qRound64(xAt(index + 1)) - m_hscroll;
    return QRect(static_cast<int>(left), m_lineRect.y(), static_cast<int>(right - left),
                 m_lineRect.height());
}

qsizetype ReceiveBox::characterAt(const QPoint &point) const
{
    if (m_text.isEmpty() || point.y() < m_lineRect.top() || point.y() > m_lineRect.bottom())
        return -1;
    // Widened to 64 bits before it counts in 64ths of a pixel, since a long line goes past the
    // range of int. The check below leaves only positions inside the text for the lookup.
    const qint64 x = (point.x() - m_lineRect.x() + m_hscroll) * qint64(64);
    if (x < 0 || x >= m_geometry.width())
        return -1;
    return m_geometry.characterAtUnits(x);
}

QSize ReceiveBox::sizeHint() const
{
    ensurePolished();
    const QFontMetrics fm(font(), this);
    const int iconSize = style()->pixelMetric(QStyle::PM_SmallIconSize, nullptr, this);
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
    const int w = fm.maxWidth() + 2 * kHorizontalMargin;
    QStyleOptionFrame option;
    initStyleOption(&option);
    return style()->sizeFromContents(QStyle::CT_LineEdit, &option, QSize(w, h), this);
}

// ---- Caret and selection -------------------------------------------------

void ReceiveBox::setSelectionRange(qsizetype anchor, qsizetype cursor)
{
    const qsizetype n = m_text.length();
    anchor = std::clamp<qsizetype>(anchor, 0, n);
    cursor = std::clamp<qsizetype>(cursor, 0, n);
    const qsizetype oldCursor = m_cursor;
    // The selection is remembered as start and length, not as anchor and caret. Turning anchor 2,
    // caret 5 into anchor 5, caret 2 therefore reports a caret move but no selection change, and
    // so does moving a caret that selects nothing.
    const qsizetype oldStart = selectionStart();
    const qsizetype oldLength = selectionLength();
    m_anchor = anchor;
    m_cursor = cursor;
    updateScroll();
    restartBlink();
    update();
    if (oldCursor != m_cursor)
        emit cursorPositionChanged(oldCursor, m_cursor);
    if (oldStart != selectionStart() || oldLength != selectionLength())
        emit selectionChanged();
}

void ReceiveBox::moveCursor(qsizetype position, bool mark)
{
    // With mark the anchor stays and the selection stretches to position; without it both ends
    // meet there and nothing is selected.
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
    return QString::fromLatin1(m_text.slice(selectionStart(), selectionLength()));
}

void ReceiveBox::setSelection(qsizetype start, qsizetype length)
{
    // A negative length selects backwards: start 8 with length -3 puts the anchor at 8 and the
    // caret at 5. The sum is taken before clamping, so start -2 with length 5 selects the first 3
    // characters.
    setSelectionRange(start, start + length);
}

void ReceiveBox::deselect()
{
    setSelectionRange(m_cursor, m_cursor);
}

void ReceiveBox::selectAll()
{
    // The caret goes to the end, which is what makes the selection grow with text that arrives
    // later.
    setSelectionRange(0, m_text.length());
}

QMimeData *ReceiveBox::selectionData() const
{
    // Call it only with a selection, since selectionStart is -1 without one. The caller owns the
    // result; setMimeData hands it on to the clipboard.
    return new ReceiveMimeData(m_text.snapshot(selectionStart(), selectionLength()));
}

void ReceiveBox::copy() const
{
    if (hasSelectedText())
        QGuiApplication::clipboard()->setMimeData(selectionData(), QClipboard::Clipboard);
}

void ReceiveBox::copyToSelectionClipboard() const
{
    QClipboard *clipboard = QGuiApplication::clipboard();
    if (hasSelectedText() && clipboard->supportsSelection())
        clipboard->setMimeData(selectionData(), QClipboard::Selection);
}

// ---- Painting ----------------------------------------------------------------

void ReceiveBox::scheduleRepaint()
{
    // The repaint already waiting will show this text too. Restarting the timer at each append
    // could put it off for as long as text keeps coming.
    if (m_frame.isActive())
        return;
    // If the last paint was 5 ms ago, the next waits 11 ms; after 16 ms or more it is requested at
    // once.
    const qint64 wait = kFrameMs - m_sincePaint.elapsed();
    if (wait <= 0)
        update();
    else
        m_frame.start(static_cast<int>(wait), Qt::PreciseTimer, this);
}

void ReceiveBox::restartBlink()
{
    if (hasFocus())
        m_caret.restart(this);
}

void ReceiveBox::paintEvent(QPaintEvent *)
{
    // Whatever caused this paint, it shows all the text so far, so the frame interval starts anew
    // and a held-back repaint is dropped.
    m_sincePaint.restart();
    m_frame.stop();

    QPainter p(this);
    QStyleOptionFrame panel;
    initStyleOption(&panel);
    style()->drawPrimitive(QStyle::PE_PanelLineEdit, &panel, &p, this);
    p.setClipRect(m_contentRect);
    if (!m_text.isEmpty())
        paintText(p);
    if (hasFocus() && m_caret.shown() && !hasSelectedText()) {
        // The caret's height is worked out apart from the content rectangle, so clipping is lifted
        // to keep it from being cut.
        p.setClipping(false);
        p.fillRect(cursorRect(), palette().text());
    }
    emit painted();
}

void ReceiveBox::paintText(QPainter &p)
{
    const LineGeometry &g = m_geometry;
    const QPalette &pal = palette();
    // Glyph positions count from the start of the line, so the origin carries the scroll and its y
    // is the baseline.
    const QPointF origin(m_lineRect.x() - m_hscroll, m_lineRect.y() + g.ascent());
    // The view runs on into the margin at its right, where a line edit still
    // shows the start of the next character.
    const LineGeometry::Run run =
        g.visibleRun(m_hscroll * 64, (m_hscroll + m_lineRect.width() + kHorizontalMargin + 1) * 64);
    // Draws the whole visible run in the current pen. A selection calls it twice and lets the clip
    // region part the colours, so glyphs are not split at the selection's ends.
    auto drawVisible = [&] {
        if (g.glyphsUsable()) {
            QGlyphRun glyphs;
            glyphs.setRawFont(g.rawFont());
            glyphs.setGlyphIndexes(run.glyphs);
            glyphs.setPositions(run.positions);
            p.drawGlyphRun(origin, glyphs);
        } else {
            for (qsizetype i = run.first; i < run.last; ++i)
                p.drawText(origin + run.positions[i - run.first], characterText(m_text.at(i)));
        }
    };

    // Cut to the visible run. With characters 100 to 150 in view, a selection of 20 to 120 becomes
    // 100 to 120, while 20 to 60 ends before it starts and is painted as plain text.
    const qsizetype selStart = std::max(std::min(m_anchor, m_cursor), run.first);
    const qsizetype selEnd = std::min(std::max(m_anchor, m_cursor), run.last);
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
        QRectF(origin.x() + x1, m_lineRect.y(), x2 - x1, g.lineHeight()).toAlignedRect();
    p.fillRect(highlight, pal.brush(QPalette::Highlight));
    const QRegion content(m_contentRect);
    p.setClipRegion(content.intersected(highlight));
    p.setPen(pal.highlightedText().color());
    drawVisible();
    // The exact complement of the first clip, so a glyph that crosses the highlight's edge changes
    // colour at that pixel and none is painted in both.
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
        // Positions depend on the font, so it is measured before the scroll is worked out again.
        // updateLineGeometry places the line inside the box; updateGeometry is Qt's call that
        // tells the layout the size hints may have changed.
        m_geometry.setFont(font());
        updateLineGeometry();
        updateGeometry();
        update();
        break;
    case QEvent::StyleChange:
        // The font's measurements still hold here; only the frame and margins that the style
        // decides are worked out again.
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
        // A QBasicTimer repeats until stopped, so stopping it makes the held-back repaint happen
        // once.
        m_frame.stop();
        update();
    } else if (m_caret.toggleOn(event)) {
        // Only the caret's own rectangle is repainted for a blink, not the whole box.
        update(cursorRect());
    } else if (event->timerId() == m_tripleClick.timerId()) {
        m_tripleClick.stop();
    } else {
        QWidget::timerEvent(event);
    }
}

} // namespace ui
