// SPDX-FileCopyrightText: 2026 the alarm-tester authors
//
// SPDX-License-Identifier: MIT

#include "ui/portcontrols.h"

#include <QComboBox>
#include <QGroupBox>
#include <QLabel>
#include <QPushButton>

#include "texts/texts.h"
#include "ui/spokennotice.h"

namespace ui {
namespace {

// Qt hands the focus of a control being disabled or hidden to the next stop
// in the chain, which after the port buttons is 退出: the next Space would
// end the program. Taken away here instead, it is placed on the port button
// that is enabled once the state is shown.
void releaseFocus(QWidget *control)
{
    QWidget *focused = control->window()->focusWidget();
    if (focused && (focused == control || control->isAncestorOf(focused)))
        focused->clearFocus();
}

void focusWhereReleased(QPushButton *button)
{
    if (!button->window()->focusWidget())
        button->setFocus(Qt::OtherFocusReason);
}

} // namespace

void setSettingsListsEnabled(const PortControls &c, bool enabled)
{
    for (QComboBox *list : c.settingsLists()) {
        if (!enabled)
            releaseFocus(list);
        list->setEnabled(enabled);
    }
}

void hideCommandFrame(const PortControls &c)
{
    releaseFocus(c.Frm_Cmd_02);
    c.Frm_Cmd_02->setVisible(false);
}

void setPortStateText(const PortControls &c, const QString &text)
{
    c.Label8->setText(text);
    c.Label8->adjustSize();
    if (c.notice)
        c.notice->say(text);
}

void showClosedState(const PortControls &c)
{
    setSettingsListsEnabled(c, true);
    setPortStateText(c, texts::kPortClosed);
    c.Com_Open->setEnabled(true);
    releaseFocus(c.Com_Close);
    c.Com_Close->setEnabled(false);
    focusWhereReleased(c.Com_Open);
}

void showOpenState(const PortControls &c)
{
    setPortStateText(c, texts::kPortOpened);
    releaseFocus(c.Com_Open);
    c.Com_Open->setEnabled(false);
    c.Com_Close->setEnabled(true);
    c.Frm_Cmd_02->setVisible(true);
    focusWhereReleased(c.Com_Close);
}

} // namespace ui
