// SPDX-FileCopyrightText: 2026 the alarm-tester authors
//
// SPDX-License-Identifier: MIT

// The virtual alarm's frame reader and device state, without a line.
#include <QTest>

#include "protocol/commandset.h"
#include "protocol/hex.h"
#include "sim/device.h"
#include "sim/framereader.h"
#include "support/commandframes.h"

// Feeds hand-written byte streams to the simulator's frame reader and device and compares the
// events, replies and state with written-out expectations. Bytes go through a reader, which cuts
// them into events of a kind and its bytes; an event goes to a device, which returns a reply and a
// log text and updates its state. Some tests stop at the reader, some hand events straight to the
// device, and others run the whole path. Readers and devices are built inside the tests, so no
// state passes from one test to the next, but within a test the order of frames matters.
Q_DECLARE_METATYPE(sim::Bytes)

namespace {
using sim::Bytes;
using sim::Event;
using Kind = sim::Event::Kind;

// The text must be whole hex pairs, because the parse result is dereferenced without a test.
Bytes hex(const char *text)
{
    return *protocol::parseHexPairs(text);
}

Bytes cat(std::initializer_list<Bytes> parts)
{
    Bytes all;
    for (const Bytes &p : parts)
        all.insert(all.end(), p.begin(), p.end());
    return all;
}

// "F:0110..." per event: kind letter, then the bytes.
QStringList describe(const std::vector<Event> &events)
{
    QStringList out;
    for (const Event &e : events) {
        // Kinds other than the three named here print as S, the letter the tests expect for
        // skipped bytes.
        const char *k = e.kind == Kind::Frame ? "F"
            : e.kind == Kind::Maintenance     ? "M"
            : e.kind == Kind::BadChecksum     ? "B"
                                              : "S";
        out << QString::fromLatin1(k) + ':' + QString::fromStdString(protocol::hexBytes(e.bytes));
    }
    return out;
}

// Feeds one stream to a single reader in pieces and returns the events of the whole run. The cuts
// are offsets from the start of the stream, ascending and no greater than its size, since each
// piece is cut - from bytes long. With no cuts the stream goes in as one read.
QStringList readAll(const Bytes &stream, const std::vector<std::size_t> &cuts)
{
    sim::FrameReader reader;
    std::vector<Event> events;
    std::size_t from = 0;
    auto take = [&](std::vector<Event> more) {
        events.insert(events.end(), more.begin(), more.end());
    };
    for (std::size_t cut : cuts) {
        take(reader.feed(stream.data() + from, cut - from));
        from = cut;
    }
    take(reader.feed(stream.data() + from, stream.size() - from));
    // Without this, bytes the reader still holds for an unfinished frame would be missing from the
    // result.
    take(reader.idle());
    return describe(events);
}

// Nine bytes: address 01, function 10, parameter 001A, count 0001, one data byte 02 and two
// checksum bytes. The other numbered frames follow the same layout, with data present only where a
// value is carried.
const Bytes kFlash = hex("0110001A0001028E19");
const Bytes kReadAddress = hex("0109004000011DDF");
const Bytes kWriteId = hex("01023000000F313233343536373839303132333435C87A");
const Bytes kReadParameters = hex("A00AAA0A");
} // namespace

// Qt Test runs a slot ending in _data first, then its namesake once for each row that slot added.
class TestSimCore : public QObject
{
    Q_OBJECT
private slots:
    void readerCutsTheStream_data();
    void readerCutsTheStream();
    void everySplitGivesTheSameFrames();
    void partialFrameWaitsUntilTheLineIsQuiet();
    void deviceAnswers_data();
    void deviceAnswers();
    void everyCommandIsAnswered();
    void unknownCodesChangeNothing_data();
    void unknownCodesChangeNothing();
    void newAddressAnswersAndOldIsIgnored();
    void writtenIdReadsBack();
    void maintenanceReportAndDefaults();
};

