// SPDX-FileCopyrightText: 2026 the alarm-tester authors
//
// SPDX-License-Identifier: MIT

// The programs' command lines: --help and --version answered on standard
// output without a display, and every bad option or argument refused with
// status 2 before the program does anything else.
#include <QFile>
#include <QProcess>
#include <QRegularExpression>
#include <QTemporaryDir>
#include <QTest>
#include <csignal>

namespace {
// Runs the built programs as child processes and judges them from outside, by exit status and by
// what they write. The rows of answers_data() each give a program, its arguments, the status and a
// pattern for either output stream; answers() runs one row. windowEndsOnEndSignals() instead
// starts the window program, polls catches() until the program handles the signal, sends it and
// expects a normal exit. Children get a fresh runtime directory. kWaitMs, 10 seconds, limits the
// wait for a handler and the wait for an exit.
constexpr int kWaitMs = 10000;

// Whether process pid catches signal now, from its SigCgt mask.
bool catches(qint64 pid, int signal)
{
    // A process that has ended and been reaped has no such file, so the answer for it is false
    // rather than an error.
    QFile status(QStringLiteral("/proc/%1/status").arg(pid));
    if (!status.open(QIODevice::ReadOnly))
        return false;
    // Files under /proc report a size of 0, which makes atEnd() useless here. The loop runs until
    // readLine() returns nothing; even a blank line would still hold its newline.
    for (QByteArray line = status.readLine(); !line.isEmpty(); line = status.readLine()) {
        if (line.startsWith("SigCgt:"))
            return (line.mid(7).trimmed().toULongLong(nullptr, 16) >> (signal - 1)) & 1;
    }
    return false;
}
} // namespace

class TestCommandLines : public QObject
{
    Q_OBJECT

private slots:
    void answers_data();
    void answers();
    void windowEndsOnEndSignals_data();
    void windowEndsOnEndSignals();
};

