// SPDX-FileCopyrightText: 2026 the alarm-tester authors
//
// SPDX-License-Identifier: MIT

// The receive box's operator input: keys, mouse, context menu and focus.
// The rest of the widget is in receivebox.cpp.
#include "ui/receivebox/receivebox.h"

#include <QAction>
#include <QApplication>
#include <QContextMenuEvent>
#include <QFocusEvent>
#include <QKeyEvent>
#include <QMenu>
#include <QMouseEvent>
#include <algorithm>
#include <optional>
#include <utility>

namespace ui {
namespace {

// What the box does for each key it owns.
enum class KeyAction {
    SelectAll,
    Copy,
    NextChar,
    PreviousChar,
    SelectNextChar,
    SelectPreviousChar,
    ToStart,
    ToEnd,
    SelectToStart,
    SelectToEnd,
    NextWord,
    PreviousWord,
    SelectNextWord,
    SelectPreviousWord,
    Deselect,
};

// The keys the box acts on, first match wins; everything else (typing,
// paste, cut, delete) goes on to the window unchanged.
constexpr std::pair<QKeySequence::StandardKey, KeyAction> kOwnKeys[] = {
    {QKeySequence::SelectAll, KeyAction::SelectAll},
    {QKeySequence::Copy, KeyAction::Copy},
    {QKeySequence::MoveToNextChar, KeyAction::NextChar},
    {QKeySequence::MoveToPreviousChar, KeyAction::PreviousChar},
    {QKeySequence::SelectNextChar, KeyAction::SelectNextChar},
    {QKeySequence::SelectPreviousChar, KeyAction::SelectPreviousChar},
    {QKeySequence::MoveToStartOfLine, KeyAction::ToStart},
    {QKeySequence::MoveToStartOfBlock, KeyAction::ToStart},
    {QKeySequence::MoveToStartOfDocument, KeyAction::ToStart},
    {QKeySequence::MoveToEndOfLine, KeyAction::ToEnd},
    {QKeySequence::MoveToEndOfBlock, KeyAction::ToEnd},
    {QKeySequence::MoveToEndOfDocument, KeyAction::ToEnd},
    {QKeySequence::SelectStartOfLine, KeyAction::SelectToStart},
    {QKeySequence::SelectStartOfBlock, KeyAction::SelectToStart},
    {QKeySequence::SelectStartOfDocument, KeyAction::SelectToStart},
    {QKeySequence::SelectEndOfLine, KeyAction::SelectToEnd},
    {QKeySequence::SelectEndOfBlock, KeyAction::SelectToEnd},
    {QKeySequence::SelectEndOfDocument, KeyAction::SelectToEnd},
    {QKeySequence::MoveToNextWord, KeyAction::NextWord},
    {QKeySequence::MoveToPreviousWord, KeyAction::PreviousWord},
    {QKeySequence::SelectNextWord, KeyAction::SelectNextWord},
    {QKeySequence::SelectPreviousWord, KeyAction::SelectPreviousWord},
    {QKeySequence::Deselect, KeyAction::Deselect},
};

// Both event() and actOnKey() ask this one lookup, so a key claimed from the window's shortcuts is
// also a key that gets acted on. An action is added by giving it a row in kOwnKeys and a case in
// actOnKey().
std::optional<KeyAction> ownKeyAction(QKeyEvent *event)
{
    for (const auto &[key, action] : kOwnKeys) {
        if (event->matches(key))
            return action;
    }
    return std::nullopt;
}

} // namespace

bool ReceiveBox::event(QEvent *event)
{
    // Keys the box acts on win over the window's shortcuts while it has focus.
    if (event->type() == QEvent::ShortcutOverride) {
        auto *key = static_cast<QKeyEvent *>(event);
        if (ownKeyAction(key)) {
            // Accepting a ShortcutOverride makes Qt deliver the press as an ordinary key event
            // instead of firing a matching shortcut, so the action itself runs later, in
            // keyPressEvent().
            key->accept();
            return true;
        }
    }
    // The base class dispatches to the key, mouse and focus handlers below, so everything not
    // consumed above has to reach it.
    return QWidget::event(event);
}

// Remembers the selection, lets actOnKey() do the work, then compares start and length. Keys that
// leave the selection as it was, such as Copy, therefore do not touch the primary selection.
void ReceiveBox::keyPressEvent(QKeyEvent *event)
{
    // Read-only: typing, paste, cut, delete and backspace do nothing here.
    const qsizetype start = selectionStart();
    const qsizetype length = selectionLength();
    if (!actOnKey(event)) {
        // An ignored key event propagates to the parent widget, which is how typing and the like
        // get past the box.
        event->ignore();
        return;
    }
    event->accept();
    // A selection made by keys is the primary selection too, as one made
    // with the mouse is (and as a line edit's is).
    if (start != selectionStart() || length != selectionLength())
        copyToSelectionClipboard();
}

// Returns whether the key belongs to the box, not whether anything changed: Right at the end of
// the text still counts as handled. The second argument of moveCursor() tells whether the move
// extends the selection.
bool ReceiveBox::actOnKey(QKeyEvent *event)
{
    const auto action = ownKeyAction(event);
    if (!action)
        return false;
    const qsizetype n = m_text.length();
    const qsizetype left = std::min(m_anchor, m_cursor);
    const qsizetype right = std::max(m_anchor, m_cursor);
    switch (*action) {
    case KeyAction::SelectAll:
        selectAll();
        break;
    case KeyAction::Copy:
        copy();
        break;
    case KeyAction::NextChar:
        // With a selection, a plain arrow goes to its edge without stepping further: anchor 2 and
        // cursor 5 give 5 for next and 2 for previous. Without one the target may be -1 or one
        // past the end; keeping it in range is left to moveCursor().
        moveCursor(hasSelectedText() ? right : m_cursor + 1, false);
        break;
    case KeyAction::PreviousChar:
        moveCursor(hasSelectedText() ? left : m_cursor - 1, false);
        break;
    case KeyAction::SelectNextChar:
        moveCursor(m_cursor + 1, true);
        break;
    case KeyAction::SelectPreviousChar:
        moveCursor(m_cursor - 1, true);
        break;
    case KeyAction::ToStart:
    case KeyAction::SelectToStart:
        moveCursor(0, *action == KeyAction::SelectToStart);
        break;
    case KeyAction::ToEnd:
    case KeyAction::SelectToEnd:
        moveCursor(n, *action == KeyAction::SelectToEnd);
        break;
    case KeyAction::NextWord:
    case KeyAction::SelectNextWord:
        // The text counts as one word, so the boundary is its end, and for the previous word its
        // start, wherever the cursor is.
        moveCursor(nextWordBoundary(m_text, m_cursor), *action == KeyAction::SelectNextWord);
        break;
    case KeyAction::PreviousWord:
    case KeyAction::SelectPreviousWord:
        moveCursor(previousWordBoundary(m_text, m_cursor),
                   *action == KeyAction::SelectPreviousWord);
        break;
    case KeyAction::Deselect:
        deselect();
        break;
    }
    return true;
}

void ReceiveBox::mousePressEvent(QMouseEvent *event)
{
    if (event->button() != Qt::LeftButton) {
        // No middle-button paste: the box is read-only.
        event->accept();
        return;
    }
    const QPoint point = event->position().toPoint();
    // A third press counts only while the timer started by the double-click runs and close to
    // where that click fell. With a drag distance of 10, a press 3 across and 4 down is 7 away and
    // selects everything; 6 and 4 make 10 and start an ordinary press.
    if (m_tripleClick.isActive()
        && (point - m_tripleClickPoint).manhattanLength() < QApplication::startDragDistance()) {
        m_tripleClick.stop();
        selectAll();
        copyToSelectionClipboard();
        // No drag begins here, so moving with the button still down cannot shrink the full
        // selection, and the release does not copy it a second time.
        m_selecting = false;
        return;
    }
    // Shift keeps the anchor and selects up to the click; a plain press starts anew from the
    // clicked position.
    const bool extend = event->modifiers() & Qt::ShiftModifier;
    moveCursor(cursorPositionAt(point), extend);
    m_selecting = true;
}

void ReceiveBox::mouseMoveEvent(QMouseEvent *event)
{
    // m_selecting is set only by an ordinary left press, so moves after a double or triple click
    // leave their selection alone.
    if (m_selecting && (event->buttons() & Qt::LeftButton))
        moveCursor(cursorPositionAt(event->position().toPoint()), true);
}

void ReceiveBox::mouseReleaseEvent(QMouseEvent *event)
{
    // The primary selection is written once, when the drag ends, rather than on each move.
    if (event->button() == Qt::LeftButton && m_selecting) {
        m_selecting = false;
        copyToSelectionClipboard();
    }
}

// Qt sends the second press of a double-click here instead of to mousePressEvent(), so this
// handler also has to end the drag state and arm the triple-click check.
void ReceiveBox::mouseDoubleClickEvent(QMouseEvent *event)
{
    if (event->button() != Qt::LeftButton)
        return;
    const QPoint point = event->position().toPoint();
    const auto [start, end] = wordAt(m_text, cursorPositionAt(point));
    setSelectionRange(start, end);
    copyToSelectionClipboard();
    m_selecting = false;
    m_tripleClickPoint = point;
    m_tripleClick.start(QApplication::doubleClickInterval(), this);
}

// The menu is a child of the box, but a caller that wants it gone sooner must arrange that, as
// contextMenuEvent() does.
QMenu *ReceiveBox::createStandardContextMenu()
{
    auto *menu = new QMenu(this);
    menu->setObjectName(QStringLiteral("qt_edit_menu"));
    QAction *copyAction = menu->addAction(QStringLiteral("复制(&C)"), this, &ReceiveBox::copy);
    copyAction->setObjectName(QStringLiteral("edit-copy"));
    copyAction->setShortcut(QKeySequence::Copy);
    // The box handles these keys itself; the narrow context keeps the menu's actions from
    // competing with the same shortcut elsewhere in the window.
    copyAction->setShortcutContext(Qt::WidgetShortcut);
    copyAction->setEnabled(hasSelectedText());
    menu->addSeparator(); // as a line edit's menu has before 全选
    QAction *allAction = menu->addAction(QStringLiteral("全选"), this, &ReceiveBox::selectAll);
    allAction->setObjectName(QStringLiteral("select-all"));
    allAction->setShortcut(QKeySequence::SelectAll);
    allAction->setShortcutContext(Qt::WidgetShortcut);
    // Disabled when it would change nothing: on an empty text, or when, say, 12 of 12 characters
    // are already selected.
    allAction->setEnabled(!m_text.isEmpty() && selectionLength() != m_text.length());
    return menu;
}

void ReceiveBox::contextMenuEvent(QContextMenuEvent *event)
{
    QMenu *menu = createStandardContextMenu();
    menu->setAttribute(Qt::WA_DeleteOnClose);
    // From the Menu key it opens below the line at the caret, as a line
    // edit's does, rather than over the text.
    const QPoint at = event->reason() == QContextMenuEvent::Keyboard
        ? mapToGlobal(QPoint(std::clamp(cursorRect().x(), 0, width() - 1), height()))
        : event->globalPos();
    // popup() returns at once, so the menu has to outlive this call; WA_DeleteOnClose frees it
    // afterwards.
    menu->popup(at);
}

void ReceiveBox::focusInEvent(QFocusEvent *event)
{
    // Like the text boxes beside it: arriving by keyboard selects everything.
    const Qt::FocusReason reason = event->reason();
    // A selection that survived the loss of focus is kept, and a mouse click is left to place the
    // caret itself.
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
    // Opening the context menu takes focus with the popup reason; deselecting then would leave its
    // Copy nothing to copy. Switching windows keeps the selection too.
    if (reason != Qt::ActiveWindowFocusReason && reason != Qt::PopupFocusReason)
        deselect();
    m_caret.stop();
    update();
    QWidget::focusOutEvent(event);
}

} // namespace ui
