// SPDX-FileCopyrightText: 2026 the alarm-tester authors
//
// SPDX-License-Identifier: MIT

// 5. The old way, for comparison: received text appended 1 KiB at a time,
// each append painted, into a plain QLineEdit with maxLength raised
// (setText(text() + chunk)), against the same appends into a ReceiveBox.
#pragma once

namespace bench {

// Prints section 5. The line edit stops once one append takes over 100 ms
// or capSeconds have passed; the box goes on to 8 MiB.
void reportLineEdit(double capSeconds);

} // namespace bench
