// SPDX-FileCopyrightText: 2026 the alarm-tester authors
//
// SPDX-License-Identifier: MIT

#include "ui/commandbutton.h"

#include <QMouseEvent>

namespace ui {

CommandButton::CommandButton(QWidget *parent) : QPushButton(parent)
{
    connect(this, &QPushButton::clicked, this, [this] {
        if (!m_reportedOnRelease)
            emit activated();
    });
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
        m_reportedOnRelease = true;
        emit activated();
    }
    QPushButton::mouseReleaseEvent(event);
    m_reportedOnRelease = false;
}

} // namespace ui
