// SPDX-FileCopyrightText: 2026 the alarm-tester authors
//
// SPDX-License-Identifier: MIT

// The receive text's storage on its own, without a widget: what goes in comes
// out, across the chunks it is kept in, and words are runs of hex digits.
#include <QTest>

#include "ui/receivebox/receivetext.h"

using ui::ReceiveText;

namespace {
// Bytes whose value tells their position, so a slice from the wrong place or
// in the wrong order cannot pass.
QByteArray counting(qsizetype length, int salt = 0)
{
    QByteArray bytes(length, Qt::Uninitialized);
    for (qsizetype i = 0; i < length; ++i)
        bytes[i] = static_cast<char>('0' + (i * 7 + i / 251 + salt) % 43);
    return bytes;
}

constexpr qsizetype kMiB = qsizetype(1) << 20;
} // namespace

class TestReceiveText : public QObject
{
    Q_OBJECT
private slots:
    void appendsInAnyPiecesGiveTheWhole_data();
    void appendsInAnyPiecesGiveTheWhole();
    void sliceAcrossChunks_data();
    void sliceAcrossChunks();
    void clearEmptiesAndStartsAgain();
    void words_data();
    void words();

    void receivedBytesShowAsHex_data();
    void receivedBytesShowAsHex();
    void filledChunksLiveInTheFile();
    void fullDiskKeepsEverything();
    void snapshotOutlivesClearAndGrowth();
};

void TestReceiveText::appendsInAnyPiecesGiveTheWhole_data()
{
    QTest::addColumn<qsizetype>("total");
    QTest::addColumn<qsizetype>("piece");
    QTest::newRow("one piece") << qsizetype(5000) << qsizetype(5000);
    QTest::newRow("odd pieces") << qsizetype(5000) << qsizetype(7);
    QTest::newRow("one piece past a chunk") << 3 * kMiB + 11 << 3 * kMiB + 11;
    QTest::newRow("pieces that straddle chunks") << 2 * kMiB + 5 << qsizetype(65537);
}

void TestReceiveText::appendsInAnyPiecesGiveTheWhole()
{
    QFETCH(qsizetype, total);
    QFETCH(qsizetype, piece);
    const QByteArray whole = counting(total);
    ReceiveText text;
    for (qsizetype done = 0; done < total; done += piece)
        text.append(QByteArrayView(whole).sliced(done, std::min(piece, total - done)));
    QCOMPARE(text.length(), total);
    QVERIFY(text.slice(0, total) == whole);
    QVERIFY(text.toString() == QString::fromLatin1(whole));
    for (qsizetype i : {qsizetype(0), total / 3, kMiB - 1, kMiB, total - 1}) {
        if (i < total)
            QCOMPARE(int(text.at(i)), int(static_cast<unsigned char>(whole[i])));
    }
}

void TestReceiveText::sliceAcrossChunks_data()
{
    QTest::addColumn<qsizetype>("start");
    QTest::addColumn<qsizetype>("length");
    QTest::newRow("inside the first chunk") << qsizetype(10) << qsizetype(100);
    QTest::newRow("ends at the boundary") << kMiB - 4 << qsizetype(4);
    QTest::newRow("starts at the boundary") << kMiB << qsizetype(9);
    QTest::newRow("over one boundary") << kMiB - 3 << qsizetype(6);
    QTest::newRow("over two boundaries") << kMiB - 1 << kMiB + 2;
    QTest::newRow("nothing") << kMiB << qsizetype(0);
}

void TestReceiveText::sliceAcrossChunks()
{
    QFETCH(qsizetype, start);
    QFETCH(qsizetype, length);
    const QByteArray whole = counting(2 * kMiB + 100);
    ReceiveText text;
    text.append(whole);
    QVERIFY(text.slice(start, length) == whole.mid(start, length));
}

void TestReceiveText::clearEmptiesAndStartsAgain()
{
    ReceiveText text;
    text.append(counting(kMiB + 1));
    text.clear();
    QVERIFY(text.isEmpty());
    QCOMPARE(text.toString(), QString());
    const QByteArray next = counting(20, 5);
    text.append(next);
    QCOMPARE(text.length(), qsizetype(20));
    QVERIFY(text.slice(0, 20) == next);
}

void TestReceiveText::words_data()
{
    QTest::addColumn<QByteArray>("content");
    QTest::addColumn<qsizetype>("position");
    QTest::addColumn<qsizetype>("wordStart");
    QTest::addColumn<qsizetype>("wordEnd");
    QTest::addColumn<qsizetype>("next");
    QTest::addColumn<qsizetype>("previous");
    QTest::newRow("all hex: one word") << QByteArray("01A0FF") << qsizetype(3) << qsizetype(0)
                                       << qsizetype(6) << qsizetype(6) << qsizetype(0);
    QTest::newRow("runs around a blank") << QByteArray("AB CD") << qsizetype(4) << qsizetype(3)
                                         << qsizetype(5) << qsizetype(5) << qsizetype(3);
    QTest::newRow("the blank is a word of its own")
        << QByteArray("AB CD") << qsizetype(2) << qsizetype(2) << qsizetype(3) << qsizetype(3)
        << qsizetype(0);
    QTest::newRow("at the end: the last character")
        << QByteArray("AB-") << qsizetype(3) << qsizetype(2) << qsizetype(3) << qsizetype(3)
        << qsizetype(2);
    QTest::newRow("G is not a hex digit") << QByteArray("0G1") << qsizetype(0) << qsizetype(0)
                                          << qsizetype(1) << qsizetype(1) << qsizetype(0);
}

