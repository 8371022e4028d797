/*
 * Brings up the real main window on a pseudo-terminal linked as port 1, then opens that port
 * through the window's own combo boxes and button. The prompter handed to the window answers at
 * once and sends its messages to stderr, so none of its questions holds up a measurement.
 */
#include "benchwindow.h"

#include <QComboBox>
#include <QCoreApplication>
#include <QEventLoop>
#include <QGroupBox>
#include <QPushButton>
#include <QWindow>
#include <cstdio>

#include "serial/serialcontrol.h"
#include "ui/controltable.h"
#include "ui/prompter.h"

namespace bench {
namespace {

// Answers every question with yes and prints serial errors.
class QuietPrompter : public ui::Prompter
{
public:
    bool confirm(QWidget *, const QString &) override { return true; }
    void serialError(QWidget *, const QString &message) override
    {
        std::fprintf(stderr, "serial error: %s\n", qPrintable(message));
    }
    void storageWarning(QWidget *, const QString &message) override
    {
        std::fprintf(stderr, "storage: %s\n", qPrintable(message));
    }
};

} // namespace

bool BenchWindow::open()
{
    if (!links.isValid() || !line.isValid() || !links.link(1, line.slavePath()))
        return false;
    window = std::make_unique<ui::MainWindow>(std::make_unique<QuietPrompter>());
    window->setEndProgram([] {});
    window->show();
    // Exposure is reported through events, hence the pumping. The loop gives up after 200 passes
    // of at most 10 ms each, and opening the port goes ahead either way.
    for (int i = 0; i < 200 && !(window->windowHandle() && window->windowHandle()->isExposed());
         ++i) {
        QCoreApplication::processEvents(QEventLoop::AllEvents, 10);
    }
    ui::Controls &c = window->controls();
    c.Combo_CKH->setCurrentIndex(c.Combo_CKH->findText(QStringLiteral("COM1")));
    c.Combo_BTL->setCurrentIndex(c.Combo_BTL->findText(QStringLiteral("115200")));
    c.Com_Open->click();
    QCoreApplication::processEvents();
    return window->MSComm1().portOpen() && c.Frm_Cmd_02->isVisible();
}

} // namespace bench
