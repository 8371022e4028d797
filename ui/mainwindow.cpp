#include "ui/mainwindow.h"

#include <QCloseEvent>
#include <QComboBox>
#include <QApplication>
#include <QWindow>
#include <QGroupBox>
#include <QLabel>
#include <QPushButton>
#include <QRadioButton>
#include <QScopeGuard>
#include <QScreen>
#include <QScrollBar>
#include <algorithm>
#include <map>
#include <set>

#include "art/artwork.h"
#include "protocol/crc16.h"
#include "protocol/hex.h"
#include "serial/portmap.h"
#include "serial/portstate.h"
#include "ui/appearance.h"
#include "ui/commandbutton.h"
#include "ui/dropdownlist.h"
#include "ui/controltable.h"
#include "ui/liststyle.h"
#include "ui/optionbutton.h"
#include "ui/picturebutton.h"
#include "ui/portlist.h"
#include "ui/pro_pub.h"
#include "ui/prompter.h"
#include "ui/receivebox.h"
#include "ui/texts.h"
#include "ui/textbox.h"

namespace ui {
namespace {

QWidget *createControl(Kind kind, QWidget *container)
{
    switch (kind) {
    case Kind::Frame:
        return new QGroupBox(container);
    case Kind::Label:
        return new QLabel(container);
    case Kind::DropDownList:
        return withListStyle(new DropDownList(container));
    case Kind::PortList:
        return withListStyle(new PortList(container));
    case Kind::PushButton:
        return new CommandButton(container);
    case Kind::PictureButton:
        return new PictureButton(container);
    case Kind::TextBox:
        return new TextBox(container);
    case Kind::ReceiveBox:
        return new ReceiveBox(container);
    case Kind::OptionButton:
        return new OptionButton(container);
    case Kind::VScrollBar: {
        auto *bar = new QScrollBar(Qt::Vertical, container);
        bar->setSingleStep(1);
        bar->setPageStep(1);
        bar->setFocusPolicy(Qt::StrongFocus);
        return bar;
    }
    }
    return nullptr;
}

// Caption, text, selection or range, as the row gives them.
void setInitialContent(QWidget *w, const ControlRow &row)
{
    if (auto *frame = qobject_cast<QGroupBox *>(w))
        frame->setTitle(row.caption);
    else if (auto *label = qobject_cast<QLabel *>(w))
        label->setText(row.caption);
    else if (auto *button = qobject_cast<QAbstractButton *>(w))
        button->setText(row.caption);
    else if (auto *box = qobject_cast<TextBox *>(w))
        box->setText(row.caption);
    if (auto *option = qobject_cast<QRadioButton *>(w))
        option->setChecked(row.checked);
    if (auto *bar = qobject_cast<QScrollBar *>(w)) {
        bar->setRange(row.minimum, row.maximum);
        bar->setValue(row.value);
    }
}

bool takesFocus(Kind kind)
{
    return kind != Kind::Frame && kind != Kind::Label;
}

template<typename T> T *child(QWidget *root, const QString &name)
{
    T *w = root->findChild<T *>(name);
    Q_ASSERT_X(w, "MainWindow", qPrintable(name));
    return w;
}

} // namespace

MainWindow::MainWindow(std::unique_ptr<Prompter> prompter, QWidget *parent)
    : QWidget(parent),
      m_prompter(prompter ? std::move(prompter) : std::make_unique<MessageBoxPrompter>()),
      m_endProgram([] { QCoreApplication::exit(0); })
{
    setObjectName(QStringLiteral("main"));
    setWindowTitle(texts::kWindowTitle);
    // The application's icon, where the program has set one, is the window's
    // already; the icon is decoded once.
    if (QApplication::windowIcon().isNull())
        setWindowIcon(artwork::appIcon());
    setFont(songFont(FontStyle::Default));
    resize(10200 / kTwipsPerPixel, 7845 / kTwipsPerPixel);
    buildClosedStateControls();
    connectHandlers();
    load();
}

MainWindow::~MainWindow() = default;

Controls &MainWindow::controls()
{
    ensureCommandControls();
    return m_controls;
}

// Rows inside the command frame (its own row is not) when commandContents is
// set, all the others when not. The table lists containers before contents.
void MainWindow::buildRows(bool commandContents)
{
    std::map<QString, QWidget *> containers{{QString(), this}};
    std::set<QString> inCommandFrame{QStringLiteral("Frm_Cmd_02")};
    for (const ControlRow &row : controlTable()) {
        const bool content = inCommandFrame.count(row.container) > 0;
        if (content && row.kind == Kind::Frame)
            inCommandFrame.insert(row.name);
        if (content != commandContents)
            continue;
        auto known = containers.find(row.container);
        QWidget *container =
            known != containers.end() ? known->second : child<QWidget>(this, row.container);
        QWidget *w = createControl(row.kind, container);
        w->setObjectName(row.name);
        w->setGeometry(row.left / kTwipsPerPixel, row.top / kTwipsPerPixel,
                       row.width / kTwipsPerPixel, row.height / kTwipsPerPixel);
        // The font before any text, so the text is laid out once.
        applyAppearance(w, row);
        setInitialContent(w, row);
        w->setEnabled(row.enabled);
        w->setVisible(row.visible);
        if (row.kind == Kind::Frame)
            containers[row.name] = w;
        if (takesFocus(row.kind))
            m_tabStops.emplace_back(std::make_pair(chainPlace(row), row.tab), w);
    }
    linkTabOrder();
}

void MainWindow::linkTabOrder()
{
    std::stable_sort(m_tabStops.begin(), m_tabStops.end(),
                     [](const auto &a, const auto &b) { return a.first < b.first; });
    for (std::size_t i = 1; i < m_tabStops.size(); ++i)
        QWidget::setTabOrder(m_tabStops[i - 1].second, m_tabStops[i].second);
}

void MainWindow::buildClosedStateControls()
{
    buildRows(false);
    Controls &c = m_controls;
    c.Combo_CKH = child<QComboBox>(this, QStringLiteral("Combo_CKH"));
    c.Combo_BTL = child<QComboBox>(this, QStringLiteral("Combo_BTL"));
    c.Combo_SJW = child<QComboBox>(this, QStringLiteral("Combo_SJW"));
    c.Combo_TZW = child<QComboBox>(this, QStringLiteral("Combo_TZW"));
    c.Label8 = child<QLabel>(this, QStringLiteral("Label8"));
    c.Com_Open = child<QPushButton>(this, QStringLiteral("Com_Open"));
    c.Com_Close = child<QPushButton>(this, QStringLiteral("Com_Close"));
    c.Txt_Send = child<TextBox>(this, QStringLiteral("Txt_Send"));
    c.Rev_Data = child<ReceiveBox>(this, QStringLiteral("Rev_Data"));
    c.Frm_Cmd_02 = child<QGroupBox>(this, QStringLiteral("Frm_Cmd_02"));
    c.Comm_Exit = child<PictureButton>(this, QStringLiteral("Comm_Exit"));

    c.Label8->adjustSize();
    c.Combo_TZW->setFocus();
}

void MainWindow::ensureCommandControls()
{
    if (m_commandControlsBuilt)
        return;
    m_commandControlsBuilt = true;
    buildRows(true);
    Controls &c = m_controls;
    c.Txt_Adr_01 = child<TextBox>(this, QStringLiteral("Txt_Adr_01"));
    c.Txt_Adr_02 = child<TextBox>(this, QStringLiteral("Txt_Adr_02"));
    c.VScroll_01 = child<QScrollBar>(this, QStringLiteral("VScroll_01"));
    c.VScroll_02 = child<QScrollBar>(this, QStringLiteral("VScroll_02"));
    for (int k = 0; k < 8; ++k)
        c.Txt_Opt[k] = child<QRadioButton>(this, indexedName("Txt_Opt", k));
    for (int k = 1; k <= 15; ++k) {
        c.Txt_ID[k] = child<TextBox>(this, indexedName("Txt_ID", k));
        c.VS_ID[k] = child<QScrollBar>(this, indexedName("VS_ID", k));
    }
    for (int k = 0; k < 6; ++k)
        c.SG_Cmd[k] = child<CommandButton>(this, indexedName("SG_Cmd", k));
    for (int k = 1; k <= 8; ++k)
        c.V2_Cmd[k] = child<CommandButton>(this, indexedName("V2_Cmd", k));
    connectCommandHandlers();
}

void MainWindow::showEvent(QShowEvent *event)
{
    QWidget::showEvent(event);
    if (!m_commandControlsBuilt && windowHandle())
        windowHandle()->installEventFilter(this);
}

// The first exposure paints the closed state and puts it on the screen; the
// command frame's contents are built right after, in the same event, so no
// later event finds them missing.
bool MainWindow::paintFirstThenBuild(QWindow *window, QEvent *expose)
{
    static_cast<QObject *>(window)->event(expose);
    if (window->isExposed()) {
        window->removeEventFilter(this);
        emit firstFrameShown();
        ensureCommandControls();
    }
    return true;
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
    connect(&m_comm, &serial::SerialControl::onComm, this, &MainWindow::MSComm1_OnComm);
    connect(&m_comm, &serial::SerialControl::portLost, this, &MainWindow::MSComm1_PortLost);
}

void MainWindow::connectCommandHandlers()
{
    Controls &c = m_controls;
    for (int k = 0; k < 6; ++k)
        connect(c.SG_Cmd[k], &CommandButton::activated, this, [this, k] { SG_Cmd_Click(k); });
    for (int k = 1; k <= 8; ++k) {
        // A command that asks first shows its box over a button drawn
        // released, as a click always has.
        const bool asksFirst = k == 5 || k == 7 || k == 8;
        if (asksFirst)
            connect(c.V2_Cmd[k], &QPushButton::clicked, this, [this, k] { V2_Cmd_Click(k); });
        else
            connect(c.V2_Cmd[k], &CommandButton::activated, this, [this, k] { V2_Cmd_Click(k); });
    }
    connect(c.VScroll_01, &QScrollBar::valueChanged, this, &MainWindow::VScroll_01_Change);
    connect(c.VScroll_02, &QScrollBar::valueChanged, this, &MainWindow::VScroll_02_Change);
    for (int k = 1; k <= 15; ++k)
        connect(c.VS_ID[k], &QScrollBar::valueChanged, this, [this, k] { VS_ID_Change(k); });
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
    for (int i = 0; i < list->count(); ++i) {
        // The mapping opening uses, asked again: links come and go.
        const serial::PortReport report =
            serial::reportPort(m_comm.targetForPort(i + serial::kFirstPort), openDevice, adapters);
        list->setItemData(i, texts::portTooltip(report), Qt::ToolTipRole);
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
}

void MainWindow::setPortStateText(const QString &text)
{
    ui::setPortStateText(m_controls, text);
}

// ---- Port --------------------------------------------------------------

void MainWindow::Comm_Close()
{
    if (m_comm.portOpen())
        m_comm.closePort();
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
    m_controls.Frm_Cmd_02->setVisible(false);
    if (m_comm.portOpen())
        m_comm.closePort();
    Comm_Close();
}

void MainWindow::MSComm1_PortLost(int errorNumber)
{
    // The control has closed the port already; show the closed state before
    // telling the operator, so nothing can be pressed on a dead port, and
    // close a question still open over it, as if No had been answered. A
    // command whose write lost the port shows what it tried to send.
    ++m_portLosses;
    m_prompter->cancelQuestion();
    if (m_composing)
        showSendText();
    m_controls.Frm_Cmd_02->setVisible(false);
    Comm_Close();
    m_prompter->serialError(this, texts::serialErrorMessage(errorNumber));
}

bool MainWindow::eventFilter(QObject *watched, QEvent *event)
{
    if (watched == windowHandle() && event->type() == QEvent::Expose)
        return paintFirstThenBuild(windowHandle(), event);
    return QWidget::eventFilter(watched, event);
}

void MainWindow::closeEvent(QCloseEvent *event)
{
    // Leaving by the title bar must not keep the device or its lock.
    if (m_comm.portOpen())
        m_comm.closePort();
    QWidget::closeEvent(event);
}

void MainWindow::Comm_Exit_Click()
{
    Comm_Close();
    m_endProgram();
}

// ---- Spinners ----------------------------------------------------------

void MainWindow::VScroll_01_Change()
{
    m_controls.Txt_Adr_01->setText(
        (QStringLiteral("0000") + QString::number(m_controls.VScroll_01->value())).right(3));
}

void MainWindow::VScroll_02_Change()
{
    m_controls.Txt_Adr_02->setText(
        (QStringLiteral("0000") + QString::number(m_controls.VScroll_02->value())).right(3));
}

void MainWindow::VS_ID_Change(int index)
{
    m_controls.Txt_ID[index]->setText(QString::number(m_controls.VS_ID[index]->value()));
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
    return protocol::byteFromDecimalText(m_controls.Txt_Adr_01->text().toStdString());
}

int MainWindow::selectedBaudCode() const
{
    int code = 0;
    for (int k = 0; k < 8; ++k) {
        if (m_controls.Txt_Opt[k]->isChecked())
            code = k;
    }
    return code;
}

void MainWindow::SG_Cmd_Click(std::int16_t index)
{
    clearTexts();
    const auto shown = qScopeGuard([this] { endCommand(); });
    const auto address = currentAddress();
    if (!address || index < 0 || index >= protocol::kModeCount)
        return;
    sendFrame(protocol::setModeFrame(*address, static_cast<protocol::Mode>(index)));
}

void MainWindow::V2_Cmd_Click(std::int16_t index)
{
    clearTexts();
    const auto shown = qScopeGuard([this] { endCommand(); });
    switch (index) {
    case 1:
        return sendMaintenance(protocol::Maintenance::ReadParameters);
    case 2:
        return sendMaintenance(protocol::Maintenance::RestoreDefaults);
    case 3:
        return sendMaintenance(protocol::Maintenance::Reset);
    case 4:
        if (const auto address = currentAddress())
            sendFrame(protocol::readIdFrame(*address));
        return;
    case 5:
        return writeIdAfterAsking();
    case 6:
        if (const auto address = currentAddress())
            sendFrame(protocol::readAddressFrame(*address));
        return;
    case 7:
        return writeAddressAfterAsking();
    case 8:
        return writeBaudAfterAsking();
    default:
        return;
    }
}

void MainWindow::sendMaintenance(protocol::Maintenance command)
{
    m_sendText = QString::fromStdString(protocol::maintenanceText(command));
    Comm_Send();
}

// The three commands that ask first read the fields that can stop them before
// the question, so a question answered Yes always sends.

void MainWindow::writeIdAfterAsking()
{
    QStringList digits;
    protocol::IdDigits id{};
    for (int k = 1; k <= 15; ++k) {
        digits << m_controls.Txt_ID[k]->text();
        const auto digit = protocol::digitFromText(digits.last().toStdString());
        if (!digit)
            return;
        id[k - 1] = *digit;
    }
    const auto address = currentAddress();
    if (address && confirm(texts::confirmIdMessage(digits)))
        sendFrame(protocol::writeIdFrame(*address, id));
}

void MainWindow::writeAddressAfterAsking()
{
    const Controls &c = m_controls;
    const auto address = currentAddress();
    const auto next = protocol::byteFromDecimalText(c.Txt_Adr_02->text().toStdString());
    if (address && next
        && confirm(texts::confirmAddressMessage(c.Txt_Adr_01->text(), c.Txt_Adr_02->text())))
        sendFrame(protocol::writeAddressFrame(*address, *next));
}

void MainWindow::writeBaudAfterAsking()
{
    const int code = selectedBaudCode();
    const auto address = currentAddress();
    if (address && confirm(texts::confirmBaudMessage(m_controls.Txt_Opt[code]->text())))
        sendFrame(protocol::writeBaudFrame(*address, static_cast<std::uint8_t>(code)));
}

void MainWindow::sendFrame(const protocol::Bytes &frame)
{
    for (std::uint8_t byte : frame)
        appendSendText(Pro_Pub::Dec_Hex2(byte));
    crc16(frame, static_cast<std::int16_t>(frame.size() - 1));
    Comm_Send();
}

void MainWindow::appendSendText(const QString &digits)
{
    if (m_composing)
        m_sendText += digits;
    else
        m_controls.Txt_Send->setText(m_controls.Txt_Send->text() + digits);
}

void MainWindow::crc16(const protocol::Bytes &cmdstring, std::int16_t j)
{
    // Never read past the frame, whatever j says.
    const std::size_t covered = j < 0 ? 0 : std::min<std::size_t>(j + 1, cmdstring.size());
    const std::uint16_t r = protocol::crc16Modbus(cmdstring.data(), covered);
    appendSendText(Pro_Pub::Dec_Hex2(r & 0xFF));
    appendSendText(Pro_Pub::Dec_Hex2(r >> 8));
}

// ---- Line --------------------------------------------------------------

void MainWindow::Comm_Send()
{
    const QString text = m_composing ? m_sendText : m_controls.Txt_Send->text();
    const auto bytes = protocol::parseHexPairs(text.toStdString());
    if (bytes)
        m_comm.output(QByteArray(reinterpret_cast<const char *>(bytes->data()),
                                 static_cast<qsizetype>(bytes->size())));
    // On the line first, then on the screen: the box shows what was sent.
    if (m_composing)
        showSendText();
}

void MainWindow::endCommand()
{
    showSendText();
    m_composing = false;
}

void MainWindow::MSComm1_OnComm(int event)
{
    if (event != serial::kEvReceive)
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
}

} // namespace ui
