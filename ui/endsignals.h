// SPDX-FileCopyrightText: 2026 the alarm-tester authors
//
// SPDX-License-Identifier: MIT

// SIGTERM, SIGINT and SIGHUP (kill, Ctrl+C in the terminal, the end of a
// desktop session) end the window as 退出 does.
#pragma once

namespace ui {

class MainWindow;

// From now on the first SIGTERM, SIGINT or SIGHUP ends window as 退出 does:
// the port closed, its lock removed, the event loop ended with status 0. A
// second of the same signal takes its default action, should the close
// hang. The handler only writes a byte to a pipe the event loop watches.
// False where the pipe cannot be made; does nothing on Windows.
bool endOnSignals(MainWindow &window);

} // namespace ui
