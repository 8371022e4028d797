// SPDX-FileCopyrightText: 2026 the alarm-tester authors
//
// SPDX-License-Identifier: MIT

// The program's own pictures: the hand cursor, the exit-door picture and the
// program icon. Everything is built into the library; callers need nothing else.
#pragma once

#include <QCursor>
#include <QIcon>
#include <QPixmap>

#include <array>

namespace artwork {

// 32 x 32 black-and-white hand with the index finger pointing up; the hot
// spot (13, 9) is the tip of that finger.
QCursor handCursor();

// 32 x 32 picture in the 16 classic colours: an open door with a red arrow
// leading out of it. Transparent around the drawing.
QPixmap exitDoorPicture();

// The sizes the program icon is drawn at: the freedesktop icon theme's usual
// ones, which are also installed as hicolor icons.
inline constexpr std::array<int, 7> appIconSizes = {16, 24, 32, 48, 64, 128, 256};

// The program icon (a red beacon sending out light) at each of appIconSizes:
// 16 to 48 px offered for the window, the larger for whoever asks for a
// larger one. Each picture is decoded when first asked for, once for the
// icon and all its copies.
QIcon appIcon();

// Where handCursor() points.
inline constexpr int handHotSpotX = 13;
inline constexpr int handHotSpotY = 9;

} // namespace artwork
