// SPDX-FileCopyrightText: 2026 the alarm-tester authors
//
// SPDX-License-Identifier: MIT

// Feeds the receive box as the line does, with the bytes written as the hex
// text the box is expected to show.
#pragma once

#include <QByteArray>
#include <QByteArrayView>
#include <QtGlobal>

#include "ui/receivebox/receivebox.h"

// hex: an even number of hex digits, two per byte.
inline void appendHex(ui::ReceiveBox *box, QByteArrayView hex)
{
    if (hex.size() % 2 != 0)
        qFatal("appendHex: %lld digits, not whole bytes", static_cast<long long>(hex.size()));
    box->appendBytes(QByteArray::fromHex(hex.toByteArray()));
}
