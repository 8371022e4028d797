// SPDX-FileCopyrightText: 2026 the alarm-tester authors
//
// SPDX-License-Identifier: MIT

// The shapes of line a simulator can give its replies, as rows of a test's
// data: the simulator's arguments, in the column named, and how many random
// bytes come before each reply.
#pragma once

#include <QStringList>
#include <QTest>

namespace lineshapes {

inline void addRows(const char *argumentsColumn)
{
    QTest::addColumn<QStringList>(argumentsColumn);
    QTest::addColumn<int>("noise"); // random bytes before each reply
    QTest::newRow("one byte at a time") << QStringList{"--split"} << 0;
    QTest::newRow("garbage first") << QStringList{"--garbage", "7", "--seed", "5"} << 7;
    QTest::newRow("both") << QStringList{"--split", "--garbage", "3"} << 3;
}

} // namespace lineshapes
