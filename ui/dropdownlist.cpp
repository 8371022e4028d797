// SPDX-FileCopyrightText: 2026 the alarm-tester authors
//
// SPDX-License-Identifier: MIT

#include "ui/dropdownlist.h"

#include <QAbstractItemView>
#include <QEvent>

namespace ui {

// Font changes that arrive early only set a flag, and showPopup later turns that flag into one
// font-change event for QComboBox.
DropDownList::DropDownList(QWidget *parent) : QComboBox(parent)
{
    setMaxVisibleItems(kVisibleRows);
}

void DropDownList::changeEvent(QEvent *event)
{
    const bool popupMade = findChild<QAbstractItemView *>() != nullptr;
    if (event->type() == QEvent::FontChange && !popupMade
        && !testAttribute(Qt::WA_WState_Polished)) {
        m_fontChangeHeld = true;
        // Past QComboBox's handler, the one held back.
        QWidget::changeEvent(event); // NOLINT(bugprone-parent-virtual-call)
        return;
    }
    QComboBox::changeEvent(event);
}

void DropDownList::showPopup()
{
    // Replayed before the base call, so the popup has its font when it appears. The event carries
    // no font, so one replay covers several held changes.
    if (m_fontChangeHeld) {
        m_fontChangeHeld = false;
        QEvent fontChange(QEvent::FontChange);
        QComboBox::changeEvent(&fontChange);
    }
    QComboBox::showPopup();
}

} // namespace ui
