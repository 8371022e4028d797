// SPDX-FileCopyrightText: 2026 the alarm-tester authors
//
// SPDX-License-Identifier: MIT

// alarm-cli on a real pseudo-terminal: it puts on the line exactly what the
// window's buttons put there, and bad input opens nothing and sends nothing.
#include <QRadioButton>
#include <QScrollBar>
#include <QTemporaryFile>
#include <QTest>
#include <sys/inotify.h>
#include <unistd.h>

#include "../ui/windowfixture.h"
#include "cli/script.h"
#include "clirun.h"
#include "support/difference.h"

namespace {
QPushButton *button(ui::Controls &c, const QString &name)
{
    const int index = name.section('(', 1).chopped(1).toInt();
    return name.startsWith("SG_Cmd") ? c.SG_Cmd[index] : c.V2_Cmd[index];
}

// The window's caption for a command line's command.
QString captionOf(const QStringList &words)
{
    for (const cli::ModeInfo &m : cli::modeTable()) {
        if (words.size() == 2 && words[0] == "mode" && words[1] == QLatin1String(m.name))
            return QString::fromUtf8(m.caption);
    }
    for (const cli::CommandInfo &c : cli::commandTable()) {
        if (words.value(0) == QLatin1String(c.name))
            return QString::fromUtf8(c.caption);
    }
    return {};
}

// Sees every open of a line's device node (a port restores the line's
// settings when it closes, so they cannot tell).
class OpenWatch
{
public:
    explicit OpenWatch(const QString &path) : m_fd(::inotify_init1(IN_NONBLOCK | IN_CLOEXEC))
    {
        ::inotify_add_watch(m_fd, QFile::encodeName(path).constData(), IN_OPEN);
    }
    ~OpenWatch() { ::close(m_fd); }
    OpenWatch(const OpenWatch &) = delete;
    OpenWatch &operator=(const OpenWatch &) = delete;

    // Whether it was opened since the last call.
    bool opened()
    {
        char events[4096];
        bool any = false;
        while (::read(m_fd, events, sizeof events) > 0)
            any = true;
        return any;
    }

private:
    int m_fd;
};
} // namespace

class TestCliLine : public QObject
{
    Q_OBJECT
private slots:
    void sameBytesAsTheWindow_data();
    void sameBytesAsTheWindow();
    void badInputOpensNothing_data();
    void badInputOpensNothing();
    void dryRunOpensNothing();
};

void TestCliLine::sameBytesAsTheWindow_data()
{
    QTest::addColumn<QString>("button");
    QTest::addColumn<QStringList>("command");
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
    for (int k = 0; k < 15; ++k)
        c.VS_ID[k + 1]->setValue(id[k].digitValue());
    c.Txt_Opt[6]->click();
    QCOMPARE(::button(c, button)->text(), captionOf(command));
    QTest::mouseClick(::button(c, button), Qt::LeftButton);
    const QByteArray fromWindow = f.pty.readUntilQuiet();
    QVERIFY(!fromWindow.isEmpty());

    // alarm-cli on COM2 of the same link directory.
    testsupport::Pty line;
    QVERIFY(f.links.link(2, line.slavePath()));
    const CliRun run = runCli(QStringList{"--com", "2", "--address", "37", "--wait", "0"} + command
                              + QStringList{"--expect", "none"});
    QCOMPARE(run.exitCode, 0);
    const QByteArray fromCli = line.readUntilQuiet();
    QVERIFY2(fromCli == fromWindow, qPrintable(testsupport::difference(fromCli, fromWindow)));
    // Its line shows the frame as the window's send text does.
    QCOMPARE(run.outLines().size(), 1);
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
    QTest::newRow("two ports") << QStringList{"--device", "/dev/null"} << ""
                               << "not both" << 0;
    QTest::newRow("unknown script line")
        << QStringList{} << "# one unit\nmode flash\nexpect echo\n\nblink twice\nreset\n"
        << "unknown command 'blink'" << 5;
    QTest::newRow("bad value in a script") << QStringList{} << "mode flash\nset-id 123\n"
                                           << digits15 << 2;
    QTest::newRow("script and commands") << QStringList{"reset"} << "mode flash\n"
                                         << "not both" << 0;
}

void TestCliLine::badInputOpensNothing()
{
    QFETCH(QStringList, arguments);
    QFETCH(QString, script);
    QFETCH(QString, message);
    QFETCH(int, line);

    testsupport::PortLinks links;
    testsupport::Pty pty;
    QVERIFY(links.link(1, pty.slavePath()));
    OpenWatch watch(pty.slavePath());
    QTemporaryFile file;
    QStringList all{"--com", "1"};
    if (!script.isEmpty()) {
        QVERIFY(file.open());
        file.write(script.toUtf8());
        file.flush();
        all << "--script" << file.fileName();
    } else {
        all << "mode"
            << "flash"; // a good command before the bad one
    }
    const CliRun run = runCli(all + arguments);
    QCOMPARE(run.exitCode, 2);
    QVERIFY(run.out.isEmpty());
    const QString err = QString::fromUtf8(run.err);
    QVERIFY2(err.contains(message), qPrintable(err));
    QVERIFY2(err.startsWith(line ? QString("alarm-cli: line %1: ").arg(line) : "alarm-cli: "),
             qPrintable(err));
    if (line)
        QVERIFY2(err.contains(QString("第 %1 行").arg(line)), qPrintable(err));
    QVERIFY2(err.contains(" / "), qPrintable(err)); // English, then Chinese
    QVERIFY(!watch.opened());
    QCOMPARE(pty.readUntilQuiet(50), QByteArray());

    // The same line is opened by a good run: the check above can see it.
    QCOMPARE(runCli({"--com", "1", "--wait", "0", "reset", "--expect", "none"}).exitCode, 0);
    QVERIFY(watch.opened());
    QCOMPARE(pty.readUntilQuiet(50), QByteArray::fromHex("A00ACC0A"));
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
    QCOMPARE(run.out, QByteArray("mode sound2: FE10001A000105C0D4\nread-params: A00AAA0A\n"));
    QVERIFY(!watch.opened());
    QCOMPARE(pty.readUntilQuiet(50), QByteArray());
}

QTEST_MAIN(TestCliLine)
#include "tst_cli_line.moc"
