// SPDX-FileCopyrightText: 2026 the alarm-tester authors
//
// SPDX-License-Identifier: MIT

#include "ui/dropdownlist.h"

#include <QAbstractItemView>
#include <QAccessible>
#include <QEvent>
#include <QItemSelectionModel>
#include <QLabel>

#include "ui/receivebox/receiveboxaccessible.h"

namespace ui {

DropDownList::DropDownList(QWidget *parent) : QComboBox(parent)
{
    setMaxVisibleItems(kVisibleRows);
}

QString DropDownList::caption() const
{
    if (!parentWidget())
        return {};
    for (const QLabel *label : parentWidget()->findChildren<QLabel *>(Qt::FindDirectChildrenOnly)) {
        if (label->buddy() == this)
            return label->text();
    }
    return {};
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
    if (m_fontChangeHeld) {
        m_fontChangeHeld = false;
        QEvent fontChange(QEvent::FontChange);
        QComboBox::changeEvent(&fontChange);
    }
    QAbstractItemView *entries = view();
    entries->setAccessibleName(caption());
    if (!m_popupWatched) {
        m_popupWatched = true;
        entries->installEventFilter(this);
        if (QWidget *popup = entries->parentWidget(); popup && popup != this)
            popup->installEventFilter(this);
    }
    QComboBox::showPopup();
    if (view()->isVisible())
        announceExpanded();
}

bool DropDownList::eventFilter(QObject *watched, QEvent *event)
{
    QAbstractItemView *entries = view();
    if (watched == entries && event->type() == QEvent::FocusIn) {
        // The list itself is told focused right after this; the entry
        // follows it, as if the operator had moved onto it.
        QMetaObject::invokeMethod(this, &DropDownList::focusSelectedEntry, Qt::QueuedConnection);
    } else if (watched == entries->parentWidget() && watched != this
               && event->type() == QEvent::Hide) {
        announceExpanded();
        // The popup picks the entry after it has hidden itself, by the
        // view's current entry: that is let go of only afterwards.
        QMetaObject::invokeMethod(this, &DropDownList::forgetPopupEntry, Qt::QueuedConnection);
    }
    return QComboBox::eventFilter(watched, event);
}

void DropDownList::focusSelectedEntry()
{
    QAbstractItemView *entries = view();
    const QModelIndex current = entries->currentIndex();
    if (!entries->isVisible() || !entries->hasFocus() || !current.isValid()
        || !accessibilityListening())
        return;
    QAccessibleEvent focus(entries, QAccessible::Focus);
    focus.setChild(current.row());
    announce(focus);
}

void DropDownList::forgetPopupEntry()
{
    // Qt's entries claim the focus while they are the view's current one,
    // shown or not; showing the popup makes the list's entry current again.
    QAbstractItemView *entries = view();
    if (!entries->isVisible() && entries->selectionModel())
        entries->selectionModel()->setCurrentIndex(QModelIndex(), QItemSelectionModel::Clear);
}

void DropDownList::announceExpanded()
{
    if (!accessibilityListening())
        return;
    QAccessible::State changed;
    changed.expanded = true;
    changed.collapsed = true;
    QAccessibleStateChangeEvent event(this, changed);
    announce(event);
}

} // namespace ui
