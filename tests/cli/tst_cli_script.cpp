// SPDX-FileCopyrightText: 2026 the alarm-tester authors
//
// SPDX-License-Identifier: MIT

// alarm-cli's core without a port: which frame each command builds, how
// scripts and expectations are read, and what is printed.
#include <QBuffer>
#include <QFile>
#include <QJsonDocument>
#include <QJsonObject>
#include <QRegularExpression>
#include <QTest>

#include "cli/grammar.h"
#include "cli/options.h"
#include "cli/plan.h"
#include "cli/report.h"
#include "cli/timing.h"
#include "protocol/commands.h"
#include "protocol/hex.h"
#include "support/commandframes.h"

namespace {
// The literals in these tests are compared as strings, so they have to match what hexBytes writes:
// upper-case digits with no separators.
QString hexOf(const protocol::Bytes &bytes)
{
    return QString::fromStdString(protocol::hexBytes(bytes));
}
// The builders in frames return a frame without its checksum, while a planned step's sent bytes
// include it. The checksum is added here so the two can be compared.
QString framed(const protocol::Bytes &frame)
{
    return hexOf(protocol::withChecksum(frame));
}

// Steps for a command line, or the usage message that stops it.
struct Built {
    // Stays empty whenever error is set, so a test must check error before it indexes or calls
    // back().
    std::vector<cli::Step> steps;
    std::optional<cli::Message> error;
};
// Copies the steps out of the plan, because the planner that owns it is a local of the calling
// helper and is gone once that helper returns.
void shown(const cli::Plan &plan, Built &built)
{
    for (std::size_t k = 0; k < plan.size(); ++k)
        built.steps.push_back(plan.step(k));
}
// Runs the same two stages for every command-line test: parseArguments splits options from
// commands, then the planner turns each command into steps. A fault from either stage ends up in
// the one error field.
Built fromArguments(const QStringList &arguments)
{
    Built built;
    cli::Options options;
    std::vector<cli::CommandText> commands;
    built.error = cli::parseArguments(arguments, options, commands);
    // The planner is created only after the whole line is parsed. That is how an --address
    // standing behind a command still applies to that command.
    cli::Planner planner(options.address);
    for (const cli::CommandText &command : commands) {
        // Once an error is set no further command is added, so the first fault is the one kept and
        // a later one cannot replace it.
        if (!built.error)
            built.error = planner.add(command);
    }
    if (!built.error)
        shown(planner.plan(), built);
    return built;
}
// Puts script text through readScript from memory instead of a file. The reader fills the planner
// itself, so address is only the starting address, which a directive in the script can change.
Built fromScript(const QString &text, int address = 1)
{
    Built built;
    // QBuffer works on this array through a pointer and does not copy it, so the array needs a
    // name and must outlive the buffer.
    QByteArray bytes = text.toUtf8();
    QBuffer in(&bytes);
    // Opened without QIODevice::Text, so a "\r\n" in a test script reaches readScript unchanged
    // and the reader itself has to cope with it.
    in.open(QIODevice::ReadOnly);
    cli::Planner planner(address);
    built.error = cli::readScript(in, planner);
    if (!built.error)
        shown(planner.plan(), built);
    return built;
}
} // namespace

class TestCliScript : public QObject
{
    Q_OBJECT
private slots:
    // Qt Test runs the private slots as tests. A slot ending in _data is not a test of its own: it
    // fills the table for the slot of the same name, which then runs once per row.
    void commandBuildsItsFrame_data();
    void commandBuildsItsFrame();
    void optionsAnywhereOneExpectationEach();
    void optionSpellings_data();
    void optionSpellings();
    void scriptLinesCommentsAndExpectations();
    void scriptLineEnds_data();
    void scriptLineEnds();
    void expectationKinds_data();
    void expectationKinds();
    void printedLines();
    void helpAndManualNameEveryCommand();
    void completionListsTheCommandTable();
    void manualListsTheCommandTable();
    void directivesChangeWhatFollows();
    void quotedWords_data();
    void quotedWords();
    void gapFollowsTheRate();
};

