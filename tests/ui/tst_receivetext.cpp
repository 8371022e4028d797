// SPDX-FileCopyrightText: 2026 the alarm-tester authors
//
// SPDX-License-Identifier: MIT

// The receive text's storage on its own, without a widget: the bytes that go
// in come out as their hex, across the chunks they are kept in, and the
// text is one word.
#include <QTest>

#include "ui/receivebox/receivestore.h"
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
// Where the text crosses from one stored chunk to the next: two characters a byte.
constexpr qsizetype kChunkText = 2 * ui::ReceiveStore::kChunk;

QByteArray hexOf(const QByteArray &bytes)
{
    return bytes.toHex().toUpper();
}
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
    void readAgainAfterAChunkWentToTheFile_data();
    void readAgainAfterAChunkWentToTheFile();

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
    const QByteArray bytes = counting(total);
    const QByteArray whole = hexOf(bytes);
    ReceiveText text;
    for (qsizetype done = 0; done < total; done += piece)
        text.appendBytes(QByteArrayView(bytes).sliced(done, std::min(piece, total - done)));
    QCOMPARE(text.length(), whole.size());
    QVERIFY(text.slice(0, whole.size()) == whole);
    for (qsizetype i :
         {qsizetype(0), whole.size() / 3, kChunkText - 1, kChunkText, whole.size() - 1}) {
        if (i < whole.size())
            QCOMPARE(int(text.at(i)), int(static_cast<unsigned char>(whole[i])));
    }
}

void TestReceiveText::sliceAcrossChunks_data()
{
    QTest::addColumn<qsizetype>("start");
    QTest::addColumn<qsizetype>("length");
    QTest::newRow("inside the first chunk") << qsizetype(10) << qsizetype(100);
    QTest::newRow("ends at the boundary") << kChunkText - 4 << qsizetype(4);
    QTest::newRow("starts at the boundary") << kChunkText << qsizetype(9);
    QTest::newRow("over one boundary") << kChunkText - 3 << qsizetype(6);
    QTest::newRow("over two boundaries") << kChunkText - 1 << kChunkText + 2;
    QTest::newRow("nothing") << kChunkText << qsizetype(0);
}

void TestReceiveText::sliceAcrossChunks()
{
    QFETCH(qsizetype, start);
    QFETCH(qsizetype, length);
    const QByteArray bytes = counting(2 * kMiB + 100);
    ReceiveText text;
    text.appendBytes(bytes);
    QVERIFY(text.slice(start, length) == hexOf(bytes).mid(start, length));
}

void TestReceiveText::clearEmptiesAndStartsAgain()
{
    ReceiveText text;
    text.appendBytes(counting(kMiB + 1));
    text.clear();
    QVERIFY(text.isEmpty());
    const QByteArray next = counting(20, 5);
    text.appendBytes(next);
    QCOMPARE(text.length(), qsizetype(40));
    QVERIFY(text.slice(0, 40) == hexOf(next));
}

void TestReceiveText::words_data()
{
    QTest::addColumn<QByteArray>("bytes");
    QTest::addColumn<qsizetype>("position");
    QTest::addColumn<qsizetype>("wordStart");
    QTest::addColumn<qsizetype>("wordEnd");
    QTest::addColumn<qsizetype>("next");
    QTest::addColumn<qsizetype>("previous");
    QTest::newRow("all hex: one word")
        << QByteArray::fromHex("01A0FF") << qsizetype(3) << qsizetype(0) << qsizetype(6)
        << qsizetype(6) << qsizetype(0);
}

void TestReceiveText::words()
{
    QFETCH(QByteArray, bytes);
    QFETCH(qsizetype, position);
    QFETCH(qsizetype, wordStart);
    QFETCH(qsizetype, wordEnd);
    QFETCH(qsizetype, next);
    QFETCH(qsizetype, previous);
    ReceiveText text;
    text.appendBytes(bytes);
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

void TestReceiveText::readAgainAfterAChunkWentToTheFile_data()
{
    // A character is read while its chunk is still in memory (the store
    // remembers that chunk for the next read); then the chunk fills and goes
    // to the file, and its buffer takes the next chunk's bytes. Reading the
    // same place again must give the file's bytes, not the buffer's new ones.
    QTest::addColumn<qsizetype>("filled"); // bytes before the first read
    QTest::addColumn<qsizetype>("readAt"); // the character read before and after
    QTest::addColumn<qsizetype>("piece");  // the rest arrives in pieces of this size
    const qsizetype chunk = ui::ReceiveStore::kChunk;
    QTest::newRow("first character, one piece over the boundary")
        << qsizetype(1000) << qsizetype(0) << 2 * chunk;
    QTest::newRow("inside the chunk, pieces that straddle the boundary")
        << chunk / 2 << chunk / 2 + 1 << qsizetype(65537);
    QTest::newRow("the last byte in, then a byte at a time to the boundary")
        << chunk - 1 << kChunkText - 3 << qsizetype(1);
    QTest::newRow("in the second chunk, after the first one spilled")
        << chunk + 100 << kChunkText + 101 << qsizetype(4093);
}

void TestReceiveText::readAgainAfterAChunkWentToTheFile()
{
    QFETCH(qsizetype, filled);
    QFETCH(qsizetype, readAt);
    QFETCH(qsizetype, piece);
    const qsizetype chunk = ui::ReceiveStore::kChunk;
    const qsizetype total = (readAt / kChunkText + 2) * chunk + 3; // the next chunk full, and more
    const QByteArray bytes = randomBytes(total, 9);
    const QByteArray hex = hexOf(bytes);
    ReceiveText text;
    text.appendBytes(bytes.first(filled));
    QCOMPARE(int(text.at(readAt)), int(static_cast<unsigned char>(hex[readAt])));
    for (qsizetype done = filled; done < total; done += piece) {
        text.appendBytes(QByteArrayView(bytes).sliced(done, std::min(piece, total - done)));
        if (piece == 1 && done + 1 == (readAt / kChunkText + 1) * chunk) {
            // Exactly full: the chunk has just gone to the file.
            QCOMPARE(int(text.at(readAt)), int(static_cast<unsigned char>(hex[readAt])));
        }
    }
    QVERIFY(!text.spillFailed());
    // The characters around the one read first, one at a time as the
    // geometry reads them, then as a slice.
    const qsizetype from = std::max<qsizetype>(0, readAt - 32);
    QByteArray seen;
    for (qsizetype i = from; i < readAt + 32; ++i)
        seen.append(static_cast<char>(text.at(i)));
    QCOMPARE(seen, hex.mid(from, readAt + 32 - from));
    QVERIFY(text.slice(0, hex.size()) == hex);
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
}

void TestReceiveText::filledChunksLiveInTheFile()
{
    // One byte of storage per byte received, however it is cut up.
    ReceiveText text;
    const QByteArray bytes = randomBytes(5 * kMiB + 17, 5);
    text.appendBytes(bytes.first(kMiB + 1));
    text.appendBytes(bytes.mid(kMiB + 1, 1)); // one byte alone
    text.appendBytes(bytes.mid(kMiB + 2));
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
    const qsizetype n = text.length();
    const ReceiveText::Snapshot all = text.snapshot(0, n);
    const ReceiveText::Snapshot tail = text.snapshot(n - 5, 5); // from inside a byte
    text.appendBytes(randomBytes(kMiB, 8));
    const QByteArray want = hexOf(bytes);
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
