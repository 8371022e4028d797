// SPDX-FileCopyrightText: 2026 the alarm-tester authors
//
// SPDX-License-Identifier: MIT

// The hand cursor, the door picture, the program icon and the Windows .ico.
#include "art/artwork.h"
#include "art/classicpalette.h"

#include <QBitmap>
#include <QFile>
#include <QImage>
#include <QImageReader>
#include <QSet>
#include <QTest>
#include <QtEndian>

#include <algorithm>
#include <cmath>

namespace {

// Checks the pictures as a user of the library and of the .ico file meets them. The cursor tests
// turn the cursor's two bitmaps into CursorPlanes and ask it for one Ink a pixel; the door and the
// program icon are read back as ARGB images. The .ico file is checked twice, decoded by Qt in
// icoImages and byte by byte in icoLayout, and icoContents ties both to the same image order. Each
// test fetches its own picture, so none depends on another's variables.
enum class Ink { Transparent, Outline, Fill };

// Ignores alpha, which callers check for themselves.
bool isClassic(QRgb c)
{
    const auto &p = artwork::classicPalette;
    return std::find(p.begin(), p.end(), c & 0xFFFFFFu) != p.end();
}

// Plain distance with equal weights, unlike the weighted one the generator chooses colours by. A
// difference of 30 in red and 40 in green gives 50.
double colourDistance(QRgb a, QRgb b)
{
    const int dr = qRed(a) - qRed(b), dg = qGreen(a) - qGreen(b), db = qBlue(a) - qBlue(b);
    return std::sqrt(double(dr * dr + dg * dg + db * db));
}

// Black pixels of a QBitmap are its set bits.
bool bitSet(const QImage &bits, int x, int y)
{
    return qGray(bits.pixel(x, y)) < 128;
}

struct CursorPlanes {
    QImage ink;   // QCursor::bitmap(): set = black
    QImage shape; // QCursor::mask(): set = drawn
    Ink at(int x, int y) const
    {
        // The mask decides first: where it is clear, the ink bit does not make the pixel black or
        // white.
        if (!bitSet(shape, x, y))
            return Ink::Transparent;
        return bitSet(ink, x, y) ? Ink::Outline : Ink::Fill;
    }
};

// Converted to RGB32 so that bitSet can read each pixel as plain black or white.
CursorPlanes planes(const QCursor &cursor)
{
    return {cursor.bitmap().toImage().convertToFormat(QImage::Format_RGB32),
            cursor.mask().toImage().convertToFormat(QImage::Format_RGB32)};
}

// Reads without a bounds check, so the caller has to know that the bytes are there. The position
// needs no alignment.
quint16 le16(const QByteArray &b, qsizetype at)
{
    return qFromLittleEndian<quint16>(b.constData() + at);
}
quint32 le32(const QByteArray &b, qsizetype at)
{
    return qFromLittleEndian<quint32>(b.constData() + at);
}

// The order the .ico keeps its images in.
struct IcoImage {
    int size;
    int bits;
};
// Has to match the order in which the generator's main pushes its images. The position in this
// table is both the number given to jumpToImage and the place in the directory.
constexpr IcoImage icoContents[] = {{16, 4},  {16, 8}, {16, 32}, {32, 4}, {32, 8},
                                    {32, 32}, {48, 4}, {48, 8},  {48, 32}};

} // namespace

// Lets Ink travel through a test data column. It has to stand at global scope and ahead of the
// tests that use the type.
Q_DECLARE_METATYPE(Ink)

class TestArtwork : public QObject
{
    Q_OBJECT

private slots:
    void handCursorShape();
    // Qt Test runs a slot ending in _data first and then calls the slot of the same name once for
    // each row.
    void handCursorPixels_data();
    void handCursorPixels();
    void handCursorIsClosed();
    void doorPicture();
    void appIconSizes_data();
    void appIconSizes();
    void icoImages_data();
    void icoImages();
    void icoLayout();
};

void TestArtwork::handCursorShape()
{
    const QCursor cursor = artwork::handCursor();
    QCOMPARE(cursor.shape(), Qt::BitmapCursor);
    QCOMPARE(cursor.bitmap().size(), QSize(32, 32));
    QCOMPARE(cursor.mask().size(), QSize(32, 32));
    // Written as numbers instead of the header's constants, so a change to those is noticed here.
    QCOMPARE(cursor.hotSpot(), QPoint(13, 9));

    // The hot spot is the fingertip: nothing is drawn above it, and it sits
    // in the topmost drawn row.
    const CursorPlanes p = planes(cursor);
    for (int y = 0; y < 9; ++y)
        for (int x = 0; x < 32; ++x)
            QVERIFY2(p.at(x, y) == Ink::Transparent,
                     qPrintable(QStringLiteral("%1,%2").arg(x).arg(y)));
}