// The rows come in two groups. The first compares with literal frames, so an error shared by
// planner and builders would still show. The second compares with the shared builders at address
// 37, passed as "037": the leading zero must be read as decimal, since octal would give 31.
void TestCliScript::commandBuildsItsFrame_data()
{
    using namespace protocol;
    using namespace frames;
    // QFETCH finds a column by its name and type, so both must agree with the fetches in
    // commandBuildsItsFrame.
    QTest::addColumn<QStringList>("arguments");
    QTest::addColumn<QString>("sent");

    // Send texts the window shows at address 001, known independently.
    QTest::newRow("mode off") << QStringList{"mode", "off"} << "0110001A0001000FD8";
    QTest::newRow("mode flash-sound1")
        << QStringList{"mode", "flash-sound1"} << "0110001A000101CE18";
    // The address is the frame's first byte, so 254 appears as FE where the rows at address 1
    // start with 01.
    QTest::newRow("mode sound2 at 254")
        << QStringList{"--address", "254", "mode", "sound2"} << "FE10001A000105C0D4";
    QTest::newRow("read-id") << QStringList{"read-id"} << "01013000000F730E";
    // The digits travel as ASCII text: '1' is sent as 31, '2' as 32, and so on up to the final '5'
    // as 35.
    QTest::newRow("set-id counting") << QStringList{"set-id", "123456789012345"}
                                     << "01023000000F313233343536373839303132333435C87A";
    QTest::newRow("read-address") << QStringList{"read-address"} << "0109004000011DDF";
    QTest::newRow("set-address 2") << QStringList{"set-address", "2"} << "010800400001029F19";
    QTest::newRow("set-baud 9600") << QStringList{"set-baud", "9600"} << "010800410001035F25";
    QTest::newRow("read-params") << QStringList{"read-params"} << "A00AAA0A";
    QTest::newRow("defaults") << QStringList{"defaults"} << "A00ABB0A";
    // The address option is accepted but leaves no trace in the frame. The same bytes are expected
    // for reset at addresses 2 and 9 in other tests.
    QTest::newRow("reset at 37") << QStringList{"--address", "37", "reset"} << "A00ACC0A";

    // Every command at a non-default address: the frame the shared builders give.
    const QStringList at37{"--address", "037"};
    const struct {
        const char *name;
        Mode mode;
    } modes[] = {{"off", Mode::Off},
                 {"flash", Mode::Flash},
                 {"sound1", Mode::Sound1},
                 {"sound2", Mode::Sound2},
                 {"flash-sound1", Mode::FlashSound1},
                 {"flash-sound2", Mode::FlashSound2}};
    // addRow formats the name like printf, which gives each mode a row name of its own.
    for (const auto &m : modes)
        QTest::addRow("mode %s at 37", m.name)
            << at37 + QStringList{"mode", m.name} << framed(setModeFrame(37, m.mode));
    QTest::newRow("read-address at 37")
        << at37 + QStringList{"read-address"} << framed(readAddressFrame(37));
    QTest::newRow("set-address 200 at 37")
        << at37 + QStringList{"set-address", "200"} << framed(writeAddressFrame(37, 200));
    QTest::newRow("read-id at 37") << at37 + QStringList{"read-id"} << framed(readIdFrame(37));
    // The builder takes digit values while the command line takes characters, so this row also
    // covers the conversion from text to digits.
    const IdDigits e = {2, 7, 1, 8, 2, 8, 1, 8, 2, 8, 4, 5, 9, 0, 4};
    QTest::newRow("set-id at 37") << at37 + QStringList{"set-id", "271828182845904"}
                                  << framed(writeIdFrame(37, e));
    // The command is given the rate itself, but the frame carries its index in kBaudRates.
    // Reordering that table would therefore change what is sent.
    for (int code = 0; code < 8; ++code)
        QTest::addRow("set-baud %d at 37", kBaudRates[code])
            << at37 + QStringList{"set-baud", QString::number(kBaudRates[code])}
            << framed(writeBaudFrame(37, static_cast<std::uint8_t>(code)));
}

void TestCliScript::commandBuildsItsFrame()
{
    QFETCH(QStringList, arguments);
    QFETCH(QString, sent);
    const Built built = fromArguments(arguments);
    // The conditional is needed because the message expression may be evaluated even when the
    // check passes, and then there is no error to dereference.
    QVERIFY2(!built.error, qPrintable(built.error ? cli::formatMessage(*built.error) : QString()));
    // A failed check leaves the function, so the lines below can index step 0.
    QCOMPARE(built.steps.size(), std::size_t(1));
    QCOMPARE(hexOf(built.steps[0].sent), sent);
    // Only the fixed maintenance sequences carry no address.
    QCOMPARE(built.steps[0].address.has_value(), !sent.startsWith("A00A"));
}

