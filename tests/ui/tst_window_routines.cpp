// SPDX-FileCopyrightText: 2026 the alarm-tester authors
//
// SPDX-License-Identifier: MIT

// The window's checksum routine and the message boxes behind the prompter.
#include <QAbstractButton>
#include <QApplication>
#include <QMessageBox>
#include <QPushButton>
#include <QTest>
#include <cstdint>
#include <memory>
#include <vector>

#include "recordingprompter.h"
#include "ui/mainwindow.h"
#include "ui/pro_pub.h"
#include "ui/prompter.h"
#include "ui/textbox.h"
#include "texts/texts.h"

// Checks number, checksum and error texts against fixed expected strings, and two message boxes by
// reading their properties without running them. Qt Test calls the private slots itself: a slot
// ending in _data fills a table, then the slot of the same name without that ending runs once per
// row. Columns are fetched by name, so names and types in addColumn and QFETCH must match. The
// class has no fields, so each test builds what it needs.
class TestWindowRoutines : public QObject
{
    Q_OBJECT
private slots:
    void crc16AppendsLowByteFirst_data();
    void crc16AppendsLowByteFirst();
    void decHexWrappers_data();
    void decHexWrappers();
    void decHex2IsTheLastTwoOfDecHex();
    void serialErrorMessages_data();
    void serialErrorMessages();
    void confirmBox();
    void serialErrorBox();
};

void TestWindowRoutines::crc16AppendsLowByteFirst_data()
{
    QTest::addColumn<QByteArray>("frame");
    // Index of the last byte covered, not a count: 8 takes in all nine characters of the first
    // row, and -1 takes in none.
    QTest::addColumn<int>("j");
    QTest::addColumn<QString>("before"); // send text already there
    QTest::addColumn<QString>("after");
    // The checksum here is 4B37; with the low byte first it is written as 374B.
    QTest::newRow("check value") << QByteArray("123456789") << 8 << ""
                                 << "374B";
    // With no byte covered, the starting value FFFF comes out unchanged.
    QTest::newRow("nothing covered") << QByteArray("123") << -1 << ""
                                     << "FFFF";
    // Text already in the box must survive: the four digits 0FD8 follow the fourteen that were
    // there.
    QTest::newRow("mode off") << QByteArray::fromHex("0110001A000100") << 6 << "0110001A000100"
                              << "0110001A0001000FD8";
    QTest::newRow("read address") << QByteArray::fromHex("010900400001") << 5 << "010900400001"
                                  << "0109004000011DDF";
    // Only indexes 0..j count, whatever the array holds beyond.
    QTest::newRow("prefix only") << QByteArray::fromHex("010900400001FFFF") << 5 << ""
                                 << "1DDF";
    // A j past the end covers the whole frame and reads nothing beyond it.
    QTest::newRow("j past the end") << QByteArray::fromHex("010900400001") << 20 << ""
                                    << "1DDF";
}

void TestWindowRoutines::crc16AppendsLowByteFirst()
{
    QFETCH(QByteArray, frame);
    QFETCH(int, j);
    QFETCH(QString, before);
    QFETCH(QString, after);
    // Declared before the window so that it outlives the prompter the window owns.
    RecordingPrompter::Log log;
    ui::MainWindow window(std::make_unique<RecordingPrompter>(log));
    window.controls().Txt_Send->setText(before);
    const protocol::Bytes bytes(frame.begin(), frame.end());
    window.crc16(bytes, j);
    QCOMPARE(window.controls().Txt_Send->text(), after);
}

void TestWindowRoutines::decHexWrappers_data()
{
    QTest::addColumn<int>("n");
    QTest::addColumn<QString>("digits"); // Dec_Hex
    QTest::addColumn<QString>("pair");   // Dec_Hex2
    QTest::newRow("one digit") << 7 << "7"
                               << "07";
    QTest::newRow("letters only") << 171 << "AB"
                                  << "AB";
    QTest::newRow("three digits") << 511 << "1FF"
                                  << "FF";
    QTest::newRow("four digits") << 48879 << "BEEF"
                                 << "EF";
    // 65536 needs five digits, so a result cut to 16 bits would fail here.
    QTest::newRow("past 16 bits") << 65536 << "10000"
                                  << "00";
    // Zero has no digits at all rather than "0"; the pair still comes out as "00" through its
    // padding.
    QTest::newRow("zero") << 0 << ""
                          << "00";
    // The low byte of -300 in two's complement is D4, so this row tells "negative gives 00" apart
    // from simply masking the low eight bits.
    QTest::newRow("negative") << -300 << ""
                              << "00";
    QTest::newRow("26") << 26 << "1A"
                        << "1A";
    QTest::newRow("4096") << 4096 << "1000"
                          << "00";
    QTest::newRow("10") << 10 << "A"
                        << "0A";
    QTest::newRow("255") << 255 << "FF"
                         << "FF";
    QTest::newRow("256") << 256 << "100"
                         << "00";
    QTest::newRow("300") << 300 << "12C"
                         << "2C";
    QTest::newRow("16") << 16 << "10"
                        << "10";
    // INT32_MIN has no positive counterpart in 32 bits, so code that negates its input would
    // overflow on this row.
    QTest::newRow("most negative") << INT32_MIN << ""
                                   << "00";
}

