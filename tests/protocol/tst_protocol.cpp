// SPDX-FileCopyrightText: 2026 the alarm-tester authors
//
// SPDX-License-Identifier: MIT

// Hex text, checksum, command frames and the frame grammar, as pure functions of values.
#include <QTest>

#include "protocol/crc16.h"
#include "protocol/frame.h"
#include "protocol/hex.h"
#include "protocol/linetiming.h"
#include "support/commandframes.h"

using namespace protocol;
using namespace frames;

namespace {
// Compares the results of the protocol functions with fixed values written into tables: hex text,
// checksums, command frames, frame lengths and line times. Command frames are compared as hex
// text, so a failure shows readable bytes; bytesOf() and hexOf() convert between the two. The
// tables build on each other: the checksum rows fix the byte order that the frame and whole-frame
// rows then assume. bytesOf() takes the parser's result as present, so it may be given only valid,
// non-empty pairs of hex digits.
Bytes bytesOf(const char *hex)
{
    return *parseHexPairs(hex);
}
QString hexOf(const Bytes &b)
{
    return QString::fromStdString(hexBytes(b));
}
} // namespace

class TestProtocol : public QObject
{
    Q_OBJECT
private slots:
    void hexDigits_data();
    void hexDigits();
    void hexBytesRendersEveryValue();
    void parseHexPairs_data();
    void parseHexPairs();
    void crc_data();
    void crc();
    void frames_data();
    void frames();
    void maintenance_data();
    void maintenance();
    void frameLengths_data();
    void frameLengths();
    void wholeFrames_data();
    void wholeFrames();
    void decimalFields_data();
    void decimalFields();
    void lineTiming_data();
    void lineTiming();
};

// The text has no leading zeros and no 0x. Zero and negative numbers give an empty text, not "0".
void TestProtocol::hexDigits_data()
{
    QTest::addColumn<int>("n");
    QTest::addColumn<QString>("text");
    QTest::newRow("zero") << 0 << "";
    QTest::newRow("negative") << -5 << "";
    // Negating this value overflows an int, so it must be refused by its sign, not turned positive
    // first.
    QTest::newRow("most negative") << INT32_MIN << "";
    QTest::newRow("26") << 26 << "1A";
    QTest::newRow("4096") << 4096 << "1000";
    QTest::newRow("15") << 15 << "F";
    QTest::newRow("largest") << INT32_MAX << "7FFFFFFF";
}

void TestProtocol::hexDigits()
{
    QFETCH(int, n);
    QFETCH(QString, text);
    // The test slot has the same name and hides the function inside the class, hence the
    // protocol:: here and in parseHexPairs().
    QCOMPARE(QString::fromStdString(protocol::hexDigits(n)), text);
}

void TestProtocol::hexBytesRendersEveryValue()
{
    // The fast renderer used for received bytes gives every byte value its
    // two uppercase digits.
    Bytes all(256);
    for (int i = 0; i < 256; ++i)
        all[i] = static_cast<std::uint8_t>(i);
    const std::string text = hexBytes(all);
    QCOMPARE(text.size(), std::size_t(512));
    // Value i has its digits at 2 * i: 26 is expected at offset 52 as 1A. QString's own formatting
    // supplies the expected text, with a leading zero below 16.
    for (int i = 0; i < 256; ++i)
        QCOMPARE(QString::fromStdString(text.substr(2 * i, 2)),
                 QStringLiteral("%1").arg(i, 2, 16, QLatin1Char('0')).toUpper());
    std::string appended = "AB";
    appendHexBytes(appended, all.data() + 254, 2);
    QCOMPARE(appended, std::string("ABFEFF"));
}

// Valid text is a non-empty, even number of hex digits in either case. roundTrip is compared for
// valid rows only; it is in upper case because hexBytes() writes that.
void TestProtocol::parseHexPairs_data()
{
    QTest::addColumn<QString>("text");
    QTest::addColumn<bool>("valid");
    QTest::addColumn<QString>("roundTrip");
    QTest::newRow("maintenance") << "A00AAA0A" << true << "A00AAA0A";
    QTest::newRow("lower case") << "a00aff" << true << "A00AFF";
    QTest::newRow("empty") << "" << false << "";
    QTest::newRow("odd") << "A00" << false << "";
    QTest::newRow("not hex") << "0G" << false << "";
    QTest::newRow("blank inside") << "01 02" << false << "";
    // Characters whose low byte is a digit's: a reading that keeps only the
    // low byte of a wide character would take them for "A0" and "01".
    QTest::newRow("wide, low byte a digit") << QString::fromUtf16(u"\u0141\u0130") << false << "";
    // In UTF-8 these two characters take six bytes, an even number, so the length rule does not
    // catch them; the digits themselves must be refused.
    QTest::newRow("full-width digits") << QString::fromUtf16(u"\uFF10\uFF11") << false << "";
}