void TestCliScript::optionsAnywhereOneExpectationEach()
{
    // The address holds for every command, wherever it is given; --expect
    // belongs to the command before it.
    const Built built = fromArguments({"read-address", "--expect=none", "--address=9", "read-id",
                                       "--json", "reset", "--expect", "A00ACC0A"});
    QVERIFY(!built.error);
    QCOMPARE(built.steps.size(), std::size_t(3));
    // --address=9 stands after read-address on the line, yet that command's frame must already
    // carry 9.
    QCOMPARE(hexOf(built.steps[0].sent), framed(frames::readAddressFrame(9)));
    // "none" is stored as an expectation of zero bytes. That differs from an empty optional, as in
    // the next check, which means that no --expect was given for the step.
    QCOMPARE(built.steps[0].expected, protocol::Bytes{});
    QCOMPARE(built.steps[1].expected.has_value(), false);
    QCOMPARE(hexOf(*built.steps[2].expected), QString("A00ACC0A"));

    // A second --expect for the same command is refused. It does not override the first, unlike a
    // repeated --com, where the last value holds.
    const Built twice = fromArguments({"reset", "--expect", "echo", "--expect", "none"});
    QVERIFY(twice.error);
    QVERIFY(twice.error->english.contains("one expectation"));
}

// Each row gives either a fault or a result. When fault is filled, set and words are left empty
// and are not compared.
void TestCliScript::optionSpellings_data()
{
    QTest::addColumn<QStringList>("arguments");
    QTest::addColumn<QString>("fault"); // part of the English message; empty: none
    // Five numbers in the order the test prints them. "1 0 0 0 0" means nothing was changed: the
    // port defaults to 1 and the four switches to off.
    QTest::addColumn<QString>("set");   // what the options hold, as "com json quiet help version"
    QTest::addColumn<QStringList>("words"); // each command's words, joined by blanks

    const QStringList reset{"reset"};
    QTest::newRow("-V") << QStringList{"-V"} << ""
                        << "1 0 0 0 1" << QStringList{};
    QTest::newRow("-v") << QStringList{"-v"} << ""
                        << "1 0 0 0 1" << QStringList{};
    QTest::newRow("--version") << QStringList{"--version"} << ""
                               << "1 0 0 0 1" << QStringList{};
    QTest::newRow("-h after a command") << QStringList{"reset", "-h"} << ""
                                        << "1 0 0 1 0" << reset;
    QTest::newRow("-q before a command") << QStringList{"-q", "reset"} << ""
                                         << "1 0 1 0 0" << reset;
    QTest::newRow("--quiet after it") << QStringList{"reset", "--quiet"} << ""
                                      << "1 0 1 0 0" << reset;
    QTest::newRow("value after =") << QStringList{"--com=7", "--json", "reset"} << ""
                                   << "7 1 0 0 0" << reset;
    // Later values replace earlier ones, so 9 remains. Each value is still checked as it is read,
    // which is why --com=200 followed by --com=5 is refused further down.
    QTest::newRow("the last value holds") << QStringList{"--com", "2", "reset", "--com", "9"} << ""
                                          << "9 0 0 0 0" << reset;
    // A command's argument and an option's value are the next word, whatever it looks like.
    QTest::newRow("argument that looks like an option")
        << QStringList{"set-address", "--json"} << ""
        << "1 0 0 0 0" << QStringList{"set-address --json"};
    // --json is consumed as the device name, so the json switch stays 0 and only reset is left as
    // a command.
    QTest::newRow("value that looks like an option")
        << QStringList{"--device", "--json", "reset"} << ""
        << "1 0 0 0 0" << reset;
    QTest::newRow("after --, words are commands")
        << QStringList{"reset", "--", "-q"} << "unknown command '-q'"
        << "" << QStringList{};
    QTest::newRow("short options combine") << QStringList{"-qV"} << ""
                                           << "1 0 1 0 1" << QStringList{};
    QTest::newRow("combined after --")
        << QStringList{"reset", "--", "-qV"} << "unknown command '-qV'"
        << "" << QStringList{};
    QTest::newRow("help among the letters") << QStringList{"-qh"} << ""
                                            << "1 0 1 1 0" << QStringList{};
    // One unknown letter disqualifies the whole cluster: the q is not applied on its own, and the
    // word is treated as a command and reported in full.
    QTest::newRow("an unknown letter in a cluster")
        << QStringList{"-qx", "reset"} << "unknown command '-qx'"
        << "" << QStringList{};
    // Two leading dashes always make a word an option, so the fault says "unknown option", whereas
    // a word with one dash that does not fit is called an unknown command.
    QTest::newRow("no short spelling with two dashes")
        << QStringList{"--q", "reset"} << "unknown option '--q'"
        << "" << QStringList{};
    QTest::newRow("no long spelling with one dash")
        << QStringList{"-quiet", "reset"} << "unknown command '-quiet'"
        << "" << QStringList{};
    QTest::newRow("a switch with a value")
        << QStringList{"--quiet=yes", "reset"} << "--quiet takes no value"
        << "" << QStringList{};
    QTest::newRow("a value missing at the end")
        << QStringList{"reset", "--com"} << "--com needs a value"
        << "" << QStringList{};
    // Parsing goes on after --help, so a mistake later on the line is still reported.
    QTest::newRow("help does not hide a bad option")
        << QStringList{"--help", "--fast"} << "unknown option '--fast'"
        << "" << QStringList{};
    // Faults are reported in the order they stand, and every value is checked.
    QTest::newRow("bad value, then a bad command")
        << QStringList{"--com", "999", "blink"} << "--com takes"
        << "" << QStringList{};
    QTest::newRow("bad command, then a bad value")
        << QStringList{"blink", "--com", "999"} << "unknown command 'blink'"
        << "" << QStringList{};
    QTest::newRow("bad value, then a bad option")
        << QStringList{"--wait", "x", "--fast"} << "--wait takes"
        << "" << QStringList{};
    QTest::newRow("a bad value overridden")
        << QStringList{"--com=200", "--com=5", "reset"} << "--com takes"
        << "" << QStringList{};
}

