// SPDX-FileCopyrightText: 2026 the alarm-tester authors
//
// SPDX-License-Identifier: MIT

// A push button that reports a click as soon as the release that completes
// it is handled, before the button repaints itself, and that Enter presses
// as Space does.
#pragma once

#include <QPushButton>

namespace ui {

class CommandButton : public QPushButton
{
    Q_OBJECT
public:
    explicit CommandButton(QWidget *parent);

signals:
    // Once per click. A mouse click and Space come on their release, before
    // the button is drawn released; Enter on its press, before the button's
    // pressed(), released() and clicked(); mnemonics and click() come as
    // clicked() does.
    void activated();

protected:
    // The button's whole rectangle is its face: a rectangle test, as the
    // style's bevel rectangle is the widget's.
    bool hitButton(const QPoint &pos) const override;
    void mouseReleaseEvent(QMouseEvent *event) override;
    void keyPressEvent(QKeyEvent *event) override;
    void keyReleaseEvent(QKeyEvent *event) override;

private:
    // Set while activated() has been emitted for the click QPushButton is
    // completing, so that its clicked() does not report it again.
    bool m_reportedFirst = false;
};

// Enter or keypad Enter, without other modifiers, not repeated: the key that
// presses a focused push button in the window.
bool pressesFocusedButton(const QKeyEvent *event);

} // namespace ui