void TestSimCore::readerCutsTheStream_data()
{
    QTest::addColumn<Bytes>("stream");
    QTest::addColumn<QStringList>("events");

    QTest::newRow("one frame") << kFlash << QStringList{"F:0110001A0001028E19"};
    QTest::newRow("three in one read")
        << cat({kFlash, kReadParameters, kWriteId})
        << QStringList{"F:0110001A0001028E19", "M:A00AAA0A",
                       "F:01023000000F313233343536373839303132333435C87A"};
    QTest::newRow("all maintenance sequences")
        << hex("A00AAA0AA00ABB0AA00ACC0A") << QStringList{"M:A00AAA0A", "M:A00ABB0A", "M:A00ACC0A"};
    // The reader does not filter by address; ignoring frames meant for another unit is the
    // device's job, which deviceAnswers checks.
    const Bytes other = protocol::withChecksum(frames::readAddressFrame(2));
    QTest::newRow("another address is still a frame")
        << other << QStringList{"F:" + QString::fromStdString(protocol::hexBytes(other))};
    QTest::newRow("garbage, then a frame")
        << cat({hex("FF00"), kFlash}) << QStringList{"S:FF00", "F:0110001A0001028E19"};
    // 55 01 ... looks like a read-ID header for address 0x55: its checksum
    // fails, which is reported once, and the frame inside is still found.
    QTest::newRow("garbage that looks like a header")
        << cat({hex("5501"), kReadAddress})
        << QStringList{"B:5501010900400001", "S:5501", "F:0109004000011DDF"};
    // Only the last byte is wrong, 18 for 19. The nine bytes appear twice: once as the frame that
    // failed, then as skipped bytes, because the search for a frame resumes inside them and finds
    // none before the good one.
    QTest::newRow("bad checksum, then a good frame")
        << cat({hex("0110001A0001028E18"), kFlash})
        << QStringList{"B:0110001A0001028E18", "S:0110001A0001028E18", "F:0110001A0001028E19"};
    QTest::newRow("broken maintenance sequence")
        << cat({hex("A00ADD0A"), kReadParameters}) << QStringList{"S:A00ADD0A", "M:A00AAA0A"};
    // The count here is FFFF, or 65535 data bytes. A reader that believed it would hold the good
    // frame back as data, so the header has to be dropped at once, with no checksum report.
    QTest::newRow("write with an impossible count is skipped")
        << cat({hex("01100000FFFF"), kFlash})
        << QStringList{"S:01100000FFFF", "F:0110001A0001028E19"};
}

void TestSimCore::readerCutsTheStream()
{
    QFETCH(Bytes, stream);
    QFETCH(QStringList, events);
    QCOMPARE(readAll(stream, {}), events);
}

// Reads arrive cut at arbitrary places, so the events must not depend on where the cuts fall. The
// stray 00 and A0 are each followed by 01 and so look like read-ID headers, which puts failed
// checksums and resumed searches under the cuts as well.
void TestSimCore::everySplitGivesTheSameFrames()
{
    const Bytes stream =
        cat({hex("00"), kFlash, kReadParameters, hex("A0"), kWriteId, kReadAddress});
    // The uncut result is checked against literal events first, so that the split runs are
    // compared with a known answer and not merely with each other.
    const QStringList whole = readAll(stream, {});
    QCOMPARE(
        whole,
        (QStringList{"B:000110001A000102", "S:00", "F:0110001A0001028E19", "M:A00AAA0A",
                     "B:A001023000000F31", "S:A0",
                     "F:01023000000F313233343536373839303132333435C87A", "F:0109004000011DDF"}));
    for (std::size_t a = 1; a < stream.size(); ++a) {
        QCOMPARE(readAll(stream, {a}), whole);
        // The stream is 46 bytes long. Every single cut is tried, but the second cut moves in
        // steps of three, which samples the pairs and keeps the run short.
        for (std::size_t b = a + 1; b < stream.size(); b += 3)
            QCOMPARE(readAll(stream, {a, b}), whole);
    }
    std::vector<std::size_t> everyByte;
    for (std::size_t i = 1; i < stream.size(); ++i)
        everyByte.push_back(i);
    QCOMPARE(readAll(stream, everyByte), whole);
}

void TestSimCore::partialFrameWaitsUntilTheLineIsQuiet()
{
    sim::FrameReader reader;
    // A write-ID header promises 15 data bytes that never come; a whole
    // frame arrives inside what it is waiting for.
    const Bytes stalled = hex("01023000000F");
    QVERIFY(reader.feed(stalled).empty());
    QVERIFY(reader.feed(kFlash).empty());
    // The header asks for 6 + 15 + 2 = 23 bytes and only 6 + 9 = 15 have come, so nothing can be
    // decided yet.
    QCOMPARE(reader.pending(), stalled.size() + kFlash.size());
    // Quiet on the line ends the wait: the header is given up and the bytes behind it are searched
    // again, which recovers the whole frame. The same reader must then take new frames without
    // being reset.
    QCOMPARE(describe(reader.idle()), (QStringList{"S:01023000000F", "F:0110001A0001028E19"}));
    QCOMPARE(reader.pending(), std::size_t{0});
    QCOMPARE(describe(reader.feed(kReadAddress)), QStringList{"F:0109004000011DDF"});
}