// Row 9 is pinned on both sides: outline at 13 and 14, transparent at 12 and 15. A hand shifted by
// one column either way, or with the bits of each byte reversed, fails at least one of these.
void TestArtwork::handCursorPixels_data()
{
    QTest::addColumn<QPoint>("where");
    QTest::addColumn<Ink>("expected");
    QTest::newRow("hot spot: top of the fingertip") << QPoint(13, 9) << Ink::Outline;
    QTest::newRow("right half of the fingertip") << QPoint(14, 9) << Ink::Outline;
    QTest::newRow("left of the hot spot") << QPoint(12, 9) << Ink::Transparent;
    QTest::newRow("right of the fingertip") << QPoint(15, 9) << Ink::Transparent;
    QTest::newRow("inside the finger, below the tip") << QPoint(13, 10) << Ink::Fill;
    QTest::newRow("left side of the finger") << QPoint(12, 10) << Ink::Outline;
    QTest::newRow("palm") << QPoint(16, 23) << Ink::Fill;
    QTest::newRow("top left corner") << QPoint(0, 0) << Ink::Transparent;
    QTest::newRow("bottom right corner") << QPoint(31, 31) << Ink::Transparent;
}

void TestArtwork::handCursorPixels()
{
    QFETCH(QPoint, where);
    QFETCH(Ink, expected);
    const CursorPlanes p = planes(artwork::handCursor());
    QCOMPARE(p.at(where.x(), where.y()), expected);
}

void TestArtwork::handCursorIsClosed()
{
    // White never touches the transparent ground: the outline goes all round,
    // so the hand shows on any background.
    const CursorPlanes p = planes(artwork::handCursor());
    for (int y = 0; y < 32; ++y) {
        for (int x = 0; x < 32; ++x) {
            if (p.at(x, y) != Ink::Fill)
                continue;
            // Only the four direct neighbours count. The outline may step diagonally, as it does
            // from (13, 9) to (12, 10), without being open.
            for (const QPoint d : {QPoint(1, 0), QPoint(-1, 0), QPoint(0, 1), QPoint(0, -1)}) {
                const int nx = x + d.x(), ny = y + d.y();
                const bool inside = nx >= 0 && ny >= 0 && nx < 32 && ny < 32;
                // inside is tested first, so at() is not asked for a pixel beyond the picture.
                // White on the very edge counts as open.
                QVERIFY2(inside && p.at(nx, ny) != Ink::Transparent,
                         qPrintable(QStringLiteral("white at %1,%2 is open").arg(x).arg(y)));
            }
        }
    }
}

void TestArtwork::doorPicture()
{
    const QImage door = artwork::exitDoorPicture().toImage().convertToFormat(QImage::Format_ARGB32);
    QCOMPARE(door.size(), QSize(32, 32));

    QSet<QRgb> colours;
    for (int y = 0; y < 32; ++y) {
        for (int x = 0; x < 32; ++x) {
            const QRgb c = door.pixel(x, y);
            // The colour stored under a fully transparent pixel does not matter.
            if (qAlpha(c) == 0)
                continue;
            QVERIFY2(qAlpha(c) == 255, "no half-transparent pixels in a 16-colour picture");
            QVERIFY2(isClassic(c),
                     qPrintable(QStringLiteral("colour %1 at %2,%3 is not one of the "
                                               "16")
                                    .arg(c & 0xFFFFFF, 6, 16, QLatin1Char('0'))
                                    .arg(x)
                                    .arg(y)));
            // Only opaque colours get here, so the entries compare equal to qRgb values, which
            // have alpha 255.
            colours.insert(c);
        }
    }
    QVERIFY(colours.size() <= 16);
    QVERIFY2(colours.contains(qRgb(0xFF, 0x00, 0x00)), "the arrow is red");
}

void TestArtwork::appIconSizes_data()
{
    QTest::addColumn<int>("size");
    for (int size : artwork::appIconSizes)
        QTest::addRow("%d px", size) << size;
}