void TestCliScript::optionSpellings()
{
    QFETCH(QStringList, arguments);
    QFETCH(QString, fault);
    QFETCH(QString, set);
    QFETCH(QStringList, words);
    cli::Options options;
    std::vector<cli::CommandText> commands;
    // Calls parseArguments directly, without a planner. A row such as "set-address --json" can
    // therefore pass here, although its argument is no address: only the splitting into words is
    // tested.
    const auto error = cli::parseArguments(arguments, options, commands);
    if (!fault.isEmpty()) {
        QVERIFY2(error, qPrintable(fault));
        QVERIFY2(error->english.contains(fault), qPrintable(error->english));
        return;
    }
    QVERIFY2(!error, qPrintable(error ? cli::formatMessage(*error) : QString()));
    // The switches are turned into int so that they print as 0 or 1, and one string comparison
    // then covers all five options and shows them together on failure.
    QCOMPARE(QString("%1 %2 %3 %4 %5")
                 .arg(options.com)
                 .arg(int(options.json))
                 .arg(int(options.quiet))
                 .arg(int(options.help))
                 .arg(int(options.version)),
             set);
    QStringList got;
    for (const cli::CommandText &command : commands)
        got << command.words.join(' ');
    QCOMPARE(got, words);
}

void TestCliScript::scriptLineEnds_data()
{
    QTest::addColumn<QByteArray>("script");
    QTest::addColumn<int>("steps"); // the steps planned, or -1: refused
    // For a planned script this is the line of the last command, not of an expectation below it:
    // "read-id\nexpect none" gives 1.
    QTest::addColumn<int>("line");  // the last step's line, or the line a refusal names
    // "reset" takes 5 bytes, so padding with kLongestLine - 5 blanks gives a line of exactly the
    // limit. The blanks at the end must not change the command.
    const QByteArray longest = "reset" + QByteArray(cli::kLongestLine - 5, ' ');
    // The newline does not count towards the limit, so a line of kLongestLine bytes followed by
    // "\n" is accepted.
    QTest::newRow("a line of the longest") << longest + "\n" << 1 << 1;
    QTest::newRow("the longest, last and without newline") << "reset\n" + longest << 2 << 2;
    QTest::newRow("a byte longer") << "reset\n" + longest + " \n" << -1 << 2;
    QTest::newRow("last line without newline") << QByteArray("reset\nread-id") << 2 << 2;
    QTest::newRow("last expectation without newline")
        << QByteArray("read-id\nexpect none") << 1 << 1;
    QTest::newRow("a bad last line without newline") << QByteArray("reset\nblink") << -1 << 2;
}