void TestSimCore::deviceAnswers_data()
{
    QTest::addColumn<Bytes>("request");
    QTest::addColumn<Bytes>("reply"); // empty: none

    using namespace protocol;
    using namespace frames;
    // Writes come back as they went out; reads carry the value (address 1,
    // baud code 3, ID 000000000000001 at start). Replies are written out
    // whole, checksum included, as a device sends them.
    for (int m = 0; m < kModeCount; ++m) {
        const Bytes f = withChecksum(setModeFrame(1, static_cast<Mode>(m)));
        QTest::addRow("mode %d", m) << f << f;
    }
    QTest::newRow("write ID") << kWriteId << kWriteId;
    // The reply is the request unchanged, so it still carries the old address 01 although the new
    // one is 02.
    QTest::newRow("write address") << hex("010800400001029F19") << hex("010800400001029F19");
    // Code 7 is accepted and code 8, further down, gets no reply: the two rows hold the upper
    // limit from both sides.
    QTest::newRow("write baud") << hex("010800410001075EE6") << hex("010800410001075EE6");
    QTest::newRow("read address") << kReadAddress << hex("01090040000101DEC9");
    QTest::newRow("read ID") << hex("01013000000F730E")
                             << hex("01013000000F3030303030303030303030303030313AB9");
    QTest::newRow("reset") << hex("A00ACC0A") << hex("A00ACC0A");
    QTest::newRow("restore defaults") << hex("A00ABB0A") << hex("A00ABB0A");
    QTest::newRow("another address") << withChecksum(setModeFrame(2, Mode::Flash)) << Bytes{};
    QTest::newRow("unknown mode") << withChecksum(hex("0110001A000106")) << Bytes{};
    QTest::newRow("new address 0") << withChecksum(writeAddressFrame(1, 0)) << Bytes{};
    QTest::newRow("new address 255") << withChecksum(writeAddressFrame(1, 255)) << Bytes{};
    QTest::newRow("baud code 8") << withChecksum(hex("01080041000108")) << Bytes{};
    // Fourteen ASCII digits and then FF. The length and checksum are right, so only a check of
    // each data byte can turn it down.
    QTest::newRow("ID with a letter")
        << withChecksum(hex("01023000000F3132333435363738393031323334FF")) << Bytes{};
    QTest::newRow("unknown parameter") << withChecksum(hex("010900500001")) << Bytes{};
}

void TestSimCore::deviceAnswers()
{
    QFETCH(Bytes, request);
    QFETCH(Bytes, reply);
    sim::FrameReader reader;
    const auto events = reader.feed(request);
    // The reader is never told the line is idle here, so a complete frame must be reported as soon
    // as its last byte is in. A mistyped checksum in a row would also show up here or at the kind
    // check below.
    QCOMPARE(events.size(), std::size_t{1});
    QVERIFY(events[0].kind == Kind::Frame || events[0].kind == Kind::Maintenance);
    sim::Device device;
    const sim::Outcome outcome = device.handle(events[0]);
    QCOMPARE(QString::fromStdString(protocol::hexBytes(outcome.reply)),
             QString::fromStdString(protocol::hexBytes(reply)));
    // Requests that get no reply are still logged, and as a single line.
    QVERIFY(!outcome.log.empty());
    QVERIFY(outcome.log.find('\n') == std::string::npos);
}

void TestSimCore::everyCommandIsAnswered()
{
    // Each row of the command set, as the window sends it to a device at
    // its starting address, is cut whole from the line and answered.
    for (const protocol::CommandSpec &spec : protocol::commandSet()) {
        // Uses the lowest value the row allows. Each row gets a new device, so a command that
        // changes the address cannot make the next row go unanswered.
        const protocol::CommandInput input{1, static_cast<std::uint8_t>(spec.low), {}};
        sim::FrameReader reader;
        const auto events = reader.feed(protocol::lineBytes(spec, input));
        QCOMPARE(events.size(), std::size_t{1});
        sim::Device device;
        const sim::Outcome outcome = device.handle(events[0]);
        QVERIFY2(!outcome.reply.empty(), spec.word);
        // A search backwards from position 0 can match only at the start, so this tests for a
        // prefix.
        QVERIFY2(outcome.log.rfind("收 ", 0) == 0, outcome.log.c_str());
        QVERIFY2(outcome.log.find(spec.caption) != std::string::npos, outcome.log.c_str());
    }
}

void TestSimCore::unknownCodesChangeNothing_data()
{
    // The kind travels as an int, since only Bytes is declared as a metatype here, and is cast
    // back in the test.
    QTest::addColumn<int>("kind");
    QTest::addColumn<Bytes>("request");
    // Events are built by hand because the reader would never pass this one on: it reports
    // A00ADD0A as skipped bytes.
    QTest::newRow("maintenance opcode DD") << int(Kind::Maintenance) << hex("A00ADD0A");
    QTest::newRow("function 03") << int(Kind::Frame) << protocol::withChecksum(hex("0103000A0002"));
    QTest::newRow("read of the mode")
        << int(Kind::Frame) << protocol::withChecksum(hex("0109001A0001"));
}

