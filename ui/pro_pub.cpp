// SPDX-FileCopyrightText: 2026 the alarm-tester authors
//
// SPDX-License-Identifier: MIT

#include "ui/pro_pub.h"

#include <QComboBox>
#include <QGroupBox>

#include "protocol/hex.h"
#include "serial/errornumbers.h"
#include "serial/serialcontrol.h"
#include "ui/portcontrols.h"
#include "ui/prompter.h"
#include "ui/texts.h"

namespace Pro_Pub {
namespace {

// Baud rate, ",n,", data bits, ",", stop bits: the list texts as they stand.
QString settingsText(const ui::PortControls &c)
{
    return c.Combo_BTL->currentText() + QStringLiteral(",n,") + c.Combo_SJW->currentText()
        + QStringLiteral(",") + c.Combo_TZW->currentText();
}

// "COM12" gives 12.
std::int16_t portNumber(const ui::PortControls &c)
{
    return c.Combo_CKH->currentText().trimmed().mid(3).toShort();
}

} // namespace

QString Dec_Hex(std::int32_t n)
{
    return QString::fromStdString(protocol::hexDigits(n));
}

QString Dec_Hex2(std::int32_t n)
{
    return QString::fromStdString(protocol::hexPair(n));
}

void Comm_Open(const ui::PortControls &c, serial::SerialControl &comm, ui::Prompter &prompter,
               QWidget *window)
{
    comm.setSettings(settingsText(c));
    if (comm.portOpen())
        comm.closePort();
    comm.setCommPort(portNumber(c));
    comm.setHandshaking(serial::kHandshakeNone);
    ui::setSettingsListsEnabled(c, false);

    if (const int error = comm.openPort(); error != serial::err::kNone) {
        prompter.serialError(window, ui::texts::serialErrorMessage(error));
        ui::showClosedState(c);
        ui::hideCommandFrame(c);
        return;
    }
    ui::showOpenState(c);
}

} // namespace Pro_Pub