void TestReceiveText::words()
{
    QFETCH(QByteArray, content);
    QFETCH(qsizetype, position);
    QFETCH(qsizetype, wordStart);
    QFETCH(qsizetype, wordEnd);
    QFETCH(qsizetype, next);
    QFETCH(qsizetype, previous);
    ReceiveText text;
    text.append(content);
    const auto [start, end] = ui::wordAt(text, position);
    QCOMPARE(start, wordStart);
    QCOMPARE(end, wordEnd);
    QCOMPARE(ui::nextWordBoundary(text, position), next);
    QCOMPARE(ui::previousWordBoundary(text, position), previous);
}

// Random bytes and their hex, as the window receives and shows them.
QByteArray randomBytes(qsizetype n, quint32 seed)
{
    QByteArray bytes(n, Qt::Uninitialized);
    quint32 x = seed * 2654435761u + 1;
    for (char &b : bytes) {
        x = x * 1664525u + 1013904223u;
        b = static_cast<char>(x >> 24);
    }
    return bytes;
}

void TestReceiveText::receivedBytesShowAsHex_data()
{
    QTest::addColumn<QByteArray>("bytes");
    QTest::addColumn<qsizetype>("piece");
    QTest::newRow("edges") << QByteArray::fromHex("00 0f 10 ff 01 a0") << qsizetype(1);
    QTest::newRow("over a stored chunk, odd pieces")
        << randomBytes(kMiB + 333, 3) << qsizetype(4093);
    QTest::newRow("three chunks at once") << randomBytes(3 * kMiB + 1, 4) << 3 * kMiB + 1;
}

void TestReceiveText::receivedBytesShowAsHex()
{
    QFETCH(QByteArray, bytes);
    QFETCH(qsizetype, piece);
    const QByteArray hex = bytes.toHex().toUpper();
    ReceiveText text;
    for (qsizetype done = 0; done < bytes.size(); done += piece)
        text.appendBytes(QByteArrayView(bytes).sliced(done, std::min(piece, bytes.size() - done)));
    QCOMPARE(text.length(), hex.size());
    QVERIFY(text.isHex());
    QVERIFY(text.slice(0, hex.size()) == hex);
    // Slices starting and ending inside a byte's two digits.
    for (qsizetype start : {qsizetype(1), hex.size() / 3 | 1, hex.size() - 3}) {
        const qsizetype length = std::min<qsizetype>(2 * kMiB + 5, hex.size() - start);
        QVERIFY(text.slice(start, length) == hex.mid(start, length));
    }
    for (qsizetype i : {qsizetype(0), qsizetype(1), hex.size() / 2 + 1, hex.size() - 1})
        QCOMPARE(int(text.at(i)), int(static_cast<unsigned char>(hex[i])));
    // One word: every character is a hex digit.
    const auto [first, end] = ui::wordAt(text, hex.size() / 2);
    QCOMPARE(first, qsizetype(0));
    QCOMPARE(end, hex.size());
    // Then characters that are not hex: the text goes on from what it was.
    text.append("-x");
    QVERIFY(!text.isHex());
    QVERIFY(text.toString() == QString::fromLatin1(hex + "-x"));
}

void TestReceiveText::filledChunksLiveInTheFile()
{
    // One byte of storage per byte received, however it is cut up, and a
    // hex text given as characters is kept as bytes too.
    ReceiveText text;
    const QByteArray bytes = randomBytes(5 * kMiB + 17, 5);
    text.appendBytes(bytes.first(kMiB + 1));
    text.append(bytes.mid(kMiB + 1, 1).toHex().toUpper().first(1)); // one digit alone
    text.append(bytes.mid(kMiB + 1).toHex().toUpper().mid(1));
    QVERIFY(text.isHex());
    QVERIFY(text.slice(0, text.length()) == bytes.toHex().toUpper());
    const double perByte = double(text.storageBytes()) / double(bytes.size());
    QVERIFY2(perByte <= 1.25, qPrintable(QString::number(perByte)));
    QVERIFY(!text.spillFailed());
}

void TestReceiveText::fullDiskKeepsEverything()
{
    // The file takes two chunks, then the disk is full: the rest stays in
    // memory, and everything reads back.
    ui::ReceiveStore::setFileLimitForTests(2 * ui::ReceiveStore::kChunk);
    ReceiveText text;
    const QByteArray bytes = randomBytes(4 * kMiB + 9, 6);
    for (qsizetype done = 0; done < bytes.size(); done += 100000)
        text.appendBytes(
            QByteArrayView(bytes).sliced(done, std::min<qsizetype>(100000, bytes.size() - done)));
    ui::ReceiveStore::setFileLimitForTests(-1);
    QVERIFY(text.spillFailed());
    QVERIFY(text.slice(0, text.length()) == bytes.toHex().toUpper());
    text.clear();
    QVERIFY(!text.spillFailed());
}

void TestReceiveText::snapshotOutlivesClearAndGrowth()
{
    ReceiveText text;
    const QByteArray bytes = randomBytes(2 * kMiB + 3, 7);
    text.appendBytes(bytes);
    text.append("A"); // a lone digit, completed later
    const qsizetype n = text.length();
    const ReceiveText::Snapshot all = text.snapshot(0, n);
    const ReceiveText::Snapshot tail = text.snapshot(n - 5, 5);
    text.append("7");
    text.appendBytes(randomBytes(kMiB, 8));
    const QByteArray want = bytes.toHex().toUpper() + "A";
    auto rendered = [](const ReceiveText::Snapshot &s) {
        QByteArray out(s.length(), Qt::Uninitialized);
        s.render(out.data());
        return out;
    };
    QVERIFY(rendered(tail) == want.right(5));
    text.clear();
    QVERIFY(text.isEmpty());
    QVERIFY(rendered(all) == want);
}

QTEST_GUILESS_MAIN(TestReceiveText)
#include "tst_receivetext.moc"
