// SPDX-FileCopyrightText: 2026 the alarm-tester authors
//
// SPDX-License-Identifier: MIT

// A single-line, read-only text box whose caret the operator can still place:
// select and copy work, typing, pasting and deleting do not.
#pragma once

#include <QLineEdit>

#include "ui/receivebox/caretblink.h"

namespace ui {

class TextBox : public QLineEdit
{
    Q_OBJECT
public:
    explicit TextBox(QWidget *parent = nullptr);
    // For tests only: where the caret is drawn.
    QRect caretRect() const { return cursorRect(); }
    // The box of the character at index, in the box's pixels, measured from
    // where the caret is drawn; empty outside the text.
    QRect characterRect(int index) const;

protected:
    // QLineEdit draws no caret while read-only; this one does, blinking.
    void paintEvent(QPaintEvent *event) override;
    // From the Menu key the menu opens below the line at the caret, not
    // over the text after it.
    void contextMenuEvent(QContextMenuEvent *event) override;
    void focusInEvent(QFocusEvent *event) override;
    void focusOutEvent(QFocusEvent *event) override;
    void timerEvent(QTimerEvent *event) override;

private:
    void restartBlink();

    CaretBlink m_caret;
};

} // namespace ui
