// SPDX-FileCopyrightText: 2026 the alarm-tester authors
//
// SPDX-License-Identifier: MIT

// The controls that show whether the port is open, and the steps that set
// them: written once here for the window and for opening the port.
#pragma once

#include <QString>
#include <array>

class QComboBox;
class QGroupBox;
class QLabel;
class QPushButton;

namespace ui {

class SpokenNotice;

struct PortControls {
    QComboBox *Combo_CKH = nullptr;
    QComboBox *Combo_BTL = nullptr;
    QComboBox *Combo_SJW = nullptr;
    QComboBox *Combo_TZW = nullptr;
    QLabel *Label8 = nullptr;
    QPushButton *Com_Open = nullptr;
    QPushButton *Com_Close = nullptr;
    QGroupBox *Frm_Cmd_02 = nullptr;
    // Tells a screen reader of the state text as it changes.
    SpokenNotice *notice = nullptr;

    // The four settings lists: port, baud rate, data bits, stop bits.
    std::array<QComboBox *, 4> settingsLists() const
    {
        return {Combo_CKH, Combo_BTL, Combo_SJW, Combo_TZW};
    }
};

// Where focus goes: a state change that disables or hides the control with
// the focus puts it on the port button it enables (关闭端口 on opening,
// 打开端口 on closing), never on 退出. Focus anywhere else stays.

// Enables or disables the four settings lists, in their order.
void setSettingsListsEnabled(const PortControls &c, bool enabled);
// Hides the command frame.
void hideCommandFrame(const PortControls &c);
// Shows the port state text, sized to fit, and tells a reader of it.
void setPortStateText(const PortControls &c, const QString &text);
// Lists enabled, "端口已关闭！", Com_Open enabled, Com_Close disabled; the
// command frame is left as it is.
void showClosedState(const PortControls &c);
// "端口已打开...", Com_Open disabled, Com_Close enabled, the command frame shown.
void showOpenState(const PortControls &c);

} // namespace ui
