// SPDX-FileCopyrightText: 2026 the alarm-tester authors
//
// SPDX-License-Identifier: MIT

// Shared steps of the serial control's tests: a control that opens a given
// device, and the check that a lost port is reported once and then rests.
#pragma once

#include <QFile>
#include <QSignalSpy>
#include <QTest>
#include <memory>

#include "serial/errornumbers.h"
#include "serial/serialcontrol.h"
#include "support/pty.h"

namespace testsupport {

// The lock file QSerialPort keeps for the device while it is open, if any.
inline QString lockFileFor(const QString &device)
{
    QString name = device;
    name.remove(0, name.lastIndexOf(QStringLiteral("/dev/")) + 5);
    name.replace(QLatin1Char('/'), QLatin1Char('_'));
    for (const char *dir : {"/var/lock", "/run/lock", "/tmp", "/var/tmp"}) {
        QString path = QString::fromLatin1(dir) + QStringLiteral("/LCK..") + name;
        if (QFile::exists(path))
            return path;
    }
    return {};
}

// A control whose port numbers all map to the given device.
inline std::unique_ptr<serial::SerialControl> controlFor(const QString &device)
{
    auto comm = std::make_unique<serial::SerialControl>();
    comm->setResolver([device](int) { return device; });
    return comm;
}

// Waits up to waitMs for one portLost(8090) with the port closed, then idles
// quietMs and checks that no second loss came and that the program rested
// (it woke up only a few times). Callers check QTest::currentTestFailed()
// afterwards.
inline void verifyLostOnceThenQuiet(const QSignalSpy &lost, const serial::SerialControl &comm,
                                    int waitMs, int quietMs)
{
    QTRY_COMPARE_WITH_TIMEOUT(lost.count(), 1, waitMs);
    QCOMPARE(lost.at(0).at(0).value<serial::SerialError>(), serial::SerialError::PortLost);
    QVERIFY(!comm.portOpen());
    const int wakeUps = wakeUpsWhileIdle(quietMs);
    QCOMPARE(lost.count(), 1);
    QVERIFY2(wakeUps < kRestingWakeUps,
             qPrintable(QStringLiteral("%1 wake-ups after the loss").arg(wakeUps)));
}

} // namespace testsupport
