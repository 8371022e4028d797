// SPDX-FileCopyrightText: 2026 the alarm-tester authors
//
// SPDX-License-Identifier: MIT

#include "ui/textbox.h"

#include <QContextMenuEvent>
#include <QPainter>
#include <algorithm>

namespace ui {

TextBox::TextBox(QWidget *parent) : QLineEdit(parent)
{
    setReadOnly(true);
    setCursor(Qt::IBeamCursor);
    // Moving the caret restarts the blink, through the focus check in restartBlink().
    connect(this, &QLineEdit::cursorPositionChanged, this, [this] { restartBlink(); });
}

QRect TextBox::characterRect(int index) const
{
    const QString shown = displayText();
    if (index < 0 || index >= shown.size())
        return {};
    const QFontMetrics metrics = fontMetrics();
    const QRect caret = cursorRect();
    // Where the text begins, worked back from the caret so that scrolling is included. With the
    // caret at x 40 after three 7-pixel characters it is 40 - 21 = 19, and index 5 starts at 19 +
    // 35 = 54.
    const int origin = caret.center().x() - metrics.horizontalAdvance(shown.left(cursorPosition()));
    return {origin + metrics.horizontalAdvance(shown.left(index)), caret.top(),
            metrics.horizontalAdvance(shown.at(index)), caret.height()};
}

void TextBox::restartBlink()
{
    if (!hasFocus())
        return;
    m_caret.restart(this);
    update();
}

void TextBox::paintEvent(QPaintEvent *event)
{
    QLineEdit::paintEvent(event);
    // No caret is drawn while text is selected.
    if (!m_caret.shown() || !hasFocus() || hasSelectedText())
        return;
    QPainter painter(this);
    const QRect caret = cursorRect();
    const int x = caret.center().x();
    painter.fillRect(QRect(x, caret.top(), 1, caret.height()), palette().text());
}

void TextBox::contextMenuEvent(QContextMenuEvent *event)
{
    if (event->reason() != QContextMenuEvent::Keyboard) {
        QLineEdit::contextMenuEvent(event);
        return;
    }
    // The caret's x is held inside the box: at width 100, 0 to 99. height() is the first row below
    // it.
    const QPoint at(std::clamp(cursorRect().center().x(), 0, width() - 1), height());
    QContextMenuEvent below(QContextMenuEvent::Keyboard, at, mapToGlobal(at), event->modifiers());
    QLineEdit::contextMenuEvent(&below);
    // The base class saw only the moved event, so its answer is handed back to the one Qt
    // delivered.
    event->setAccepted(below.isAccepted());
}

void TextBox::focusInEvent(QFocusEvent *event)
{
    QLineEdit::focusInEvent(event);
    restartBlink();
}

void TextBox::focusOutEvent(QFocusEvent *event)
{
    QLineEdit::focusOutEvent(event);
    m_caret.stop();
    update();
}

void TextBox::timerEvent(QTimerEvent *event)
{
    // A tick the caret doesn't claim belongs to QLineEdit's own timers.
    if (!m_caret.toggleOn(event)) {
        QLineEdit::timerEvent(event);
        return;
    }
    update();
}

} // namespace ui
