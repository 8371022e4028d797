// SPDX-FileCopyrightText: 2026 the alarm-tester authors
//
// SPDX-License-Identifier: MIT

#include "ui/pro_pub.h"

#include <QComboBox>
#include <QGroupBox>
#include <optional>

#include "protocol/hex.h"
#include "serial/serialcontrol.h"
#include "ui/portcontrols.h"
#include "ui/prompter.h"
#include "texts/texts.h"

namespace Pro_Pub {

QString Dec_Hex(std::int32_t n)
{
    return QString::fromStdString(protocol::hexDigits(n));
}

QString Dec_Hex2(std::int32_t n)
{
    // The last two digits of "00" + Dec_Hex(n) are those of n's low byte,
    // and "00" where Dec_Hex gives nothing.
    const auto low = static_cast<std::uint8_t>(n > 0 ? n & 0xFF : 0);
    const QChar pair[2] = {QLatin1Char(protocol::kHexDigits[low >> 4]),
                           QLatin1Char(protocol::kHexDigits[low & 0x0F])};
    return QString(pair, 2);
}

void Comm_Open(const ui::PortControls &c, serial::SerialControl &comm, ui::Prompter &prompter,
               QWidget *window)
{
    // The lists hold only settings the control reads; anything else is a
    // setting the device cannot take, and the port stays closed.
    std::optional<serial::LineSettings> settings = serial::LineSettings::parse(Settings(c));
    if (PortOpen(comm))
        comm.closePort();
    const int port = CommPort(c);
    if (settings)
        settings->flowControl = Handshaking();
    ui::setSettingsListsEnabled(c, false);

    const serial::SerialError error =
        settings ? comm.open(port, *settings) : serial::SerialError::DeviceNotOpen;
    if (error != serial::SerialError::None) {
        prompter.serialError(window, texts::serialErrorMessage(serial::errorNumber(error)));
        ui::showClosedState(c);
        ui::hideCommandFrame(c);
        return;
    }
    ui::showOpenState(c);
}

QString Settings(const ui::PortControls &c)
{
    return c.Combo_BTL->currentText() + QStringLiteral(",n,") + c.Combo_SJW->currentText()
        + QStringLiteral(",") + c.Combo_TZW->currentText();
}

std::int16_t CommPort(const ui::PortControls &c)
{
    return c.Combo_CKH->currentText().trimmed().mid(3).toShort();
}

QSerialPort::FlowControl Handshaking()
{
    return QSerialPort::NoFlowControl;
}

bool PortOpen(const serial::SerialControl &comm)
{
    return comm.portOpen();
}

} // namespace Pro_Pub
