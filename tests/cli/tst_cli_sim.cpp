// SPDX-FileCopyrightText: 2026 the alarm-tester authors
//
// SPDX-License-Identifier: MIT

// alarm-cli against the real virtual alarm: alarm-sim runs as a child process
// on a private link directory, and so does alarm-cli.
#include <QJsonDocument>
#include <QJsonObject>
#include <QTemporaryFile>
#include <QTest>
#include <csignal>
#include <fcntl.h>
#include <poll.h>
#include <termios.h>
#include <unistd.h>

#include "clirun.h"
#include "protocol/commands.h"
#include "protocol/hex.h"
#include "support/commandframes.h"
#include "support/lineshapes.h"
#include "support/pty.h"
#include "support/simprocess.h"

namespace {
using testsupport::SimProcess;

// Gives unspaced upper-case pairs, the same form alarm-cli prints, so frames can be compared with
// its output as plain text.
QString hexOf(const protocol::Bytes &bytes)
{
    return QString::fromStdString(protocol::hexBytes(bytes));
}
// A frame as the simulator sends it back: with its checksum.
QString reply(const QByteArray &hexFrame)
{
    // The literal must be made of whole hex pairs, because the parsed value is used without a
    // check. Two checksum bytes are added: the 7 bytes of 01090040000101 come back as 9.
    return hexOf(protocol::withChecksum(*protocol::parseHexPairs(hexFrame.toStdString())));
}
// Turns text into the hex of its character codes, so "12" becomes 3132. A 15-digit unit ID gives
// 15 bytes, the count that stands before it as 0F in the read-id replies.
QByteArray ascii(const QByteArray &digits)
{
    return digits.toHex().toUpper();
}

// The simulator on COM1, and alarm-cli runs against it.
struct Bench {
    // Declared before the simulator so that it is constructed first and destroyed last: the links
    // are in place before the child starts and still there while the child is torn down.
    testsupport::PortLinks links;
    SimProcess sim;

    bool start(QStringList arguments = {})
    {
        return sim.start(arguments << "--com"
                                   << "1");
    }
    // Static because the two programs meet only through COM1, not through this object. The input
    // is what alarm-cli reads on standard input, which the tests use for "--script -".
    static CliRun cli(const QStringList &arguments, const QByteArray &input = {})
    {
        return runCli(QStringList{"--com", "1"} + arguments, input);
    }
};

// Whether process pid is stopped (by SIGSTOP) now.
bool stopped(qint64 pid)
{
    QFile stat(QStringLiteral("/proc/%1/stat").arg(pid));
    if (!stat.open(QIODevice::ReadOnly))
        return false;
    const QByteArray line = stat.readAll();
    const qsizetype name = line.lastIndexOf(')');
    return name > 0 && line.mid(name + 2, 1) == "T";
}

// Sets an open line to rate (8N1 raw, as a port does), keeping the rest.
bool setRate(int fd, speed_t rate)
{
    termios t{};
    if (::tcgetattr(fd, &t) != 0)
        return false;
    ::cfmakeraw(&t);
    return ::cfsetspeed(&t, rate) == 0 && ::tcsetattr(fd, TCSANOW, &t) == 0;
}

// A line that is not a JSON object gives an empty object here, without an error. Its values are
// then undefined, which the callers' checks on strings, types and isNull() reject.
QJsonObject json(const QByteArray &line)
{
    return QJsonDocument::fromJson(line).object();
}

// One unit's commissioning: from the factory's address 1 at 9600 baud to
// address 12 at 19200, read back at both, no checksum typed by hand.
QByteArray unitScript(int readBackAt)
{
    // Eight lines but only six commands: "address" and "baud" send nothing and merely redirect the
    // commands after them. They have to follow the set- commands, since the unit echoes a change
    // from its old address and speed and answers at the new ones afterwards.
    return "set-id 202406010000003 --expect echo\n"
           "set-address 12 --expect echo\n"
           "address "
        + QByteArray::number(readBackAt)
        + "\n"
          "read-address --expect valid\n"
          "set-baud 19200 --expect echo\n"
          "baud 19200\n"
          "read-address --expect valid\n"
          "read-id --expect valid\n";
}
} // namespace

