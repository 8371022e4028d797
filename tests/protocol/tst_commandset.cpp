// SPDX-FileCopyrightText: 2026 the alarm-tester authors
//
// SPDX-License-Identifier: MIT

// The command table: each row's line bytes for the same inputs, its word,
// caption and argument, the lookups the programs use, and every row read
// back through the frame grammar.
#include <QTest>

#include <set>
#include <string>

#include "protocol/commandset.h"
#include "protocol/frame.h"
#include "protocol/hex.h"

using namespace protocol;

Q_DECLARE_METATYPE(protocol::CommandId)
Q_DECLARE_METATYPE(protocol::ArgumentKind)

namespace {
struct Vector {
    const char *name;
    const char *words;
    const char *caption;
    const char *line;
    CommandId id;
    ArgumentKind argument;
};
using Id = CommandId;
using A = ArgumentKind;
// Address 5, value 7, ID 123456789012345; checksums worked out apart from
// this code.
const Vector kVectors[] = {
    {"off", "mode off", "声光关闭", "0510001A0001004A18", Id::Off, A::None},
    {"flash+sound 1", "mode flash-sound1", "闪光+声音1", "0510001A0001018BD8", Id::FlashSound1,
     A::None},
    {"flash", "mode flash", "闪光", "0510001A000102CBD9", Id::Flash, A::None},
    {"sound 1", "mode sound1", "声音1", "0510001A0001030A19", Id::Sound1, A::None},
    {"flash+sound 2", "mode flash-sound2", "闪光+声音2", "0510001A0001044BDB", Id::FlashSound2,
     A::None},
    {"sound 2", "mode sound2", "声音2", "0510001A0001058A1B", Id::Sound2, A::None},
    {"read parameters", "read-params", "读取参数", "A00AAA0A", Id::ReadParameters, A::None},
    {"restore defaults", "defaults", "返回默认值", "A00ABB0A", Id::RestoreDefaults, A::None},
    {"reset", "reset", "设备复位", "A00ACC0A", Id::Reset, A::None},
    {"read ID", "read-id", "读取设备ID", "05013000000F728A", Id::ReadId, A::None},
    {"write ID", "set-id", "设置设备ID", "05023000000F3132333435363738393031323334358DFE",
     Id::WriteId, A::Id},
    {"read address", "read-address", "读取设备地址", "0509004000011C5B", Id::ReadAddress, A::None},
    {"write address", "set-address", "设置设备地址", "050800400001071ADA", Id::WriteAddress,
     A::Address},
    {"write baud", "set-baud", "设置波特率", "050800410001071B26", Id::WriteBaud, A::BaudCode},
};
const CommandInput kInput{5, 7, {1, 2, 3, 4, 5, 6, 7, 8, 9, 0, 1, 2, 3, 4, 5}};
} // namespace

class TestCommandSet : public QObject
{
    Q_OBJECT
private slots:
    void rows_data();
    void rows();
    void everyRowHasItsVector();
    void lookups();
    void everyRowReadsBackThroughTheGrammar();
};

void TestCommandSet::rows_data()
{
    QTest::addColumn<CommandId>("id");
    QTest::addColumn<QString>("words");
    QTest::addColumn<QString>("caption");
    QTest::addColumn<ArgumentKind>("argument");
    QTest::addColumn<QString>("line");
    for (const Vector &v : kVectors)
        QTest::newRow(v.name) << v.id << v.words << QString::fromUtf8(v.caption) << v.argument
                              << v.line;
}

void TestCommandSet::rows()
{
    QFETCH(CommandId, id);
    QFETCH(QString, words);
    QFETCH(QString, caption);
    QFETCH(ArgumentKind, argument);
    QFETCH(QString, line);
    const CommandSpec &spec = command(id);
    QVERIFY(spec.id == id);
    QCOMPARE(QString::fromStdString(commandWords(spec)), words);
    QCOMPARE(QString::fromUtf8(spec.caption), caption);
    QVERIFY(spec.argument == argument);
    if (isModeCommand(spec))
        QCOMPARE(findModeCommand(words.section(' ', -1).toStdString()), &spec);
    QCOMPARE(QString::fromStdString(hexBytes(lineBytes(spec, kInput))), line);
    // Only the addressed frames carry a checksum on the line.
    QCOMPARE(lineBytes(spec, kInput).size() - commandFrame(spec, kInput).size(),
             std::size_t(spec.addressed ? 2 : 0));
}

void TestCommandSet::everyRowHasItsVector()
{
    // A new row needs its line bytes worked out above.
    std::set<CommandId> vectors;
    for (const Vector &v : kVectors)
        vectors.insert(v.id);
    for (const CommandSpec &spec : commandSet())
        QVERIFY2(vectors.count(spec.id) == 1, spec.word);
    QCOMPARE(vectors.size(), commandSet().size());
}

void TestCommandSet::lookups()
{
    std::set<CommandId> ids;
    std::set<std::string> words;
    std::set<std::string> captions;
    for (const CommandSpec &spec : commandSet()) {
        QVERIFY2(ids.insert(spec.id).second, spec.word);
        QVERIFY2(words.insert(commandWords(spec)).second, spec.word);
        QVERIFY2(captions.insert(spec.caption).second, spec.word);
        QCOMPARE(&command(spec.id), &spec);
    }
    QVERIFY(!findModeCommand("read-id"));
    QVERIFY(!findModeCommand("Off"));
    for (int m = 0; m < kModeCount; ++m) {
        const auto mode = static_cast<Mode>(m);
        const CommandSpec &spec = modeCommand(mode);
        QVERIFY(isModeCommand(spec));
        QVERIFY(spec.mode == mode);
        QCOMPARE(findModeCommand(spec.word), &spec);
    }
    QVERIFY(!isModeCommand(command(CommandId::ReadId)));
    // The ranges the programs check an argument against.
    const CommandSpec &address = command(CommandId::WriteAddress);
    QCOMPARE(address.low, 1);
    QCOMPARE(address.high, 254);
    QCOMPARE(address.argument, ArgumentKind::Address);
    const CommandSpec &baud = command(CommandId::WriteBaud);
    QCOMPARE(baud.high + 1, int(kBaudRates.size()));
    QCOMPARE(command(CommandId::WriteId).high, 9);
}

void TestCommandSet::everyRowReadsBackThroughTheGrammar()
{
    // What the simulator relies on: a row's frame is one the grammar cuts
    // whole from the line, and its codes name the row again.
    std::set<std::uint8_t> opcodes;
    for (const CommandSpec &spec : commandSet()) {
        const Bytes line = lineBytes(spec, kInput);
        if (spec.addressed) {
            QVERIFY2(isKnownFunction(spec.function), spec.word);
            QCOMPARE(frameLength(line.data()), line.size());
            QVERIFY2(isWholeFrame(line, kInput.address), spec.word);
        } else {
            QVERIFY2(isMaintenanceOpcode(spec.function), spec.word);
            QCOMPARE(line.size(), kMaintenanceBytes);
            opcodes.insert(spec.function);
        }
        QCOMPARE(commandOfFrame(line), &spec);
    }
    // Every maintenance opcode the grammar knows is a command.
    QCOMPARE(opcodes.size(), kMaintenanceOpcodes.size());
    // A mode the device does not have is no command.
    QVERIFY(!commandOfFrame(withChecksum(addressedFrame(5, code::kSetMode, param::kMode, 1, {6}))));
    QVERIFY(!commandOfFrame(maintenanceFrame(0xDD)));
}

QTEST_GUILESS_MAIN(TestCommandSet)
#include "tst_commandset.moc"
