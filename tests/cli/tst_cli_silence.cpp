// SPDX-FileCopyrightText: 2026 the alarm-tester authors
//
// SPDX-License-Identifier: MIT

// The line's timing as a far end holds it: a far end that times every byte
// it hears and sends sees alarm-cli keep at least 3.5 characters (1.75 ms
// above 19200 baud) of quiet before each frame, after its own frame and after
// an answer alike; and a scan finds a unit that answers as late as the
// turnaround the documents state, at every rate.
#include <QElapsedTimer>
#include <QProcess>
#include <QTemporaryFile>
#include <QTest>
#include <poll.h>
#include <unistd.h>

#include "protocol/frame.h"
#include "protocol/hex.h"
#include "protocol/linetiming.h"
#include "support/commandframes.h"
#include "support/portlinks.h"
#include "support/pty.h"

namespace {
// What the far end heard: for each frame, the silence before it, from the
// last byte on the line either way.
struct Heard {
    QList<qint64> silencesUs;
    QByteArray bytes;
    bool finished = false;
};

// Holds the master end while alarm-cli runs: reads each frame as it comes,
// answers it with its own bytes when asked to (a unit's echo of a write),
// and notes when the line last carried a byte. The reader spins rather than
// sleeps, and every figure errs long: a frame's bytes came after the last
// read that found nothing began and before the read that took them ended, and
// an answer's last byte after the moment before it was written. A silence
// measured short is short on the line, whatever the machine's load.
Heard listen(testsupport::Pty &pty, QProcess &cli, qsizetype frameBytes, bool answer)
{
    Heard heard;
    QElapsedTimer clock;
    clock.start();
    qint64 nothingSinceNs = 0; // the line held nothing unread at this time
    qint64 lastByteNs = -1;    // the last byte on the line came no sooner
    qint64 checkedNs = 0;
    QByteArray frame;
    char buffer[4096];
    while (clock.elapsed() < 20000) {
        const qint64 beforeNs = clock.nsecsElapsed();
        const ssize_t n = ::read(pty.master(), buffer, sizeof buffer);
        if (n <= 0) {
            nothingSinceNs = beforeNs;
            if (beforeNs - checkedNs > 10'000'000) {
                checkedNs = beforeNs;
                if (cli.waitForFinished(0)) {
                    heard.finished = true;
                    break;
                }
            }
            continue;
        }
        const qint64 afterNs = clock.nsecsElapsed();
        if (frame.isEmpty() && lastByteNs >= 0)
            heard.silencesUs << (afterNs - lastByteNs) / 1000;
        frame.append(buffer, n);
        heard.bytes.append(buffer, n);
        lastByteNs = nothingSinceNs;
        while (frame.size() >= frameBytes) {
            if (answer) {
                lastByteNs = clock.nsecsElapsed();
                pty.write(frame.left(frameBytes));
            }
            frame.remove(0, frameBytes);
            if (!frame.isEmpty()) // the next frame began in the same read
                heard.silencesUs << (afterNs - lastByteNs) / 1000;
        }
        // A read that took less than it could took all there was.
        if (n < static_cast<ssize_t>(sizeof buffer))
            nothingSinceNs = beforeNs;
    }
    return heard;
}
} // namespace

class TestCliSilence : public QObject
{
    Q_OBJECT
private slots:
    void silenceBeforeEveryFrame_data();
    void silenceBeforeEveryFrame();
    void scanFindsAUnitAtTheTurnaround_data();
    void scanFindsAUnitAtTheTurnaround();
};

void TestCliSilence::silenceBeforeEveryFrame_data()
{
    QTest::addColumn<int>("rate");
    QTest::addColumn<bool>("answer");
    // Unanswered frames follow the program's own last byte; answered ones
    // the far end's.
    QTest::newRow("9600, after its own frame") << 9600 << false;
    QTest::newRow("9600, after an answer") << 9600 << true;
    QTest::newRow("115200, after its own frame") << 115200 << false;
    QTest::newRow("115200, after an answer") << 115200 << true;
}

