// SPDX-FileCopyrightText: 2026 the alarm-tester authors
//
// SPDX-License-Identifier: MIT

#include "ui/mainwindow.h"

#include <QCloseEvent>
#include <QComboBox>
#include <QApplication>
#include <QGroupBox>
#include <QPushButton>
#include <QRadioButton>
#include <QScopeGuard>
#include <QScreen>
#include <QScrollBar>
#include <algorithm>
#include <array>
#include <string_view>

#include "protocol/crc16.h"
#include "protocol/hex.h"
#include "serial/portmap.h"
#include "serial/devicestate.h"
#include "ui/appearance.h"
#include "ui/commandbutton.h"
#include "ui/controltable.h"
#include "ui/picturebutton.h"
#include "ui/portlist.h"
#include "ui/pro_pub.h"
#include "ui/prompter.h"
#include "ui/receivebox/receivebox.h"
#include "ui/songface.h"
#include "texts/texts.h"
#include "ui/spokennotice.h"
#include "ui/textbox.h"
#include "ui/windowaccessible.h"

namespace ui {
namespace {

// A field's decimal text as a byte. Short ASCII text, as the fields hold, is
// read in place; anything else goes through UTF-8, as the reading defines.
std::optional<std::uint8_t> byteFromField(const QString &text)
{
    constexpr qsizetype kInPlace = 16;
    std::array<char, kInPlace> ascii{};
    if (text.size() <= kInPlace) {
        qsizetype n = 0;
        for (const QChar ch : text) {
            if (ch.unicode() >= 0x80)
                break;
            ascii[n++] = static_cast<char>(ch.unicode());
        }
        if (n == text.size())
            return protocol::byteFromDecimalText(
                std::string_view(ascii.data(), static_cast<std::size_t>(n)));
    }
    return protocol::byteFromDecimalText(text.toStdString());
}

// An address box shows its spinner's value in three digits, "007".
void showAddress(TextBox *box, const QScrollBar *spinner)
{
    box->setText((QStringLiteral("0000") + QString::number(spinner->value())).right(3));
}

} // namespace

MainWindow::MainWindow(std::unique_ptr<Prompter> prompter, QWidget *parent)
    : QWidget(parent),
      m_prompter(prompter ? std::move(prompter) : std::make_unique<MessageBoxPrompter>()),
      m_endProgram([] { QCoreApplication::exit(0); })
{
    setObjectName(QStringLiteral("main"));
    installWindowAccessibility(staticMetaObject);
    setWindowTitle(texts::kWindowTitle);
    // The application's font is the window's where the look is installed.
    if (const QFont own = songFont(FontStyle::Default); font() != own)
        setFont(own);
    resize(windowSize());
    buildClosedStateControls();
    connectHandlers();
    load();
}

MainWindow::~MainWindow() = default;

CommandButton *Controls::commandButton(protocol::CommandId id) const
{
    for (const auto &[sends, button] : commandButtons) {
        if (sends == id)
            return button;
    }
    return nullptr;
}

Controls &MainWindow::controls()
{
    ensureCommandControls();
    return m_controls;
}

void MainWindow::connectHandlers()
{
    Controls &c = m_controls;
    connect(static_cast<PortList *>(c.Combo_CKH), &PortList::aboutToShowPopup, this,
            &MainWindow::refreshPortTooltips);
    connect(c.Rev_Data, &ReceiveBox::storageFull, this,
            [this] { m_prompter->storageWarning(this, texts::kStorageFullMessage); });
    connect(c.Com_Open, &QPushButton::clicked, this, &MainWindow::Com_Open_Click);
    connect(c.Com_Close, &QPushButton::clicked, this, &MainWindow::Com_Close_Click);
    connect(c.Comm_Exit, &QPushButton::clicked, this, &MainWindow::Comm_Exit_Click);
    connect(&m_comm, &serial::SerialControl::commEvent, this, &MainWindow::MSComm1_OnComm);
    connect(&m_comm, &serial::SerialControl::portLost, this, &MainWindow::MSComm1_PortLost);
}

void MainWindow::connectCommandHandlers()
{
    Controls &c = m_controls;
    for (const protocol::CommandSpec &spec : protocol::commandSet()) {
        CommandButton *button = c.commandButton(spec.id);
        if (!button)
            continue;
        const protocol::CommandId id = spec.id;
        // A command that asks first shows its box over a button drawn
        // released, as a click always has.
        if (spec.argument != protocol::ArgumentKind::None)
            connect(button, &QPushButton::clicked, this, [this, id] { Cmd_Click(id); });
        else
            connect(button, &CommandButton::activated, this, [this, id] { Cmd_Click(id); });
    }
    connect(c.VScroll_01, &QScrollBar::valueChanged, this, &MainWindow::VScroll_01_Change);
    connect(c.VScroll_02, &QScrollBar::valueChanged, this, &MainWindow::VScroll_02_Change);
    for (int k = 1; k <= protocol::kIdDigitCount; ++k)
        connect(c.VS_ID(k), &QScrollBar::valueChanged, this, [this, k] { VS_ID_Change(k); });
}

void MainWindow::load()
{
    Controls &c = m_controls;
    for (int i = serial::kFirstPort; i <= serial::kLastPort; ++i)
        c.Combo_CKH->addItem(serial::PortMap::portName(i));
    for (int rate : protocol::kBaudRates)
        c.Combo_BTL->addItem(QString::number(rate));
    c.Combo_SJW->addItem(QStringLiteral("8"));
    c.Combo_TZW->addItem(QStringLiteral("1"));
    // Each list's entries whole in a face wider than the design's.
    for (QComboBox *list : c.settingsLists()) {
        QStringList entries;
        for (int i = 0; i < list->count(); ++i)
            entries << list->itemText(i);
        const QFont fitted = fitToHalfWidth(list->font(), entries);
        if (fitted != list->font())
            list->setFont(fitted);
    }
    c.Combo_CKH->setCurrentIndex(c.Combo_CKH->findText(QStringLiteral("COM1")));
    c.Combo_BTL->setCurrentIndex(c.Combo_BTL->findText(QStringLiteral("9600")));
    c.Combo_SJW->setCurrentIndex(c.Combo_SJW->findText(QStringLiteral("8")));
    c.Combo_TZW->setCurrentIndex(c.Combo_TZW->findText(QStringLiteral("1")));
}

void MainWindow::refreshPortTooltips()
{
    QComboBox *list = m_controls.Combo_CKH;
    const QList<QSerialPortInfo> adapters = QSerialPortInfo::availablePorts();
    const QString openDevice = m_comm.portOpen() ? m_comm.deviceName() : QString();
    // Bold over the list's own font: only the weight is set.
    QFont presentFont;
    presentFont.setBold(true);
    const auto isPresent = [](serial::PortState state) {
        return state == serial::PortState::Present || state == serial::PortState::InUseHere
            || state == serial::PortState::NoPermission;
    };
    for (int i = 0; i < list->count(); ++i) {
        // The mapping opening uses, asked again: links come and go.
        const serial::PortReport report =
            serial::reportPort(m_comm.targetForPort(i + serial::kFirstPort), openDevice, adapters);
        // The device's state for the ear too: the entry's description.
        const QString state = texts::portTooltip(report);
        list->setItemData(i, state, Qt::ToolTipRole);
        list->setItemData(i, state, Qt::AccessibleDescriptionRole);
        // A device there now stands out among the 128 entries.
        list->setItemData(i, isPresent(report.state) ? QVariant(presentFont) : QVariant(),
                          Qt::FontRole);
    }
}

void MainWindow::centreOnScreen()
{
    const QScreen *where = screen();
    if (!where)
        return;
    QRect frame = frameGeometry();
    frame.moveCenter(where->availableGeometry().center());
    move(frame.topLeft());
    m_centreOnceFramed = frameGeometry().size() == size();
}

void MainWindow::moveEvent(QMoveEvent *event)
{
    QWidget::moveEvent(event);
    // The manager moves the window as it frames it: the frame is known now.
    if (m_centreOnceFramed && isVisible() && frameGeometry().size() != size())
        centreOnScreen();
}

// ---- Port --------------------------------------------------------------

void MainWindow::Comm_Close()
{
    // The frame shown in 数据发送 goes out whole first, if the line moves.
    if (m_comm.portOpen())
        m_comm.closePortWhenSent();
    showClosedState(m_controls);
}

void MainWindow::Com_Open_Click()
{
    // Opening shows the command frame; it is complete before it is seen.
    ensureCommandControls();
    Pro_Pub::Comm_Open(m_controls, m_comm, *m_prompter, this);
}

void MainWindow::Com_Close_Click()
{
    hideCommandFrame(m_controls);
    if (m_comm.portOpen())
        m_comm.closePortWhenSent();
    Comm_Close();
}

void MainWindow::MSComm1_PortLost(serial::SerialError error)
{
    // The control has closed the port already; show the closed state before
    // telling the operator, so nothing can be pressed on a dead port, and
    // close a question still open over it, as if No had been answered. A
    // command whose write lost the port shows what it tried to send.
    ++m_portLosses;
    m_prompter->cancelQuestion();
    if (m_composing)
        showSendText();
    hideCommandFrame(m_controls);
    Comm_Close();
    m_controls.notice->say(texts::kPortLostNotice);
    m_prompter->serialError(this, texts::serialErrorMessage(serial::errorNumber(error)));
}

void MainWindow::closeEvent(QCloseEvent *event)
{
    // Leaving by the title bar must not keep the device or its lock.
    if (m_comm.portOpen())
        m_comm.closePortWhenSent();
    QWidget::closeEvent(event);
}

void MainWindow::Comm_Exit_Click()
{
    Comm_Close();
    m_endProgram();
}

void MainWindow::endAsExit()
{
    m_prompter->cancelQuestion();
    Comm_Exit_Click();
}

// ---- Spinners ----------------------------------------------------------

void MainWindow::VScroll_01_Change()
{
    showAddress(m_controls.Txt_Adr_01, m_controls.VScroll_01);
}

void MainWindow::VScroll_02_Change()
{
    showAddress(m_controls.Txt_Adr_02, m_controls.VScroll_02);
}

void MainWindow::VS_ID_Change(int index)
{
    m_controls.Txt_ID(index)->setText(QString::number(m_controls.VS_ID(index)->value()));
}

// ---- Commands ----------------------------------------------------------

void MainWindow::clearTexts()
{
    m_controls.Rev_Data->clearText();
    m_sendText.clear();
    m_composing = true;
}

void MainWindow::showSendText()
{
    if (m_controls.Txt_Send->text() != m_sendText)
        m_controls.Txt_Send->setText(m_sendText);
}

bool MainWindow::confirm(const QString &message)
{
    // The question comes with both texts shown cleared; a port lost while it
    // is open answers No.
    showSendText();
    const int lossesBefore = m_portLosses;
    return m_prompter->confirm(this, message) && m_portLosses == lossesBefore;
}

std::optional<std::uint8_t> MainWindow::currentAddress() const
{
    return byteFromField(m_controls.Txt_Adr_01->text());
}

int MainWindow::selectedBaudCode() const
{
    // The last one selected, should there be more.
    int code = 0;
    for (std::size_t k = 0; k < m_controls.Txt_Opt.size(); ++k) {
        if (m_controls.Txt_Opt[k]->isChecked())
            code = static_cast<int>(k);
    }
    return code;
}

void MainWindow::Cmd_Click(protocol::CommandId id)
{
    const protocol::CommandSpec &spec = protocol::command(id);
    clearTexts();
    const auto shown = qScopeGuard([this] { endCommand(); });
    // Every field that can stop the command is read before its question, so
    // a question answered Yes always sends.
    protocol::CommandInput input;
    QStringList digits;
    switch (spec.argument) {
    case protocol::ArgumentKind::None:
        break;
    case protocol::ArgumentKind::Id:
        for (int k = 1; k <= protocol::kIdDigitCount; ++k) {
            digits << m_controls.Txt_ID(k)->text();
            const auto digit = protocol::digitFromText(digits.last().toStdString());
            if (!digit)
                return;
            input.id[static_cast<std::size_t>(k - 1)] = *digit;
        }
        break;
    case protocol::ArgumentKind::Address: {
        const auto next = byteFromField(m_controls.Txt_Adr_02->text());
        if (!next)
            return;
        input.value = *next;
        break;
    }
    case protocol::ArgumentKind::BaudCode:
        input.value = static_cast<std::uint8_t>(selectedBaudCode());
        break;
    }
    if (spec.addressed) {
        const auto address = currentAddress();
        if (!address)
            return;
        input.address = *address;
    }
    if (spec.argument != protocol::ArgumentKind::None
        && !confirm(question(spec.argument, digits, input.value)))
        return;
    // The frame's bytes into the send text, two digits each, then its
    // checksum behind them; Comm_Send puts the send text on the line.
    const protocol::Bytes frame = protocol::commandFrame(spec, input);
    m_sendText.reserve(2 * static_cast<qsizetype>(frame.size() + protocol::kChecksumBytes));
    for (const std::uint8_t byte : frame)
        appendToSendText(Pro_Pub::Dec_Hex2(byte));
    if (spec.addressed)
        crc16(frame, static_cast<int>(frame.size()) - 1);
    Comm_Send();
}

QString MainWindow::question(protocol::ArgumentKind kind, const QStringList &digits,
                             int baudCode) const
{
    const Controls &c = m_controls;
    switch (kind) {
    case protocol::ArgumentKind::None:
        break;
    case protocol::ArgumentKind::Id:
        return texts::confirmIdMessage(digits);
    case protocol::ArgumentKind::Address:
        return texts::confirmAddressMessage(c.Txt_Adr_01->text(), c.Txt_Adr_02->text());
    case protocol::ArgumentKind::BaudCode:
        return texts::confirmBaudMessage(c.Txt_Opt[static_cast<std::size_t>(baudCode)]->text());
    }
    return {};
}

void MainWindow::crc16(const protocol::Bytes &cmdstring, int j)
{
    // Never read past the frame, whatever j says.
    const std::size_t covered =
        j < 0 ? 0 : std::min<std::size_t>(static_cast<std::size_t>(j) + 1, cmdstring.size());
    const std::uint16_t r = protocol::crc16Modbus(cmdstring.data(), covered);
    appendToSendText(Pro_Pub::Dec_Hex2(r & 0xFF));
    appendToSendText(Pro_Pub::Dec_Hex2(r >> 8));
}

void MainWindow::appendToSendText(const QString &digits)
{
    // A command's send text is shown once it is on the line; any other
    // append is shown at once.
    if (m_composing)
        m_sendText += digits;
    else
        m_controls.Txt_Send->setText(m_controls.Txt_Send->text() + digits);
}

// ---- Line --------------------------------------------------------------

void MainWindow::Comm_Send()
{
    // What is shown is what is sent: the send text read back as its bytes.
    // A write that loses the port shows what it tried to send.
    const QStringView text(m_sendText);
    if (const auto bytes = protocol::parseHexPairs(
            std::u16string_view(text.utf16(), static_cast<std::size_t>(text.size()))))
        writeBytes(*bytes);
    // On the line first, then on the screen: the box shows what was sent.
    showSendText();
}

void MainWindow::writeBytes(const protocol::Bytes &bytes)
{
    m_comm.output(QByteArray(reinterpret_cast<const char *>(bytes.data()),
                             static_cast<qsizetype>(bytes.size())));
}

void MainWindow::endCommand()
{
    showSendText();
    m_composing = false;
}

void MainWindow::MSComm1_OnComm(serial::CommEvent CommEvent)
{
    if (CommEvent != serial::kEvReceive)
        return;
    // A lone byte waits for company: it is taken, first, by the next event
    // that finds more.
    if (m_comm.inBufferCount() == 1)
        return;
    appendReceived(m_comm.input());
}

void MainWindow::appendReceived(const QByteArray &bytes)
{
    if (bytes.isEmpty())
        return;
    // Kept as the bytes; the box shows their hex.
    m_controls.Rev_Data->appendBytes(bytes);
    m_replyNotice->received();
}

} // namespace ui
