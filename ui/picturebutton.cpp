// SPDX-FileCopyrightText: 2026 the alarm-tester authors
//
// SPDX-License-Identifier: MIT

#include "ui/picturebutton.h"

#include <QKeyEvent>
#include <QPainter>
#include <QStyle>
#include <QStyleOptionButton>

#include "ui/commandbutton.h"

#ifdef Q_OS_WIN
#ifndef NOMINMAX
#define NOMINMAX
#endif
#include <windows.h>
#endif

namespace ui {

// Draws a push button by hand: the style supplies the bevel, tinted with the face colour, then the
// picture, the caption and the focus frame go on top in that order. Pressing and clicking stay
// with QPushButton, except that a key test shared with the command buttons comes first and turns a
// matching key into a click.
PictureButton::PictureButton(QWidget *parent) : QPushButton(parent) {}

void PictureButton::setPicture(const QPixmap &picture)
{
    m_picture = picture;
    update();
}

QColor PictureButton::faceColour() const
{
#ifdef Q_OS_WIN
    // A COLORREF keeps red in its low byte and blue in its third, so the channels go through the
    // macros: 0x00B4C8D2 gives red 0xD2, green 0xC8, blue 0xB4.
    const COLORREF c = ::GetSysColor(COLOR_ACTIVEBORDER);
    return QColor(GetRValue(c), GetGValue(c), GetBValue(c));
#else
    return palette().color(QPalette::Button);
#endif
}

void PictureButton::keyPressEvent(QKeyEvent *event)
{
    if (pressesFocusedButton(event)) {
        click();
        return;
    }
    QPushButton::keyPressEvent(event);
}

void PictureButton::paintEvent(QPaintEvent *)
{
    QPainter painter(this);
    QStyleOptionButton option;
    initStyleOption(&option);
    option.palette.setColor(QPalette::Button, faceColour());
    option.text.clear();
    option.icon = QIcon();
    style()->drawControl(QStyle::CE_PushButtonBevel, &option, &painter, this);

    // While pressed, both corners move one pixel right and down, so the contents shift without
    // changing size.
    const int shift = isDown() ? 1 : 0;
    const QRect area = rect().adjusted(2 + shift, 2 + shift, -2 + shift, -2 + shift);
    const QFontMetrics metrics(font());
    const int textHeight = metrics.height();
    const QSize pic = m_picture.isNull() ? QSize() : m_picture.deviceIndependentSize().toSize();
    // Picture and caption are centred as one block: in an area 60 high, a picture of 32 and a
    // caption of 16 leave 6 above and 6 below.
    const int top = area.top() + (area.height() - pic.height() - textHeight) / 2;
    if (!m_picture.isNull())
        painter.drawPixmap(area.left() + (area.width() - pic.width()) / 2, top, m_picture);
    const QRect textRect(area.left(), top + pic.height(), area.width(), textHeight);
    // Draws the mnemonic underlined, as the caption's "&" asks.
    style()->drawItemText(&painter, textRect, Qt::AlignCenter | Qt::TextShowMnemonic, palette(),
                          isEnabled(), text(), QPalette::ButtonText);
    if (hasFocus()) {
        QStyleOptionFocusRect focus;
        focus.initFrom(this);
        focus.rect = rect().adjusted(4, 4, -4, -4);
        style()->drawPrimitive(QStyle::PE_FrameFocusRect, &focus, &painter, this);
    }
}

} // namespace ui
