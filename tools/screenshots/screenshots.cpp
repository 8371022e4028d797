// SPDX-FileCopyrightText: 2026 the alarm-tester authors
//
// SPDX-License-Identifier: MIT

// Renders the window closed and open, and each message box it can show, into
// PNG files: alarm-screenshots OUTPUT_DIR
#include <QApplication>
#include <QComboBox>
#include <QDir>
#include <QFile>
#include <QMessageBox>
#include <QPointer>
#include <QPushButton>
#include <QTemporaryDir>
#include <QThread>
#include <cstdio>
#include <unistd.h>

#include "serial/serialcontrol.h"
#include "sim/pseudoterminal.h"
#include "sim/simulator.h"
#include "ui/appearance.h"
#include "ui/mainwindow.h"
#include "ui/prompter.h"

namespace {

// A runtime directory of the tool's own, made XDG_RUNTIME_DIR for the whole
// run, so that its COMn links reach no other program and leave nothing behind.
class PrivatePorts
{
public:
    PrivatePorts()
    {
        constexpr QFileDevice::Permissions kOwnerOnly =
            QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ExeOwner;
        m_ports = m_root.path() + QStringLiteral("/alarm-tester/ports");
        QDir().mkpath(m_ports);
        for (const QString &dir :
             {m_root.path(), m_root.path() + QStringLiteral("/alarm-tester"), m_ports})
            QFile::setPermissions(dir, kOwnerOnly);
        qputenv("XDG_RUNTIME_DIR", QFile::encodeName(m_root.path()));
    }
    bool isValid() const { return m_root.isValid(); }
    bool link(int port, const QString &target) const
    {
        return QFile::link(target, m_ports + QStringLiteral("/COM%1").arg(port));
    }

private:
    QTemporaryDir m_root;
    QString m_ports;
};

QString g_out;
QString g_nextName;

void settle(int ms = 50)
{
    for (int i = 0; i < ms; ++i) {
        QApplication::processEvents();
        QThread::msleep(1);
    }
}

void save(QWidget *w, const QString &name)
{
    settle();
    const QString path = g_out + QLatin1Char('/') + name + QStringLiteral(".png");
    if (!w->grab().save(path))
        std::fprintf(stderr, "cannot write %s\n", qPrintable(path));
    else
        std::printf("%s\n", qPrintable(path));
}

// Shows a box for real, photographs it and closes it.
void photograph(QMessageBox *made)
{
    const QPointer<QMessageBox> box = made;
    box->show();
    save(box, g_nextName);
    delete box.data();
}

// Shows each box for real, photographs it, and answers Yes.
class PhotographingPrompter : public ui::Prompter
{
public:
    bool confirm(QWidget *parent, const QString &message) override
    {
        photograph(ui::makeConfirmBox(parent, message));
        return true;
    }
    void serialError(QWidget *parent, const QString &message) override
    {
        photograph(ui::makeSerialErrorBox(parent, message));
    }
    void storageWarning(QWidget *parent, const QString &message) override
    {
        photograph(ui::makeStorageWarningBox(parent, message));
    }
};

} // namespace

int main(int argc, char *argv[])
{
    const PrivatePorts links;
    if (!links.isValid()) {
        std::fprintf(stderr, "cannot make a private runtime directory\n");
        return 1;
    }

    QApplication app(argc, argv);
    g_out = argc > 1 ? QString::fromLocal8Bit(argv[1]) : QStringLiteral("screenshots");
    QDir().mkpath(g_out);
    ui::installApplicationLook(app);

    sim::PseudoTerminal pty;
    if (!links.link(1, pty.slavePath()) || !links.link(3, QStringLiteral("/dev/null"))) {
        std::fprintf(stderr, "cannot make the COM1 and COM3 links\n");
        return 1;
    }

    ui::MainWindow window(std::make_unique<PhotographingPrompter>());
    window.setEndProgram([] {});
    window.show();
    ui::Controls &c = window.controls();
    save(&window, QStringLiteral("closed"));

    // The virtual alarm answers on the far end of COM1.
    auto device =
        std::make_unique<sim::Simulator>(pty.master(), sim::Options{}, sim::DeviceState{});
    c.Com_Open->click();
    c.commandButton(protocol::CommandId::ReadId)->click();
    settle(200);
    save(&window, QStringLiteral("open"));

    g_nextName = QStringLiteral("confirm-id");
    c.commandButton(protocol::CommandId::WriteId)->click();
    g_nextName = QStringLiteral("confirm-address");
    c.commandButton(protocol::CommandId::WriteAddress)->click();
    g_nextName = QStringLiteral("confirm-baud");
    c.commandButton(protocol::CommandId::WriteBaud)->click();
    c.Com_Close->click();

    // Held by someone else.
    serial::SerialControl other;
    other.setResolver([&](int) { return pty.slavePath(); });
    if (other.open(1) == serial::SerialError::None) {
        g_nextName = QStringLiteral("error-8005");
        c.Com_Open->click();
        other.closePort();
    }
    g_nextName = QStringLiteral("error-8002");
    c.Combo_CKH->setCurrentIndex(1);
    c.Com_Open->click();
    g_nextName = QStringLiteral("error-8012");
    c.Combo_CKH->setCurrentIndex(2);
    c.Com_Open->click();

    // The far end hangs up while open.
    c.Combo_CKH->setCurrentIndex(0);
    c.Com_Open->click();
    g_nextName = QStringLiteral("error-lost");
    device.reset();
    pty.closeMaster();
    settle(1200);
    return 0;
}
