// SPDX-FileCopyrightText: 2026 the alarm-tester authors
//
// SPDX-License-Identifier: MIT

// Fonts, colours, cursors and translations: how the window looks.
#pragma once

#include <QFont>

class QApplication;
class QWidget;

namespace ui {

struct ControlRow;
enum class FontStyle;

// The design's face is 宋体 (GB2312), kSongFamily. Default is the window's
// own font, 宋体 9 pt.
QFont songFont(FontStyle style);

// Once per process, before any widget is built: the font mapping, the
// application's style and font (宋体 9 pt, for the window and for every box,
// tooltip and menu), and Qt's own Chinese texts.
void installApplicationLook(QApplication &app);

// What the program does before it makes its window, once per process: the
// application's name, the desktop file name (Wayland compositors match the
// window to alarm-tester.desktop by it) and installApplicationLook().
void startApplication(QApplication &app);

// Font, cursor, alignment and colour of one control as its row gives them.
void applyAppearance(QWidget *control, const ControlRow &row);

} // namespace ui
