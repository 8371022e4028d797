// SPDX-FileCopyrightText: 2026 the alarm-tester authors
//
// SPDX-License-Identifier: MIT

#include "ui/windowaccessible.h"

#include <QAbstractItemView>
#include <QAccessibleWidget>
#include <QComboBox>
#include <algorithm>

#include "ui/controltable.h"
#include "ui/dropdownlist.h"
#include "ui/spokennotice.h"
#include "ui/textbox.h"

namespace ui {
namespace {

// A list as Qt's own interface gives it on Linux, where assistive tools
// read a combo box that way: the current entry is its name (and its value),
// the caption comes through the labelled-by relation of the label whose
// buddy it is, and a change is a name change the bridge follows with
// selection-changed. Its child is the popup's list, whose selected entry is
// where a reader looks for the value, made when asked for, as Qt's is.
//
// Its entry is also its text, read-only: Debian 12's Orca takes a combo
// box's value from its text (or from a selection interface, which Qt's
// bridge does not offer yet), and hears a change as the text replaced.
class ListAccessible : public QAccessibleWidget, public QAccessibleTextInterface
{
public:
    explicit ListAccessible(QComboBox *list) : QAccessibleWidget(list, QAccessible::ComboBox) {}

    void *interface_cast(QAccessible::InterfaceType type) override
    {
        if (type == QAccessible::TextInterface)
            return static_cast<QAccessibleTextInterface *>(this);
        return QAccessibleWidget::interface_cast(type);
    }

    // QAccessibleTextInterface: the entry, one line, highlighted whole
    // while the list has the focus, as the classic desktop draws a focused
    // drop-down list (Orca speaks a replaced text that is selected).
    void selection(int selectionIndex, int *startOffset, int *endOffset) const override
    {
        *startOffset = *endOffset = 0;
        if (selectionIndex == 0 && selectionCount() == 1)
            *endOffset = characterCount();
    }
    int selectionCount() const override
    {
        return list()->hasFocus() && characterCount() > 0 ? 1 : 0;
    }
    void addSelection(int /*startOffset*/, int /*endOffset*/) override {}
    void removeSelection(int /*selectionIndex*/) override {}
    void setSelection(int /*selectionIndex*/, int /*startOffset*/, int /*endOffset*/) override {}
    int cursorPosition() const override { return 0; }
    void setCursorPosition(int /*position*/) override {}
    QString text(int startOffset, int endOffset) const override
    {
        const QString entry = list()->currentText();
        const int end = endOffset < 0 || endOffset > entry.size() ? int(entry.size()) : endOffset;
        const int start = std::max(startOffset, 0);
        return end <= start ? QString() : entry.mid(start, end - start);
    }
    int characterCount() const override { return int(list()->currentText().size()); }
    QRect characterRect(int /*offset*/) const override { return {}; }
    int offsetAtPoint(const QPoint & /*point*/) const override { return -1; }
    void scrollToSubstring(int /*startIndex*/, int /*endIndex*/) override {}
    QString attributes(int offset, int *startOffset, int *endOffset) const override
    {
        *startOffset = *endOffset = offset;
        return {};
    }

    using QAccessibleWidget::text;
    QString text(QAccessible::Text t) const override
    {
        if (t == QAccessible::Name || t == QAccessible::Value) {
            QString entry = list()->currentText();
            if (!entry.isEmpty())
                return entry;
        }
        return QAccessibleWidget::text(t);
    }

    QAccessible::State state() const override
    {
        QAccessible::State s = QAccessibleWidget::state();
        s.expandable = true;
        const QAbstractItemView *view = popup();
        s.expanded = view && view->isVisible();
        s.collapsed = !s.expanded;
        return s;
    }

    int childCount() const override { return 1; }
    QAccessibleInterface *child(int index) const override
    {
        if (index != 0)
            return nullptr;
        QAbstractItemView *view = list()->view();
        if (auto *own = qobject_cast<DropDownList *>(list()))
            own->settlePopupEntries();
        return QAccessible::queryAccessibleInterface(view);
    }
    int indexOfChild(const QAccessibleInterface *child) const override
    {
        return child && popup() && child->object() == popup() ? 0 : -1;
    }

