// alarm-tester: bench tester for a serial sound-and-light alarm.
#include <QApplication>

#include "ui/appearance.h"
#include "ui/mainwindow.h"

int main(int argc, char *argv[])
{
    QApplication app(argc, argv);
    QApplication::setApplicationName(QStringLiteral("alarm-tester"));
    ui::installApplicationLook(app);

    ui::MainWindow window;
    window.centreOnScreen();
    window.show();
    return app.exec();
}
