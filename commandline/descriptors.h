// SPDX-FileCopyrightText: 2026 the alarm-tester authors
//
// SPDX-License-Identifier: MIT

// The standard descriptors of a program that may be started with some of
// them closed.
#pragma once

namespace commandline {

// A standard descriptor that was closed gets /dev/null, so that no port or
// file opened later takes its number and receives what is printed. Returns
// whether it was closed.
bool reopenIfClosed(int fd);

} // namespace commandline
