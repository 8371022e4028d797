// SPDX-FileCopyrightText: 2026 the alarm-tester authors
//
// SPDX-License-Identifier: MIT

// alarm-cli on a real pseudo-terminal: it puts on the line exactly what the
// window's buttons put there, and bad input opens nothing and sends nothing.
#include <QJsonDocument>
#include <QElapsedTimer>
#include <QJsonObject>
#include <QRadioButton>
#include <QRegularExpression>
#include <QScrollBar>
#include <QTemporaryFile>
#include <QTest>
#include <sys/inotify.h>
#include <unistd.h>

#include "../ui/windowfixture.h"
#include "cli/grammar.h"
#include "cli/messages.h"
#include "cli/timing.h"
#include "clirun.h"
#include "protocol/commands.h"
#include "protocol/hex.h"
#include "support/commandframes.h"
#include "support/difference.h"

namespace {
// Finds a command button by its object name. findChild gives null for a name that isn't there and
// the callers use the result unchecked, so a name in the test table must match a button exactly.
QPushButton *button(ui::Controls &c, const QString &name)
{
    return c.Frm_Cmd_02->findChild<QPushButton *>(name);
}

// The window's caption for a command line's command.
QString captionOf(const QStringList &words)
{
    // Modes are looked up first and need exactly two words, which also guards words[1]. Other
    // commands match by their first word alone, so "set-id 271828182845904" finds the caption of
    // set-id whatever its value.
    for (const cli::ModeInfo &m : cli::modeTable()) {
        if (words.size() == 2 && words[0] == "mode" && words[1] == QLatin1String(m.name))
            return QString::fromUtf8(m.caption);
    }
    for (const cli::CommandInfo &c : cli::commandTable()) {
        if (words.value(0) == QLatin1String(c.name))
            return QString::fromUtf8(c.caption);
    }
    // An unknown command gives an empty caption, which then differs from the text of a captioned
    // button, so a mistyped row fails at the comparison.
    return {};
}

// A frame with its checksum, as hex.
QString frameHex(const protocol::Bytes &frame)
{
    return QString::fromStdString(protocol::hexBytes(protocol::withChecksum(frame)));
}

// A script of n frames that expect no reply, in a temporary file.
bool writeScript(QTemporaryFile &file, int n)
{
    if (!file.open())
        return false;
    // One command per line with no header, so frame number k of a run stands on script line k. The
    // test of the full line relies on this when it expects a line number in the message.
    for (int k = 0; k < n; ++k)
        file.write("read-address --expect none\n");
    // alarm-cli opens the file by its name while this object still holds it open, so the lines
    // must have left the write buffer first.
    return file.flush();
}

// Hex with its checksum appended, from hex without.
QString withCrc(const char *hex)
{
    // The parse result is dereferenced unchecked, so hex has to consist of whole digit pairs; the
    // callers pass literals.
    return frameHex(*protocol::parseHexPairs(hex));
}

// Sees every open of a line's device node (a port restores the line's
// settings when it closes, so they cannot tell).
class OpenWatch
{
public:
    // Non-blocking, so that opened() can return when no event waits; close-on-exec, so that the
    // alarm-cli processes started later do not inherit the descriptor. The watch sits on the
    // device node, so an open through a link to it counts too.
    explicit OpenWatch(const QString &path) : m_fd(::inotify_init1(IN_NONBLOCK | IN_CLOEXEC))
    {
        ::inotify_add_watch(m_fd, QFile::encodeName(path).constData(), IN_OPEN);
    }
    ~OpenWatch() { ::close(m_fd); }
    // The destructor closes the descriptor, so a copy would close it a second time.
    OpenWatch(const OpenWatch &) = delete;
    OpenWatch &operator=(const OpenWatch &) = delete;

    // Whether it was opened since the last call.
    bool opened()
    {
        char events[4096];
        bool any = false;
        // Reads until the queue is empty, when the non-blocking read fails. An event left behind
        // would be counted as an open by the next call.
        while (::read(m_fd, events, sizeof events) > 0)
            any = true;
        return any;
    }

private:
    int m_fd;
};
} // namespace

// Qt Test runs the private slots in the order declared, and one with a _data twin once per row of
// that table. A slot that needs a line makes its own pseudo-terminal, so the order of the slots
// carries no state.
class TestCliLine : public QObject
{
    Q_OBJECT
private slots:
    void sameBytesAsTheWindow_data();
    void sameBytesAsTheWindow();
    void badInputOpensNothing_data();
    void badInputOpensNothing();
    void dryRunOpensNothing();
    void dryRunJsonRecords();
    void frameThatCannotLeaveIsNotSent();
    void framesWaitForAFarEndThatReadsLate();
    void silenceFailsUnlessExpected_data();
    void silenceFailsUnlessExpected();
    void staleBytesAreNoReply();
    void refusedRateEndsTheRun();
    void farEndFaults_data();
    void farEndFaults();
    void outputThatCannotBeWritten_data();
    void outputThatCannotBeWritten();
    void usageErrorRecords();
};

// Pairs a button's object name with the command words that must give the same bytes. The values in
// the rows are tied to what the test sets in the window: 271828182845904 as the ID, 200 as the new
// address and 57600 as the rate. Change them in both places.
void TestCliLine::sameBytesAsTheWindow_data()
{
    QTest::addColumn<QString>("button");
    QTest::addColumn<QStringList>("command");
    // The position in this array is the index in the button's name: "off" goes with SG_Cmd(0) and
    // "sound2" with SG_Cmd(5).
    const char *modes[] = {"off", "flash-sound1", "flash", "sound1", "flash-sound2", "sound2"};
    for (int m = 0; m < 6; ++m)
        QTest::addRow("SG_Cmd(%d)", m)
            << QString("SG_Cmd(%1)").arg(m) << QStringList{"mode", modes[m]};
    QTest::newRow("V2_Cmd(1)") << "V2_Cmd(1)" << QStringList{"read-params"};
    QTest::newRow("V2_Cmd(2)") << "V2_Cmd(2)" << QStringList{"defaults"};
    QTest::newRow("V2_Cmd(3)") << "V2_Cmd(3)" << QStringList{"reset"};
    QTest::newRow("V2_Cmd(4)") << "V2_Cmd(4)" << QStringList{"read-id"};
    QTest::newRow("V2_Cmd(5)") << "V2_Cmd(5)" << QStringList{"set-id", "271828182845904"};
    QTest::newRow("V2_Cmd(6)") << "V2_Cmd(6)" << QStringList{"read-address"};
    QTest::newRow("V2_Cmd(7)") << "V2_Cmd(7)" << QStringList{"set-address", "200"};
    QTest::newRow("V2_Cmd(8)") << "V2_Cmd(8)" << QStringList{"set-baud", "57600"};
}

