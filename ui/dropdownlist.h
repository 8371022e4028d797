// SPDX-FileCopyrightText: 2026 the alarm-tester authors
//
// SPDX-License-Identifier: MIT

// A drop-down list that takes its font before it is first shown without
// building its popup for it, and whose popup a screen reader follows: named
// by the list's caption, its first focus on the selected entry, and once it
// closes no entry left claiming the focus and the list no longer expanded.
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
    // The text of the label whose buddy the list is; empty when there is none.
    QString caption() const;
    // While the popup is closed: no entry of it current, the list's entry
    // selected.
    void settlePopupEntries();

protected:
    // QComboBox makes its popup (a window of its own, laid out in the
    // application's font first) on every font change. Until the list is
    // polished and its popup made, the change is held and given to the popup
    // when it first drops down.
    void changeEvent(QEvent *event) override;
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    void focusSelectedEntry();
    void announceExpanded();

    void announceEntry();

    QString m_toldEntry; // the entry assistive tools were last told of
    bool m_fontChangeHeld = false;
    bool m_popupWatched = false;
};

} // namespace ui
