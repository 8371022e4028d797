// SPDX-FileCopyrightText: 2026 the alarm-tester authors
//
// SPDX-License-Identifier: MIT

// The port list: says when its popup is about to show, so that its entries
// can be brought up to date just then.
#pragma once

#include "ui/dropdownlist.h"

namespace ui {

class PortList : public DropDownList
{
    Q_OBJECT
public:
    using DropDownList::DropDownList;

    void showPopup() override
    {
        emit aboutToShowPopup();
        DropDownList::showPopup();
    }

signals:
    void aboutToShowPopup();
};

} // namespace ui