// Takes one command down two paths, a click in the window on COM1 and an alarm-cli run on COM2,
// and compares the raw bytes read at the far end of each line.
void TestCliLine::sameBytesAsTheWindow()
{
    QFETCH(QString, button);
    QFETCH(QStringList, command);

    // The window on COM1, at address 037, new address 200, a non-default
    // ID and 57600 chosen.
    WindowFixture f(1);
    QVERIFY(f.open());
    ui::Controls &c = f.c();
    c.VScroll_01->setValue(37);
    c.VScroll_02->setValue(200);
    const QString id = "271828182845904";
    // The ID fields count from 1 and the string from 0: k = 0 puts the first digit, 2, into
    // VS_ID(1).
    for (int k = 0; k < 15; ++k)
        c.VS_ID(k + 1)->setValue(id[k].digitValue());
    c.Txt_Opt[6]->click();
    // Checks that the row pairs the right button with the command before any bytes are compared.
    // The fetched variable button hides the helper function of that name, hence the leading
    // colons.
    QCOMPARE(::button(c, button)->text(), captionOf(command));
    QTest::mouseClick(::button(c, button), Qt::LeftButton);
    const QByteArray fromWindow = f.pty.readUntilQuiet();
    QVERIFY(!fromWindow.isEmpty());

    // alarm-cli on COM2 of the same link directory.
    testsupport::Pty line;
    QVERIFY(f.links.link(2, line.slavePath()));
    // Address 37 repeats the window's setting. Nobody answers on this line, so the run neither
    // waits for a reply nor counts the silence as a failure.
    const CliRun run = runCli(QStringList{"--com", "2", "--address", "37", "--wait", "0"} + command
                              + QStringList{"--expect", "none"});
    QCOMPARE(run.exitCode, 0);
    const QByteArray fromCli = line.readUntilQuiet();
    QVERIFY2(fromCli == fromWindow, qPrintable(testsupport::difference(fromCli, fromWindow)));
    // Its line shows the frame as the window's send text does.
    QCOMPARE(run.outLines().size(), 1);
    // The printed line has the form "name: sent -> received", so the hex between the colon and the
    // arrow must be the window's own text.
    QVERIFY(run.outLines()[0].contains(": " + f.sendText().toLatin1() + " ->"));
}

