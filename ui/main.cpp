// SPDX-FileCopyrightText: 2026 the alarm-tester authors
//
// SPDX-License-Identifier: MIT

// alarm-tester: bench tester for a serial sound-and-light alarm.
#include <QApplication>

#include "commandline/commandline.h"
#include "ui/appearance.h"
#include "ui/endsignals.h"
#include "ui/mainwindow.h"

namespace {
// The window takes no options, so anything on the command line is --help,
// --version or a mistake: answered without a display, on a console or in a
// package build as well.
void answerCommandLine(int argc, char *argv[])
{
    QCoreApplication app(argc, argv);
    QCoreApplication::setApplicationName(QStringLiteral("alarm-tester"));
    QCommandLineParser parser;
    parser.setApplicationDescription(
        QStringLiteral("Bench tester for a serial sound-and-light alarm. Opens the window, "
                       "in which a port is chosen and each button sends one command frame."));
    commandline::parseOrExit(parser, app);
}
} // namespace

int main(int argc, char *argv[])
{
    if (argc > 1)
        answerCommandLine(argc, argv);

    QApplication app(argc, argv);
    ui::startApplication(app);

    ui::MainWindow window;
    // Killed, interrupted or logged out, it lets go of the port as 退出 does.
    ui::endOnSignals(window);
    window.centreOnScreen();
    window.show();
    return app.exec();
}