void TestCliScript::scriptLineEnds()
{
    QFETCH(QByteArray, script);
    QFETCH(int, steps);
    QFETCH(int, line);
    const Built built = fromScript(QString::fromUtf8(script));
    // -1 cannot be a step count, so it marks a refusal; line then holds the line the error must
    // name.
    if (steps < 0) {
        QVERIFY(built.error);
        QCOMPARE(built.error->line, line);
        return;
    }
    QVERIFY2(!built.error, qPrintable(built.error ? cli::formatMessage(*built.error) : QString()));
    QCOMPARE(int(built.steps.size()), steps);
    // The count was compared just before and is at least 1 in these rows, so back() has an element
    // to return.
    QCOMPARE(built.steps.back().line, line);
    if (script.endsWith("expect none"))
        QCOMPARE(built.steps.back().expected, protocol::Bytes{});
}

void TestCliScript::scriptLinesCommentsAndExpectations()
{
    // Mixes the forms a script may use: whole-line and trailing comments, an empty line, an
    // expectation on its own line or behind the command, leading blanks, a tab as separator, and
    // both line endings.
    const Built built = fromScript("# commissioning one unit\n"
                                   "\n"
                                   "set-id 000000000000042   # the label's number\n"
                                   "expect echo\n"
                                   "  read-id\t--expect none\r\n"
                                   "mode flash\n",
                                   5);
    QVERIFY(!built.error);
    QCOMPARE(built.steps.size(), std::size_t(3));
    // The stored command text ends at the last word: the trailing comment and the blanks before it
    // are gone.
    QCOMPARE(built.steps[0].command, QString("set-id 000000000000042"));
    // Comments and empty lines are counted, so the number is the one an editor shows.
    QCOMPARE(built.steps[0].line, 3);
    // "echo" is resolved while planning: the step's own frame, checksum included, becomes the
    // expected bytes.
    QCOMPARE(built.steps[0].expected, built.steps[0].sent);
    QCOMPARE(built.steps[0].sent[0], std::uint8_t(5));
    QCOMPARE(built.steps[1].line, 5);
    QCOMPARE(built.steps[1].expected, protocol::Bytes{});
    QCOMPARE(built.steps[2].line, 6);
    QVERIFY(!built.steps[2].expected);

    // Faults name their line, also when found after reading the whole script.
    const struct {
        const char *script;
        int line;
        const char *english;
    } faults[] = {
        {"mode flash\nexpect echo\nexpect none\n", 3, "one expectation"},
        {"# nothing yet\nexpect echo\n", 2, "follows the command"},
        {"reset\nmode flash read-id\n", 2, "one command per line"},
        {"reset\n\nset-address 255\n", 3, "1 to 254"},
        {"read-id --expect 0A0\n", 1, "hex digit pairs"},
        {"read-id\n# checked below\nexpect 0A0\n", 3, "hex digit pairs"},
        {"address 7\nexpect echo\n", 2, "follows the command"},
        {"reset\nset-baud\n", 2, "needs RATE"},
    };
    for (const auto &fault : faults) {
        const Built bad = fromScript(QString::fromLatin1(fault.script));
        QVERIFY2(bad.error, fault.script);
        QCOMPARE(bad.error->line, fault.line);
        QVERIFY2(bad.error->english.contains(fault.english), qPrintable(bad.error->english));
        QVERIFY(cli::formatMessage(*bad.error)
                    .startsWith(QString("alarm-cli: line %1: ").arg(fault.line)));
        // A message has an English and a Chinese half, and each must name the line.
        QVERIFY(cli::formatMessage(*bad.error).contains(QString(" / 第 %1 行：").arg(fault.line)));
    }
    // A script without any command is an error and does not count as an empty plan that succeeds.
    QVERIFY(fromScript("# only a comment\n\n").error);
}

void TestCliScript::expectationKinds_data()
{
    QTest::addColumn<QString>("expect");
    QTest::addColumn<QString>("bytes"); // what the reply must be, as hex
    QTest::newRow("echo") << "echo"
                          << "0109004000011DDF";
    QTest::newRow("none") << "none"
                          << "";
    // The hex is parsed to bytes and printed again by hexOf, so lower-case input comes back in
    // upper case.
    QTest::newRow("hex, lower case") << "01090040000101dec9"
                                     << "01090040000101DEC9";
}