void TestCliLine::badInputOpensNothing_data()
{
    QTest::addColumn<QStringList>("arguments");
    QTest::addColumn<QString>("script");  // for --script, empty: none
    QTest::addColumn<QString>("message"); // part of the English message
    QTest::addColumn<int>("line");        // the script line it names, or 0

    const QString digits15 = "15 digits";
    QTest::newRow("ID of 14 digits")
        << QStringList{"set-id", "12345678901234"} << "" << digits15 << 0;
    QTest::newRow("ID of 16 digits")
        << QStringList{"set-id", "1234567890123456"} << "" << digits15 << 0;
    QTest::newRow("ID with a letter")
        << QStringList{"set-id", "12345678901234x"} << "" << digits15 << 0;
    // With the row for 255 this tries the values just outside the range 1 to 254; the two rows for
    // set-address do the same for the new address.
    QTest::newRow("address 0") << QStringList{"--address", "0"} << ""
                               << "--address takes" << 0;
    QTest::newRow("address 255") << QStringList{"--address", "255"} << ""
                                 << "--address takes" << 0;
    QTest::newRow("new address 0") << QStringList{"set-address", "0"} << ""
                                   << "1 to 254" << 0;
    QTest::newRow("new address 255") << QStringList{"set-address", "255"} << ""
                                     << "1 to 254" << 0;
    QTest::newRow("unknown rate") << QStringList{"set-baud", "14400"} << ""
                                  << "set-baud takes" << 0;
    QTest::newRow("unknown line rate") << QStringList{"--baud", "300"} << ""
                                       << "--baud takes" << 0;
    QTest::newRow("unknown subcommand") << QStringList{"blink"} << ""
                                        << "unknown command 'blink'" << 0;
    QTest::newRow("unknown mode") << QStringList{"mode", "strobe"} << ""
                                  << "mode takes" << 0;
    QTest::newRow("unknown option") << QStringList{"--fast"} << ""
                                    << "unknown option" << 0;
    QTest::newRow("missing value") << QStringList{"set-address"} << ""
                                   << "needs NEW" << 0;
    QTest::newRow("bad expectation") << QStringList{"read-id", "--expect", "0x01"} << ""
                                     << "hex digit pairs" << 0;
    QTest::newRow("port 129") << QStringList{"--com", "129"} << ""
                              << "--com takes" << 0;
    // The test itself puts "--com 1" in front of these arguments, so naming a device here makes
    // two ports.
    QTest::newRow("two ports") << QStringList{"--device", "/dev/null"} << ""
                               << "not both" << 0;
    QTest::newRow("unknown script line")
        << QStringList{} << "# one unit\nmode flash\nexpect echo\n\nblink twice\nreset\n"
        << "unknown command 'blink'" << 5;
    QTest::newRow("bad value in a script") << QStringList{} << "mode flash\nset-id 123\n"
                                           << digits15 << 2;
    // A row with both a script and arguments gives the run two sources of commands; each would be
    // good alone.
    QTest::newRow("script and commands") << QStringList{"reset"} << "mode flash\n"
                                         << "not both" << 0;

    // Numbers are ASCII digits: other scripts' digits are refused, never read as 0.
    const QString fullWidth500 = QString::fromUtf8("５００");
    const QString arabicZero = QString::fromUtf8("٠");
    QTest::newRow("full-width wait") << QStringList{"--wait", fullWidth500} << ""
                                     << "--wait takes" << 0;
    QTest::newRow("Arabic-Indic wait") << QStringList{"--wait", arabicZero} << ""
                                       << "--wait takes" << 0;
    QTest::newRow("Devanagari gap") << QStringList{"--gap", QString::fromUtf8("५")} << ""
                                    << "--gap takes" << 0;
    QTest::newRow("full-width port") << QStringList{"--com", QString::fromUtf8("２")} << ""
                                     << "--com takes" << 0;
    QTest::newRow("Arabic-Indic address") << QStringList{"--address", QString::fromUtf8("٣")} << ""
                                          << "--address takes" << 0;
    QTest::newRow("full-width new address")
        << QStringList{"set-address", QString::fromUtf8("１４")} << ""
        << "1 to 254" << 0;
    QTest::newRow("full-width line rate")
        << QStringList{"--baud", QString::fromUtf8("９６００")} << ""
        << "--baud takes" << 0;
    // Fourteen ASCII digits and a superscript two: 15 characters, and Unicode gives the last one a
    // digit value, so a check by length and digit value alone would let it through.
    QTest::newRow("superscript ID digit")
        << QStringList{"set-id", QString::fromUtf8("12345678901234²")} << "" << digits15 << 0;
    QTest::newRow("address directive 0") << QStringList{"address", "0"} << ""
                                         << "address takes" << 0;
    QTest::newRow("full-width baud directive")
        << QStringList{"baud", QString::fromUtf8("１９２００")} << ""
        << "baud takes" << 0;
    QTest::newRow("scan range backwards") << QStringList{"--addresses", "9-3", "scan"} << ""
                                          << "--addresses takes" << 0;
    QTest::newRow("Arabic-Indic scan range")
        << QStringList{"--addresses", QString::fromUtf8("1-٩"), "scan"} << ""
        << "--addresses takes" << 0;
    QTest::newRow("full-width script number")
        << QStringList{} << QString::fromUtf8("reset\nset-address １２\n") << "1 to 254" << 2;
    QTest::newRow("directive in a script")
        << QStringList{} << QString::fromUtf8("address 12\nbaud ٩٦٠٠\n") << "baud takes" << 2;
    // Over-long lines are refused with their number; bad words are quoted
    // short and escaped.
    QTest::newRow("over-long line") << QStringList{} << "reset\n" + QString(5000, 'a') + "\n"
                                    << "longer than 4096 bytes" << 2;
    // Without its closing newline the last line is still measured: "reset " and 4100 spaces make
    // 4106 bytes, over the limit of 4096.
    QTest::newRow("over-long last line")
        << QStringList{} << "reset\nreset " + QString(4100, ' ') << "longer than 4096 bytes" << 2;
    // The script holds a real escape byte, while the expected message holds a backslash and the
    // characters x1b, so the terminal never receives the sequence.
    QTest::newRow("escape sequence") << QStringList{} << "reset\n\x1b[2Jblink\n"
                                     << "unknown command '\\x1b[2Jblink'" << 2;
    // Joined from pieces because a string literal converted to QString would end at the NUL. The
    // whole word must show in the message, with the NUL written as \x00.
    QTest::newRow("NUL in a word") << QStringList{} << QString("ab") + QChar(0) + "cd\n"
                                   << "unknown command 'ab\\x00cd'" << 1;
    QTest::newRow("long word") << QStringList{QString(3000, 'x')} << ""
                               << "unknown command 'xxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxx…'"
                               << 0;
}

// Puts a good command ahead of the bad input, or relies on the script's own good lines, so a tool
// that acted on commands while still parsing would open the line or send a frame. The exit status,
// the wording of the message and the silence of the line are then checked together.
void TestCliLine::badInputOpensNothing()
{
    QFETCH(QStringList, arguments);
    QFETCH(QString, script);
    QFETCH(QString, message);
    QFETCH(int, line);

    testsupport::PortLinks links;
    testsupport::Pty pty;
    QVERIFY(links.link(1, pty.slavePath()));
    // Begins after the pseudo-terminal is set up, so opens made during that setup are not counted.
    OpenWatch watch(pty.slavePath());
    QTemporaryFile file;
    QStringList all{"--com", "1"};
    // An empty string in the table means no script at all, so an empty script file cannot be
    // expressed as a row.
    if (!script.isEmpty()) {
        QVERIFY(file.open());
        file.write(script.toUtf8());
        file.flush();
        all << "--script" << file.fileName();
    } else {
        all << "mode"
            << "flash"; // a good command before the bad one
    }
    // The row's arguments go last, so a row such as "--com 129" follows the good "--com 1" and
    // must still be refused.
    const CliRun run = runCli(all + arguments);
    QCOMPARE(run.exitCode, 2);
    QVERIFY(run.out.isEmpty());
    const QString err = QString::fromUtf8(run.err);
    QVERIFY2(err.contains(message), qPrintable(err));
    // A fault in a script is announced with its line number; one on the command line goes straight
    // from the program name to the message.
    QVERIFY2(err.startsWith(line ? QString("alarm-cli: line %1: ").arg(line) : "alarm-cli: "),
             qPrintable(err));
    // The Chinese half of the message must name the same line as the English half.
    if (line)
        QVERIFY2(err.contains(QString("第 %1 行").arg(line)), qPrintable(err));
    QVERIFY2(err.contains(" / "), qPrintable(err)); // English, then Chinese
    QVERIFY2(err.size() < 400, qPrintable(err));    // an excerpt, never the whole input
    // The raw escape character must not reach the terminal, whatever the bad word held.
    QVERIFY(!err.contains(QChar(0x1b)));
    QCOMPARE(err.count(" / "), 1); // not cut short by a NUL
    QVERIFY(!watch.opened());
    QCOMPARE(pty.readSentSoFar(), QByteArray());

    // The same line is opened by a good run: the check above can see it.
    QCOMPARE(runCli({"--com", "1", "--wait", "0", "reset", "--expect", "none"}).exitCode, 0);
    // The check before this good run emptied the event queue, so what is seen here comes from the
    // good run. Without this step a watch that never reported anything would pass as well.
    QVERIFY(watch.opened());
    // The reset frame and nothing more: bytes left over from the refused run would show up in
    // front of it.
    QCOMPARE(pty.readSentSoFar(), QByteArray::fromHex("A00ACC0A"));
}