void TestCommandLines::answers_data()
{
    QTest::addColumn<QString>("program");
    QTest::addColumn<QStringList>("arguments");
    QTest::addColumn<int>("status");
    QTest::addColumn<QString>("out"); // pattern for standard output
    QTest::addColumn<QString>("err"); // pattern for standard error

    const QString tester = QStringLiteral(ALARM_TESTER);
    const QString sim = QStringLiteral(ALARM_SIM);
    // Unescaped, the dots of a version would match any character: 1.2 would also accept 1x2.
    const QString version = QRegularExpression::escape(QStringLiteral(ALARM_VERSION));
    const QString helpEnd = QStringLiteral("-v, --version +Show the version and exit.\n$");
    const QString none = QStringLiteral("^$");
    const QString hint = QStringLiteral("\nTry '%1 --help' for the options.\n$");

    QTest::newRow("tester --version")
        << tester << QStringList{"--version"} << 0 << "^alarm-tester " + version + "\n$" << none;
    QTest::newRow("tester -v") << tester << QStringList{"-v"} << 0
                               << "^alarm-tester " + version + "\n$" << none;
    // The version line must follow the -h line directly, so another option between them fails this
    // row. \S* accepts a path before the program's name.
    QTest::newRow("tester --help")
        << tester << QStringList{"--help"} << 0
        << "^Usage: \\S*alarm-tester \\[options\\]\nBench tester.*\n\nOptions:\n"
           " +-h, --help +Show this help and exit.\n +"
            + helpEnd
        << none;
    QTest::newRow("tester -h") << tester << QStringList{"-h"} << 0 << helpEnd << none;
    QTest::newRow("tester unknown option")
        << tester << QStringList{"--com", "1"} << 2 << none
        << "^alarm-tester: Unknown option 'com'." + hint.arg("alarm-tester");
    QTest::newRow("tester argument")
        << tester << QStringList{"COM1"} << 2 << none
        << "^alarm-tester: unexpected argument 'COM1'" + hint.arg("alarm-tester");
    // A bad option outweighs --help: status 2, and no help on standard output.
    QTest::newRow("tester help with an unknown option")
        << tester << QStringList{"--help", "--bogus"} << 2 << none << "Unknown option 'bogus'";

    QTest::newRow("sim --version")
        << sim << QStringList{"--version"} << 0 << "^alarm-sim " + version + "\n$" << none;
    QTest::newRow("sim --help") << sim << QStringList{"--help"} << 0
                                << "^Usage: \\S*alarm-sim \\[options\\]\nA virtual alarm.*"
                                   "\n +--com <N> +Port number.*\n +--flood .*"
            + helpEnd << none;
    QTest::newRow("sim unknown option")
        << sim << QStringList{"--bogus"} << 2 << none
        << "^alarm-sim: Unknown option 'bogus'." + hint.arg("alarm-sim");
    QTest::newRow("sim option without its value")
        << sim << QStringList{"--com"} << 2 << none << "^alarm-sim: Missing value after '--com'";
    QTest::newRow("sim port out of range")
        << sim << QStringList{"--com", "129"} << 2 << none << "--com takes a number from 1 to 128";
    QTest::newRow("sim address not a number")
        << sim << QStringList{"--address", "x1"} << 2 << none << "--address takes a number";
    // Numbers are ASCII digits, as alarm-cli takes them.
    QTest::newRow("sim port with a sign")
        << sim << QStringList{"--com", "+5"} << 2 << none << "--com takes a number from 1 to 128";
    // strtol and QString::toInt skip a leading blank and would read 5, so such a conversion alone
    // is not enough to pass this row.
    QTest::newRow("sim port after a blank")
        << sim << QStringList{"--com", " 5"} << 2 << none << "--com takes a number from 1 to 128";
    // QChar::isDigit() is true for this character as well, so a check by Unicode class would let
    // it through.
    QTest::newRow("sim full-width port") << sim << QStringList{"--com", QString::fromUtf8("５")}
                                         << 2 << none << "--com takes a number";
    QTest::newRow("sim rate with a sign")
        << sim << QStringList{"--baud", "+9600"} << 2 << none << "--baud takes one of";
    // --split takes no value, which leaves the 7 as an argument of its own.
    QTest::newRow("sim argument") << sim << QStringList{"--split", "7"} << 2 << none
                                  << "^alarm-sim: unexpected argument '7'" + hint.arg("alarm-sim");

    // alarm-cli's messages are its own, in English and Chinese.
    const QString cli = QStringLiteral(ALARM_CLI);
    const QString cliVersion = "^alarm-cli " + version + "\n$";
    for (const char *spelling : {"--version", "-v", "-V"})
        QTest::addRow("cli %s", spelling)
            << cli << QStringList{spelling} << 0 << cliVersion << none;
    const QString cliHelp = QStringLiteral(
        "^Usage: \\S*alarm-cli \\[options\\] .*\n\nOptions:\n +--com <N> .*"
        "\n +-h, --help +Show this help and exit\\.\n +-v, -V, --version +Show the version and "
        "exit\\.\n.*\nExit status: .*written\\.\n$");
    QTest::newRow("cli --help") << cli << QStringList{"--help"} << 0 << cliHelp << none;
    // Help wins over the command before it: the output is the help text and the status 0.
    QTest::newRow("cli -h after a command")
        << cli << QStringList{"reset", "-h"} << 0 << cliHelp << none;
    QTest::newRow("cli unknown option")
        << cli << QStringList{"--bogus"} << 2 << none
        << "^alarm-cli: unknown option '--bogus' / 未知选项 '--bogus'\n$";
    QTest::newRow("cli option without its value")
        << cli << QStringList{"reset", "--com"} << 2 << none
        << "^alarm-cli: --com needs a value / --com 缺少取值\n$";
    QTest::newRow("cli no command")
        << cli << QStringList{"-q"} << 2 << none << "^alarm-cli: no command given \\(see --help\\)";
}