void TestProtocol::parseHexPairs()
{
    QFETCH(QString, text);
    QFETCH(bool, valid);
    QFETCH(QString, roundTrip);
    // The text as UTF-8 and as the UTF-16 a window holds: the same reading.
    const auto bytes = protocol::parseHexPairs(text.toStdString());
    const auto wide = protocol::parseHexPairs(
        std::u16string_view(QStringView(text).utf16(), static_cast<std::size_t>(text.size())));
    QCOMPARE(bytes.has_value(), valid);
    QCOMPARE(wide.has_value(), valid);
    if (valid) {
        QCOMPARE(bytes->size(), std::size_t(text.size() / 2));
        QCOMPARE(hexOf(*bytes), roundTrip);
        QVERIFY(*wide == *bytes);
    }
}

// crc is the checksum as a number and onLine its bytes as sent, low byte first: 0x4B37 goes out as
// 37 4B.
void TestProtocol::crc_data()
{
    QTest::addColumn<QByteArray>("bytes");
    QTest::addColumn<int>("crc");
    QTest::addColumn<QByteArray>("onLine"); // the two checksum bytes, in line order
    QTest::newRow("check value 123456789")
        << QByteArray("123456789") << 0x4B37 << QByteArray::fromHex("374B");
    // With no bytes to cover, the checksum keeps its starting value.
    QTest::newRow("nothing covered") << QByteArray() << 0xFFFF << QByteArray::fromHex("FFFF");
    QTest::newRow("read holding 01 03 00 0A 00 02")
        << QByteArray::fromHex("0103000A0002") << 0x09E4 << QByteArray::fromHex("E409");
    QTest::newRow("read holding 01 03 00 00 00 0A")
        << QByteArray::fromHex("01030000000A") << 0xCDC5 << QByteArray::fromHex("C5CD");
    QTest::newRow("mode off") << QByteArray::fromHex("0110001A000100") << 0xD80F
                              << QByteArray::fromHex("0FD8");
    QTest::newRow("read address") << QByteArray::fromHex("010900400001") << 0xDF1D
                                  << QByteArray::fromHex("1DDF");
}

void TestProtocol::crc()
{
    QFETCH(QByteArray, bytes);
    QFETCH(int, crc);
    QFETCH(QByteArray, onLine);
    const auto *data = reinterpret_cast<const std::uint8_t *>(bytes.constData());
    const std::uint16_t sum = crc16Modbus(data, bytes.size());
    QCOMPARE(int(sum), crc);
    // char may be signed, and 0xE4 would then compare as -28 instead of 228; the cast to unsigned
    // char prevents that.
    QCOMPARE(int(crcLowByte(sum)), int(static_cast<unsigned char>(onLine[0])));
    QCOMPARE(int(crcHighByte(sum)), int(static_cast<unsigned char>(onLine[1])));
}

void TestProtocol::frames_data()
{
    QTest::addColumn<QString>("frame");
    QTest::addColumn<QString>("line");
    IdDigits ones;
    // The digits are numbers, not characters; on the line each becomes its ASCII code, so 1 is 31
    // in the rows below and 0 is 30.
    ones.fill(1);
    const IdDigits counting = {1, 2, 3, 4, 5, 6, 7, 8, 9, 0, 1, 2, 3, 4, 5};

    // Read in order: address 01, function 10, parameter 001A, count 0001, data 00 for the mode,
    // then the checksum 0F D8.
    QTest::newRow("off, address 1") << hexOf(setModeFrame(1, Mode::Off)) << "0110001A0001000FD8";
    QTest::newRow("flash+sound 1, address 1")
        << hexOf(setModeFrame(1, Mode::FlashSound1)) << "0110001A000101CE18";
    QTest::newRow("sound 2, address 254")
        << hexOf(setModeFrame(254, Mode::Sound2)) << "FE10001A000105C0D4";
    QTest::newRow("read ID") << hexOf(readIdFrame(1)) << "01013000000F730E";
    QTest::newRow("write ID, all ones")
        << hexOf(writeIdFrame(1, ones)) << "01023000000F313131313131313131313131313131A411";
    QTest::newRow("write ID, counting")
        << hexOf(writeIdFrame(1, counting)) << "01023000000F313233343536373839303132333435C87A";
    QTest::newRow("read address") << hexOf(readAddressFrame(1)) << "0109004000011DDF";
    // The frame is addressed to 1, the first byte; the new address, 2, is the data byte.
    QTest::newRow("write address 2") << hexOf(writeAddressFrame(1, 2)) << "010800400001029F19";
    // 3 is the code for 9600 and goes out as the data byte 03; the rate itself is not on the line.
    QTest::newRow("write baud 9600") << hexOf(writeBaudFrame(1, 3)) << "010800410001035F25";
}

