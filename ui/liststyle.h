// SPDX-FileCopyrightText: 2026 the alarm-tester authors
//
// SPDX-License-Identifier: MIT

// The drop-down lists' proportions: a narrow edge and arrow button, as on the
// classic desktop the window was drawn for, so that a list's width holds its
// longest entry (COM128 in 65 px).
#pragma once

#include <QProxyStyle>

class QComboBox;

namespace ui {

class ListStyle : public QProxyStyle
{
    Q_OBJECT
public:
    // The sunken edge around the field and the arrow button, and the arrow
    // button's width, in pixels: the classic desktop's at 96 dpi.
    static constexpr int kEdge = 2;
    static constexpr int kArrowWidth = 16;

    QRect subControlRect(ComplexControl control, const QStyleOptionComplex *option,
                         SubControl subControl, const QWidget *widget) const override;
    // The list drops down below its box, its visible rows as many as the
    // list allows, not as a menu over it the height of the screen.
    int styleHint(StyleHint hint, const QStyleOption *option, const QWidget *widget,
                  QStyleHintReturn *returnData) const override;
};

// Gives the list the ListStyle proportions, unless the application's style
// has them already (see WindowStyle); returns the list.
QComboBox *withListStyle(QComboBox *list);

} // namespace ui