void TestCliScript::expectationKinds()
{
    QFETCH(QString, expect);
    QFETCH(QString, bytes);
    const Built built = fromArguments({"read-address", "--expect", expect});
    QVERIFY(!built.error);
    QCOMPARE(hexOf(*built.steps[0].expected), bytes);

    const cli::Step &step = built.steps[0];
    // parseHexPairs returns an optional; the literal consists of whole digit pairs, so it can be
    // dereferenced directly.
    const auto reply = *protocol::parseHexPairs("01090040000101DEC9");
    const bool replyMatches = bytes == "01090040000101DEC9";
    // The three outcomes below are a different reply, an echo of the sent frame, and silence after
    // 300 ms. For each kind of expectation exactly one of them must match, so every row checks one
    // true and two false results.
    QCOMPARE(cli::matched(step, {reply, 3}), std::optional<bool>(replyMatches));
    QCOMPARE(cli::matched(step, {step.sent, 3}), std::optional<bool>(expect == "echo"));
    QCOMPARE(cli::matched(step, {protocol::Bytes{}, 300}), std::optional<bool>(expect == "none"));
    // An outcome without received bytes means nothing was sent. The result is then empty, neither
    // true nor false, even though the step has an expectation.
    QCOMPARE(cli::matched(step, {}), std::optional<bool>()); // a dry run checks nothing
}

void TestCliScript::printedLines()
{
    const Built built =
        fromArguments({"--address", "2", "read-address", "--expect", "echo", "reset"});
    QVERIFY(!built.error);
    const cli::Step &read = built.steps[0];
    const cli::Step &reset = built.steps[1];
    const auto reply = *protocol::parseHexPairs("02090040000102ADC8");

    QCOMPARE(cli::textLine(read, {reply, 4}),
             QString("read-address: 0209004000011DEC -> 02090040000102ADC8"));
    // Silence keeps the arrow with nothing behind it, while the dry run below prints no arrow at
    // all. This is how the text output tells the two apart.
    QCOMPARE(cli::textLine(read, {protocol::Bytes{}, 300}),
             QString("read-address: 0209004000011DEC ->"));
    QCOMPARE(cli::textLine(reset, {}), QString("reset: A00ACC0A"));

    const QJsonObject json =
        QJsonDocument::fromJson(cli::jsonLine(read, {reply, 4}).toUtf8()).object();
    QCOMPARE(json.value("command").toString(), QString("read-address"));
    QCOMPARE(json.value("address").toInt(), 2);
    QCOMPARE(json.value("sent").toString(), QString("0209004000011DEC"));
    QCOMPARE(json.value("received").toString(), QString("02090040000102ADC8"));
    QCOMPARE(json.value("expected").toString(), QString("0209004000011DEC"));
    QCOMPARE(json.value("elapsed_ms").toInt(), 4);
    // Compared as a JSON value because toBool() would also give false for null or a missing key.
    // The reply differs from the expected echo, so a real false is required.
    QCOMPARE(json.value("matched"), QJsonValue(false));
    // The output is JSON Lines: a newline inside an object would split it into two records.
    QVERIFY(!cli::jsonLine(read, {reply, 4}).contains('\n'));

    // Reset carries no address, has no expectation and was not sent. Its five fields without a
    // value must be written as null, not left out, so that a script reading the output finds the
    // same keys.
    const QJsonObject dry = QJsonDocument::fromJson(cli::jsonLine(reset, {}).toUtf8()).object();
    for (const char *key : {"address", "received", "expected", "elapsed_ms", "matched"})
        QVERIFY2(dry.contains(key) && dry.value(key).isNull(), key);
}

// The bash completion is static text installed as it is: its lists of
// commands and of modes are the command table's words.
void TestCliScript::completionListsTheCommandTable()
{
    QFile file(QStringLiteral(ALARM_CLI_COMPLETION));
    QVERIFY(file.open(QIODevice::ReadOnly));
    const QString script = QString::fromUtf8(file.readAll());
    // Returns the sorted words of the pattern's first group. If the pattern does not match, the
    // capture is empty and so is the list, which makes the comparison fail.
    const auto wordsOf = [&script](const QString &pattern) {
        const QRegularExpressionMatch match = QRegularExpression(pattern).match(script);
        QStringList words =
            match.captured(1).split(QRegularExpression(QStringLiteral("\\s+")), Qt::SkipEmptyParts);
        words.sort();
        return words;
    };
    QStringList commands;
    // Directives are completed at the same place as commands, so both tables are joined.
    for (const auto *table : {&cli::commandTable(), &cli::directiveTable()}) {
        for (const cli::CommandInfo &c : *table)
            commands << QString::fromLatin1(c.name);
    }
    // scan is offered as a command word but stands in neither table, so it is added by hand.
    commands << QStringLiteral("scan");
    commands.sort();
    QCOMPARE(wordsOf(QStringLiteral("local commands=\"([^\"]*)\"")), commands);
    QStringList modes;
    for (const cli::ModeInfo &m : cli::modeTable())
        modes << QString::fromLatin1(m.name);
    modes.sort();
    // Finds the line holding only the case label "mode)" and takes the first quoted string after
    // it. [^"]* also crosses line ends, so the string need not be on the next line.
    QCOMPARE(wordsOf(QStringLiteral("\\n\\s*mode\\)\\s*\\n[^\"]*\"([^\"]*)\"")), modes);
}

