// SPDX-FileCopyrightText: 2026 the alarm-tester authors
//
// SPDX-License-Identifier: MIT

#include "ui/commandbutton.h"

#include <QKeyEvent>
#include <QMouseEvent>

namespace ui {

bool pressesFocusedButton(const QKeyEvent *event)
{
    const bool enter = event->key() == Qt::Key_Return || event->key() == Qt::Key_Enter;
    return enter && !event->isAutoRepeat() && (event->modifiers() & ~Qt::KeypadModifier) == 0;
}

CommandButton::CommandButton(QWidget *parent) : QPushButton(parent)
{
    connect(this, &QPushButton::clicked, this, [this] {
        if (!m_reportedFirst)
            emit activated();
    });
}

bool CommandButton::hitButton(const QPoint &pos) const
{
    return rect().contains(pos);
}

void CommandButton::mouseReleaseEvent(QMouseEvent *event)
{
    // QAbstractButton repaints the button, synchronously and with a round trip
    // to the display, before it emits clicked(); the command is not made to
    // wait for that. The release completes a click on the same conditions
    // QAbstractButton checks.
    const bool completesClick =
        event->button() == Qt::LeftButton && isDown() && hitButton(event->position().toPoint());
    if (completesClick) {
        m_reportedFirst = true;
        emit activated();
    }
    QPushButton::mouseReleaseEvent(event);
    m_reportedFirst = false;
}

void CommandButton::keyPressEvent(QKeyEvent *event)
{
    // A push button in a dialog presses on Enter; in the window only as
    // the default or an auto-default button, which this is not. The press
    // is reported first, as a release is, and click() then does what it
    // always does: its pressed(), released() and clicked() come after.
    if (pressesFocusedButton(event)) {
        m_reportedFirst = true;
        emit activated();
        click();
        m_reportedFirst = false;
        return;
    }
    QPushButton::keyPressEvent(event);
}

void CommandButton::keyReleaseEvent(QKeyEvent *event)
{
    // Space completes a click on its release, on QAbstractButton's
    // conditions; the repaint it does first is not waited for either.
    const bool completesClick = event->key() == Qt::Key_Space && !event->isAutoRepeat() && isDown();
    if (completesClick) {
        m_reportedFirst = true;
        emit activated();
    }
    QPushButton::keyReleaseEvent(event);
    m_reportedFirst = false;
}

} // namespace ui