void TestArtwork::appIconSizes()
{
    QFETCH(int, size);
    const QIcon icon = artwork::appIcon();
    // The larger ones are drawn for a large request, not offered with the
    // window's.
    QCOMPARE(icon.availableSizes().contains(QSize(size, size)), size <= 48);

    const QImage image =
        icon.pixmap(QSize(size, size)).toImage().convertToFormat(QImage::Format_ARGB32);
    QCOMPARE(image.size(), QSize(size, size));

    // A red mark on a transparent ground.
    QCOMPARE(qAlpha(image.pixel(0, size - 1)), 0);
    QCOMPARE(qAlpha(image.pixel(size - 1, size - 1)), 0);
    int opaque = 0, red = 0;
    for (int y = 0; y < size; ++y) {
        for (int x = 0; x < size; ++x) {
            const QRgb c = image.pixel(x, y);
            // The same half-way cut as the generator's opaqueEnough, which keeps faint antialiased
            // edges out of the counts.
            if (qAlpha(c) < 128)
                continue;
            ++opaque;
            // Glass light, 255 against 80, is red by this measure; the white reflection is not.
            if (qRed(c) > 2 * std::max(qGreen(c), qBlue(c)))
                ++red;
        }
    }
    // More than a quarter of the square. The 16 px drawing has 120 drawn pixels, and 480 is above
    // 256.
    QVERIFY2(opaque * 4 > size * size, "the mark fills a good part of the icon");
    // The rest is room for the white reflection: at 16 px, 116 of the 120 drawn pixels are red,
    // about 97 percent.
    QVERIFY2(red * 100 >= opaque * 85,
             qPrintable(QStringLiteral("%1 of %2 drawn pixels are red").arg(red).arg(opaque)));
}

void TestArtwork::icoImages_data()
{
    QTest::addColumn<int>("index");
    QTest::addColumn<int>("size");
    QTest::addColumn<int>("bits");
    for (int i = 0; i < int(std::size(icoContents)); ++i)
        QTest::addRow("%d: %d px, %d bit", i, icoContents[i].size, icoContents[i].bits)
            << i << icoContents[i].size << icoContents[i].bits;
}

void TestArtwork::icoImages()
{
    QFETCH(int, index);
    QFETCH(int, size);
    QFETCH(int, bits);

    // ALARM_ICO_FILE has to be defined as a string literal for QStringLiteral to accept it.
    QImageReader reader(QStringLiteral(ALARM_ICO_FILE), "ico");
    QCOMPARE(reader.imageCount(), int(std::size(icoContents)));
    QVERIFY(reader.jumpToImage(index));
    // Both palettised depths are expected as Indexed8, so this does not tell 4 bits from 8;
    // icoLayout reads the stored depth.
    QCOMPARE(reader.imageFormat(), bits == 32 ? QImage::Format_ARGB32 : QImage::Format_Indexed8);
    const QImage image = reader.read().convertToFormat(QImage::Format_ARGB32);
    // Converting a null image gives a null image, so a failed read still shows here.
    QVERIFY2(!image.isNull(), qPrintable(reader.errorString()));
    QCOMPARE(image.size(), QSize(size, size));

    // The true-colour image of the same size is the PNG the program shows.
    const QImage png = QImage(QStringLiteral(":/artwork/icons/alarm-tester-%1.png").arg(size))
                           .convertToFormat(QImage::Format_ARGB32);
    // Also fails when the resource is not found, since a null image has size 0 x 0.
    QCOMPARE(png.size(), QSize(size, size));

    for (int y = 0; y < size; ++y) {
        for (int x = 0; x < size; ++x) {
            const QRgb got = image.pixel(x, y), want = png.pixel(x, y);
            const QString where = QStringLiteral("%1,%2").arg(x).arg(y);
            if (bits == 32) {
                QVERIFY2(qAbs(qAlpha(got) - qAlpha(want)) <= 1, qPrintable(where));
                // Colour gets coarse at low alpha once it has been premultiplied: at alpha 32 one
                // step is 255 / 32, about 8, which is the tolerance below. Fainter pixels are
                // compared by alpha alone.
                if (qAlpha(want) >= 32) {
                    QVERIFY2(qAbs(qRed(got) - qRed(want)) <= 8
                                 && qAbs(qGreen(got) - qGreen(want)) <= 8
                                 && qAbs(qBlue(got) - qBlue(want)) <= 8,
                             qPrintable(where));
                }
                continue;
            }
            // Palettised: the AND mask keeps what is at least half opaque.
            const bool drawn = qAlpha(want) >= 128;
            // A one-bit mask leaves nothing between clear and solid.
            QCOMPARE(qAlpha(got), drawn ? 255 : 0);
            if (!drawn)
                continue;
            if (bits == 4) {
                // One of the sixteen, and about the closest of them.
                QVERIFY2(isClassic(got), qPrintable(where));
                // Starts above any possible distance, the largest being about 442 from black to
                // white.
                double closest = 1e9;
                for (const std::uint32_t c : artwork::classicPalette)
                    closest = std::min(closest, colourDistance(0xFF000000u | c, want));
                // The generator's weights lie between 2 and 4, so its choice can be up to the
                // square root of 2, about 1.41 times, as far away as the closest by equal weights.
                // The factor 1.5 covers that and 24 adds slack: with the closest at 40, up to 84
                // passes.
                QVERIFY2(colourDistance(got, want) <= 1.5 * closest + 24, qPrintable(where));
            } else {
                // 256 colours are enough to stay close to the original.
                QVERIFY2(qAbs(qRed(got) - qRed(want)) <= 24
                             && qAbs(qGreen(got) - qGreen(want)) <= 24
                             && qAbs(qBlue(got) - qBlue(want)) <= 24,
                         qPrintable(where));
            }
        }
    }
}

