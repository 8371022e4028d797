// SPDX-FileCopyrightText: 2026 the alarm-tester authors
//
// SPDX-License-Identifier: MIT

#include "ui/optionbutton.h"

#include <QFocusEvent>
#include <QKeyEvent>
#include <QProxyStyle>
#include <QStyleOption>
#include <algorithm>

namespace ui {
namespace {

// The option's whole rectangle is where a click selects it, as on the
// classic desktop, and what assistive tools are told it covers; the common
// style takes only its indicator and caption.
class WholeRectangleStyle : public QProxyStyle
{
public:
    QRect subElementRect(SubElement element, const QStyleOption *option,
                         const QWidget *widget) const override
    {
        if (element == SE_RadioButtonClickRect)
            return option->rect;
        return QProxyStyle::subElementRect(element, option, widget);
    }
};

} // namespace

OptionButton::OptionButton(QWidget *parent) : QRadioButton(parent)
{
    auto *style = new WholeRectangleStyle;
    style->setParent(this);
    setStyle(style);
    setFocusPolicy(Qt::ClickFocus);
    // Selection changes by click, by key or from code alike.
    connect(this, &QAbstractButton::toggled, this, &OptionButton::placeTabStop);
}

QList<OptionButton *> OptionButton::group() const
{
    QWidget *container = parentWidget();
    if (!container)
        return {const_cast<OptionButton *>(this)};
    return container->findChildren<OptionButton *>(Qt::FindDirectChildrenOnly);
}

void OptionButton::placeTabStop()
{
    const QList<OptionButton *> members = group();
    const auto selected = std::find_if(members.begin(), members.end(),
                                       [](const OptionButton *o) { return o->isChecked(); });
    const OptionButton *stop = selected != members.end() ? *selected : members.first();
    for (OptionButton *member : members)
        member->setFocusPolicy(member == stop ? Qt::StrongFocus : Qt::ClickFocus);
}

void OptionButton::focusOutEvent(QFocusEvent *event)
{
    // Qt hands the tab stop to whichever member last had focus, which need
    // not be the selected one (a press dragged off before release).
    QRadioButton::focusOutEvent(event);
    placeTabStop();
}

void OptionButton::keyPressEvent(QKeyEvent *event)
{
    if (event->modifiers() & ~Qt::KeypadModifier) {
        QRadioButton::keyPressEvent(event);
        return;
    }
    switch (event->key()) {
    case Qt::Key_Right:
    case Qt::Key_Down:
        moveSelection(1);
        break;
    case Qt::Key_Left:
    case Qt::Key_Up:
        moveSelection(-1);
        break;
    default:
        QRadioButton::keyPressEvent(event);
    }
}

void OptionButton::moveSelection(int step)
{
    const QList<OptionButton *> members = group();
    const auto n = members.size();
    qsizetype at = members.indexOf(this);
    for (qsizetype tried = 1; tried < n; ++tried) {
        at = (at + step + n) % n;
        OptionButton *next = members[at];
        if (!next->isEnabled() || next->isHidden())
            continue;
        next->click();
        next->setFocus(step > 0 ? Qt::TabFocusReason : Qt::BacktabFocusReason);
        return;
    }
}

} // namespace ui
