// SPDX-FileCopyrightText: 2026 the alarm-tester authors
//
// SPDX-License-Identifier: MIT

// Figures for a receive text far larger than memory should hold: resident
// memory and storage as it grows, and what selecting and copying it cost.
#pragma once

#include <QtGlobal>

namespace ui {
class ReceiveBox;
}

namespace bench {

// Appends count received bytes to box in pieces of a line's size, letting
// the box paint in between, as the window's receive path does.
void receiveInto(ui::ReceiveBox &box, qint64 count);

// 6 and 7: prints resident memory after each size received, storage bytes
// per byte, and for double-click, Ctrl+A and Ctrl+C the longest event-loop
// gap and the memory added, then what a paste costs. The box is cleared first
// and left holding the largest size.
void reportLargeText(ui::ReceiveBox &box, bool quick);

} // namespace bench
