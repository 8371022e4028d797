#include "ui/textbox.h"

#include <QApplication>
#include <QPainter>

namespace ui {

TextBox::TextBox(QWidget *parent) : QLineEdit(parent)
{
    setReadOnly(true);
    setCursor(Qt::IBeamCursor);
    connect(this, &QLineEdit::cursorPositionChanged, this, [this] { restartBlink(); });
}

void TextBox::restartBlink()
{
    if (!hasFocus())
        return;
    m_caretShown = true;
    const int period = QApplication::cursorFlashTime();
    if (period > 0)
        m_blink.start(period / 2, this);
    update();
}

void TextBox::paintEvent(QPaintEvent *event)
{
    QLineEdit::paintEvent(event);
    if (!m_caretShown || !hasFocus() || hasSelectedText())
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
    m_blink.stop();
    m_caretShown = false;
    update();
}

void TextBox::timerEvent(QTimerEvent *event)
{
    if (event->timerId() != m_blink.timerId()) {
        QLineEdit::timerEvent(event);
        return;
    }
    m_caretShown = !m_caretShown;
    update();
}

} // namespace ui