void TestCliScript::manualListsTheCommandTable()
{
    QFile manual(QStringLiteral(ALARM_CLI_MANUAL));
    QVERIFY(manual.open(QIODevice::ReadOnly));
    // In roff a hyphen is written "\-".
    const QString page = QString::fromUtf8(manual.readAll()).replace("\\-", "-");
    const qsizetype from = page.indexOf(".SH COMMANDS");
    // The section ends at the next ".SH". The check below needs such a heading, so COMMANDS cannot
    // be the page's last section.
    const qsizetype to = page.indexOf(".SH", from + 1);
    QVERIFY(from >= 0 && to > from);
    // Each command as the page writes it, its words then its button's
    // caption in brackets: ".BI set-address " NEW" "\fR [设置设备地址]"".
    QStringList listed;
    for (const QString &line : page.mid(from, to - from).split('\n')) {
        if (!line.startsWith(".BR ") && !line.startsWith(".BI "))
            continue;
        // One match is the text up to a bracket plus the caption inside it, so a line that lists
        // several commands yields several matches.
        static const QRegularExpression item(QStringLiteral("([^\\[\\]]*)\\[([^\\]]+)\\]"));
        for (const QRegularExpressionMatch &m : item.globalMatch(line.mid(4))) {
            QString words = m.captured(1);
            // For the example above, the text before the bracket loses its font code and quotes
            // and becomes "set-address  NEW  ". Removing the all-capitals argument and collapsing
            // the blanks leaves "set-address", and the caption is put back behind it.
            words.remove(QStringLiteral("\\fR")).remove('"').remove(',');
            static const QRegularExpression argument(QStringLiteral("\\b[A-Z]+\\b"));
            words.remove(argument);
            listed << words.simplified() + " [" + m.captured(2) + "]";
        }
    }
    listed.sort();
    QStringList table;
    for (const protocol::CommandSpec &spec : protocol::commandSet())
        table << QString::fromStdString(protocol::commandWords(spec)) + " ["
                + QString::fromUtf8(spec.caption) + "]";
    table.sort();
    // Both lists are sorted, so the page may order commands freely, but a missing, extra or
    // repeated entry or a different caption fails.
    QCOMPARE(listed, table);
}

void TestCliScript::helpAndManualNameEveryCommand()
{
    QFile manual(QStringLiteral(ALARM_CLI_MANUAL));
    QVERIFY(manual.open(QIODevice::ReadOnly));
    // In roff a hyphen is written "\-".
    const QString page = QString::fromUtf8(manual.readAll()).replace("\\-", "-");
    const QString help = cli::helpText();
    QStringList words;
    for (const cli::CommandInfo &c : cli::commandTable()) {
        words << QString::fromLatin1(c.name);
        // The caption is a C string and may be empty. An empty one is skipped, as it would be
        // found in any text.
        if (*c.caption)
            words << QString::fromUtf8(c.caption);
    }
    for (const cli::ModeInfo &m : cli::modeTable())
        words << QString::fromLatin1(m.name) << QString::fromUtf8(m.caption);
    // Options have no table to read here, so a new one must be added to this list by hand to be
    // checked.
    for (const char *option : {"--com", "--device", "--baud", "--address", "--wait", "--quiet",
                               "--expect", "--script", "--json", "--dry-run"})
        words << QString::fromLatin1(option);
    for (const cli::CommandInfo &d : cli::directiveTable())
        words << QString::fromLatin1(d.name);
    for (const char *word : {"--gap", "-q", "-V", "--bauds", "--addresses", "--all", "scan",
                             "reply", "valid", "JSON Lines"})
        words << QString::fromLatin1(word);
    for (const QString &word : words) {
        QVERIFY2(help.contains(word), qPrintable(word));
        QVERIFY2(page.contains(word), qPrintable(word));
    }
}

