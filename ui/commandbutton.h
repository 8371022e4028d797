// SPDX-FileCopyrightText: 2026 the alarm-tester authors
//
// SPDX-License-Identifier: MIT

// A push button that reports a mouse click as soon as the release that
// completes it is handled, before the button repaints itself.
#pragma once

#include <QPushButton>

namespace ui {

class CommandButton : public QPushButton
{
    Q_OBJECT
public:
    explicit CommandButton(QWidget *parent);

signals:
    // Once per click. A mouse click comes on its release, before the button
    // is drawn released; Space and mnemonics come as clicked() does.
    void activated();

protected:
    void mouseReleaseEvent(QMouseEvent *event) override;

private:
    bool m_reportedOnRelease = false;
};

} // namespace ui