void TestCliLine::dryRunOpensNothing()
{
    testsupport::PortLinks links;
    testsupport::Pty pty;
    QVERIFY(links.link(1, pty.slavePath()));
    OpenWatch watch(pty.slavePath());
    const CliRun run = runCli({"--com", "1", "--dry-run", "--address", "254", "mode", "sound2",
                               "--expect", "echo", "read-params"});
    QCOMPARE(run.exitCode, 0);
    // Address 254 appears as FE at the start of the mode frame. The read-params frame carries no
    // address and stays the same at any setting. No arrow follows the hex, as nothing was sent or
    // received.
    QCOMPARE(run.out, QByteArray("mode sound2: FE10001A000105C0D4\nread-params: A00AAA0A\n"));
    QVERIFY(!watch.opened());
    QCOMPARE(pty.readSentSoFar(), QByteArray());
}

// Gives no port at all, which a dry run does not need. The directives between the commands act on
// those after them: the mode goes to address 7, read-id to address 8.
void TestCliLine::dryRunJsonRecords()
{
    const CliRun run = runCli({"--dry-run", "--json", "--address", "7", "mode", "flash", "--expect",
                               "echo", "baud", "19200", "address", "8", "read-params", "read-id"});
    QCOMPARE(run.exitCode, 0);
    QString fault;
    const QList<QJsonObject> records = jsonLines(run, &fault);
    QVERIFY2(fault.isEmpty(), qPrintable(fault));
    QCOMPARE(records.size(), 3); // the rate and the address send nothing
    const QStringList sent{frameHex(frames::setModeFrame(7, protocol::Mode::Flash)), "A00AAA0A",
                           frameHex(frames::readIdFrame(8))};
    for (int k = 0; k < 3; ++k) {
        QCOMPARE(records[k].value("sent").toString(), sent[k]);
        // A missing key would read as undefined, which isNull() does not accept, so these checks
        // want the key present with a null value: nothing was received, and nothing went wrong.
        QVERIFY(records[k].contains("received") && records[k].value("received").isNull());
        QVERIFY(records[k].value("error").isNull());
    }
    QCOMPARE(records[0].value("address").toInt(), 7);
    QCOMPARE(records[2].value("address").toInt(), 8);
}

void TestCliLine::frameThatCannotLeaveIsNotSent()
{
    // The far end never reads: the line fills up and then takes nothing.
    testsupport::PortLinks links;
    testsupport::Pty pty;
    QVERIFY(links.link(1, pty.slavePath()));
    QTemporaryFile script;
    // 4000 frames of 8 bytes are 32000 bytes, meant to be more than the line can hold unread. The
    // check further down that fewer than 4000 arrived confirms that it was enough.
    QVERIFY(writeScript(script, 4000));
    // At the fastest rate, whose silence between frames is the shortest.
    const CliRun run =
        runCli({"--com", "1", "--baud", "115200", "--wait", "0", "--script", script.fileName()});
    QCOMPARE(run.exitCode, int(cli::kExitUnsent));
    // Once the line is full, a single command is not sent either, and its
    // record says so.
    const CliRun more = runCli({"--com", "1", "--json", "mode", "off"});
    // This run depends on the one before it having left the line full. Nothing may read the far
    // end until all three runs are over, or there would be room again.
    QCOMPARE(more.exitCode, int(cli::kExitUnsent));
    QString fault;
    const QList<QJsonObject> records = jsonLines(more, &fault);
    QVERIFY2(fault.isEmpty(), qPrintable(fault));
    QCOMPARE(records.size(), 1);
    // The frame stands under "unsent" instead, so a reader of the records cannot mistake it for
    // one that went out.
    QVERIFY(!records[0].contains("sent"));
    QCOMPARE(records[0].value("unsent").toString(),
             frameHex(frames::setModeFrame(1, protocol::Mode::Off)));
    QCOMPARE(records[0].value("error").toObject().value("status").toInt(), int(cli::kExitUnsent));
    QCOMPARE(records[0].value("address").toInt(), 1);

    // The bound holds twice the frame's own time on the line: set-id's 23
    // bytes at 1200 baud are 192 ms.
    const CliRun slow =
        runCli({"--com", "1", "--baud", "1200", "--json", "set-id", "123456789012345"});
    QCOMPARE(slow.exitCode, int(cli::kExitUnsent));
    const QList<QJsonObject> slowRecords = jsonLines(slow, &fault);
    QVERIFY2(fault.isEmpty() && slowRecords.size() == 1, qPrintable(fault));
    // The waiting time is available only in the message text, so it is picked out of there.
    const QRegularExpressionMatch after =
        QRegularExpression("after (\\d+) ms")
            .match(slowRecords[0].value("error").toObject().value("message").toString());
    QVERIFY(after.hasMatch());
    // 23 bytes of 10 bits at 1200 baud take about 192 ms, so the wait must be at least the fixed
    // bound plus 384 ms.
    QVERIFY2(after.captured(1).toInt() >= cli::kDrainBoundMs + 2 * 192,
             qPrintable(after.captured(0)));

    const QByteArray arrived = pty.readSentSoFar();
    const QByteArray frame = QByteArray::fromHex(frameHex(frames::readAddressFrame(1)).toLatin1());
    // A remainder would mean that part of a frame went out, either from the script or from one of
    // the two later runs, whose frames must not have reached the line at all.
    QVERIFY(arrived.size() % frame.size() == 0);
    const int frames = int(arrived.size() / frame.size());
    QVERIFY(frames > 0 && frames < 4000);
    // Every frame shown as sent is on the line, and no other.
    QCOMPARE(run.outLines().size(), frames);
    const QString err = QString::fromUtf8(run.err);
    QVERIFY2(err.contains(QString("line %1: ").arg(frames + 1)), qPrintable(err));
    QVERIFY2(err.contains(QString("%1 of the run's 4000 frames not sent").arg(4000 - frames)),
             qPrintable(err));
}

