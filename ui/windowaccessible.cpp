// SPDX-FileCopyrightText: 2026 the alarm-tester authors
//
// SPDX-License-Identifier: MIT

#include "ui/windowaccessible.h"

#include <QAbstractItemView>
#include <QAccessibleWidget>
#include <QComboBox>

#include "ui/controltable.h"
#include "ui/dropdownlist.h"

namespace ui {
namespace {

// Qt's own interface for a list names it by its current entry on Linux, so
// a listener hears "1, combo box" and nothing saying it is 停止位. This one
// takes the name as any widget does (its label's caption) and keeps the
// entry as the value.
class ListAccessible : public QAccessibleWidget
{
public:
    explicit ListAccessible(QComboBox *list) : QAccessibleWidget(list, QAccessible::ComboBox) {}

    QString text(QAccessible::Text t) const override
    {
        if (t == QAccessible::Value)
            return list()->currentText();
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

    // The popup, once it has been made: asking must not make it.
    int childCount() const override { return popup() ? 1 : 0; }
    QAccessibleInterface *child(int index) const override
    {
        QAbstractItemView *view = popup();
        return index == 0 && view ? QAccessible::queryAccessibleInterface(view) : nullptr;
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

// The window's class, as installWindowAccessibility() was told it.
const QMetaObject *windowClass = nullptr;

QAccessibleInterface *windowFactory(const QString & /*className*/, QObject *object)
{
    if (auto *list = qobject_cast<DropDownList *>(object))
        return new ListAccessible(list);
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
