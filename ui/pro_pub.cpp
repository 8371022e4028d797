// SPDX-FileCopyrightText: 2026 the alarm-tester authors
//
// SPDX-License-Identifier: MIT

#include "ui/pro_pub.h"

#include <QComboBox>
#include <QGroupBox>

#include "protocol/hex.h"
#include "serial/serialcontrol.h"
#include "ui/portcontrols.h"
#include "ui/prompter.h"
#include "texts/texts.h"

namespace Pro_Pub {
namespace {

// The baud rate, data bits and stop bits the lists show; no parity, and the
// handshaking Comm_Open asks for.
serial::LineSettings lineSettings(const ui::PortControls &c, QSerialPort::FlowControl handshaking)
{
    serial::LineSettings s;
    s.baudRate = c.Combo_BTL->currentText().toInt();
    s.dataBits = static_cast<QSerialPort::DataBits>(c.Combo_SJW->currentText().toInt());
    const QString stop = c.Combo_TZW->currentText();
    s.stopBits = stop == QStringLiteral("2") ? QSerialPort::TwoStop
        : stop == QStringLiteral("1.5")      ? QSerialPort::OneAndHalfStop
                                             : QSerialPort::OneStop;
    s.parity = QSerialPort::NoParity;
    s.flowControl = handshaking;
    return s;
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
    if (PortOpen(comm))
        comm.closePort();
    ui::setSettingsListsEnabled(c, false);

    const serial::SerialError error =
        comm.open(portNumber(c), lineSettings(c, QSerialPort::NoFlowControl));
    if (error != serial::SerialError::None) {
        prompter.serialError(window, texts::serialErrorMessage(serial::errorNumber(error)));
        ui::showClosedState(c);
        ui::hideCommandFrame(c);
        return;
    }
    ui::showOpenState(c);
}

QString Settings(const serial::SerialControl &comm)
{
    return comm.lineSettings().text();
}

int CommPort(const serial::SerialControl &comm)
{
    return comm.portNumber();
}

QSerialPort::FlowControl Handshaking(const serial::SerialControl &comm)
{
    return comm.lineSettings().flowControl;
}

bool PortOpen(const serial::SerialControl &comm)
{
    return comm.portOpen();
}

} // namespace Pro_Pub
