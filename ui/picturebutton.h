// SPDX-FileCopyrightText: 2026 the alarm-tester authors
//
// SPDX-License-Identifier: MIT

// A push button painted in picture style: a flat face in the system's
// active-border colour, the picture centred above the caption.
#pragma once

#include <QPixmap>
#include <QPushButton>

namespace ui {

class PictureButton : public QPushButton
{
    Q_OBJECT
public:
    explicit PictureButton(QWidget *parent = nullptr);
    void setPicture(const QPixmap &picture);
    QPixmap picture() const { return m_picture; }
    // The face colour: the active window border's on Windows, the button
    // colour of the palette elsewhere.
    QColor faceColour() const;

protected:
    void paintEvent(QPaintEvent *event) override;
    // Enter presses it, as it does a command button.
    void keyPressEvent(QKeyEvent *event) override;

private:
    QPixmap m_picture;
};

} // namespace ui
