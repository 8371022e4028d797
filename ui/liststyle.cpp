// SPDX-FileCopyrightText: 2026 the alarm-tester authors
//
// SPDX-License-Identifier: MIT

#include "ui/liststyle.h"

#include <QApplication>
#include <QComboBox>
#include <QPointer>
#include <QStyleOptionComplex>

namespace ui {

// Combo boxes get their arrow and edit field rectangles computed here, while other controls and
// sub-controls keep the base style's geometry. withListStyle puts this style on a single list when
// the application does not already use it.
QRect ListStyle::subControlRect(ComplexControl control, const QStyleOptionComplex *option,
                                SubControl subControl, const QWidget *widget) const
{
    if (control != CC_ComboBox)
        return QProxyStyle::subControlRect(control, option, subControl, widget);
    const QRect inside = option->rect.adjusted(kEdge, kEdge, -kEdge, -kEdge);
    QRect r;
    switch (subControl) {
    case SC_ComboBoxArrow:
        // QRect::right() is left + width - 1, hence the + 1. In a box 65 px wide starting at 0,
        // the inside spans 2 to 62, the arrow 47 to 62 and the field 2 to 46.
        r = QRect(inside.right() - kArrowWidth + 1, inside.top(), kArrowWidth, inside.height());
        break;
    case SC_ComboBoxEditField:
        r = QRect(inside.left(), inside.top(), inside.width() - kArrowWidth, inside.height());
        break;
    default:
        return QProxyStyle::subControlRect(control, option, subControl, widget);
    }
    // Mirrors the rectangle in right-to-left layouts, moving that arrow to 2 to 17.
    return visualRect(option->direction, option->rect, r);
}

int ListStyle::styleHint(StyleHint hint, const QStyleOption *option, const QWidget *widget,
                         QStyleHintReturn *returnData) const
{
    if (hint == SH_ComboBox_Popup)
        return 0;
    return QProxyStyle::styleHint(hint, option, widget, returnData);
}

QComboBox *withListStyle(QComboBox *list)
{
    // The application's style is one already where the window's look is
    // installed; elsewhere the lists share one, made once.
    if (qobject_cast<const ListStyle *>(QApplication::style()))
        return list;
    // Becomes null when the style is destroyed with the application object, so a later call makes
    // a new one.
    static QPointer<ListStyle> shared;
    if (!shared) {
        shared = new ListStyle;
        // setStyle takes no ownership, so the application owns the style.
        shared->setParent(qApp);
    }
    list->setStyle(shared);
    return list;
}

} // namespace ui