    QStringList actionNames() const override
    {
        return QStringList{showMenuAction()} + QAccessibleWidget::actionNames();
    }
    void doAction(const QString &action) override
    {
        if (action == showMenuAction() || action == pressAction())
            list()->showPopup();
        else
            QAccessibleWidget::doAction(action);
    }

private:
    QComboBox *list() const { return static_cast<QComboBox *>(widget()); }
    QAbstractItemView *popup() const { return list()->findChild<QAbstractItemView *>(); }
};

// A text box as Qt's line edit tells it, except that a read-only box does
// not also claim to be editable.
class TextBoxAccessible : public QAccessibleWidget, public QAccessibleTextInterface
{
public:
    explicit TextBoxAccessible(TextBox *box) : QAccessibleWidget(box, QAccessible::EditableText) {}

    QString text(QAccessible::Text t) const override
    {
        if (t == QAccessible::Value)
            return box()->text();
        return QAccessibleWidget::text(t);
    }
    QAccessible::State state() const override
    {
        QAccessible::State s = QAccessibleWidget::state();
        s.readOnly = box()->isReadOnly();
        s.editable = !s.readOnly;
        s.selectableText = true;
        return s;
    }
    void *interface_cast(QAccessible::InterfaceType type) override
    {
        if (type == QAccessible::TextInterface)
            return static_cast<QAccessibleTextInterface *>(this);
        return QAccessibleWidget::interface_cast(type);
    }

    void selection(int selectionIndex, int *startOffset, int *endOffset) const override
    {
        *startOffset = *endOffset = 0;
        if (selectionIndex != 0 || !box()->hasSelectedText())
            return;
        *startOffset = box()->selectionStart();
        *endOffset = box()->selectionEnd();
    }
    int selectionCount() const override { return box()->hasSelectedText() ? 1 : 0; }
    void addSelection(int startOffset, int endOffset) override
    {
        setSelection(0, startOffset, endOffset);
    }
    void removeSelection(int selectionIndex) override
    {
        if (selectionIndex == 0)
            box()->deselect();
    }
    void setSelection(int selectionIndex, int startOffset, int endOffset) override
    {
        if (selectionIndex == 0)
            box()->setSelection(startOffset, endOffset - startOffset);
    }
    int cursorPosition() const override { return box()->cursorPosition(); }
    void setCursorPosition(int position) override { box()->setCursorPosition(position); }
    QString text(int startOffset, int endOffset) const override
    {
        const QString all = box()->displayText();
        const int end = endOffset < 0 || endOffset > all.size() ? int(all.size()) : endOffset;
        const int start = std::max(startOffset, 0);
        return end <= start ? QString() : all.mid(start, end - start);
    }
    int characterCount() const override { return int(box()->displayText().size()); }
    QRect characterRect(int offset) const override
    {
        QRect r = box()->characterRect(offset);
        if (!r.isEmpty())
            r.moveTo(box()->mapToGlobal(r.topLeft()));
        return r;
    }
    int offsetAtPoint(const QPoint &point) const override
    {
        const QPoint local = box()->mapFromGlobal(point);
        for (int i = 0; i < characterCount(); ++i)
            if (box()->characterRect(i).contains(local))
                return i;
        return -1;
    }
    void scrollToSubstring(int startIndex, int endIndex) override
    {
        box()->setCursorPosition(endIndex);
        box()->setCursorPosition(startIndex);
    }
    QString attributes(int offset, int *startOffset, int *endOffset) const override
    {
        *startOffset = *endOffset = offset;
        return {};
    }

private:
    TextBox *box() const { return static_cast<TextBox *>(widget()); }
};

// The window's class, as installWindowAccessibility() was told it.
const QMetaObject *windowClass = nullptr;

QAccessibleInterface *windowFactory(const QString & /*className*/, QObject *object)
{
    if (auto *list = qobject_cast<DropDownList *>(object))
        return new ListAccessible(list);
    if (auto *box = qobject_cast<TextBox *>(object))
        return new TextBoxAccessible(box);
    if (auto *notice = qobject_cast<SpokenNotice *>(object))
        return new QAccessibleWidget(notice, QAccessible::Notification);
    // A top-level widget is a "filler" to assistive tools by default.
    if (windowClass && object && object->isWidgetType()
        && object->metaObject()->inherits(windowClass))
        return new QAccessibleWidget(static_cast<QWidget *>(object), QAccessible::Window);
    return nullptr;
}

} // namespace

void installWindowAccessibility(const QMetaObject &window)
{
    windowClass = &window;
    QAccessible::installFactory(windowFactory); // a second install is ignored
}

void nameForAssistiveTools(QWidget *control, const ControlRow &row)
{
    const QString name = row.kind == Kind::Frame ? row.caption : row.spokenName;
    if (!name.isEmpty())
        control->setAccessibleName(name);
    if (!row.spokenDescription.isEmpty())
        control->setAccessibleDescription(row.spokenDescription);
}

} // namespace ui
