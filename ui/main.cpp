// alarm-tester: bench tester for a serial sound-and-light alarm.
#include <QApplication>
#include <QScreen>

#include "ui/appearance.h"
#include "ui/mainwindow.h"

int main(int argc, char *argv[])
{
    QApplication app(argc, argv);
    QApplication::setApplicationName(QStringLiteral("alarm-tester"));
    ui::installApplicationLook(app);

    ui::MainWindow window;
    if (const QScreen *screen = window.screen()) {
        QRect frame = window.frameGeometry();
        frame.moveCenter(screen->availableGeometry().center());
        window.move(frame.topLeft());
    }
    window.show();
    return app.exec();
}