void TestCliLine::framesWaitForAFarEndThatReadsLate()
{
    // The far end starts reading well within the bound: every frame arrives
    // once, in order, and the run succeeds.
    testsupport::PortLinks links;
    testsupport::Pty pty;
    QVERIFY(links.link(1, pty.slavePath()));
    QTemporaryFile script;
    QVERIFY(writeScript(script, 4000));
    QProcess cli;
    cli.setStandardOutputFile(QProcess::nullDevice());
    cli.start(QStringLiteral(ALARM_CLI),
              {"--com", "1", "--baud", "115200", "--wait", "0", "--script", script.fileName()});
    QVERIFY(cli.waitForStarted());
    // Leaves the line unread for a while so that it can fill up and make the tool wait, which is
    // the case under test.
    QTest::qWait(300);
    QByteArray arrived;
    while (cli.state() != QProcess::NotRunning)
        arrived += pty.readUntilQuiet(20, 50);
    // Bytes may arrive between the last read in the loop and the end of the process, so the rest
    // is collected once it has ended.
    arrived += pty.readSentSoFar();
    QCOMPARE(cli.exitStatus(), QProcess::NormalExit);
    QVERIFY2(cli.exitCode() == 0, cli.readAllStandardError().constData());
    // A read-address frame is 8 bytes with its checksum. The size is compared first because it
    // tells at once how much was lost or doubled, which the comparison of the whole contents does
    // not.
    QCOMPARE(arrived.size(), 4000 * 8);
    QVERIFY(
        arrived
        == QByteArray::fromHex(frameHex(frames::readAddressFrame(1)).toLatin1()).repeated(4000));
}

// The first row gives no expectation, and silence fails it like the others: a command wants a
// reply unless told "none".
void TestCliLine::silenceFailsUnlessExpected_data()
{
    QTest::addColumn<QStringList>("expect");
    QTest::addColumn<int>("exitCode");
    QTest::newRow("nothing said") << QStringList{} << 1;
    QTest::newRow("reply") << QStringList{"--expect", "reply"} << 1;
    QTest::newRow("valid") << QStringList{"--expect", "valid"} << 1;
    QTest::newRow("echo") << QStringList{"--expect", "echo"} << 1;
    QTest::newRow("none") << QStringList{"--expect", "none"} << 0;
}

void TestCliLine::silenceFailsUnlessExpected()
{
    QFETCH(QStringList, expect);
    QFETCH(int, exitCode);
    // A line with no device behind it.
    testsupport::PortLinks links;
    testsupport::Pty pty;
    QVERIFY(links.link(1, pty.slavePath()));
    const CliRun run = runCli(
        QStringList{"--com", "1", "--wait", "100", "--address", "15", "read-address"} + expect);
    QCOMPARE(run.exitCode, exitCode);
    const QString err = QString::fromUtf8(run.err);
    if (exitCode) {
        QVERIFY2(err.contains("no reply"), qPrintable(err));
        // The address appears in decimal and in hex, 15 being 0F, along with the wait that was
        // asked for.
        QVERIFY2(err.contains("from address 15 (0F) within 100 ms"), qPrintable(err));
    } else {
        QVERIFY2(err.isEmpty(), qPrintable(err));
    }
    // The frame goes out in every row; the expectation changes how the silence is judged, not what
    // is sent.
    QCOMPARE(pty.readSentSoFar(),
             QByteArray::fromHex(frameHex(frames::readAddressFrame(15)).toLatin1()));
}

void TestCliLine::staleBytesAreNoReply()
{
    // Bytes an earlier client left unread wait in the line before the port
    // opens; they are not the reply to the first frame.
    testsupport::PortLinks links;
    testsupport::Pty pty;
    QVERIFY(links.link(1, pty.slavePath()));
    // Written before alarm-cli starts, so the 10 bytes are already waiting when it opens the port.
    pty.write(QByteArray::fromHex("01090040000101DEC9AA"));
    const CliRun run =
        runCli({"--com", "1", "--json", "--wait", "100", "read-address", "--expect", "none"});
    QVERIFY2(run.exitCode == 0, run.err.constData());
    QVERIFY2(run.err.contains("discarded 10 bytes"), run.err.constData());
    QString fault;
    const QList<QJsonObject> records = jsonLines(run, &fault);
    QVERIFY2(fault.isEmpty(), qPrintable(fault));
    // The discarded bytes get a record of their own, ahead of the command's, whose reply must be
    // empty.
    QCOMPARE(records.size(), 2);
    QCOMPARE(records[0].value("discarded").toInt(), 10);
    QCOMPARE(records[1].value("received").toString(), QString());
}

