// SPDX-FileCopyrightText: 2026 the alarm-tester authors
//
// SPDX-License-Identifier: MIT

// Shared steps of the serial control's tests: a control that opens a given
// device, and the check that a lost port is reported once and then rests.
#pragma once

#include <QSignalSpy>
#include <QTest>
#include <memory>

#include "serial/errornumbers.h"
#include "serial/serialcontrol.h"
#include "support/pty.h"

namespace testsupport {

// A control whose port numbers all map to the given device.
inline std::unique_ptr<serial::SerialControl> controlFor(const QString &device)
{
    auto comm = std::make_unique<serial::SerialControl>();
    comm->setResolver([device](int) { return device; });
    return comm;
}

// Waits up to waitMs for one portLost(8090) with the port closed, then lets
// quietMs pass and checks that no second loss came. Callers check
// QTest::currentTestFailed() afterwards.
inline void verifyLostOnceThenQuiet(const QSignalSpy &lost, const serial::SerialControl &comm,
                                    int waitMs, int quietMs)
{
    QTRY_COMPARE_WITH_TIMEOUT(lost.count(), 1, waitMs);
    QCOMPARE(lost.at(0).at(0).value<serial::SerialError>(), serial::SerialError::PortLost);
    QVERIFY(!comm.portOpen());
    spin(quietMs);
    QCOMPARE(lost.count(), 1);
}

} // namespace testsupport