void TestSimCore::unknownCodesChangeNothing()
{
    QFETCH(int, kind);
    QFETCH(Bytes, request);
    sim::Device device;
    const Bytes flash = protocol::withChecksum(frames::setModeFrame(1, protocol::Mode::Flash));
    // Moves the device away from its starting mode, Off, so that an unknown code wrongly taken as
    // a reset would be noticed.
    QCOMPARE(device.handle({Kind::Frame, flash}).reply, flash);
    const sim::DeviceState before = device.state();
    const sim::Outcome outcome = device.handle({static_cast<Kind>(kind), request});
    QVERIFY(outcome.reply.empty());
    QVERIFY2(outcome.log.find("unsupported command") != std::string::npos, outcome.log.c_str());
    QCOMPARE(device.state().mode, before.mode);
    QCOMPARE(device.state().address, before.address);
    QCOMPARE(device.state().baudCode, before.baudCode);
    QCOMPARE(device.state().id, before.id);
}

void TestSimCore::newAddressAnswersAndOldIsIgnored()
{
    using namespace protocol;
    using namespace frames;
    sim::Device device;
    auto send = [&](const Bytes &frame) { return device.handle({Kind::Frame, frame}).reply; };
    // 37 is hex 25. The write is answered from address 01, and from the next frame on only 25 is
    // heard.
    QCOMPARE(send(withChecksum(writeAddressFrame(1, 37))), hex("01080040000125DF03"));
    QCOMPARE(device.state().address, std::uint8_t{37});
    QVERIFY(send(withChecksum(readAddressFrame(1))).empty());
    QCOMPARE(send(withChecksum(readAddressFrame(37))), hex("25090040000125BAD0"));
    QVERIFY(send(withChecksum(setModeFrame(1, Mode::Flash))).empty());
    QCOMPARE(device.state().mode, Mode::Off);
}

void TestSimCore::writtenIdReadsBack()
{
    using namespace protocol;
    using namespace frames;
    sim::Device device;
    const IdDigits id{9, 8, 7, 6, 5, 4, 3, 2, 1, 0, 1, 2, 3, 4, 5};
    device.handle({Kind::Frame, withChecksum(writeIdFrame(1, id))});
    const Bytes reply = device.handle({Kind::Frame, withChecksum(readIdFrame(1))}).reply;
    // The first 12 characters are the six header bytes and the next 30 the fifteen digits. Digits
    // are plain values in IdDigits but ASCII on the line, so 9 is sent as 39.
    QCOMPARE(QString::fromStdString(hexBytes(reply)).left(12 + 30),
             QString("01013000000F")
                 + QString::fromLatin1(QByteArray("987654321012345").toHex().toUpper()));
    // The whole reply, its checksum worked out apart from the simulator.
    QCOMPARE(QString::fromStdString(hexBytes(reply)),
             QString("01013000000F393837363534333231303132333435E3B3"));
}

void TestSimCore::maintenanceReportAndDefaults()
{
    using namespace protocol;
    using namespace frames;
    sim::Device device;
    // Each frame gets a reader of its own while the device is kept. A frame that yields no event
    // makes at(0) throw.
    auto run = [&](const Bytes &frame) {
        sim::FrameReader reader;
        return device.handle(reader.feed(frame).at(0)).reply;
    };
    // The address changes first, so the writes after it must be sent to 9 or they would be
    // ignored.
    run(withChecksum(writeAddressFrame(1, 9)));
    run(withChecksum(writeBaudFrame(9, 7)));
    run(withChecksum(setModeFrame(9, Mode::Sound2)));
    run(withChecksum(writeIdFrame(9, IdDigits{1, 2, 3, 4, 5, 6, 7, 8, 9, 0, 1, 2, 3, 4, 5})));
    // After A00AAA come address 09, baud code 07, mode 05, the fifteen ID digits in ASCII and two
    // checksum bytes.
    QCOMPARE(run(kReadParameters), hex("A00AAA0907053132333435363738393031323334351084"));
    // Reset stops the alarm and keeps the settings; defaults restore address
    // and rate but not the unit's ID.
    run(hex("A00ACC0A"));
    QCOMPARE(device.state().mode, Mode::Off);
    QCOMPARE(device.state().address, std::uint8_t{9});
    run(hex("A00ABB0A"));
    QCOMPARE(device.state().address, std::uint8_t{1});
    QCOMPARE(device.state().baudCode, std::uint8_t{3});
    QCOMPARE(device.state().id, (IdDigits{1, 2, 3, 4, 5, 6, 7, 8, 9, 0, 1, 2, 3, 4, 5}));
}

QTEST_GUILESS_MAIN(TestSimCore)
#include "tst_sim_core.moc"