class TestCliSim : public QObject
{
    Q_OBJECT
private slots:
    void scriptOfEveryCommand();
    void unmetExpectationStopsTheRun_data();
    void unmetExpectationStopsTheRun();
    void portThatWillNotOpen_data();
    void portThatWillNotOpen();
    void hangUpMidScript();
    void repliesGatheredWhole_data();
    void repliesGatheredWhole();
    void oneUnitOneScript();
    void oneUnitScriptAtAWrongAddress();
    void scanFindsAnUnknownUnit();
    void bytesOfAChangedRate_data();
    void bytesOfAChangedRate();
    void scanWithNothingThere();
    void everyFailureHasARecord_data();
    void everyFailureHasARecord();
};

void TestCliSim::scriptOfEveryCommand()
{
    Bench b;
    // No --baud is given, and this simulator keeps answering after set-baud although the script
    // never changes its own speed. The tests that start it with --baud depend on the speeds
    // matching.
    QVERIFY(b.start());
    // The simulator starts at address 1, baud code 3, mode off, ID ...001;
    // settings are echoed, reads answered as its convention says.
    const QByteArray script = "# every command, each checked against the simulator's answer\n"
                              "mode off --expect echo\n"
                              "mode flash\n"
                              "expect echo\n"
                              "mode sound1 --expect echo\n"
                              "mode sound2 --expect echo\n"
                              "mode flash-sound1 --expect echo\n"
                              "mode flash-sound2 --expect echo   # mode 4 from here\n"
                              "read-address --expect "
        + reply("01090040000101").toLatin1()
        + "\n"
          "read-id --expect "
        + reply("01013000000F" + ascii("000000000000001")).toLatin1()
        + "\n"
          "set-id 271828182845904 --expect echo\n"
          "read-id --expect "
        + reply("01013000000F" + ascii("271828182845904")).toLatin1()
        + "\n"
          "set-baud 19200 --expect echo\n"
          "\n"
          "read-params --expect "
        + reply("A00AAA010404" + ascii("271828182845904")).toLatin1()
        + "\n"
          "reset --expect A00ACC0A\n"
          "defaults --expect echo\n"
          "set-address 37 --expect echo\n"
          "read-address --expect none   # the old address no longer answers\n";
    const CliRun run = Bench::cli({"--script", "-"}, script);
    // Exit code 0 already says that each expectation in the script held. The checks after it cover
    // how the results are printed and what the simulator saw.
    QVERIFY2(run.exitCode == 0, run.err.constData());
    QVERIFY(run.err.isEmpty());
    const QList<QByteArray> lines = run.outLines();
    // One line for each command sent. The comment, the blank line and the separate "expect echo",
    // which belongs to the "mode flash" before it, print nothing.
    QCOMPARE(lines.size(), 16);
    QCOMPARE(lines[0], QByteArray("mode off: 0110001A0001000FD8 -> 0110001A0001000FD8"));
    // Nothing follows the arrow because the unit has moved to address 37 while the script still
    // addresses 1. Silence is what "--expect none" asks for.
    QCOMPARE(lines[15], QByteArray("read-address: 0109004000011DDF ->"));
    // The simulator understood every frame.
    QVERIFY(b.sim.waitFor("忽略 0109004000011DDF"));
    // Of the 16 frames, 15 were accepted and the last was ignored. Waiting for the ignored one
    // first ensures that the log already holds those before it when they are counted.
    QCOMPARE(b.sim.out.count("收 "), 15);

    // A second run finds the unit at its new address.
    const CliRun next =
        Bench::cli({"--address", "37", "read-address", "--expect", reply("25090040000125")});
    // Address 37 is 25 in hex, so the expected reply carries 25 twice: as the sender's address and
    // as the value read.
    QVERIFY2(next.exitCode == 0, next.err.constData());
}

void TestCliSim::unmetExpectationStopsTheRun_data()
{
    QTest::addColumn<QStringList>("arguments");
    QTest::addColumn<QString>("message");
    // The expected frame differs from the true echo only in its last digit, 18 for 19, so the
    // comparison has to reach the end of the checksum.
    QTest::newRow("wrong reply") << QStringList{"mode", "flash", "--expect", "0110001A0001028E18"}
                                 << "reply 0110001A0001028E19, expected 0110001A0001028E18";
    // The simulator is at address 1, so nobody answers for 9. The message is searched for as a
    // part of the output, which is why the frame can be given without its checksum.
    QTest::newRow("no reply") << QStringList{"--address", "9", "mode", "flash", "--expect", "echo"}
                              << "no reply, expected 0910001A000102";
    QTest::newRow("a reply where none was expected")
        << QStringList{"read-params", "--expect", "none"} << "expected none";
}

