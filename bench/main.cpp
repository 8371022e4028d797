// SPDX-FileCopyrightText: 2026 the alarm-tester authors
//
// SPDX-License-Identifier: MIT

// alarm-bench: figures for the window as the operator meets it. Each section
// is measured in a file of its own; this driver reads the options and runs
// them in order:
//
//  1. receive throughput end to end, and 1c its CPU against cat (flood.h)
//  2. event-loop stalls during that flood (stalls.h)
//  3. click to wire, synthetic here and real through XTest under X, and 3b
//     with a full receive text (clicks.h)
//  4. start-up against a window with one label of Chinese text, offscreen and
//     under X, in child processes (startup.h)
//  5. the receive text as a line edit, for comparison (lineedit.h)
//  6, 7. a receive text of gigabytes: memory, selecting, copying (largetext.h)
//
// Every figure comes with a ratio (to the line rate, to the smallest run, to
// the label window, to a raw write on a pseudo-terminal) so that a busy
// machine does not mislead. Runs offscreen unless QT_QPA_PLATFORM says
// otherwise; with $DISPLAY set, the X figures run in children on it.
//
//   alarm-bench [--quick] [--verbose] [--receive-cpu] [--old-cap SECONDS]
//   (--receive-cpu: section 1c alone)
//   alarm-bench --child-startup ... | --child-x-clicks ...  (internal)
#include <QApplication>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <thread>

#include "accessibleflood.h"
#include "clickline.h"
#include "clicks.h"
#include "figures.h"
#include "flood.h"
#include "largetext.h"
#include "lineedit.h"
#include "stalls.h"
#include "startup.h"
#include "ui/appearance.h"
#include "ui/controltable.h"
#include "ui/songface.h"

namespace {

struct Options {
    bool quick = false;
    bool verbose = false;
    bool receiveCpuOnly = false;
    double oldCapSeconds = 60;
};

bool readOptions(int argc, char **argv, Options &options)
{
    for (int i = 1; i < argc; ++i) {
        if (std::strcmp(argv[i], "--quick") == 0) {
            options.quick = true;
            options.oldCapSeconds = 15;
        } else if (std::strcmp(argv[i], "--verbose") == 0) {
            options.verbose = true;
        } else if (std::strcmp(argv[i], "--receive-cpu") == 0) {
            options.receiveCpuOnly = true;
        } else if (std::strcmp(argv[i], "--old-cap") == 0 && i + 1 < argc) {
            options.oldCapSeconds = std::atof(argv[++i]);
        } else {
            std::fprintf(stderr,
                         "usage: %s [--quick] [--verbose] [--receive-cpu] [--old-cap SECONDS]\n",
                         argv[0]);
            return false;
        }
    }
    return true;
}

void printHeading()
{
    std::printf("alarm-bench: platform %s, %u cores, running on cores %s, %s build, Qt %s%s\n\n",
                qPrintable(QGuiApplication::platformName()), std::thread::hardware_concurrency(),
                bench::allowedCores().c_str(), ALARM_BENCH_BUILD_TYPE, qVersion(),
                std::getenv("DISPLAY") ? ", and X for the figures marked so" : "");
}

} // namespace

int main(int argc, char **argv)
{
    using namespace bench;
    if (!qEnvironmentVariableIsSet("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    for (int (*child)(int, char **) : {runStartupChild, runClicksUnderXChild}) {
        if (const int rc = child(argc, argv); rc >= 0)
            return rc;
    }
    Options options;
    if (!readOptions(argc, argv, options))
        return 2;

    // A private runtime directory for this process and its children.
    PortLinks links;
    QApplication app(argc, argv);
    ui::installApplicationLook(app);
    printHeading();
    if (options.receiveCpuOnly) {
        Bench b(links);
        if (!b.open())
            return 1;
        const ReceiveCpuFigures receiveCpu = reportReceiveCpu(b, options.quick, options.verbose);
        std::printf("Targets\n");
        printReceiveCpuTargets(receiveCpu);
        b.window->Comm_Close();
        return 0;
    }
    const int clicks = options.quick ? 150 : 500;
    // Start-up and the clicks under X run in child processes first, while
    // this process is still small.
    const StartupFigures startup =
        measureStartup(options.quick ? 20 : 30, ui::songFace().toStdString());
    const ClicksUnderX clicksUnderX = measureClicksUnderX(clicks);
    Bench b(links);
    if (!b.open()) {
        std::fprintf(stderr, "could not open the window's port on a pseudo-terminal\n");
        return 1;
    }

    const FloodFigures flood = reportThroughput(b, options.quick, options.verbose);           // 1
    reportStalls(flood.gapsMs);                                                               // 2
    const ReceiveCpuFigures receiveCpu = reportReceiveCpu(b, options.quick, options.verbose); // 1c
    const ClickFigures click = reportClickToWire(b, clicks, clicksUnderX);                    // 3
    const ClickFigures fullBoxClick = reportClickWithFullBox(b, options.quick);               // 3b
    printStartup(startup);                                                                    // 4
    reportLineEdit(options.oldCapSeconds);                                                    // 5
    reportLargeText(*b.window->controls().Rev_Data, options.quick); // 6, 7
    // 1b last: it switches accessibility on for the rest of the process.
    const double listenedRate = reportAccessibleFlood(
        *b.window->controls().Rev_Data,
        [&b](qsizetype n, quint32 seed) { return floodSeconds(b, n, seed); }, options.quick);

    std::printf("Targets\n");
    printThroughputTargets(flood);
    printReceiveCpuTargets(receiveCpu);
    printAccessibleFloodTarget(listenedRate);
    printStallTarget(flood.gapsMs, flood.everyRunEnded);
    printClickTargets(click, clicksUnderX, fullBoxClick);
    printStartupTargets(startup);
    b.window->Comm_Close();
    return 0;
}
