// SPDX-FileCopyrightText: 2026 the alarm-tester authors
//
// SPDX-License-Identifier: MIT

// Hex text, checksum and command frames, as pure functions of values.
#include <QTest>

#include "protocol/commands.h"
#include "protocol/crc16.h"
#include "protocol/hex.h"
#include "protocol/linetiming.h"

using namespace protocol;

namespace {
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
    void hexPair_data();
    void hexPair();
    void hexBytesRendersEveryValue();
    void parseHexPairs_data();
    void parseHexPairs();
    void crc_data();
    void crc();
    void frames_data();
    void frames();
    void maintenance_data();
    void maintenance();
    void decimalFields_data();
    void decimalFields();
    void lineTiming_data();
    void lineTiming();
};

void TestProtocol::hexDigits_data()
{
    QTest::addColumn<int>("n");
    QTest::addColumn<QString>("text");
    QTest::newRow("zero") << 0 << "";
    QTest::newRow("negative") << -5 << "";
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
    QCOMPARE(QString::fromStdString(protocol::hexDigits(n)), text);
}

void TestProtocol::hexPair_data()
{
    QTest::addColumn<int>("n");
    QTest::addColumn<QString>("text");
    QTest::newRow("0") << 0 << "00";
    QTest::newRow("10") << 10 << "0A";
    QTest::newRow("255") << 255 << "FF";
    QTest::newRow("256") << 256 << "00";
    QTest::newRow("300") << 300 << "2C";
    QTest::newRow("negative") << -1 << "00";
    QTest::newRow("16") << 16 << "10";
}

void TestProtocol::hexPair()
{
    QFETCH(int, n);
    QFETCH(QString, text);
    QCOMPARE(QString::fromStdString(protocol::hexPair(n)), text);
}

void TestProtocol::hexBytesRendersEveryValue()
{
    // The fast renderer used for received bytes must agree with the
    // two-digit form for every byte value.
    Bytes all(256);
    for (int i = 0; i < 256; ++i)
        all[i] = static_cast<std::uint8_t>(i);
    const std::string text = hexBytes(all);
    QCOMPARE(text.size(), std::size_t(512));
    for (int i = 0; i < 256; ++i)
        QCOMPARE(text.substr(2 * i, 2), protocol::hexPair(i));
    std::string appended = "AB";
    appendHexBytes(appended, all.data() + 254, 2);
    QCOMPARE(appended, std::string("ABFEFF"));
}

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
}

void TestProtocol::parseHexPairs()
{
    QFETCH(QString, text);
    QFETCH(bool, valid);
    QFETCH(QString, roundTrip);
    const auto bytes = protocol::parseHexPairs(text.toStdString());
    QCOMPARE(bytes.has_value(), valid);
    if (valid) {
        QCOMPARE(bytes->size(), std::size_t(text.size() / 2));
        QCOMPARE(hexOf(*bytes), roundTrip);
    }
}

void TestProtocol::crc_data()
{
    QTest::addColumn<QByteArray>("bytes");
    QTest::addColumn<int>("crc");
    QTest::addColumn<QByteArray>("onLine"); // the two checksum bytes, in line order
    QTest::newRow("check value 123456789")
        << QByteArray("123456789") << 0x4B37 << QByteArray::fromHex("374B");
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
    QCOMPARE(int(crcLowByte(sum)), int(static_cast<unsigned char>(onLine[0])));
    QCOMPARE(int(crcHighByte(sum)), int(static_cast<unsigned char>(onLine[1])));
}

void TestProtocol::frames_data()
{
    QTest::addColumn<QString>("frame");
    QTest::addColumn<QString>("line");
    IdDigits ones;
    ones.fill(1);
    const IdDigits counting = {1, 2, 3, 4, 5, 6, 7, 8, 9, 0, 1, 2, 3, 4, 5};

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
    QTest::newRow("write address 2") << hexOf(writeAddressFrame(1, 2)) << "010800400001029F19";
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
    QTest::addColumn<int>("command");
    QTest::addColumn<QString>("text");
    QTest::addColumn<QByteArray>("bytes");
    QTest::newRow("read parameters")
        << int(Maintenance::ReadParameters) << "A00AAA0A" << QByteArray("\xA0\x0A\xAA\x0A", 4);
    QTest::newRow("restore defaults")
        << int(Maintenance::RestoreDefaults) << "A00ABB0A" << QByteArray("\xA0\x0A\xBB\x0A", 4);
    QTest::newRow("reset") << int(Maintenance::Reset) << "A00ACC0A"
                           << QByteArray("\xA0\x0A\xCC\x0A", 4);
}

void TestProtocol::maintenance()
{
    QFETCH(int, command);
    QFETCH(QString, text);
    QFETCH(QByteArray, bytes);
    const auto m = static_cast<Maintenance>(command);
    QCOMPARE(QString::fromStdString(maintenanceText(m)), text);
    const Bytes made = maintenanceBytes(m);
    QCOMPARE(QByteArray(reinterpret_cast<const char *>(made.data()), qsizetype(made.size())),
             bytes);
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
    QCOMPARE(byte ? int(*byte) : -1, value);
}

void TestProtocol::lineTiming_data()
{
    // Worked by hand from 10-bit characters, rounded up to the microsecond.
    QTest::addColumn<int>("rate");
    QTest::addColumn<qint64>("silence"); // 3.5 characters, 1750 above 19200
    QTest::addColumn<qint64>("gap");     // the silence and the receiver's hold
    QTest::addColumn<qint64>("wait");    // an 8-byte probe answered by 9 bytes
    // Below 2400 a FIFO hands each byte over: the adapter's 16 ms is the
    // hold; its first byte comes 1 character and 16 ms after the answer
    // starts (8.34 + 16 ms), after the probe's 66.667 ms and 20 ms.
    QTest::newRow("1200") << 1200 << qint64(29167) << qint64(29167 + 16000)
                          << qint64(66667 + 20000 + 8334 + 16000);
    // From 2400 a FIFO holds up to 7 characters short of its trigger and
    // 4 more (11: 45.834 ms at 2400), longer than the adapter; it hands
    // the first 8 over at its trigger level, 33.334 ms into the answer.
    QTest::newRow("2400") << 2400 << qint64(14584) << qint64(14584 + 45834)
                          << qint64(33334 + 20000 + 33334);
    QTest::newRow("9600") << 9600 << qint64(3646) << qint64(3646 + 16000)
                          << qint64(8334 + 20000 + 1042 + 16000);
    QTest::newRow("19200") << 19200 << qint64(1823) << qint64(1823 + 16000)
                           << qint64(4167 + 20000 + 521 + 16000);
    QTest::newRow("38400") << 38400 << qint64(1750) << qint64(1750 + 16000)
                           << qint64(2084 + 20000 + 261 + 16000);
    QTest::newRow("115200") << 115200 << qint64(1750) << qint64(1750 + 16000)
                            << qint64(695 + 20000 + 87 + 16000);
}

void TestProtocol::lineTiming()
{
    QFETCH(int, rate);
    QFETCH(qint64, silence);
    QFETCH(qint64, gap);
    QFETCH(qint64, wait);
    QCOMPARE(frameSilenceUs(rate), silence);
    QCOMPARE(replyGapUs(rate), gap);
    QCOMPARE(replyWaitUs(rate, 8, 9), wait);
    QCOMPARE(lineTimeUs(9, 9600), qint64(9375));
    QCOMPARE(wholeMs(1750), 2);
}

QTEST_GUILESS_MAIN(TestProtocol)
#include "tst_protocol.moc"