void TestCliSim::unmetExpectationStopsTheRun()
{
    QFETCH(QStringList, arguments);
    QFETCH(QString, message);
    Bench b;
    QVERIFY(b.start());
    // The reset is a second command in the same run, there only to show whether the run goes on
    // after the first one fails.
    const CliRun run = Bench::cli(arguments << "reset");
    QCOMPARE(run.exitCode, 1);
    QVERIFY2(QString::fromUtf8(run.err).contains(message), run.err.constData());
    QCOMPARE(run.outLines().size(), 1); // the line of the failed command, then nothing
    // The command after it was never sent: the simulator logs frames in
    // order, and a later run's frame comes without it before.
    QCOMPARE(Bench::cli({"read-params"}).exitCode, 0);
    // A00AAA0A is the frame of read-params and A00ACC0A that of reset.
    QVERIFY(b.sim.waitFor("收 A00AAA0A"));
    QVERIFY(!b.sim.out.contains("A00ACC0A"));
}

void TestCliSim::portThatWillNotOpen_data()
{
    QTest::addColumn<QStringList>("arguments");
    QTest::addColumn<int>("number");
    QTest::addColumn<QString>("chinese");
    // COM97 to COM128 have no device but a link.
    QTest::newRow("COM100, no link") << QStringList{"--com", "100"} << 8002 << "无效的串口号";
    // A path given with --device that does not exist is reported with the same number as a COM
    // port without a link.
    QTest::newRow("device missing")
        << QStringList{"--device", "/dev/no-such-tty"} << 8002 << "无效的串口号";
    // The program's own file serves as a path that surely exists but is no terminal, which
    // separates this case from a missing device.
    QTest::newRow("not a serial port")
        << QStringList{"--device", QString(ALARM_CLI)} << 8012 << "设备没有打开";
}

void TestCliSim::portThatWillNotOpen()
{
    QFETCH(QStringList, arguments);
    QFETCH(int, number);
    QFETCH(QString, chinese);
    // No simulator is started, but the private links are still needed: COM100 must not be found
    // through a link that belongs to the user's own session.
    testsupport::PortLinks links;
    const CliRun run = runCli(arguments << "reset");
    // Status 3 stands for a port that could not be opened. Standard output stays empty because the
    // reset was never attempted.
    QCOMPARE(run.exitCode, 3);
    QVERIFY(run.out.isEmpty());
    const QString err = QString::fromUtf8(run.err);
    QVERIFY2(err.contains(QString("error %1").arg(number)), qPrintable(err));
    QVERIFY2(err.contains(chinese), qPrintable(err));
}

void TestCliSim::hangUpMidScript()
{
    Bench b;
    // The simulator drops the line once it has answered two commands, so the script's third
    // command can no longer get a reply.
    QVERIFY(b.start({"--hangup-after", "2"}));
    QTemporaryFile script;
    QVERIFY(script.open());
    script.write("mode flash --expect echo\n"
                 "mode off --expect echo\n"
                 "read-address\n"
                 "read-id\n"
                 "read-params\n"
                 "reset\n");
    // The child opens the file by name, so the buffered text has to be written out first. The
    // object also has to outlive the run, as its destructor deletes the file.
    script.flush();
    const CliRun run = Bench::cli({"--script", script.fileName(), "--wait", "1000"});
    // A lost connection has a status of its own, 4, apart from the 1 of a missing reply.
    QCOMPARE(run.exitCode, 4);
    const QString err = QString::fromUtf8(run.err);
    QVERIFY2(err.contains("error 8090"), qPrintable(err));
    QVERIFY2(err.contains("串口连接已断开"), qPrintable(err));
    // The device that was open, not what COM1 maps to once its link is gone.
    QVERIFY2(err.contains("COM1 (/dev/pts/"), qPrintable(err));
    const QList<QByteArray> lines = run.outLines();
    // Both answered commands are shown whole. The line goes while the third
    // waits for its answer, or, on a slow machine, while the second still
    // listens for more: the message names that command's line.
    QVERIFY(lines.size() == 2 || lines.size() == 3);
    QCOMPARE(lines[0], QByteArray("mode flash: 0110001A0001028E19 -> 0110001A0001028E19"));
    QCOMPARE(lines[1], QByteArray("mode off: 0110001A0001000FD8 -> 0110001A0001000FD8"));
    if (lines.size() == 3)
        QCOMPARE(lines[2], QByteArray("read-address: 0109004000011DDF ->"));
    QVERIFY2(err.startsWith(QString("alarm-cli: line %1: ").arg(lines.size())), qPrintable(err));
    // The simulator ends by itself after hanging up, and its exit code means something only once
    // it has finished.
    QVERIFY(b.sim.process.waitForFinished(SimProcess::kWaitMs));
    QCOMPARE(b.sim.process.exitCode(), 0);
}

