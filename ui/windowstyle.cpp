// SPDX-FileCopyrightText: 2026 the alarm-tester authors
//
// SPDX-License-Identifier: MIT

#include "ui/windowstyle.h"

#include <QPainter>
#include <QStyleOptionGroupBox>

namespace ui {
namespace {

// A frame the style draws itself: a captioned group without a check box.
const QStyleOptionGroupBox *plainFrame(QStyle::ComplexControl control,
                                       const QStyleOptionComplex *option)
{
    if (control != QStyle::CC_GroupBox)
        return nullptr;
    // The cast gives null for a null option or one of another type, which then goes to ListStyle
    // like any other control.
    const auto *frame = qstyleoption_cast<const QStyleOptionGroupBox *>(option);
    if (!frame || (frame->subControls & QStyle::SC_GroupBoxCheckBox))
        return nullptr;
    return frame;
}

// A one-pixel border round r with corners of the given radius, antialiased:
// each side a straight run between its corners, each corner two eighths of a
// circle on the pixel centres, one from each side that meets there. The
// sides are drawn bottom, right, left, top, each with its own two halves of
// its corners.
void drawRoundedBorder(QPainter *painter, const QRect &r, int radius, const QColor &colour)
{
    const qreal x = r.x();
    const qreal y = r.y();
    const qreal w = r.width();
    const qreal h = r.height();
    const qreal d = 2.0 * radius;
    // The circle of each corner, through the centres of its pixels.
    const QRectF topLeft(x + 0.5, y + 0.5, d - 1, d - 1);
    // The right and bottom corners are measured back from the far edge. With x = 0, w = 100 and
    // radius 2, d is 4 and the circle runs from 96.5 to 99.5, the centre of the last pixel column,
    // 99.
    const QRectF topRight(x + w - d + 0.5, y + 0.5, d - 1, d - 1);
    const QRectF bottomLeft(x + 0.5, y + h - d + 0.5, d - 1, d - 1);
    const QRectF bottomRight(x + w - d + 0.5, y + h - d + 0.5, d - 1, d - 1);
    // drawArc() counts in sixteenths of a degree, anticlockwise from three o'clock, so an eighth
    // of a circle is 720 and a negative span runs clockwise.
    constexpr int eighth = 45 * 16;

    painter->save();
    painter->setRenderHint(QPainter::Antialiasing);
    QPen pen(colour, 1, Qt::SolidLine, Qt::SquareCap);
    const auto side = [&](const QRectF &run, const QRectF &firstCorner, int firstStart,
                          int firstSpan, const QRectF &secondCorner, int secondStart,
                          int secondSpan) {
        // The run is filled without a pen, because an outline would spread it beyond its one-pixel
        // row or column. The arcs need the reverse, a pen and no brush.
        painter->setPen(Qt::NoPen);
        painter->setBrush(colour);
        painter->drawRect(run);
        painter->setBrush(Qt::NoBrush);
        painter->setPen(pen);
        painter->drawArc(firstCorner, firstStart, firstSpan);
        painter->drawArc(secondCorner, secondStart, secondSpan);
    };
    // The bottom run stops a radius short of both ends: for a width of 100 and radius 2 it covers
    // x from 2 to 98. Its arcs start at six o'clock (-90 degrees) and climb to the middle of each
    // corner, -135 on the left and -45 on the right, where the side runs' arcs meet them.
    side(QRectF(x + radius, y + h - 1, w - d, 1), bottomLeft, -2 * eighth, -eighth, bottomRight,
         -2 * eighth, eighth);
    side(QRectF(x + w - 1, y + radius, 1, h - d), topRight, eighth, -eighth, bottomRight,
         7 * eighth, eighth);
    side(QRectF(x, y + radius, 1, h - d), topLeft, 3 * eighth, eighth, bottomLeft, 4 * eighth,
         eighth);
    side(QRectF(x + radius, y, w - d, 1), topLeft, 3 * eighth, -eighth, topRight, eighth, eighth);
    painter->restore();
}

} // namespace

void WindowStyle::drawComplexControl(ComplexControl control, const QStyleOptionComplex *option,
                                     QPainter *painter, const QWidget *widget) const
{
    const QStyleOptionGroupBox *frame = plainFrame(control, option);
    if (!frame) {
        ListStyle::drawComplexControl(control, option, painter, widget);
        return;
    }
    // Painting takes its rectangles from subControlRect(), so the drawn caption and border stay
    // where the style reports them to be.
    const QRect caption = subControlRect(control, option, SC_GroupBoxLabel, widget);
    if (frame->subControls & SC_GroupBoxFrame) {
        painter->save();
        // The caption's rectangle is cut out of the clip so that the border does not run through
        // the text. Even an empty caption has a rectangle with some width, so without this test an
        // untitled frame would show a gap.
        if (!frame->text.isEmpty())
            painter->setClipRegion(QRegion(frame->rect).subtracted(caption));
        drawRoundedBorder(painter, subControlRect(control, option, SC_GroupBoxFrame, widget),
                          kCornerRadius, frame->palette.color(QPalette::Mid));
        // The clip must be gone before the caption is drawn, since it excludes exactly that area.
        painter->restore();
    }
    if ((frame->subControls & SC_GroupBoxLabel) && !frame->text.isEmpty()) {
        drawItemText(painter, caption.adjusted(kCaptionPadding, 0, -kCaptionPadding, 0),
                     Qt::AlignHCenter | Qt::AlignTop | Qt::TextShowMnemonic, frame->palette,
                     frame->state & State_Enabled, frame->text, QPalette::WindowText);
    }
}

QRect WindowStyle::subControlRect(ComplexControl control, const QStyleOptionComplex *option,
                                  SubControl subControl, const QWidget *widget) const
{
    const QStyleOptionGroupBox *frame = plainFrame(control, option);
    if (!frame)
        return ListStyle::subControlRect(control, option, subControl, widget);
    // Only the top edge moves: a frame of 100 by 50 at the origin has its border at y = 7, 43
    // high. The caption keeps the frame's own top and so lies across the border line.
    const QRect border = frame->rect.adjusted(0, kBorderTop, 0, 0);
    switch (subControl) {
    case SC_GroupBoxFrame:
        return border;
    case SC_GroupBoxContents:
        return border.adjusted(1, 1, -1, -1);
    case SC_GroupBoxLabel: {
        const QFontMetrics &metrics = frame->fontMetrics;
        // If the text is 30 pixels wide and a space 4, the caption is 30 + 4 + 2 * 2 = 38 wide.
        const QRect caption(frame->rect.left() + kCaptionLeft, frame->rect.top(),
                            metrics.horizontalAdvance(frame->text + QLatin1Char(' '))
                                + 2 * kCaptionPadding,
                            metrics.height());
        // Right-to-left layouts mirror the caption within the frame: 40 wide at x = 7 in a frame
        // of 100, it moves to x = 53.
        return visualRect(frame->direction, frame->rect, caption);
    }
    default:
        return ListStyle::subControlRect(control, option, subControl, widget);
    }
}

} // namespace ui