void TestCliScript::directivesChangeWhatFollows()
{
    using namespace protocol;
    using namespace frames;
    const Built built = fromArguments({"--address", "3", "set-address", "14", "--expect", "echo",
                                       "address", "14", "read-address", "--expect", "valid", "baud",
                                       "19200", "read-params", "--", "mode", "off"});
    QVERIFY2(!built.error, qPrintable(built.error ? cli::formatMessage(*built.error) : QString()));
    // "address 14" plans no step of its own and only changes the frames after it, while "baud
    // 19200" does become a step. That makes five: set-address, read-address, baud, read-params and
    // mode.
    QCOMPARE(built.steps.size(), std::size_t(5));
    // set-address is sent to the address in force, 3, with 14 as its data. The planner does not
    // switch by itself: the address directive does that for the commands that follow.
    QCOMPARE(hexOf(built.steps[0].sent), framed(writeAddressFrame(3, 14)));
    QCOMPARE(hexOf(built.steps[1].sent), framed(readAddressFrame(14)));
    QVERIFY(built.steps[1].expect == cli::Expect::Valid);
    // "valid" names no particular bytes, so only the kind is recorded and expected stays empty.
    QVERIFY(!built.steps[1].expected);
    QVERIFY(built.steps[2].kind == cli::Command::Baud);
    QCOMPARE(built.steps[2].rate, 19200);
    // A rate change has no frame. Code that walks the steps must look at kind before it uses sent.
    QVERIFY(built.steps[2].sent.empty());
    QCOMPARE(hexOf(built.steps[4].sent), framed(setModeFrame(14, Mode::Off)));
    QVERIFY(built.steps[4].expect == cli::Expect::Reply); // the default

    // The same in a script; an expectation cannot follow a directive.
    const Built script = fromScript("address 9\nread-id\nbaud 1200\nexpect none\n");
    QVERIFY(script.error);
    QCOMPARE(script.error->line, 4);
    QVERIFY(script.error->english.contains("follows the command"));
    const Built options = fromArguments({"--", "--json"});
    QVERIFY(options.error);
    QVERIFY(options.error->english.contains("unknown command '--json'"));
}

void TestCliScript::quotedWords_data()
{
    QTest::addColumn<QString>("word");
    QTest::addColumn<QString>("quoted");
    QTest::newRow("plain") << "blink"
                           << "blink";
    QTest::newRow("escape sequence") << "\x1b[2J"
                                     << "\\x1b[2J";
    // The word is put together from pieces because a C string literal would end at the NUL.
    QTest::newRow("NUL and Chinese")
        << QString("a") + QChar(0) + QString::fromUtf8("闪光") << QString::fromUtf8("a\\x00闪光");
    // A backslash is doubled so that a typed "\x1b" cannot be confused with the escape written for
    // a real control character.
    QTest::newRow("backslash") << "a\\b"
                               << "a\\\\b";
    QTest::newRow("C1 control") << QString("a") + QChar(0x9b) + "b"
                                << "a\\x9bb";
    // Of 100 characters the first 40 are kept, and the ellipsis shows that the word was cut.
    QTest::newRow("long") << QString(100, 'x') << QString(40, 'x') + QString::fromUtf8("…");
}

void TestCliScript::quotedWords()
{
    QFETCH(QString, word);
    QFETCH(QString, quoted);
    QCOMPARE(cli::quoted(word), quoted);
}

void TestCliScript::gapFollowsTheRate()
{
    // 3.5 characters of 10 bits (1.75 ms above 19200) and what the receiver
    // may hold back, rounded up: a FIFO's 7 characters short of its trigger
    // and its 4-character timeout from 2400 baud on (60.4 ms at 2400, 30.2
    // at 4800), else an adapter's 16 ms.
    const struct {
        int rate;
        // At 9600 baud, 3.5 characters last 3.65 ms; the FIFO's 11 characters would take 11.5 ms,
        // less than the adapter's 16, so 19.65 rounds up to 20. At 2400 the 11 characters take
        // 45.8 ms and win: with 14.6 ms that is 60.4, so 61. At 1200 only the 16 ms count: 29.2 +
        // 16 gives 46.
        int gap;
    } gaps[] = {{1200, 46},  {2400, 61},  {4800, 31},  {9600, 20},
                {19200, 18}, {38400, 18}, {115200, 18}};
    for (const auto &g : gaps)
        QCOMPARE(cli::defaultGapMs(g.rate), g.gap);
}

// Starts the tests with a QCoreApplication, so no display is needed. The .moc include below is
// required because a class with Q_OBJECT is defined in this source file and not in a header.
QTEST_GUILESS_MAIN(TestCliScript)
#include "tst_cli_script.moc"