void TestCliSim::repliesGatheredWhole_data()
{
    lineshapes::addRows("simArguments");
}

void TestCliSim::repliesGatheredWhole()
{
    QFETCH(QStringList, simArguments);
    QFETCH(int, noise);
    Bench b;
    QVERIFY(b.start(simArguments));
    // A reply that is not yet whole ends at a silence: one far longer than
    // the simulator's pause between bytes (2 ms) or any stall a busy
    // machine gives it, so the reply is gathered whole by construction; with
    // noise before it a reply never looks whole, so each ends at this gap.
    const CliRun run = Bench::cli({"--json", "--wait", "10000", "--gap", "1000", "read-address",
                                   "read-id", "set-id", "123456789012345", "read-params"});
    QVERIFY2(run.exitCode == 0, run.err.constData());
    const QStringList replies = {
        reply("01090040000101"),
        reply("01013000000F" + ascii("000000000000001")),
        QString(), // the request, echoed
        reply("A00AAA010300" + ascii("123456789012345")),
    };
    const QList<QByteArray> lines = run.outLines();
    QCOMPARE(lines.size(), replies.size());
    for (int k = 0; k < lines.size(); ++k) {
        const QJsonObject o = json(lines[k]);
        const QString expected = replies[k].isEmpty() ? o.value("sent").toString() : replies[k];
        const QString received = o.value("received").toString();
        QCOMPARE(received.size(), 2 * noise + expected.size());
        QCOMPARE(received.right(expected.size()), expected);
        QVERIFY(o.value("matched").isNull());
        QVERIFY(o.value("elapsed_ms").isDouble());
    }
    // With the noise known, an exact expectation holds too.
    if (noise == 0)
        QCOMPARE(Bench::cli({"read-address", "--expect", replies[0]}).exitCode, 0);
}

void TestCliSim::oneUnitOneScript()
{
    Bench b;
    // With --baud the simulator answers only at its current speed, so the script's own "baud
    // 19200" line is really put to the test.
    QVERIFY(b.start({"--baud", "9600"}));
    const CliRun run = Bench::cli({"--json", "--script", "-"}, unitScript(12));
    QVERIFY2(run.exitCode == 0, run.err.constData());
    QString fault;
    // The parser reports what is wrong through the second argument, so that is checked before any
    // record is used.
    const QList<QJsonObject> records = jsonLines(run, &fault);
    QVERIFY2(fault.isEmpty(), qPrintable(fault));
    QCOMPARE(records.size(), 6);
    // 0C is address 12. The same reply is expected again in record 4, after the change of speed.
    QCOMPARE(records[2].value("received").toString(), reply("0C09004000010C"));
    QCOMPARE(records[4].value("received").toString(), reply("0C09004000010C"));
    QCOMPARE(records[5].value("received").toString(),
             reply("0C013000000F" + ascii("202406010000003")));
    for (const QJsonObject &record : records)
        QVERIFY(record.value("error").isNull());

    // The unit is now at address 12 and 19200 baud only.
    const QStringList read{"--address", "12", "read-address", "--expect", "valid"};
    QCOMPARE(Bench::cli(QStringList{"--baud", "19200"} + read).exitCode, 0);
    // The old speed, and on the next line the old address 1 by default, have to stay silent. The
    // short wait keeps these two runs from taking long.
    QCOMPARE(Bench::cli(QStringList{"--baud", "9600", "--wait", "100"} + read).exitCode, 1);
    QCOMPARE(Bench::cli({"--baud", "19200", "--wait", "100", "read-address"}).exitCode, 1);
}

void TestCliSim::oneUnitScriptAtAWrongAddress()
{
    Bench b;
    QVERIFY(b.start({"--baud", "9600"}));
    const CliRun run = Bench::cli({"--wait", "100", "--script", "-"}, unitScript(13));
    QCOMPARE(run.exitCode, 1);
    const QString err = QString::fromUtf8(run.err);
    QVERIFY2(err.startsWith("alarm-cli: line 4: read-address: no reply from address 13 (0D)"),
             qPrintable(err));
    // These are set-id, set-address and the read-address that failed. The frame sought below is
    // the start of a set-baud to address 13, without value or checksum.
    QCOMPARE(run.outLines().size(), 3); // set-baud was never sent
    QVERIFY(!b.sim.out.contains("0D0800410001"));
}

