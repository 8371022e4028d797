// SPDX-FileCopyrightText: 2026 the alarm-tester authors
//
// SPDX-License-Identifier: MIT

// The receive text: for the operator a single-line, read-only text box like
// the ones beside it (same frame, font and size; a caret to place; select,
// copy, select all), but one that holds any amount of text and never drops
// any. The text only ever grows at its end until it is cleared.
//
// The text is kept by a ReceiveText and measured by a LineGeometry, and only
// the part in view is painted, so an append costs the same whether the box
// holds a hundred characters or ten million. This class is the widget:
// caret, selection, scrolling and painting in receivebox.cpp; the operator's
// keys, mouse, menu and focus in receiveboxinput.cpp.
//
// Caret and view while text arrives:
//  - caret at the end: it stays at the end and the view scrolls with it; a
//    selection anchored elsewhere grows with the text (select all, then copy
//    later, copies everything received by then);
//  - caret anywhere else: caret, selection and view stay where they are.
// Double-click selects a word: the whole run of hex digits around the
// pointer, which for the receive text is everything. Triple-click selects all.
// Selecting costs nothing in proportion to the text, and copying hands the
// clipboard a promise: the characters are rendered from the stored bytes
// only when a program pastes them.
#pragma once

#include <QBasicTimer>
#include <QByteArray>
#include <QByteArrayView>
#include <QElapsedTimer>
#include <QPoint>
#include <QRect>
#include <QString>
#include <QWidget>
#include <utility>

#include "ui/receivebox/caretblink.h"
#include "ui/receivebox/linegeometry.h"
#include "ui/receivebox/receivetext.h"

class QKeyEvent;
class QMenu;
class QMimeData;
class QPainter;
class QStyleOptionFrame;

namespace ui {

// Rev_Data: a read-only single line that shows any amount of received bytes as hex.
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

    // Appends received bytes, shown as their hex (two uppercase digits each).
    void appendBytes(QByteArrayView bytes);
    void clearText();
    // The text, one byte per character, and as a string.
    QByteArray bytes() const { return m_text.slice(0, m_text.length()); }
    QString wholeText() const { return QString::fromLatin1(bytes()); }
    // length characters from start, both clamped to the text.
    QString textSlice(qsizetype start, qsizetype length) const;
    // The word around position, [first, end), as a double-click selects it.
    std::pair<qsizetype, qsizetype> wordAround(qsizetype position) const
    {
        return wordAt(m_text, position);
    }
    qsizetype length() const { return m_text.length(); }
    bool isReadOnly() const { return true; }
    // Bytes of storage the text takes (in its temporary file and in memory).
    qint64 storageBytes() const { return m_text.storageBytes(); }

    // Caret positions are character boundaries, 0 to length().
    qsizetype cursorPosition() const { return m_cursor; }
    // Places the caret and clears the selection.
    void setCursorPosition(qsizetype position);
    // The boundary nearest to a point in widget coordinates.
    qsizetype cursorPositionAt(const QPoint &point) const;
    // Where the caret is drawn, in widget coordinates (one pixel wide).
    QRect cursorRect() const;
    // The box of character index on its line, in widget coordinates, whether
    // scrolled into view or not; empty for an index outside the text.
    QRect characterRect(qsizetype index) const;
    // The character whose box holds a point in widget coordinates; -1 for a
    // point off the text line or past the end of the text.
    qsizetype characterAt(const QPoint &point) const;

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
    // The temporary file could not take more of the text (the disk is
    // full); what arrives stays in memory. Once until the text is cleared.
    void storageFull();
    // After each paint: text appended before it is now shown. While text
    // arrives this comes at most once a frame.
    void painted();
    // Before text is cleared away (never for an empty box).
    void aboutToClear();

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
    qreal xAt(qsizetype position) const { return m_geometry.xAt(position); }

    // Where the text line sits inside the frame, from the style.
    void updateLineGeometry();
    // Scrolls as a line edit does: the caret stays in view, no space is
    // wasted right of the text, and a text that fits starts at the left.
    void updateScroll();

    void moveCursor(qsizetype position, bool mark);
    void setSelectionRange(qsizetype anchor, qsizetype cursor);
    // Acts on a key the box owns; false for any other key.
    bool actOnKey(QKeyEvent *event);
    void copyToSelectionClipboard() const;
    // The selection for a clipboard, rendered only when a program asks.
    QMimeData *selectionData() const;
    void appended(qsizetype oldEnd);

    void restartBlink();
    void scheduleRepaint();
    void paintText(QPainter &painter);

    ReceiveText m_text;
    LineGeometry m_geometry{m_text};
    qsizetype m_cursor = 0;
    qsizetype m_anchor = 0;

    QRect m_contentRect; // clip: inside the frame
    QRect m_lineRect;    // the text line: contentRect less the side margins
    qint64 m_hscroll = 0;

    bool m_storageFullShown = false;
    bool m_selecting = false;
    QPoint m_tripleClickPoint;
    QBasicTimer m_tripleClick;
    CaretBlink m_caret;
    QBasicTimer m_frame;        // a repaint held back until the next frame
    QElapsedTimer m_sincePaint; // since the last paint
};

// Installs the box's accessible interface's factory (once) and gives box its
// announcer (receiveboxaccessible.cpp, which builds on this header). Every
// box calls it when it is made.
void attachAccessibility(ReceiveBox *box);

} // namespace ui