void TestWindowRoutines::decHexWrappers()
{
    QFETCH(int, n);
    QFETCH(QString, digits);
    QFETCH(QString, pair);
    QCOMPARE(Pro_Pub::Dec_Hex(n), digits);
    QCOMPARE(Pro_Pub::Dec_Hex2(n), pair);
}

void TestWindowRoutines::decHex2IsTheLastTwoOfDecHex()
{
    // Dec_Hex2 is defined as the last two characters of "00" + Dec_Hex(n);
    // it must agree with that for every value, not only the rows above:
    // all of the first three digits' range either side of zero, and the ends.
    const auto composed = [](std::int32_t n) {
        // The two zeros guarantee two characters to take: 7 gives "007" and then "07", while an
        // empty result gives "00".
        return (QStringLiteral("00") + Pro_Pub::Dec_Hex(n)).right(2);
    };
    // The top two values end in different pairs: INT32_MAX is 7FFFFFFF, giving "FF", and 0xFF less
    // is 7FFFFF00, giving "00".
    std::vector<std::int32_t> values{INT32_MIN, INT32_MIN + 1, INT32_MAX, INT32_MAX - 0xFF};
    for (std::int32_t n = -0x1000; n <= 0x1000; ++n)
        values.push_back(n);
    for (const std::int32_t n : values) {
        const QString pair = Pro_Pub::Dec_Hex2(n);
        // QFAIL returns from the test, so only the first value that disagrees is reported.
        if (pair != composed(n))
            QFAIL(qPrintable(QStringLiteral("Dec_Hex2(%1) gives \"%2\", not \"%3\"")
                                 .arg(n)
                                 .arg(pair, composed(n))));
    }
}

void TestWindowRoutines::serialErrorMessages_data()
{
    QTest::addColumn<int>("number");
    QTest::addColumn<QString>("message");
    QTest::newRow("8002") << 8002 << "无效的串口号，请选择其它的端口号！";
    // The comparison is exact, so the spaces around this text are part of what is expected.
    QTest::newRow("8005") << 8005 << "   该端口已经被打开，请使用其它的端口号！   ";
    QTest::newRow("8012") << 8012 << "   设备没有打开    ！   ";
    QTest::newRow("permission denied") << 70 << "其它错误。错误号:70";
    QTest::newRow("negative") << -3 << "其它错误。错误号:-3";
    // Lies between numbers that have their own text, yet must get the general message with the
    // number appended.
    QTest::newRow("8003") << 8003 << "其它错误。错误号:8003";
}

void TestWindowRoutines::serialErrorMessages()
{
    QFETCH(int, number);
    QFETCH(QString, message);
    QCOMPARE(texts::serialErrorMessage(number), message);
}

void TestWindowRoutines::confirmBox()
{
    // The box has no parent to delete it, so the unique_ptr owns it. It is only inspected, as
    // running it would wait for an answer.
    const std::unique_ptr<QMessageBox> box(
        ui::makeConfirmBox(nullptr, "  是否设备通信波特率改成【9600】"));
    QCOMPARE(box->windowTitle(), QString("询问"));
    QCOMPARE(box->text(), QString("  是否设备通信波特率改成【9600】"));
    QCOMPARE(box->icon(), QMessageBox::Question);
    // Also guards the lines below: button() returns null for a standard button the box lacks, and
    // a failed comparison leaves the test before that pointer is used.
    QCOMPARE(box->standardButtons(), QMessageBox::Yes | QMessageBox::No);
    // defaultButton() gives a QPushButton pointer and button() a QAbstractButton pointer; the cast
    // gives QCOMPARE two operands of one type.
    QCOMPARE(static_cast<QAbstractButton *>(box->defaultButton()), box->button(QMessageBox::Yes));
    // The ampersand marks the shortcut letter and is part of the text that text() returns.
    QCOMPARE(box->button(QMessageBox::Yes)->text(), QString("是(&Y)"));
    QCOMPARE(box->button(QMessageBox::No)->text(), QString("否(&N)"));
    // Accepts window or application modality alike; only a non-modal box fails.
    QVERIFY(box->windowModality() != Qt::NonModal);
}

void TestWindowRoutines::serialErrorBox()
{
    const std::unique_ptr<QMessageBox> box(
        ui::makeSerialErrorBox(nullptr, "无效的串口号，请选择其它的端口号！"));
    QCOMPARE(box->windowTitle(), QString("串口错误"));
    QCOMPARE(box->icon(), QMessageBox::Critical);
    // Counts every button, so an extra one beside Ok would fail.
    QCOMPARE(box->buttons().size(), 1);
    QCOMPARE(box->button(QMessageBox::Ok)->text(), QString("确定"));
    QVERIFY(box->windowModality() != Qt::NonModal);
}

// Supplies main() with the application object that widgets need before they can be built. The moc
// output is included below because the Q_OBJECT class is defined in this source file rather than
// in a header.
QTEST_MAIN(TestWindowRoutines)
#include "tst_window_routines.moc"
