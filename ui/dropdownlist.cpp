// SPDX-FileCopyrightText: 2026 the alarm-tester authors
//
// SPDX-License-Identifier: MIT

#include "ui/dropdownlist.h"

#include <QAbstractItemView>
#include <QAccessible>
#include <QEvent>
#include <QItemSelectionModel>
#include <QLabel>
#include <utility>

#include "ui/receivebox/receiveboxaccessible.h"

namespace ui {

DropDownList::DropDownList(QWidget *parent) : QComboBox(parent)
{
    setMaxVisibleItems(kVisibleRows);
    // A change is told, and while the popup is closed its entries settle
    // after it (what Qt leaves of the popup's current entry and selection).
    connect(this, &QComboBox::currentIndexChanged, this, [this] {
        announceEntry();
        QMetaObject::invokeMethod(this, &DropDownList::settlePopupEntries, Qt::QueuedConnection);
    });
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
        QMetaObject::invokeMethod(this, &DropDownList::settlePopupEntries, Qt::QueuedConnection);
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

void DropDownList::settlePopupEntries()
{
    // Qt's entries claim the focus while they are the view's current one,
    // shown or not, and the view's selection follows the list only while it
    // is shown. Closed, no entry is current and the list's own is selected:
    // a reader takes the list's value from it. Showing the popup makes the
    // list's entry current again.
    QAbstractItemView *entries = findChild<QAbstractItemView *>();
    if (!entries || entries->isVisible() || !entries->selectionModel())
        return;
    QItemSelectionModel *selection = entries->selectionModel();
    selection->setCurrentIndex(QModelIndex(), QItemSelectionModel::NoUpdate);
    const QModelIndex entry = model()->index(currentIndex(), modelColumn(), rootModelIndex());
    if (!entry.isValid())
        selection->clearSelection();
    else if (!selection->isSelected(entry))
        selection->select(entry, QItemSelectionModel::ClearAndSelect);
}

void DropDownList::announceEntry()
{
    // Qt tells the change as a value change (the bridge: a name change and
    // selection-changed), which readers take as redundant for a combo box;
    // the new entry is told here as the list's text, inserted and selected,
    // which Orca speaks. The old entry's removal is not told: a reader
    // would announce the selected text as deleted.
    const QString entry = currentText();
    const QString told = std::exchange(m_toldEntry, entry);
    if (told == entry || entry.isEmpty() || !accessibilityListening())
        return;
    QAccessibleTextInsertEvent inserted(this, 0, entry);
    announce(inserted);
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
