// SPDX-FileCopyrightText: 2026 the alarm-tester authors
//
// SPDX-License-Identifier: MIT

// An option button whose group is one tab stop, as on the desktop: Tab enters
// the group at the selected option and leaves it from there, and the arrow
// keys move the selection round the group. The group is the option buttons
// with the same parent, in the order they were made.
#pragma once

#include <QList>
#include <QRadioButton>

namespace ui {

class OptionButton : public QRadioButton
{
    Q_OBJECT
public:
    explicit OptionButton(QWidget *parent = nullptr);

protected:
    void keyPressEvent(QKeyEvent *event) override;
    void focusOutEvent(QFocusEvent *event) override;

private:
    QList<OptionButton *> group() const;
    // Only the selected option (the first, while none is) takes Tab; the
    // others take focus from the mouse alone.
    void placeTabStop();
    // Selects and focuses the option step places on, round the ends.
    void moveSelection(int step);
};

} // namespace ui
