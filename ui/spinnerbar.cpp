// SPDX-FileCopyrightText: 2026 the alarm-tester authors
//
// SPDX-License-Identifier: MIT

#include "ui/spinnerbar.h"

#include <QKeyEvent>
#include <QPainter>
#include <QStyleOptionSlider>

namespace ui {

SpinnerBar::SpinnerBar(QWidget *parent) : QScrollBar(Qt::Vertical, parent)
{
    setSingleStep(1);
    setPageStep(1);
    setFocusPolicy(Qt::StrongFocus);
}

// Asks the style for the slider's rectangle in the bar's present state. One under 2 pixels either
// way becomes null, which sends paintEvent() to the focus frame and leaves timerEvent() nothing to
// repaint.
QRect SpinnerBar::thumb() const
{
    QStyleOptionSlider option;
    initStyleOption(&option);
    const QRect r =
        style()->subControlRect(QStyle::CC_ScrollBar, &option, QStyle::SC_ScrollBarSlider, this);
    return r.height() >= 2 && r.width() >= 2 ? r : QRect();
}

void SpinnerBar::paintEvent(QPaintEvent *event)
{
    QScrollBar::paintEvent(event);
    if (!hasFocus())
        return;
    QPainter painter(this);
    const QRect mark = thumb();
    if (mark.isNull()) {
        QStyleOptionFocusRect frame;
        frame.initFrom(this);
        frame.rect = rect().adjusted(1, 1, -1, -1);
        style()->drawPrimitive(QStyle::PE_FrameFocusRect, &frame, &painter, this);
    } else if (m_blink.shown()) {
        // XOR with white flips every colour bit, so a channel of 0x20 shows as 0xDF and the mark
        // stands out on light and dark thumbs.
        painter.setCompositionMode(QPainter::RasterOp_SourceXorDestination);
        painter.fillRect(mark, Qt::white);
    }
}

void SpinnerBar::keyPressEvent(QKeyEvent *event)
{
    // Qt's vertical bar takes Left as Down and Right as Up.
    const int key = event->key();
    if (key != Qt::Key_Left && key != Qt::Key_Right) {
        QScrollBar::keyPressEvent(event);
        return;
    }
    // An event's key can't be changed here, so a copy carries the turned key with the same
    // modifiers, text and repeat state.
    QKeyEvent turned(event->type(), key == Qt::Key_Left ? Qt::Key_Up : Qt::Key_Down,
                     event->modifiers(), event->text(), event->isAutoRepeat(),
                     ushort(event->count()));
    QScrollBar::keyPressEvent(&turned);
    // The base class judged only the copy; its verdict decides whether the original goes on to the
    // parent.
    event->setAccepted(turned.isAccepted());
}

void SpinnerBar::focusInEvent(QFocusEvent *event)
{
    QScrollBar::focusInEvent(event);
    m_blink.restart(this);
    update();
}

void SpinnerBar::focusOutEvent(QFocusEvent *event)
{
    QScrollBar::focusOutEvent(event);
    m_blink.stop();
    update();
}

void SpinnerBar::timerEvent(QTimerEvent *event)
{
    // Ticks that aren't the blink's go to the base class, which runs its own timers.
    if (m_blink.toggleOn(event)) {
        if (const QRect mark = thumb(); !mark.isNull())
            update(mark);
    } else
        QScrollBar::timerEvent(event);
}

} // namespace ui
