// The program's real window on the benchmark's line: shown, its port COM1
// opened at 115200 baud with its own Com_Open button, every question it asks
// answered with yes. The measurements of the window share one.
#pragma once

#include <memory>

#include "ptyline.h"
#include "ui/mainwindow.h"

namespace bench {

struct BenchWindow {
    explicit BenchWindow(PortLinks &portLinks) : links(portLinks) {}
    PortLinks &links; // made before the window: its port map reads them
    PtyLine line;
    std::unique_ptr<ui::MainWindow> window;

    // Shows the window and opens its port; true once the port is open and the
    // command frames are on show.
    bool open();
};

} // namespace bench
