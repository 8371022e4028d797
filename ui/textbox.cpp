// SPDX-FileCopyrightText: 2026 the alarm-tester authors
//
// SPDX-License-Identifier: MIT

#include "ui/textbox.h"

#include <QPainter>

namespace ui {

// Paints a blinking caret on top of a read-only line edit. Gaining focus or moving the cursor
// restarts the blink, timer events toggle it and losing focus stops it. Each change asks for a
// repaint, where the caret is drawn last.
TextBox::TextBox(QWidget *parent) : QLineEdit(parent)
{
    setReadOnly(true);
    setCursor(Qt::IBeamCursor);
    connect(this, &QLineEdit::cursorPositionChanged, this, [this] { restartBlink(); });
}

void TextBox::restartBlink()
{
    // The cursor can also move without focus, as when setText() runs, and must not start the blink
    // then.
    if (!hasFocus())
        return;
    m_caret.restart(this);
    update();
}

void TextBox::paintEvent(QPaintEvent *event)
{
    QLineEdit::paintEvent(event);
    if (!m_caret.shown() || !hasFocus() || hasSelectedText())
        return;
    QPainter painter(this);
    const QRect caret = cursorRect();
    const int x = caret.center().x();
    painter.fillRect(QRect(x, caret.top(), 1, caret.height()), palette().text());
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
    if (!m_caret.toggleOn(event)) {
        QLineEdit::timerEvent(event);
        return;
    }
    update();
}

} // namespace ui