void TestProtocol::frames()
{
    QFETCH(QString, frame);
    QFETCH(QString, line);
    // The frame without checksum is the line's text less its last four digits.
    QCOMPARE(frame, line.left(line.size() - 4));
    QCOMPARE(hexOf(withChecksum(bytesOf(frame.toLatin1().constData()))), line);
}

void TestProtocol::maintenance_data()
{
    QTest::addColumn<int>("opcode");
    QTest::addColumn<QByteArray>("bytes");
    QTest::newRow("read parameters")
        << int(opcode::kReadParameters) << QByteArray("\xA0\x0A\xAA\x0A", 4);
    QTest::newRow("restore defaults")
        << int(opcode::kRestoreDefaults) << QByteArray("\xA0\x0A\xBB\x0A", 4);
    QTest::newRow("reset") << int(opcode::kReset) << QByteArray("\xA0\x0A\xCC\x0A", 4);
}

void TestProtocol::maintenance()
{
    QFETCH(int, opcode);
    QFETCH(QByteArray, bytes);
    const Bytes made = maintenanceFrame(static_cast<std::uint8_t>(opcode));
    QCOMPARE(QByteArray(reinterpret_cast<const char *>(made.data()), qsizetype(made.size())),
             bytes);
    QVERIFY(isMaintenanceOpcode(static_cast<std::uint8_t>(opcode)));
    QCOMPARE(made.size(), kMaintenanceBytes);
}

// A header of six bytes decides the length: 6, the data, and 2 for the checksum. A read has no
// data, so it is 8 whatever its count; a write adds its count. 0 means the grammar has no such
// frame.
void TestProtocol::frameLengths_data()
{
    QTest::addColumn<QString>("header");
    QTest::addColumn<int>("length");
    QTest::newRow("read ID") << "01013000000F" << 8;
    QTest::newRow("read address") << "010900400001" << 8;
    QTest::newRow("set mode, one byte") << "0110001A0001" << 9;
    // The count 000F is 15, so 6 + 15 + 2 = 23. The read ID row has the same count, but function
    // 01 sends no data.
    QTest::newRow("write ID, 15 digits") << "01023000000F" << 23;
    // 0040 is 64 bytes, the most allowed: 6 + 64 + 2 = 72. One more, 0041, gives 0.
    QTest::newRow("write, most data") << "010800400040" << 72;
    QTest::newRow("write, too much data") << "010800400041" << 0;
    QTest::newRow("write, no data") << "010800400000" << 0;
    QTest::newRow("function 03 is not the alarm's") << "0103000A0002" << 0;
    QTest::newRow("maintenance lead") << "A00AAA0A0000" << 0;
}

void TestProtocol::frameLengths()
{
    QFETCH(QString, header);
    QFETCH(int, length);
    const Bytes bytes = bytesOf(header.toLatin1().constData());
    // frameLength() gets a bare pointer and no size, so the header must be complete before the
    // call.
    QCOMPARE(bytes.size(), kHeaderBytes);
    QCOMPARE(int(frameLength(bytes.data())), length);
}

void TestProtocol::wholeFrames_data()
{
    QTest::addColumn<QString>("bytes");
    QTest::addColumn<int>("first");
    QTest::addColumn<bool>("whole");
    // Independent vectors: 01 03 00 0A 00 02 E4 09; 01 03 00 00 00 0A C5 CD.
    QTest::newRow("register read") << "0103000A0002E409" << 1 << true;
    QTest::newRow("another") << "01030000000AC5CD" << 1 << true;
    QTest::newRow("checksum high byte first") << "0103000A000209E4" << 1 << false;
    QTest::newRow("another address first") << "0103000A0002E409" << 2 << false;
    QTest::newRow("cut short") << "0103000A0002E4" << 1 << false;
    QTest::newRow("noise before it") << "FF0103000A0002E409" << 1 << false;
    QTest::newRow("address and checksum only") << "01E1C0" << 1 << false;
}