void TestCliSim::bytesOfAChangedRate_data()
{
    QTest::addColumn<bool>("closesAtOnce");
    // A client at 9600 sends and closes, restoring the 38400 it found: the
    // bytes were unread when the rate changed, and no one is left to have
    // written them at 38400.
    QTest::newRow("restored on the way out") << true;
    // A client changes the rate to the unit's and writes at once: its frame
    // is taken at the new rate, and it gets its reply.
    QTest::newRow("changed to go on") << false;
}

void TestCliSim::bytesOfAChangedRate()
{
    QFETCH(bool, closesAtOnce);
    Bench b;
    // A fresh line is at 38400.
    QVERIFY(b.start({"--baud", closesAtOnce ? "38400" : "9600"}));
    const int line =
        ::open(QFile::encodeName(b.links.directory() + "/COM1").constData(), O_RDWR | O_NOCTTY);
    QVERIFY(line >= 0);
    termios found{};
    QVERIFY(::tcgetattr(line, &found) == 0);
    // The simulator reads nothing until the client has done its part, so
    // every byte is unread when the settings change.
    const qint64 pid = b.sim.process.processId();
    QVERIFY(::kill(static_cast<pid_t>(pid), SIGSTOP) == 0);
    QTRY_VERIFY(stopped(pid));
    QVERIFY(setRate(line, B9600));
    QByteArray sent = QByteArray::fromHex(
        hexOf(protocol::withChecksum(frames::writeAddressFrame(1, 7))).remove(' ').toLatin1());
    const QByteArray move = sent;
    if (closesAtOnce) {
        const QByteArray read = QByteArray::fromHex(
            hexOf(protocol::withChecksum(frames::readAddressFrame(1))).remove(' ').toLatin1());
        for (int i = 0; i < 300; ++i)
            sent += read;
    }
    QCOMPARE(::write(line, sent.constData(), sent.size()), ssize_t(sent.size()));
    if (closesAtOnce) {
        QVERIFY(::tcsetattr(line, TCSANOW, &found) == 0);
        ::close(line);
    }
    QVERIFY(::kill(static_cast<pid_t>(pid), SIGCONT) == 0);

    if (!closesAtOnce) {
        // The echo comes back to the client that is still there.
        QByteArray got;
        while (got.size() < move.size()) {
            pollfd p{line, POLLIN, 0};
            if (::poll(&p, 1, SimProcess::kWaitMs) <= 0)
                break;
            char buffer[64];
            const ssize_t n = ::read(line, buffer, sizeof buffer);
            if (n <= 0)
                break;
            got.append(buffer, n);
        }
        QVERIFY(::tcsetattr(line, TCSANOW, &found) == 0);
        ::close(line);
        QCOMPARE(got, move);
        QVERIFY(!b.sim.out.contains("unknown rate"));
        return;
    }
    const QByteArray dropped = "ignored " + QByteArray::number(sent.size())
        + " bytes of unknown rate: the line's settings changed while they were unread";
    QVERIFY2(b.sim.waitFor(dropped), b.sim.out.constData());
    QVERIFY(b.sim.out.contains("忽略 " + QByteArray::number(sent.size()) + " 字节：波特率未知"));
    // The unit has not moved: at its rate it still answers at address 1.
    const CliRun read = Bench::cli({"--baud", "38400", "--json", "read-address"});
    QVERIFY2(read.exitCode == 0, read.err.constData());
    QString fault;
    const QList<QJsonObject> records = jsonLines(read, &fault);
    QVERIFY2(fault.isEmpty() && records.size() == 1, qPrintable(fault));
    QCOMPARE(records[0].value("received").toString(), reply("01090040000101"));
}

