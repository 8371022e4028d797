// SPDX-FileCopyrightText: 2026 the alarm-tester authors
//
// SPDX-License-Identifier: MIT

// The application's style: the platform's, with the drop-down lists'
// proportions (ListStyle) and the frames drawn as the design draws them, a
// thin rounded border in the palette's mid colour with the caption on it.
// Drawn by the style itself, so no control needs a style sheet of its own
// (which would route every control inside a frame through Qt's style-sheet
// machinery, painting and hit tests alike).
#pragma once

#include "ui/liststyle.h"

namespace ui {

class WindowStyle : public ListStyle
{
    Q_OBJECT
public:
    // The border's top below the frame's, its corner radius, and where the
    // caption sits on it: its left edge from the frame's, and the blank
    // either side of its text (which is centred in its own width and a
    // space's).
    static constexpr int kBorderTop = 7;
    static constexpr int kCornerRadius = 2;
    static constexpr int kCaptionLeft = 7;
    static constexpr int kCaptionPadding = 2;

    void drawComplexControl(ComplexControl control, const QStyleOptionComplex *option,
                            QPainter *painter, const QWidget *widget) const override;
    QRect subControlRect(ComplexControl control, const QStyleOptionComplex *option,
                         SubControl subControl, const QWidget *widget) const override;
};

} // namespace ui
