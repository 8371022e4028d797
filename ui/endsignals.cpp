// SPDX-FileCopyrightText: 2026 the alarm-tester authors
//
// SPDX-License-Identifier: MIT

#include "ui/endsignals.h"

#include "ui/mainwindow.h"

#ifdef Q_OS_UNIX
#include "commandline/endsignals.h"
#endif

namespace ui {

#ifdef Q_OS_UNIX
bool endOnSignals(MainWindow &window)
{
    // The lambda holds window by reference, so window must outlive every call of it; a result of 0
    // counts as success.
    return commandline::onEndSignals(
               &window, [&window] { window.endAsExit(); }, true)
        >= 0;
}
#else
bool endOnSignals(MainWindow &)
{
    // True although nothing is installed, so a caller sees no failure.
    return true;
}
#endif

} // namespace ui