void TestCliSim::scanFindsAnUnknownUnit()
{
    Bench b;
    QVERIFY(b.start({"--baud", "19200", "--address", "7"}));
    const QStringList narrow{"--bauds", "9600,19200", "--addresses", "3-9"};
    const CliRun run = Bench::cli(QStringList{"scan"} + narrow);
    QVERIFY2(run.exitCode == 0, run.err.constData());
    QCOMPARE(run.outLines().size(), 2);
    QCOMPARE(run.outLines()[0],
             "scan: 19200 baud, address 7 (07): "
                 + (hexOf(protocol::withChecksum(frames::readAddressFrame(7))) + " -> "
                    + reply("07090040000107"))
                       .toLatin1());
    // Eleven probes up to the unit, and the second that confirms it.
    QVERIFY(run.outLines()[1].startsWith("scan: 1 found, 13 probes, "));
    QVERIFY(!run.err.contains("elapsed")); // no progress when stderr is no terminal

    // As JSON Lines, and on to the end of the range with --all.
    const CliRun all = Bench::cli(narrow + QStringList{"--json", "--all", "scan"});
    QVERIFY2(all.exitCode == 0, all.err.constData());
    QString fault;
    const QList<QJsonObject> records = jsonLines(all, &fault);
    QVERIFY2(fault.isEmpty(), qPrintable(fault));
    QCOMPARE(records.size(), 2);
    QCOMPARE(records[0].value("scan").toString(), QString("hit"));
    QCOMPARE(records[0].value("baud").toInt(), 19200);
    QCOMPARE(records[0].value("address").toInt(), 7);
    QCOMPARE(records[1].value("scan").toString(), QString("done"));
    QCOMPARE(records[1].value("hits").toInt(), 1);
    QCOMPARE(records[1].value("probes").toInt(), 15);
}

void TestCliSim::scanWithNothingThere()
{
    Bench b;
    // Address 200 lies outside the range 1-5 that is scanned.
    QVERIFY(b.start({"--address", "200"}));
    const CliRun run = Bench::cli({"--json", "--bauds", "9600", "--addresses", "1-5", "scan"});
    QCOMPARE(run.exitCode, 1);
    QVERIFY2(run.err.contains("no unit answered at 9600 baud, addresses 1-5"), run.err.constData());
    QString fault;
    const QList<QJsonObject> records = jsonLines(run, &fault);
    QVERIFY2(fault.isEmpty(), qPrintable(fault));
    // Even an empty scan writes its closing record, and that record carries the error.
    QCOMPARE(records.size(), 1);
    QCOMPARE(records[0].value("hits").toInt(), 0);
    QCOMPARE(records[0].value("error").toObject().value("status").toInt(), 1);
}

void TestCliSim::everyFailureHasARecord_data()
{
    QTest::addColumn<QStringList>("simArguments"); // empty: no simulator
    QTest::addColumn<QStringList>("arguments");
    QTest::addColumn<int>("exitCode");
    // The digits of the wait are full-width characters. They look like a number but are refused as
    // a usage error.
    QTest::newRow("usage") << QStringList{"--address", "1"}
                           << QStringList{"--wait", QString::fromUtf8("５００"), "reset"} << 2;
    QTest::newRow("open") << QStringList{} << QStringList{"--com", "100", "read-id"} << 3;
    QTest::newRow("mismatch") << QStringList{"--address", "1"}
                              << QStringList{"read-id", "--expect", "none"} << 1;
    QTest::newRow("no reply") << QStringList{"--address", "2"}
                              << QStringList{"--wait", "50", "read-id"} << 1;
    // The first command is answered and the second loses the line, so this row has a good record
    // before the failed one.
    QTest::newRow("lost") << QStringList{"--hangup-after", "1"}
                          << QStringList{"--wait", "1000", "read-address", "read-id"} << 4;
}

void TestCliSim::everyFailureHasARecord()
{
    QFETCH(QStringList, simArguments);
    QFETCH(QStringList, arguments);
    QFETCH(int, exitCode);
    // Constructed even for rows without a simulator, so that the private links are in force there
    // too.
    Bench b;
    if (!simArguments.isEmpty())
        QVERIFY(b.start(simArguments));
    const CliRun run = Bench::cli(QStringList{"--json"} + arguments);
    QCOMPARE(run.exitCode, exitCode);
    QString fault;
    const QList<QJsonObject> records = jsonLines(run, &fault);
    QVERIFY2(fault.isEmpty(), qPrintable(fault));
    QVERIFY(!records.isEmpty());
    const QJsonObject error = records.back().value("error").toObject();
    // The record has to give the same status as the process itself, so a reader of the JSON alone
    // learns how the run ended.
    QCOMPARE(error.value("status").toInt(), exitCode);
    QVERIFY(!error.value("message").toString().isEmpty());
    QVERIFY(run.err.contains(error.value("message").toString().toUtf8()));
    // Stops one short of the end: the last record alone holds the error, and those before it must
    // have the key with a null value.
    for (qsizetype k = 0; k + 1 < records.size(); ++k)
        QVERIFY(records[k].value("error").isNull());
}

QTEST_MAIN(TestCliSim)
#include "tst_cli_sim.moc"