void TestArtwork::icoLayout()
{
    // What Qt's reader forgives but Windows does not: the directory, the
    // bitmap headers and the sizes of the pixel and mask data.
    QFile file(QStringLiteral(ALARM_ICO_FILE));
    QVERIFY(file.open(QIODevice::ReadOnly));
    const QByteArray ico = file.readAll();
    // The three header fields read next take up six bytes. A failed check leaves the function, so
    // the reads after it can rely on it.
    QVERIFY(ico.size() > 6);
    QCOMPARE(le16(ico, 0), quint16(0));
    QCOMPARE(le16(ico, 2), quint16(1));
    QCOMPARE(int(le16(ico, 4)), int(std::size(icoContents)));

    // Nine entries of 16 bytes after the 6-byte header put the first image at 150.
    quint32 expectedOffset = quint32(6 + 16 * std::size(icoContents));
    for (int i = 0; i < int(std::size(icoContents)); ++i) {
        const int size = icoContents[i].size, bits = icoContents[i].bits;
        const qsizetype entry = 6 + 16 * i;
        QCOMPARE(int(uchar(ico[entry])), size);
        QCOMPARE(int(uchar(ico[entry + 1])), size);
        QCOMPARE(int(uchar(ico[entry + 2])), bits == 4 ? 16 : 0);
        QCOMPARE(le16(ico, entry + 4), quint16(1));
        QCOMPARE(int(le16(ico, entry + 6)), bits);
        const quint32 length = le32(ico, entry + 8), offset = le32(ico, entry + 12);
        QCOMPARE(offset, expectedOffset);
        // Each image has to begin exactly where the one before ended, so gaps, overlaps and a
        // different order all fail.
        expectedOffset += length;
        // Widened before adding, so that a huge offset and length cannot wrap round to a small sum
        // where qsizetype is 64 bits.
        QVERIFY(qsizetype(offset) + qsizetype(length) <= ico.size());

        QCOMPARE(le32(ico, offset), quint32(40));           // BITMAPINFOHEADER
        QCOMPARE(le32(ico, offset + 4), quint32(size));     // width
        QCOMPARE(le32(ico, offset + 8), quint32(2 * size)); // colour and mask rows
        QCOMPARE(int(le16(ico, offset + 14)), bits);        // bits a pixel
        QCOMPARE(le32(ico, offset + 16), quint32(0));       // uncompressed
        const quint32 colours =
            bits == 32 ? 0 : (le32(ico, offset + 32) ? le32(ico, offset + 32) : 1u << bits);
        // A stored count of 0 stands for the full table and was already turned into 16 or 256
        // above.
        QVERIFY(colours <= (bits == 32 ? 0u : 1u << bits));
        const auto stride = [size](int b) { return quint32(((size * b + 31) / 32) * 4); };
        // Header, colour table, pixels and mask, with rows padded to four bytes. For 16 px at 4
        // bits that is 40 + 64 + 128 + 64 = 296.
        QCOMPARE(length, 40 + 4 * colours + stride(bits) * size + stride(1) * size);
    }
    // Nothing may follow the last image.
    QCOMPARE(qsizetype(expectedOffset), ico.size());
}

// Creates the application object before the tests run; QPixmap and QCursor need one.
QTEST_MAIN(TestArtwork)
#include "tst_artwork.moc"
