// SPDX-FileCopyrightText: 2026 the alarm-tester authors
//
// SPDX-License-Identifier: MIT

// Killed, interrupted or logged out (SIGTERM, SIGINT, SIGHUP), the window
// ends as 退出 does: the port closed, its lock file gone, the program ended.
#include <QTest>
#include <csignal>
#include <unistd.h>

#include "support/serialtest.h"
#include "ui/endsignals.h"
#include "windowfixture.h"

class TestEndSignals : public QObject
{
    Q_OBJECT

private slots:
    void endsAsExitDoes_data();
    void endsAsExitDoes();
};

void TestEndSignals::endsAsExitDoes_data()
{
    QTest::addColumn<int>("signal");
    QTest::newRow("SIGTERM") << int(SIGTERM);
    QTest::newRow("SIGINT") << int(SIGINT);
    QTest::newRow("SIGHUP") << int(SIGHUP);
}

void TestEndSignals::endsAsExitDoes()
{
    QFETCH(int, signal);
    WindowFixture f;
    int ended = 0;
    f.window->setEndProgram([&ended] { ++ended; });
    QVERIFY(f.open());
    const QString lock = testsupport::lockFileFor(f.pty.slavePath());
    QVERIFY2(!lock.isEmpty(), "no lock file while the port is open");
    QVERIFY(ui::endOnSignals(*f.window));

    QCOMPARE(::kill(::getpid(), signal), 0);
    QTRY_COMPARE(ended, 1);
    QVERIFY(!f.window->MSComm1().portOpen());
    QVERIFY2(!QFile::exists(lock), qPrintable(lock));
    // The window shows the port closed, as after 退出.
    QVERIFY(f.c().Com_Open->isEnabled());
    QVERIFY(!f.c().Com_Close->isEnabled());
}

QTEST_MAIN(TestEndSignals)
#include "tst_end_signals.moc"
