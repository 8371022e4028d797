// SPDX-FileCopyrightText: 2026 the alarm-tester authors
//
// SPDX-License-Identifier: MIT

// The small vertical scroll bars beside the address and ID boxes. With the
// keyboard focus a bar shows it: its thumb blinks inverted, as on the
// classic desktop, or, on a bar too short for a thumb (the window's are),
// the style draws its focus frame round it. Left steps as Up does and Right
// as Down, as a scroll bar on that desktop takes them.
#pragma once

#include <QScrollBar>

#include "ui/receivebox/caretblink.h"

namespace ui {

class SpinnerBar : public QScrollBar
{
    Q_OBJECT
public:
    explicit SpinnerBar(QWidget *parent);

    // The thumb, in the bar's pixels; null when the arrows leave no room.
    QRect thumb() const;

protected:
    void paintEvent(QPaintEvent *event) override;
    void keyPressEvent(QKeyEvent *event) override;
    void focusInEvent(QFocusEvent *event) override;
    void focusOutEvent(QFocusEvent *event) override;
    void timerEvent(QTimerEvent *event) override;

private:
    CaretBlink m_blink;
};

} // namespace ui