void TestProtocol::wholeFrames()
{
    QFETCH(QString, bytes);
    QFETCH(int, first);
    QFETCH(bool, whole);
    const auto parsed = protocol::parseHexPairs(bytes.toStdString());
    QVERIFY(parsed);
    QCOMPARE(isWholeFrame(*parsed, static_cast<std::uint8_t>(first)), whole);
    // checksumMatches() knows nothing of the address, so it is also true for the row that asks for
    // address 2; in the other rows it agrees with whole.
    QCOMPARE(checksumMatches(parsed->data(), parsed->size()), whole || first == 2);
}

void TestProtocol::decimalFields_data()
{
    QTest::addColumn<QString>("text");
    QTest::addColumn<int>("value"); // -1: refused
    QTest::newRow("001") << "001" << 1;
    QTest::newRow("254") << "254" << 254;
    QTest::newRow("255 fits a byte") << "255" << 255;
    QTest::newRow("256 does not") << "256" << -1;
    QTest::newRow("beyond 16 bits") << "40000" << -1;
    QTest::newRow("negative") << "-1" << -1;
    QTest::newRow("empty") << "" << -1;
    QTest::newRow("letters") << "0x1" << -1;
}

void TestProtocol::decimalFields()
{
    QFETCH(QString, text);
    QFETCH(int, value);
    const auto byte = byteFromDecimalText(text.toStdString());
    // No byte can be -1, so it can stand for a refusal without hiding a value.
    QCOMPARE(byte ? int(*byte) : -1, value);
}

void TestProtocol::lineTiming_data()
{
    // Worked by hand from 10-bit characters, rounded up to the microsecond.
    QTest::addColumn<int>("rate");
    // At 9600, 3.5 characters are 35 bits, which take 3645.8 microseconds, rounded up to 3646. At
    // 38400 they would take only 912, so the fixed 1750 applies.
    QTest::addColumn<qint64>("silence"); // 3.5 characters, 1750 above 19200
    // The longer hold counts: at 9600, 11 characters take 11.459 ms, less than the adapter's 16
    // ms, so 16000 is added.
    QTest::addColumn<qint64>("gap");     // the silence and the receiver's hold
    QTest::addColumn<qint64>("wait");    // for the first of 9 bytes, after 20 ms
    // Below 2400 a FIFO hands each byte over: the adapter's 16 ms is the
    // hold, and the answer's first byte is there 1 character (8.334 ms) and
    // 16 ms after it starts.
    QTest::newRow("1200") << 1200 << qint64(29167) << qint64(29167 + 16000)
                          << qint64(20000 + 8334 + 16000);
    // From 2400 a FIFO holds up to 7 characters short of its trigger and
    // 4 more (11: 45.834 ms at 2400), longer than the adapter; it hands
    // the first 8 over at its trigger level, 33.334 ms into the answer.
    QTest::newRow("2400") << 2400 << qint64(14584) << qint64(14584 + 45834)
                          << qint64(20000 + 33334);
    // Eight characters take 8.334 ms here, less than one character and the adapter's 16 ms
    // together, so the wait is 20000 + 1042 + 16000.
    QTest::newRow("9600") << 9600 << qint64(3646) << qint64(3646 + 16000)
                          << qint64(20000 + 1042 + 16000);
    QTest::newRow("19200") << 19200 << qint64(1823) << qint64(1823 + 16000)
                           << qint64(20000 + 521 + 16000);
    QTest::newRow("38400") << 38400 << qint64(1750) << qint64(1750 + 16000)
                           << qint64(20000 + 261 + 16000);
    QTest::newRow("115200") << 115200 << qint64(1750) << qint64(1750 + 16000)
                            << qint64(20000 + 87 + 16000);
}

void TestProtocol::lineTiming()
{
    QFETCH(int, rate);
    QFETCH(qint64, silence);
    QFETCH(qint64, gap);
    QFETCH(qint64, wait);
    QCOMPARE(frameSilenceUs(rate), silence);
    QCOMPARE(replyGapUs(rate), gap);
    QCOMPARE(replyWaitUs(rate, 9), wait);
    // Nine characters are 90 bits, which take exactly 9375 microseconds at 9600; this check and
    // the next do not depend on the row.
    QCOMPARE(lineTimeUs(9, 9600), qint64(9375));
    QCOMPARE(wholeMs(1750), 2);
}

QTEST_GUILESS_MAIN(TestProtocol)
#include "tst_protocol.moc"