void TestCliLine::refusedRateEndsTheRun()
{
    // A line that takes 9600 but refuses 1200: the baud directive's change
    // fails, and the frame after it must not go out at the rate before.
    testsupport::PortLinks links;
    testsupport::Pty pty;
    QVERIFY(links.link(1, pty.slavePath()));
    QProcess cli;
    // Starts from the inherited environment so that the child keeps everything else it needs to
    // run; only the preload and sanitizer settings are altered.
    QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
    environment.insert("LD_PRELOAD", QStringLiteral(ALARM_TEST_REFUSE_RATE));
    environment.insert("ALARM_TEST_REFUSED_RATE", "1200");
    // Under AddressSanitizer the preloaded library comes before its runtime.
    environment.insert("ASAN_OPTIONS",
                       environment.value("ASAN_OPTIONS") + ":verify_asan_link_order=0");
    cli.setProcessEnvironment(environment);
    cli.start(QStringLiteral(ALARM_CLI),
              {"--com", "1", "--json", "--wait", "0", "read-address", "--expect", "none", "baud",
               "1200", "mode", "off"});
    QVERIFY(cli.waitForStarted());
    QVERIFY(cli.waitForFinished(30000));
    const QByteArray err = cli.readAllStandardError();
    QCOMPARE(cli.exitStatus(), QProcess::NormalExit);
    QVERIFY2(cli.exitCode() == int(cli::kExitOpen), err.constData());
    QVERIFY2(err.contains("does not take the rate 1200"), err.constData());
    // Only the frame before the directive reached the line, and only it is
    // reported as sent.
    QCOMPARE(pty.readSentSoFar(),
             QByteArray::fromHex(frameHex(frames::readAddressFrame(1)).toLatin1()));
    // Filled by hand because this process needed its own environment, which runCli() does not
    // offer. jsonLines() looks only at out, so the other fields may keep their defaults.
    CliRun run;
    run.out = cli.readAllStandardOutput();
    QString fault;
    const QList<QJsonObject> records = jsonLines(run, &fault);
    QVERIFY2(fault.isEmpty(), qPrintable(fault));
    QStringList sent;
    // Skips records without a "sent" key, so whatever reports the refused rate does not disturb
    // the list of frames sent.
    for (const QJsonObject &record : records)
        if (record.contains("sent"))
            sent << record.value("sent").toString();
    QCOMPARE(sent, QStringList{frameHex(frames::readAddressFrame(1))});
}

void TestCliLine::farEndFaults_data()
{
    // The far end is the test: for the n-th frame it hears it does the n-th
    // reaction, a list of words: hex bytes to send, "echo" (the frame
    // itself) or "ms:N" (wait N ms first).
    QTest::addColumn<QStringList>("arguments"); // "|" between runs, one after another
    QTest::addColumn<QString>("before");        // bytes waiting before the run, as hex
    QTest::addColumn<QStringList>("reactions"); // one a frame
    QTest::addColumn<int>("exitCode");
    QTest::addColumn<QString>("err"); // part of standard error; empty: nothing at all there
    QTest::addColumn<QString>("out"); // part of standard output, or empty

    // These are whole replies: 7 bytes and a 2-byte checksum. The 9 bytes that the "discarded"
    // rows expect are one such reply.
    const QString address1 = withCrc("01090040000101"); // unit 1 answers read-address
    const QString address2 = withCrc("02090040000102");
    const QString address5 = withCrc("05090040000105");
    const QString id1 = withCrc("01013000000F303030303030303030303030303031");
    const QString params = withCrc("A00AAA010300303030303030303030303030303031");
    const QString echoes = "the line echoes what is sent (a loopback plug or an adapter's "
                           "local echo?)";
    // Two addresses at one rate make two probes when nothing answers. An answer that fits is
    // probed once more before it counts, so a reply that is not repeated raises the total to
    // three.
    const QStringList scan12{"--bauds", "1200", "--addresses", "1-2", "scan"};

    // The first run gives up after 20 ms, and the reply arrives at 80 ms, when the scan may
    // already be probing address 1. Still two probes: the late bytes must not pass for an answer.
    QTest::newRow("late reply after a give-up")
        << (QStringList{"--wait", "20", "read-address", "|"} + scan12) << ""
        << QStringList{"ms:80 " + address1} << 1
        << "scan: no unit answered at 1200 baud, addresses 1-2 (2 probes"
        << "";
    // The bytes fit the first probe, so address 1 is asked again. That second probe meets silence,
    // so no unit is reported: two probes for address 1 and one for address 2.
    QTest::newRow("late reply of an earlier client in a probe")
        << scan12 << "" << QStringList{address1} << 1
        << "scan: no unit answered at 1200 baud, addresses 1-2 (3 probes"
        << "";
    // The far end sends 18 bytes at once. The first 9 answer read-address; the other 9 must be
    // dropped before read-id goes out, or they would be taken as its reply.
    QTest::newRow("second copy of a reply")
        << QStringList{"--json", "read-address", "read-id", "--expect", "valid"} << ""
        << QStringList{address1 + address1, id1} << 0
        << "discarded 9 bytes that came on the line before read-id was sent"
        << R"({"discarded":9})";
    QTest::newRow("second copy of a reply, a moment later")
        << QStringList{"--baud", "1200", "read-address", "read-id", "--expect", "valid"} << ""
        << QStringList{address1 + " ms:5 " + address1, id1} << 0
        << "discarded 9 bytes that came on the line before read-id was sent"
        << "";
    QTest::newRow("echoing line, a read") << QStringList{"read-id", "--expect", "valid"} << ""
                                          << QStringList{"echo"} << 1 << echoes << "";
    QTest::newRow("echoing line, a read with any reply")
        << QStringList{"read-address"} << "" << QStringList{"echo"} << 1 << echoes << "";
    QTest::newRow("echoing line, a read of the parameters")
        << QStringList{"read-params"} << "" << QStringList{"echo"} << 1 << echoes << "";
    // A write counts its own frame coming back as a valid answer, so an echoing line cannot be
    // told from a unit here: the run succeeds and standard error stays empty.
    QTest::newRow("echoing line, a write is answered")
        << QStringList{"mode", "flash", "--expect", "valid", "set-address", "9"} << ""
        << QStringList{"echo", "echo"} << 0 << ""
        << "";
    // Offers three echoes though two are expected to be used. Had an echo passed for an answer,
    // the scan would have probed again and the count would not be 2.
    QTest::newRow("echoing line, a scan")
        << scan12 << "" << QStringList{"echo", "echo", "echo"} << 1
        << "scan: no unit answered at 1200 baud, addresses 1-2 (2 probes"
        << "";
    QTest::newRow("echoing line, a scan says why")
        << scan12 << "" << QStringList{"echo", "echo"} << 1 << echoes << "";
    // The first 10 bytes come after 5 ms and the rest 30 ms later, by when the second run may be
    // waiting for address 5. The tail must not be taken as that unit's reply.
    QTest::newRow("tail of a split reply")
        << QStringList{"--wait", "0",         "read-params", "--expect",    "none",
                       "|",      "--address", "5",           "read-address"}
        << "" << QStringList{"ms:5 " + params.left(20) + " ms:30 " + params.mid(20)} << 1
        << "from address 5 (05)"
        << "";
    // An exception carries the request's function code with the high bit set, so 89 belongs to
    // function 09, the read-address sent before. One for read-id would be 81, as in the next row.
    QTest::newRow("late exception") << QStringList{"--wait", "20",      "read-address", "--expect",
                                                   "none",   "read-id", "--expect",     "valid"}
                                    << "" << QStringList{"", withCrc("018901")} << 1
                                    << "read-id: reply " + withCrc("018901")
            + " from address 1 (01) answers function 89, not 01"
                                    << "";
    QTest::newRow("exception")
        << QStringList{"read-id", "--expect", "valid"} << "" << QStringList{withCrc("018102")} << 1
        << "read-id: the unit from address 1 (01) answered with exception 02 (function 81)"
        << "";
    QTest::newRow("reply from another address")
        << QStringList{"read-address"} << "" << QStringList{address2} << 1
        << "does not begin with 01: it is not from address 1 (01)"
        << "";
    QTest::newRow("valid reply from another address")
        << QStringList{"read-address", "--expect", "valid"} << "" << QStringList{address2} << 1
        << "does not begin with 01"
        << "";
    // Two stray bytes ahead of a good reply do no harm: the run succeeds and says nothing on
    // standard error.
    QTest::newRow("noise before the reply")
        << QStringList{"read-address"} << "" << QStringList{"F377" + address1} << 0 << ""
        << "";
    // Has replies ready for four probes, but the repeated rate is scanned once: one probe, one to
    // confirm it, and one unit found even with --all.
    QTest::newRow("rate listed twice")
        << QStringList{"--bauds", "9600,9600", "--addresses", "1-1", "--all", "scan"} << ""
        << QStringList{address1, address1, address1, address1} << 0 << ""
        << "scan: 1 found, 2 probes";
    QTest::newRow("one-address range") << QStringList{"--bauds", "9600", "--addresses", "5", "scan"}
                                       << "" << QStringList{address5, address5} << 0 << ""
                                       << "scan: 9600 baud, address 5 (05): "
            + frameHex(frames::readAddressFrame(5)) + " -> " + address5;
    QTest::newRow("one-address range, both ends")
        << QStringList{"--bauds", "9600", "--addresses", "5-5", "scan"} << ""
        << QStringList{address5, address5} << 0 << ""
        << "scan: 1 found, 2 probes";
    // 14 hex digits are 7 bytes, the reply without its checksum. It is offered twice so that a
    // scan which accepted it would find it confirmed as well.
    QTest::newRow("scan reply not a whole frame")
        << QStringList{"--bauds", "9600", "--addresses", "1-1", "scan"} << ""
        << QStringList{address1.left(14), address1.left(14)} << 1 << "no unit answered"
        << "";
    QTest::newRow("scan reply with a wrong CRC")
        << QStringList{"--bauds", "9600", "--addresses", "1-1", "scan"} << ""
        << QStringList{"010900400001010000", "010900400001010000"} << 1 << "no unit answered"
        << "";
    // The first byte and the checksum are right for unit 1, but the address reported inside is 2,
    // so the answer contradicts itself and does not count.
    QTest::newRow("scan reply naming another address")
        << QStringList{"--bauds", "9600", "--addresses", "1-1", "scan"} << ""
        << QStringList{withCrc("01090040000102"), withCrc("01090040000102")} << 1
        << "no unit answered"
        << "";
    // The same stale bytes as in the next row, but under -q nothing may be said about them on
    // standard error.
    QTest::newRow("stale input under -q") << QStringList{"-q", "read-address", "--expect", "none"}
                                          << address1 << QStringList{} << 0 << ""
                                          << "";
    QTest::newRow("stale input said")
        << QStringList{"--json", "read-address", "--expect", "none"} << address1 << QStringList{}
        << 0 << "discarded 9 bytes that came on the line before read-address was sent"
        << R"({"discarded":9})";
}