void TestCliSilence::silenceBeforeEveryFrame()
{
    QFETCH(int, rate);
    QFETCH(bool, answer);
    constexpr int kFrames = 40;
    testsupport::PortLinks links;
    testsupport::Pty pty;
    QVERIFY(links.link(1, pty.slavePath()));
    QTemporaryFile script;
    QVERIFY(script.open());
    const char *line = answer ? "mode flash --expect echo\n" : "read-address --expect none\n";
    for (int k = 0; k < kFrames; ++k)
        script.write(line);
    QVERIFY(script.flush());
    const protocol::Bytes frame =
        answer ? frames::setModeFrame(1, protocol::Mode::Flash) : frames::readAddressFrame(1);
    const qsizetype frameBytes = static_cast<qsizetype>(protocol::withChecksum(frame).size());

    QProcess cli;
    cli.setStandardOutputFile(QProcess::nullDevice());
    cli.setStandardErrorFile(QProcess::nullDevice());
    // No wait for an answer that is not expected: the next frame may go as
    // soon as the line allows.
    cli.start(QStringLiteral(ALARM_CLI),
              {"--com", "1", "--baud", QString::number(rate), "--wait", answer ? "1000" : "0",
               "--script", script.fileName()});
    QVERIFY(cli.waitForStarted());
    const Heard heard = listen(pty, cli, frameBytes, answer);
    QVERIFY(heard.finished || cli.waitForFinished(10000));
    QCOMPARE(cli.exitStatus(), QProcess::NormalExit);
    QCOMPARE(cli.exitCode(), 0);
    QCOMPARE(heard.bytes.size(), kFrames * frameBytes);
    QCOMPARE(heard.silencesUs.size(), kFrames - 1);
    const qint64 needed = protocol::frameSilenceUs(rate);
    const qint64 shortest = *std::min_element(heard.silencesUs.begin(), heard.silencesUs.end());
    QVERIFY2(shortest >= needed,
             qPrintable(QStringLiteral("a frame came %1 us after the last byte on the line; "
                                       "%2 us needed at %3 baud")
                            .arg(shortest)
                            .arg(needed)
                            .arg(rate)));
}

void TestCliSilence::scanFindsAUnitAtTheTurnaround_data()
{
    QTest::addColumn<int>("rate");
    for (int rate : {1200, 2400, 9600, 115200})
        QTest::addRow("%d", rate) << rate;
}

void TestCliSilence::scanFindsAUnitAtTheTurnaround()
{
    QFETCH(int, rate);
    // The unit at address 3 answers each probe for it 18 ms after it came,
    // within the stated turnaround and at most half the scan's wait at any
    // rate (36 ms and more); the others are silent.
    constexpr std::uint8_t kUnit = 3;
    const qint64 turnaroundNs = protocol::kTurnaroundUs * 1000 * 9 / 10;
    QVERIFY(2 * turnaroundNs <= protocol::replyWaitUs(rate, 9) * 1000);
    testsupport::PortLinks links;
    testsupport::Pty pty;
    QVERIFY(links.link(1, pty.slavePath()));
    const QByteArray answer = [] {
        const protocol::Bytes b =
            protocol::withChecksum({kUnit, 0x09, 0x00, 0x40, 0x00, 0x01, kUnit});
        return QByteArray(reinterpret_cast<const char *>(b.data()), qsizetype(b.size()));
    }();
    QProcess cli;
    cli.start(QStringLiteral(ALARM_CLI),
              {"--com", "1", "--bauds", QString::number(rate), "--addresses", "1-5", "scan"});
    QVERIFY(cli.waitForStarted());
    QElapsedTimer clock;
    clock.start();
    QByteArray probe;
    qint64 answerAtNs = -1;
    int answered = 0;
    while (!cli.waitForFinished(0) && clock.elapsed() < 20000) {
        char buffer[256];
        const ssize_t n = ::read(pty.master(), buffer, sizeof buffer);
        if (n > 0) {
            probe.append(buffer, n);
            // A probe is 8 bytes; the one for the unit is answered later.
            for (; probe.size() >= 8; probe.remove(0, 8)) {
                if (std::uint8_t(probe[0]) == kUnit)
                    answerAtNs = clock.nsecsElapsed() + turnaroundNs;
            }
        }
        if (answerAtNs >= 0 && clock.nsecsElapsed() >= answerAtNs) {
            pty.write(answer);
            answerAtNs = -1;
            ++answered;
        }
    }
    QVERIFY(cli.state() == QProcess::NotRunning || cli.waitForFinished(10000));
    const QByteArray out = cli.readAllStandardOutput();
    QVERIFY2(cli.exitCode() == 0, cli.readAllStandardError().constData());
    QVERIFY(answered >= 1);
    QVERIFY2(
        out.contains(QByteArray("scan: ") + QByteArray::number(rate) + " baud, address 3 (03)"),
        out.constData());
}

QTEST_GUILESS_MAIN(TestCliSilence)
#include "tst_cli_silence.moc"
