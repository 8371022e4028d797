// The receive text: for the operator a single-line, read-only text box like
// the ones beside it (same frame, font and size; a caret to place; select,
// copy, select all), but one that holds any amount of text and never drops
// any. The text only ever grows at its end until it is cleared.
//
// The text is kept as one byte per character (the hex digits are ASCII), in
// fixed-size chunks that are never moved once filled, and only the part in
// view is laid out and painted, so an append costs the same whether the box
// holds a hundred characters or ten million.
//
// Caret and view while text arrives:
//  - caret at the end: it stays at the end and the view scrolls with it; a
//    selection anchored elsewhere grows with the text (select all, then copy
//    later, copies everything received by then);
//  - caret anywhere else: caret, selection and view stay where they are.
// Double-click selects a word: the whole run of hex digits around the
// pointer, which for the receive text is everything. Triple-click selects all.
#pragma once

#include <QBasicTimer>
#include <QByteArray>
#include <QByteArrayView>
#include <QElapsedTimer>
#include <QPoint>
#include <QRect>
#include <QString>
#include <QWidget>
#include <array>
#include <memory>
#include <utility>
#include <vector>

#include "ui/caretblink.h"

class QMenu;
class QPainter;
class QStyleOptionFrame;

namespace ui {

class ReceiveBox : public QWidget
{
    Q_OBJECT
    Q_PROPERTY(QString text READ wholeText)
    Q_PROPERTY(bool readOnly READ isReadOnly CONSTANT)
    Q_PROPERTY(bool hasSelectedText READ hasSelectedText)
    Q_PROPERTY(QString selectedText READ selectedText)
public:
    explicit ReceiveBox(QWidget *parent = nullptr);
    ~ReceiveBox() override;

    // Appends text at the end, one character per byte (Latin-1).
    void append(QByteArrayView ascii);
    void clearText();
    QString wholeText() const;
    // The text, one byte per character.
    QByteArray bytes() const { return slice(0, m_length); }
    qsizetype length() const { return m_length; }
    bool isReadOnly() const { return true; }

    // Caret positions are character boundaries, 0 to length().
    qsizetype cursorPosition() const { return m_cursor; }
    // Places the caret and clears the selection.
    void setCursorPosition(qsizetype position);
    // The boundary nearest to a point in widget coordinates.
    qsizetype cursorPositionAt(const QPoint &point) const;
    // Where the caret is drawn, in widget coordinates (one pixel wide).
    QRect cursorRect() const;

    bool hasSelectedText() const { return m_anchor != m_cursor; }
    QString selectedText() const;
    // -1 when nothing is selected.
    qsizetype selectionStart() const;
    qsizetype selectionLength() const;
    // Selects length characters from start; the caret ends at start + length.
    void setSelection(qsizetype start, qsizetype length);
    void deselect();

    // The menu the right button opens: 复制(&C) and 全选. The caller owns it.
    QMenu *createStandardContextMenu();

    QSize sizeHint() const override;
    QSize minimumSizeHint() const override;

public slots:
    void selectAll();
    // Puts the selection on the clipboard; nothing when nothing is selected.
    void copy() const;

signals:
    void cursorPositionChanged(qsizetype oldPosition, qsizetype newPosition);
    void selectionChanged();

protected:
    bool event(QEvent *event) override;
    void paintEvent(QPaintEvent *event) override;
    void resizeEvent(QResizeEvent *event) override;
    void changeEvent(QEvent *event) override;
    void keyPressEvent(QKeyEvent *event) override;
    void mousePressEvent(QMouseEvent *event) override;
    void mouseMoveEvent(QMouseEvent *event) override;
    void mouseReleaseEvent(QMouseEvent *event) override;
    void mouseDoubleClickEvent(QMouseEvent *event) override;
    void contextMenuEvent(QContextMenuEvent *event) override;
    void focusInEvent(QFocusEvent *event) override;
    void focusOutEvent(QFocusEvent *event) override;
    void timerEvent(QTimerEvent *event) override;

    void initStyleOption(QStyleOptionFrame *option) const;

private:
    // Text geometry, in 1/64 px as the text engine keeps it. A character's
    // advance comes from per-font tables (see Metrics); the x of every
    // kBlock-th character is kept, so any x is at most kBlock additions away
    // and any point a binary search plus kBlock additions.
    struct Metrics;
    static constexpr qsizetype kBlock = 256;
    // Storage: appending never moves what is held, so no append has to copy
    // megabytes of earlier text. A multiple of kBlock.
    static constexpr int kChunkBits = 20;
    static constexpr qsizetype kChunk = qsizetype(1) << kChunkBits;
    unsigned char at(qsizetype index) const
    {
        return static_cast<unsigned char>(m_chunks[static_cast<std::size_t>(index >> kChunkBits)]
                                              .constData()[index & (kChunk - 1)]);
    }
    QByteArray slice(qsizetype start, qsizetype length) const;
    void store(QByteArrayView ascii);
    // The advance of character c followed by next (-1: nothing follows).
    qint64 advanceOf(unsigned char c, int next) const;
    void measureFont();
    qint64 advanceAt(qsizetype index) const;
    void extendLayout(qsizetype from);
    void rebuildLayout();
    qint64 unitsAt(qsizetype position) const;
    qreal xAt(qsizetype position) const { return unitsAt(position) / 64.0; }
    // Nearest boundary to x (text coordinates, px).
    qsizetype boundaryNearX(qreal x) const;
    // The character whose box holds x (text coordinates, 1/64 px), clamped
    // to the text.
    qsizetype characterAtUnits(qint64 x) const;

    // Where the text line sits inside the frame, from the style.
    void updateLineGeometry();
    // Scrolls as a line edit does: the caret stays in view, no space is
    // wasted right of the text, and a text that fits starts at the left.
    void updateScroll();

    void moveCursor(qsizetype position, bool mark);
    void setSelectionRange(qsizetype anchor, qsizetype cursor);
    std::pair<qsizetype, qsizetype> wordAt(qsizetype position) const;
    qsizetype nextWordBoundary(qsizetype position) const;
    qsizetype previousWordBoundary(qsizetype position) const;
    void copyToSelectionClipboard() const;

    void restartBlink();
    void scheduleRepaint();
    void paintText(QPainter &painter);

    std::vector<QByteArray> m_chunks; // each reserved to kChunk, filled in order
    qsizetype m_length = 0;
    qsizetype m_cursor = 0;
    qsizetype m_anchor = 0;

    // Valid whenever there is text.
    std::unique_ptr<Metrics> m_metrics;
    bool m_measured = false;
    // Digits take the widths they have next to letters once any letter is
    // in the text; in digits-only text they have their own.
    bool m_hasLetter = false;
    std::vector<qint64> m_blockX; // x of character k * kBlock
    qint64 m_width = 0;           // of the whole text

    QRect m_contentRect; // clip: inside the frame
    QRect m_lineRect;    // the text line: contentRect less the side margins
    qint64 m_hscroll = 0;

    bool m_selecting = false;
    QPoint m_tripleClickPoint;
    QBasicTimer m_tripleClick;
    CaretBlink m_caret;
    QBasicTimer m_frame;        // a repaint held back until the next frame
    QElapsedTimer m_sincePaint; // since the last paint
};

} // namespace ui