// Plays the far end of the line itself: starts each run in turn, reads one frame at a time and
// carries out the reaction listed for it. The count of frames heard goes on across the runs, so
// the reactions form one list for the whole row.
void TestCliLine::farEndFaults()
{
    QFETCH(QStringList, arguments);
    QFETCH(QString, before);
    QFETCH(QStringList, reactions);
    QFETCH(int, exitCode);
    QFETCH(QString, err);
    QFETCH(QString, out);
    testsupport::PortLinks links;
    testsupport::Pty pty;
    QVERIFY(links.link(1, pty.slavePath()));
    pty.write(QByteArray::fromHex(before.toLatin1()));
    QProcess cli;
    int heard = 0;
    // Joined with newlines and split again at a "|" standing alone, so an argument in the table
    // may contain spaces but no newline.
    for (const QString &run : arguments.join('\n').split("\n|\n")) {
        // One process object is started again for each run, so the exit code checked at the end is
        // that of the last run.
        cli.start(QStringLiteral(ALARM_CLI), QStringList{"--com", "1"} + run.split('\n'));
        QVERIFY(cli.waitForStarted());
        QElapsedTimer clock;
        clock.start();
        // A frame is written whole and the next only once the far end has
        // read it, so each read is one frame.
        while (cli.state() != QProcess::NotRunning && clock.elapsed() < 20000) {
            const QByteArray frame = pty.readAtLeast(1, 20);
            if (frame.isEmpty())
                continue;
            // A frame beyond the end of the list gets an empty reaction, which is silence, and is
            // still counted. "ms:80 0109..." waits 80 ms and then writes the bytes.
            for (const QString &word : reactions.value(heard++).split(' ', Qt::SkipEmptyParts)) {
                if (word.startsWith("ms:"))
                    testsupport::spin(word.mid(3).toInt());
                else
                    pty.write(word == "echo" ? frame : QByteArray::fromHex(word.toLatin1()));
            }
        }
        // waitForFinished() returns false for a process that has already ended, so the state is
        // asked first. The wait matters when the loop stopped at its time limit.
        QVERIFY(cli.state() == QProcess::NotRunning || cli.waitForFinished(5000));
    }
    QCOMPARE(cli.exitStatus(), QProcess::NormalExit);
    const QString stdErr = QString::fromUtf8(cli.readAllStandardError());
    const QString stdOut = QString::fromUtf8(cli.readAllStandardOutput());
    QVERIFY2(cli.exitCode() == exitCode, qPrintable(stdErr));
    // An empty expectation is strict for standard error, which must then be empty. For standard
    // output it checks nothing, as any text contains the empty string.
    if (err.isEmpty())
        QVERIFY2(stdErr.isEmpty(), qPrintable(stdErr));
    else
        QVERIFY2(stdErr.contains(err), qPrintable(stdErr));
    QVERIFY2(stdOut.contains(out), qPrintable(stdOut));
}

