// SPDX-FileCopyrightText: 2026 the alarm-tester authors
//
// SPDX-License-Identifier: MIT

// What the window tells assistive tools: each control's name and
// description from its row, the window as a frame with its title, and the
// drop-down lists named by their entries and labelled by their captions.
#pragma once

class QWidget;
struct QMetaObject;

namespace ui {

struct ControlRow;

// Once per process, before the window is built: the interfaces of the
// window, a widget of class window, and of the drop-down lists.
void installWindowAccessibility(const QMetaObject &window);

// The row's spoken name and description; a frame's name is its own caption
// (Qt would give it the caption of the frame around it).
void nameForAssistiveTools(QWidget *control, const ControlRow &row);

} // namespace ui
