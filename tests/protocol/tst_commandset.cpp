// SPDX-FileCopyrightText: 2026 the alarm-tester authors
//
// SPDX-License-Identifier: MIT

// The command table: each row's line bytes for the same inputs, its word,
// caption and question, and the lookups the programs use.
#include <QTest>

#include <set>
#include <string>

#include "protocol/commandset.h"
#include "protocol/hex.h"

using namespace protocol;

// Qt has to know both enums as metatypes before they can be columns of a test table and be fetched
// from it.
Q_DECLARE_METATYPE(protocol::CommandId)
Q_DECLARE_METATYPE(protocol::Question)

class TestCommandSet : public QObject
{
    Q_OBJECT
private slots:
    void rows_data();
    void rows();
    void lookups();
};

// Every row is built from the same three inputs, and each frame takes only what it needs. The 7
// therefore appears as data only in the rows that write an address or a baud rate.
void TestCommandSet::rows_data()
{
    QTest::addColumn<CommandId>("id");
    QTest::addColumn<QString>("word");
    QTest::addColumn<QString>("caption");
    QTest::addColumn<Question>("asks");
    QTest::addColumn<QString>("line");
    using Id = CommandId;
    using Q = Question;
    // Address 5, value 7, ID 123456789012345; checksums worked out apart
    // from this code.
    QTest::newRow("off") << Id::Off << "mode off"
                         << "声光关闭" << Q::None << "0510001A0001004A18";
    // The six mode frames differ only in the byte before the checksum, which is the mode's number:
    // 00 for off, 01 here and so on up to 05.
    QTest::newRow("flash+sound 1") << Id::FlashSound1 << "mode flash-sound1"
                                   << "闪光+声音1" << Q::None << "0510001A0001018BD8";
    QTest::newRow("flash") << Id::Flash << "mode flash"
                           << "闪光" << Q::None << "0510001A000102CBD9";
    QTest::newRow("sound 1") << Id::Sound1 << "mode sound1"
                             << "声音1" << Q::None << "0510001A0001030A19";
    QTest::newRow("flash+sound 2") << Id::FlashSound2 << "mode flash-sound2"
                                   << "闪光+声音2" << Q::None << "0510001A0001044BDB";
    QTest::newRow("sound 2") << Id::Sound2 << "mode sound2"
                             << "声音2" << Q::None << "0510001A0001058A1B";
    // This frame and the next two hold no address and no checksum, so they are the same whatever
    // unit is meant.
    QTest::newRow("read parameters") << Id::ReadParameters << "read-params"
                                     << "读取参数" << Q::None << "A00AAA0A";
    QTest::newRow("restore defaults") << Id::RestoreDefaults << "defaults"
                                      << "返回默认值" << Q::None << "A00ABB0A";
    QTest::newRow("reset") << Id::Reset << "reset"
                           << "设备复位" << Q::None << "A00ACC0A";
    QTest::newRow("read ID") << Id::ReadId << "read-id"
                             << "读取设备ID" << Q::None << "05013000000F728A";
    // The ID travels as character codes: the digits 1, 2, 3 become 31, 32, 33. 0F counts the 15 of
    // them.
    QTest::newRow("write ID") << Id::WriteId << "set-id"
                              << "设置设备ID" << Q::Id
                              << "05023000000F3132333435363738393031323334358DFE";
    QTest::newRow("read address") << Id::ReadAddress << "read-address"
                                  << "读取设备地址" << Q::None << "0509004000011C5B";
    // Both addresses are in the frame: 05 at the front is the unit spoken to, and 07 before the
    // checksum is its new address.
    QTest::newRow("write address") << Id::WriteAddress << "set-address"
                                   << "设置设备地址" << Q::Address << "050800400001071ADA";
    // The input is a baud code and not a speed, so the 7 goes into the frame unchanged.
    QTest::newRow("write baud") << Id::WriteBaud << "set-baud"
                                << "设置波特率" << Q::Baud << "050800410001071B26";
}

void TestCommandSet::rows()
{
    QFETCH(CommandId, id);
    QFETCH(QString, word);
    QFETCH(QString, caption);
    QFETCH(Question, asks);
    QFETCH(QString, line);
    const CommandSpec &spec = command(id);
    QVERIFY(spec.id == id);
    QCOMPARE(QString::fromLatin1(spec.word), word);
    QCOMPARE(QString::fromUtf8(spec.caption), caption);
    QVERIFY(spec.asks == asks);
    // Compares pointers: the lookup by word has to lead to the very same table entry as the lookup
    // by id, not to an equal copy.
    QCOMPARE(findCommand(word.toStdString()), &spec);
    // Address, value and ID digits, in that order. The digits are the numbers 0 to 9, and turning
    // them into characters is left to the code under test.
    const CommandInput input{5, 7, {1, 2, 3, 4, 5, 6, 7, 8, 9, 0, 1, 2, 3, 4, 5}};
    QCOMPARE(QString::fromStdString(hexBytes(lineBytes(spec, input))), line);
    // Only the addressed frames carry a checksum on the line.
    QCOMPARE(lineBytes(spec, input).size() - commandFrame(spec, input).size(),
             std::size_t(spec.addressed ? 2 : 0));
}

void TestCommandSet::lookups()
{
    std::set<CommandId> ids;
    // Strings and not pointers, so that two entries with the same text count as duplicates
    // wherever that text is stored.
    std::set<std::string> words;
    std::set<std::string> captions;
    for (const CommandSpec &spec : commandSet()) {
        // insert() reports false in second when the value is already there. The entry's word is
        // the failure message, so the duplicate can be found.
        QVERIFY2(ids.insert(spec.id).second, spec.word);
        QVERIFY2(words.insert(spec.word).second, spec.word);
        QVERIFY2(captions.insert(spec.caption).second, spec.word);
    }
    // Six modes and eight other commands, as many as there are rows in rows_data(). A new command
    // has to be added in both places.
    QCOMPARE(ids.size(), std::size_t(14));
    // A mode's word includes its name, as in "mode off", so "mode" alone finds nothing. The next
    // check shows that case matters.
    QVERIFY(!findCommand("mode"));
    QVERIFY(!findCommand("read-ID"));
    // The cast relies on the modes being numbered from 0 without gaps up to kModeCount - 1.
    for (int m = 0; m < kModeCount; ++m) {
        const auto mode = static_cast<Mode>(m);
        const CommandSpec &spec = modeCommand(mode);
        QVERIFY(isModeCommand(spec));
        QVERIFY(spec.mode == mode);
        // rfind() with position 0 looks only at the very start, so this is a test for the prefix.
        QVERIFY(std::string(spec.word).rfind("mode ", 0) == 0);
    }
    QVERIFY(!isModeCommand(command(CommandId::ReadId)));
    // The ranges the programs check an argument against.
    const CommandSpec &address = command(CommandId::WriteAddress);
    QCOMPARE(address.low, 1);
    QCOMPARE(address.high, 254);
    QCOMPARE(address.argument, ArgumentKind::Address);
    const CommandSpec &baud = command(CommandId::WriteBaud);
    // The highest baud code is the last index of the rate table, one less than its size. Adding a
    // rate without raising the limit fails here.
    QCOMPARE(baud.high + 1, int(kBaudRates.size()));
    // The limit applies to a single digit of the ID, not to the ID as a number.
    QCOMPARE(command(CommandId::WriteId).high, 9);
}

QTEST_GUILESS_MAIN(TestCommandSet)
#include "tst_commandset.moc"