void TestCliLine::outputThatCannotBeWritten_data()
{
    QTest::addColumn<QString>("shell"); // run as bash -c, with "$@" the arguments
    QTest::addColumn<QStringList>("arguments");
    QTest::addColumn<bool>("said"); // whether standard error can carry the message
    const QStringList line{"--com", "1", "--wait", "0", "read-id", "--expect", "none"};
    QTest::newRow("help to a full disk")
        << R"("$0" "$@" > /dev/full)" << QStringList{"--help"} << true;
    QTest::newRow("dry run to a full disk")
        << R"("$0" "$@" > /dev/full)" << QStringList{"--dry-run", "read-id"} << true;
    QTest::newRow("JSON to a full disk")
        << R"("$0" "$@" > /dev/full)" << (QStringList{"--json"} + line) << true;
    // With descriptor 1 closed, the next file opened may be given that number. If that were the
    // port, printed text would go down the line, which the last check of the test looks for.
    QTest::newRow("stdout closed") << R"("$0" "$@" >&-)" << line << true;
    QTest::newRow("help, stdout closed") << R"("$0" "$@" >&-)" << QStringList{"--help"} << true;
    // The message cannot be delivered, so the status has to tell: the failure to write takes the
    // place of the usage error's 2 here, and of the missing reply's 1 in the next row.
    QTest::newRow("usage error, stderr full")
        << R"("$0" "$@" 2> /dev/full)" << QStringList{"blink"} << false;
    QTest::newRow("no reply, stderr full")
        << R"("$0" "$@" 2> /dev/full)" << QStringList{"--com", "1", "--wait", "0", "read-id"}
        << false;
    QStringList many{"--dry-run"};
    // Each command prints 22 bytes in a dry run, 110000 in all, against the 65536 that a Linux
    // pipe holds by default. The tool is therefore still writing when the reader leaves.
    for (int k = 0; k < 5000; ++k) // more than a pipe holds
        many << "read-params";
    // The status of a pipeline is that of its last command, so PIPESTATUS, a bash feature, fetches
    // alarm-cli's own. Had SIGPIPE killed it, the shell would give 141 rather than the expected
    // status.
    QTest::newRow("a reader that goes away")
        << R"("$0" "$@" | head -c 1 > /dev/null; exit "${PIPESTATUS[0]}")" << many << true;
}

void TestCliLine::outputThatCannotBeWritten()
{
    QFETCH(QString, shell);
    QFETCH(QStringList, arguments);
    QFETCH(bool, said);
    testsupport::PortLinks links;
    testsupport::Pty pty;
    QVERIFY(links.link(1, pty.slavePath()));
    QProcess process;
    // After the script text, bash takes the next argument as $0 and the rest as "$@", which is how
    // the program and its arguments reach the line in the table without further quoting.
    process.start("/bin/bash", QStringList{"-c", shell, QStringLiteral(ALARM_CLI)} + arguments);
    QVERIFY(process.waitForFinished(10000));
    // Status 6 with one message, never a death by signal.
    QCOMPARE(process.exitStatus(), QProcess::NormalExit);
    QCOMPARE(process.exitCode(), int(cli::kExitOutput));
    const QByteArray err = process.readAllStandardError();
    QCOMPARE(err.count("write error: "), said ? 1 : 0);
    // Nothing printed went down the line instead.
    const QByteArray onLine = pty.readSentSoFar();
    // Some rows do open the port and send read-id first, so that exact frame is allowed; one byte
    // of printed text beside it would fail.
    QVERIFY(onLine.isEmpty()
            || onLine == QByteArray::fromHex(frameHex(frames::readIdFrame(1)).toLatin1()));
}

void TestCliLine::usageErrorRecords()
{
    // A command-line fault has no line; a script's names its line.
    QTemporaryFile script;
    QVERIFY(script.open());
    script.write("reset\nblink\n");
    QVERIFY(script.flush());
    // An undefined line stands for "no such key": value() gives the same for a key that is
    // missing, so one comparison serves both kinds of case.
    const struct {
        QStringList arguments;
        QJsonValue line;
    } cases[] = {
        {{"--json", "blink"}, QJsonValue(QJsonValue::Undefined)},
        {{"--json", "--com", "999", "reset"}, QJsonValue(QJsonValue::Undefined)},
        {{"--json", "--script", script.fileName()}, QJsonValue(2)},
    };
    for (const auto &c : cases) {
        const CliRun run = runCli(c.arguments);
        QCOMPARE(run.exitCode, int(cli::kExitUsage));
        QString fault;
        const QList<QJsonObject> records = jsonLines(run, &fault);
        QVERIFY2(fault.isEmpty(), qPrintable(fault));
        QCOMPARE(records.size(), 1);
        const QJsonObject error = records[0].value("error").toObject();
        QCOMPARE(error.value("status").toInt(), int(cli::kExitUsage));
        QCOMPARE(error.value("line"), c.line);
        // Looks at the keys themselves as well, so that a command-line fault has no "line" at all.
        QCOMPARE(error.keys().contains("line"), !c.line.isUndefined());
    }
}

// Supplies main() with the application object that the window's widgets need. The moc output is
// included after it because the class with Q_OBJECT is declared in this source file, not in a
// header.
QTEST_MAIN(TestCliLine)
#include "tst_cli_line.moc"
