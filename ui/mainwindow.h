// SPDX-FileCopyrightText: 2026 the alarm-tester authors
//
// SPDX-License-Identifier: MIT

// The window "main": every control, the command handlers, the port buttons,
// the receive handler and the spinners.
#pragma once

#include <QWidget>
#include <array>
#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <utility>
#include <vector>

#include "protocol/commands.h"
#include "protocol/commandset.h"
#include "serial/serialcontrol.h"
#include "ui/commandbutton.h"
#include "ui/portcontrols.h"
#include "ui/prompter.h"

class QPushButton;
class QRadioButton;
class QScrollBar;
class QWindow;

namespace ui {

class PictureButton;
class Prompter;
class ReplyNotice;
class ReceiveBox;
class TextBox;

// The controls by name, for the handlers and the shared routines.
struct Controls : PortControls {
    TextBox *Txt_Send = nullptr;
    ReceiveBox *Rev_Data = nullptr;
    TextBox *Txt_Adr_01 = nullptr;
    TextBox *Txt_Adr_02 = nullptr;
    QScrollBar *VScroll_01 = nullptr;
    QScrollBar *VScroll_02 = nullptr;
    std::array<QRadioButton *, protocol::kBaudRates.size()> Txt_Opt{}; // by baud code
    PictureButton *Comm_Exit = nullptr;
    // The arrays that count from 1, by their numbers: Txt_ID(1) to
    // Txt_ID(15), VS_ID(1) to VS_ID(15).
    TextBox *&Txt_ID(int k) { return idDigits[static_cast<std::size_t>(k - 1)]; }
    QScrollBar *&VS_ID(int k) { return idSpinners[static_cast<std::size_t>(k - 1)]; }
    std::array<TextBox *, protocol::kIdDigitCount> idDigits{};
    std::array<QScrollBar *, protocol::kIdDigitCount> idSpinners{};
    // The command buttons (SG_Cmd and V2_Cmd), found by the command each
    // sends; null for a command the control table gives no button.
    CommandButton *commandButton(protocol::CommandId id) const;
    std::vector<std::pair<protocol::CommandId, CommandButton *>> commandButtons;
};

class MainWindow : public QWidget
{
    Q_OBJECT
public:
    // The prompter answers confirmations and shows serial errors; the
    // default shows message boxes.
    explicit MainWindow(std::unique_ptr<Prompter> prompter = nullptr, QWidget *parent = nullptr);
    ~MainWindow() override;

    // Closes the port if it is open and shows the closed state; leaves the
    // command frame as it is.
    void Comm_Close();
    // Ends the program as 退出 does, for a request from outside the window
    // (an end signal): a question still open is answered No, the port
    // closed, the program ended.
    void endAsExit();
    // Appends the CRC-16/MODBUS of cmdstring[0..j], low byte first, to the
    // send text, two digits a byte (Dec_Hex2). j = -1 covers nothing.
    void crc16(const protocol::Bytes &cmdstring, int j);

    // Places the window in the middle of its screen's free area, by its
    // frame: again once a window manager has framed it, since the frame is
    // not known before.
    void centreOnScreen();

    // Works out each port entry's tooltip again: the device it opens now and
    // its state. Done each time the list opens.
    void refreshPortTooltips();

    // For tests and tools only: the controls and the serial control by
    // name, and what ending the program does (it quits the event loop
    // unless replaced). The controls are all there, the command frame's
    // contents included.
    Controls &controls();
    serial::SerialControl &MSComm1() { return m_comm; }
    void setEndProgram(std::function<void()> endProgram) { m_endProgram = std::move(endProgram); }

signals:
    // For tools only: the first frame is on the screen; the command frame's
    // contents are built right after this.
    void firstFrameShown();

protected:
    void closeEvent(QCloseEvent *event) override;
    void showEvent(QShowEvent *event) override;
    void moveEvent(QMoveEvent *event) override;
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    // Built from the control table (windowbuild.cpp). The closed state
    // needs only the controls outside the command frame's contents; those
    // are built right after the window is first on the screen, or earlier
    // where something needs them.
    void buildClosedStateControls();
    void ensureCommandControls();
    void buildRows(bool commandContents);
    void linkTabOrder();
    void nameByLabels();
    void load();
    void connectHandlers();
    void connectCommandHandlers();
    bool paintFirstThenBuild(QWindow *window, QEvent *expose);
    void giveIcon();

    // A command button's handler: the command's fields, its question, its
    // frame, all from the command table.
    void Cmd_Click(protocol::CommandId id);
    void Com_Open_Click();
    void Com_Close_Click();
    void Comm_Exit_Click();
    void MSComm1_OnComm(serial::CommEvent CommEvent);
    void MSComm1_PortLost(serial::SerialError error);
    void VScroll_01_Change();
    void VScroll_02_Change();
    void VS_ID_Change(int index);

    // Clears the receive text, then the send text. The send text a command
    // composes is held until it has gone on the line and shown then, or
    // when the command ends or asks a question.
    void clearTexts();
    void showSendText();
    void endCommand();
    // Asks the operator; a port lost while the question is open answers No.
    bool confirm(const QString &message);
    // What a command asks before it sends, with the fields it read.
    QString question(protocol::ArgumentKind kind, const QStringList &digits, int baudCode) const;
    // Read the send text, append digits, write it back. While a command
    // composes its frame the send text is held, and shown once the frame is
    // on the line.
    void appendToSendText(const QString &digits);
    // Writes the bytes of the send text in one write, then shows the text.
    void Comm_Send();
    void writeBytes(const protocol::Bytes &bytes);
    // Every append to the receive text goes through here.
    void appendReceived(const QByteArray &bytes);

    std::optional<std::uint8_t> currentAddress() const;
    int selectedBaudCode() const;

    serial::SerialControl m_comm;
    std::unique_ptr<Prompter> m_prompter;
    Controls m_controls;
    std::function<void()> m_endProgram;
    int m_portLosses = 0;
    ReplyNotice *m_replyNotice = nullptr;
    // (place in the chain, tab place) of every control that takes focus.
    std::vector<std::pair<std::pair<int, int>, QWidget *>> m_tabStops;
    bool m_commandControlsBuilt = false;
    bool m_centreOnceFramed = false;
    QString m_sendText;
    bool m_composing = false;
};

} // namespace ui
