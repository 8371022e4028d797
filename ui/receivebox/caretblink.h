// SPDX-FileCopyrightText: 2026 the alarm-tester authors
//
// SPDX-License-Identifier: MIT

// The caret's blink, shared by the text boxes: on whenever focus arrives or
// the caret moves, then toggling at the desktop's flash rate.
#pragma once

#include <QApplication>
#include <QBasicTimer>
#include <QTimerEvent>

namespace ui {

class CaretBlink
{
public:
    // Shows the caret now and restarts the blink, timed by owner's timer events.
    void restart(QObject *owner)
    {
        m_shown = true;
        const int period = QApplication::cursorFlashTime();
        if (period > 0)
            m_timer.start(period / 2, owner);
        else
            m_timer.stop();
    }
    void stop()
    {
        m_timer.stop();
        m_shown = false;
    }
    bool shown() const { return m_shown; }
    // Toggles the caret if this is the blink's timer; false for any other timer.
    bool toggleOn(const QTimerEvent *event)
    {
        if (event->timerId() != m_timer.timerId())
            return false;
        m_shown = !m_shown;
        return true;
    }

private:
    QBasicTimer m_timer;
    bool m_shown = false;
};

} // namespace ui
