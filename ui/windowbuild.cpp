// SPDX-FileCopyrightText: 2026 the alarm-tester authors
//
// SPDX-License-Identifier: MIT

// The window built from the control table: each row's control made, placed,
// given its look and first content, the tab order linked, and the command
// frame's contents built right after the first frame is on the screen.
#include "ui/mainwindow.h"

#include <QApplication>
#include <QGroupBox>
#include <QLabel>
#include <QRadioButton>
#include <QScrollBar>
#include <QWindow>
#include <algorithm>
#include <map>
#include <set>

#include "art/artwork.h"
#include "ui/appearance.h"
#include "ui/commandbutton.h"
#include "ui/controltable.h"
#include "ui/dropdownlist.h"
#include "ui/liststyle.h"
#include "ui/optionbutton.h"
#include "ui/picturebutton.h"
#include "ui/portlist.h"
#include "ui/receivebox/receivebox.h"
#include "ui/spinnerbar.h"
#include "ui/spokennotice.h"
#include "ui/textbox.h"
#include "ui/windowaccessible.h"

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
    case Kind::VScrollBar:
        return new SpinnerBar(container);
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
        nameForAssistiveTools(w, row);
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
    nameByLabels();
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
    c.notice = new SpokenNotice(this);
    m_replyNotice = new ReplyNotice(c.Rev_Data, c.notice);

    c.Label8->adjustSize();
    c.Combo_TZW->setFocus();
}

void MainWindow::nameByLabels()
{
    // A label's buddy takes the label's text as its accessible name.
    for (const ControlRow &row : controlTable()) {
        if (!row.names.isEmpty())
            child<QLabel>(this, row.name)->setBuddy(child<QWidget>(this, row.names));
    }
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
    for (std::size_t k = 0; k < c.Txt_Opt.size(); ++k)
        c.Txt_Opt[k] = child<QRadioButton>(this, indexedName("Txt_Opt", static_cast<int>(k)));
    for (int k = 1; k <= protocol::kIdDigitCount; ++k) {
        c.Txt_ID(k) = child<TextBox>(this, indexedName("Txt_ID", k));
        c.VS_ID(k) = child<QScrollBar>(this, indexedName("VS_ID", k));
    }
    for (const ControlRow &row : controlTable()) {
        if (row.command)
            c.commandButtons.emplace_back(*row.command, child<CommandButton>(this, row.name));
    }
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
        giveIcon();
    }
    return true;
}

void MainWindow::giveIcon()
{
    // The icon's pictures are decoded for the sizes the platform asks for,
    // which on X is all it offers, once the window is on the screen. It is
    // the application's, so that the boxes have it too.
    if (QApplication::windowIcon().isNull())
        QApplication::setWindowIcon(artwork::appIcon());
}

bool MainWindow::eventFilter(QObject *watched, QEvent *event)
{
    if (watched == windowHandle() && event->type() == QEvent::Expose)
        return paintFirstThenBuild(windowHandle(), event);
    return QWidget::eventFilter(watched, event);
}

} // namespace ui
