// SPDX-FileCopyrightText: 2026 the alarm-tester authors
//
// SPDX-License-Identifier: MIT

// Receive throughput with an assistive tool listening to Rev_Data: the same
// floods as the plain figure, with accessibility switched on and an update
// handler counting what Rev_Data announces.
#pragma once

#include <QtGlobal>
#include <functional>

namespace ui {
class ReceiveBox;
}

namespace bench {

// flood(bytes, seed) runs one flood into box and gives its seconds, or a
// negative number when it did not arrive whole. Prints the figures and
// returns the slowest rate in bytes/s (0 when a flood failed).
double reportAccessibleFlood(ui::ReceiveBox &box,
                             const std::function<double(qsizetype, quint32)> &flood, bool quick);

// The target line: at least 1,000 times the 115200-baud line rate.
void printAccessibleFloodTarget(double rate);

} // namespace bench
