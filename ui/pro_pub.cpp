#include "ui/pro_pub.h"

#include <QComboBox>
#include <QGroupBox>
#include <QPushButton>

#include "protocol/hex.h"
#include "serial/errornumbers.h"
#include "ui/mainwindow.h"
#include "ui/prompter.h"
#include "ui/texts.h"

namespace Pro_Pub {

QString Dec_Hex(std::int32_t n)
{
    return QString::fromStdString(protocol::hexDigits(n));
}

QString Dec_Hex2(std::int32_t n)
{
    return QString::fromStdString(protocol::hexPair(n));
}

void Comm_Open(ui::MainWindow &main)
{
    ui::Controls &c = main.controls();
    serial::SerialControl &comm = main.MSComm1();

    const QString settings = c.Combo_BTL->currentText() + QStringLiteral(",n,")
        + c.Combo_SJW->currentText() + QStringLiteral(",") + c.Combo_TZW->currentText();
    comm.setSettings(settings);
    if (comm.portOpen())
        comm.closePort();
    comm.setCommPort(c.Combo_CKH->currentText().trimmed().mid(3).toShort());
    comm.setHandshaking(serial::kHandshakeNone);
    for (QComboBox *list : {c.Combo_CKH, c.Combo_BTL, c.Combo_SJW, c.Combo_TZW})
        list->setEnabled(false);

    if (const int error = comm.openPort(); error != serial::err::kNone) {
        main.prompter().serialError(&main, ui::texts::serialErrorMessage(error));
        for (QComboBox *list : {c.Combo_CKH, c.Combo_BTL, c.Combo_SJW, c.Combo_TZW})
            list->setEnabled(true);
        main.setPortStateText(ui::texts::kPortClosed);
        c.Com_Open->setEnabled(true);
        c.Com_Close->setEnabled(false);
        c.Frm_Cmd_02->setVisible(false);
        return;
    }
    main.setPortStateText(ui::texts::kPortOpened);
    c.Com_Open->setEnabled(false);
    c.Com_Close->setEnabled(true);
    c.Frm_Cmd_02->setVisible(true);
}

} // namespace Pro_Pub
