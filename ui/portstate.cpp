// SPDX-FileCopyrightText: 2026 the alarm-tester authors
//
// SPDX-License-Identifier: MIT

#include "ui/portstate.h"

#include <QComboBox>
#include <QGroupBox>
#include <QLabel>
#include <QPushButton>

#include "ui/texts.h"

namespace ui {

// Sets the port controls to match an open or closed port, so that just one of the two port buttons
// is enabled at a time.
void setSettingsListsEnabled(const PortControls &c, bool enabled)
{
    for (QComboBox *list : c.settingsLists())
        list->setEnabled(enabled);
}

void setPortStateText(const PortControls &c, const QString &text)
{
    c.Label8->setText(text);
    c.Label8->adjustSize();
}

void showClosedState(const PortControls &c)
{
    setSettingsListsEnabled(c, true);
    setPortStateText(c, texts::kPortClosed);
    c.Com_Open->setEnabled(true);
    c.Com_Close->setEnabled(false);
}

// Leaves the settings lists as they are: whoever opens the port disables them beforehand.
void showOpenState(const PortControls &c)
{
    setPortStateText(c, texts::kPortOpened);
    c.Com_Open->setEnabled(false);
    c.Com_Close->setEnabled(true);
    c.Frm_Cmd_02->setVisible(true);
}

} // namespace ui
