// SPDX-FileCopyrightText: 2026 the alarm-tester authors
//
// SPDX-License-Identifier: MIT

// A drop-down list that takes its font before it is first shown without
// building its popup for it.
#pragma once

#include <QComboBox>

namespace ui {

class DropDownList : public QComboBox
{
    Q_OBJECT
public:
    // Rows the list shows at once when it drops down.
    static constexpr int kVisibleRows = 8;

    explicit DropDownList(QWidget *parent);
    void showPopup() override;

protected:
    // QComboBox makes its popup (a window of its own, laid out in the
    // application's font first) on every font change. Until the list is
    // polished and its popup made, the change is held and given to the popup
    // when it first drops down.
    void changeEvent(QEvent *event) override;

private:
    bool m_fontChangeHeld = false;
};

} // namespace ui