void TestCommandLines::answers()
{
    QFETCH(QString, program);
    QFETCH(QStringList, arguments);
    QFETCH(int, status);
    QFETCH(QString, out);
    QFETCH(QString, err);

    // No display to be had, and a private link directory: a program that
    // went on to run would fail or publish nowhere that matters.
    QTemporaryDir runtime;
    QVERIFY(runtime.isValid());
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    // Qt aborts a GUI application whose platform plugin it cannot find. A program that built one
    // before answering would show up as a crash at the exit status check.
    env.insert(QStringLiteral("QT_QPA_PLATFORM"), QStringLiteral("no-such-platform"));
    env.insert(QStringLiteral("XDG_RUNTIME_DIR"), runtime.path());
    env.insert(QStringLiteral("LC_ALL"), QStringLiteral("C.UTF-8"));
    QProcess process;
    process.setProcessEnvironment(env);
    process.start(program, arguments);
    QVERIFY(process.waitForStarted());
    if (!process.waitForFinished(kWaitMs)) {
        // QFAIL returns from the function, so the child has to be ended and reaped first.
        process.kill();
        process.waitForFinished();
        QFAIL("the program went on running");
    }
    const QString gotOut = QString::fromUtf8(process.readAllStandardOutput());
    const QString gotErr = QString::fromUtf8(process.readAllStandardError());
    // exitCode() means something only after a normal exit, so a crash is ruled out first.
    QCOMPARE(process.exitStatus(), QProcess::NormalExit);
    QVERIFY2(
        process.exitCode() == status,
        qPrintable(QStringLiteral("status %1, stderr: %2").arg(process.exitCode()).arg(gotErr)));
    // The pattern is searched for anywhere in the text, so only ^ and $ tie it to the start or
    // end. The option lets .* run across lines.
    const auto matches = [](const QString &pattern, const QString &text) {
        return QRegularExpression(pattern, QRegularExpression::DotMatchesEverythingOption)
            .match(text)
            .hasMatch();
    };
    QVERIFY2(matches(out, gotOut), qPrintable(QStringLiteral("stdout: ") + gotOut));
    QVERIFY2(matches(err, gotErr), qPrintable(QStringLiteral("stderr: ") + gotErr));
}

// The window's program ends as 退出 does on SIGTERM, SIGINT and SIGHUP:
// status 0, not killed by the signal. (What it does with an open port is
// tst_end_signals'.)
void TestCommandLines::windowEndsOnEndSignals_data()
{
    QTest::addColumn<int>("signal");
    QTest::newRow("SIGTERM") << int(SIGTERM);
    QTest::newRow("SIGINT") << int(SIGINT);
    QTest::newRow("SIGHUP") << int(SIGHUP);
}

// The order matters: a signal sent before the handler is installed would kill the window by its
// default action and fail the test for the wrong reason.
void TestCommandLines::windowEndsOnEndSignals()
{
    QFETCH(int, signal);
    QTemporaryDir runtime;
    QVERIFY(runtime.isValid());
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    env.insert(QStringLiteral("QT_QPA_PLATFORM"), QStringLiteral("offscreen"));
    env.insert(QStringLiteral("XDG_RUNTIME_DIR"), runtime.path());
    QProcess window;
    window.setProcessEnvironment(env);
    window.start(QStringLiteral(ALARM_TESTER), QStringList());
    QVERIFY(window.waitForStarted());
    // Once it has its handler in place, the signal is the window's to take.
    QTRY_VERIFY_WITH_TIMEOUT(
        catches(window.processId(), signal) || window.state() == QProcess::NotRunning, kWaitMs);
    // The wait above also ends when the window has stopped. processId() is then 0, and kill() with
    // 0 would signal this test's whole process group, so the test must stop here.
    QCOMPARE(window.state(), QProcess::Running);
    QCOMPARE(::kill(pid_t(window.processId()), signal), 0);
    if (!window.waitForFinished(kWaitMs)) {
        window.kill();
        window.waitForFinished();
        QFAIL("the window went on running");
    }
    QCOMPARE(window.exitStatus(), QProcess::NormalExit);
    QCOMPARE(window.exitCode(), 0);
}

QTEST_GUILESS_MAIN(TestCommandLines)
#include "tst_command_lines.moc"
