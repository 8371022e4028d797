// SPDX-FileCopyrightText: 2026 the alarm-tester authors
//
// SPDX-License-Identifier: MIT

// Compares long byte texts in tests without printing them whole.
#pragma once

#include <QByteArray>
#include <QString>

namespace testsupport {

// "" when equal, else the lengths and where they first differ.
inline QString difference(const QByteArray &got, const QByteArray &want)
{
    if (got == want)
        return {};
    qsizetype i = 0;
    while (i < got.size() && i < want.size() && got[i] == want[i])
        ++i;
    return QStringLiteral("lengths %1 and %2, first difference at %3")
        .arg(got.size())
        .arg(want.size())
        .arg(i);
}

} // namespace testsupport
