// SPDX-FileCopyrightText: 2026 the alarm-tester authors
//
// SPDX-License-Identifier: MIT

// Remakes the binary pictures of art/ from the drawings in this file:
//   icons/alarm-tester-<size>.png           program icon, 32-bit with alpha, at
//                                           each of artwork::appIconSizes
//   alarm-tester.ico                        16, 32, 48 px in 4, 8 and 32 bit
//   images/exit-door.png                    the exit button's door, 16 colours
// Usage: alarm-art-generator <art folder>
#include "../artwork.h"
#include "../classicpalette.h"

#include <QColor>
#include <QDir>
#include <QFile>
#include <QImage>
#include <QLinearGradient>
#include <QPainter>
#include <QPainterPath>
#include <QtEndian>

#include <algorithm>
#include <array>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <map>
#include <vector>

namespace {

// Draws the beacon and the door in memory, then writes them as PNG files and as one Windows icon
// file. main asks renderLogo for each size and saves the result; for the icon file it also sends
// the drawing through toClassic16 and toAdaptive256, whose Palettised results palettisedDib
// encodes, while trueColourDib keeps the alpha channel. iconFile then puts a directory in front of
// the encoded images, in the order main pushed them. A failed write only changes the exit status,
// so the remaining files are still attempted.
QRgb classicColour(int index)
{
    // The palette holds no alpha, so the top byte is filled in here: entry 9, 0xFF0000, becomes
    // 0xFFFF0000. Without it each colour would count as fully transparent.
    return 0xFF000000u | artwork::classicPalette[std::size_t(index)];
}

// ---------------------------------------------------------------------------
// The program icon: a red beacon on a dark base sending out five rays of light.
// The 16 px one is drawn pixel by pixel, the larger ones as shapes on a
// 16 x 16 grid (so that the 32 and 48 px icons land on whole pixels).

constexpr QRgb rayRed = 0xFFE00000;
constexpr QRgb rimRed = 0xFF700000;
// Red 255 stays above twice the green, 160, which is the bound the icon test uses to count a pixel
// as red.
constexpr QRgb glassLight = 0xFFFF5040;
constexpr QRgb glassRed = 0xFFF00000;
constexpr QRgb glassDark = 0xFFA80000;
constexpr QRgb shine = 0xFFFFFFFF;
constexpr QRgb baseEdge = 0xFF300000;
constexpr QRgb baseFill = 0xFF900000;

//   0         1
//   0123456789012345
constexpr std::array<const char *, 16> logo16Rows = {
    ".......rr.......", //  0
    ".rr....rr....rr.", //  1
    ".rrr...rr...rrr.", //  2
    "..rr........rr..", //  3
    "......kkkk......", //  4
    ".....kLRRDk.....", //  5
    "....kLWRRDDk....", //  6
    "rrr.kLWRRDDk.rrr", //  7
    "rrr.kLWRRDDk.rrr", //  8
    "....kLWRRDDk....", //  9
    "....kLLRRDDk....", // 10
    "....kLRRRDDk....", // 11
    "...bbbbbbbbbb...", // 12
    "...bBBBBBBBBb...", // 13
    "...bbbbbbbbbb...", // 14
    "................", // 15
};

// Looks each letter up in the legend. A character that is not in it, such as '.', leaves the pixel
// as the fill set it, so a mistyped letter shows up as a hole.
QImage logo16()
{
    const std::map<char, QRgb> legend = {
        {'r', rayRed},    {'k', rimRed}, {'L', glassLight}, {'R', glassRed},
        {'D', glassDark}, {'W', shine},  {'b', baseEdge},   {'B', baseFill},
    };
    QImage image(16, 16, QImage::Format_ARGB32);
    // A new QImage has undefined contents, and the loop writes only the drawn pixels.
    image.fill(Qt::transparent);
    for (int y = 0; y < 16; ++y) {
        for (int x = 0; x < 16; ++x) {
            const auto found = legend.find(logo16Rows[std::size_t(y)][x]);
            if (found != legend.end())
                image.setPixel(x, y, found->second);
        }
    }
    return image;
}

// Returns a square ARGB32 image for either way of drawing, so the callers can read alpha and
// colour alike at any size. Later shapes cover earlier ones: rays, dome, reflection, base.
QImage renderLogo(int size)
{
    if (size == 16)
        return logo16();

    // QPainter blends best in premultiplied form; the result is converted to plain ARGB32 at the
    // end.
    QImage image(size, size, QImage::Format_ARGB32_Premultiplied);
    image.fill(Qt::transparent);

    QPainter p(&image);
    p.setRenderHint(QPainter::Antialiasing);
    // Pixels to a grid unit: 1.5 at 24 px, 3 at 48 px.
    const qreal unit = size / 16.0;
    p.scale(unit, unit);
    const qreal pixel = 1.0 / unit;
    // The outline width is rounded to whole pixels, at least one, and then turned back into grid
    // units because the painter is scaled. At 32 px, 1.6 rounds to 2 pixels, which is 1 unit; at
    // 48 px, 2.4 rounds to 2 pixels, or 2/3 of a unit.
    const qreal line = std::max<qreal>(1.0, std::round(size / 20.0)) * pixel;
    p.setPen(Qt::NoPen);

    // Rays: wedges from 5 to 8 units out of the lamp's centre, widening outwards.
    p.setBrush(QColor::fromRgb(rayRed));
    // Angles run clockwise from straight up, so these are up, the two upper diagonals, left and
    // right. None points down, where the base stands.
    for (qreal angle : {0.0, -45.0, 45.0, -90.0, 90.0}) {
        // Undone by restore() below; otherwise each ray would be moved and turned on top of the
        // one before.
        p.save();
        p.translate(8, 8);
        p.rotate(angle);
        // Points upwards (y is negative) from the lamp's centre at (8, 8). The corners go round
        // the shape in order, and the outer end at 8 units just reaches the edge of the grid.
        const QPointF wedge[] = {{-0.75, -5}, {0.75, -5}, {1.2, -8}, {-1.2, -8}};
        p.drawPolygon(wedge, 4);
        p.restore();
    }

    // Dome: a half circle on straight sides, dark rim, lit from the left.
    const auto domePath = [](qreal inset) {
        // The inset moves the sides and the top inwards but leaves the bottom at 12, where the
        // base begins. Filling inset 0 and then inset line on top of it leaves a rim that is line
        // wide.
        QPainterPath path;
        const QRectF arc(4 + inset, 4 + inset, 8 - 2 * inset, 8 - 2 * inset);
        path.moveTo(4 + inset, 12);
        path.lineTo(4 + inset, 8);
        // Starts at the left end of the circle, where the side line stopped, and sweeps clockwise
        // over the top to the right end. A positive sweep would bulge downwards instead.
        path.arcTo(arc, 180, -180);
        path.lineTo(12 - inset, 12);
        path.closeSubpath();
        return path;
    };
    p.setBrush(QColor::fromRgb(rimRed));
    p.drawPath(domePath(0));
    // The gradient runs sideways only: light at the left wall, x = 4, and dark at the right one, x
    // = 12.
    QLinearGradient glass(4, 0, 12, 0);
    glass.setColorAt(0.0, QColor::fromRgb(glassLight));
    glass.setColorAt(0.45, QColor::fromRgb(glassRed));
    glass.setColorAt(1.0, QColor::fromRgb(glassDark));
    p.setBrush(glass);
    p.drawPath(domePath(line));

    // Reflection on the glass.
    p.setBrush(QColor::fromRgb(shine));
    p.drawRoundedRect(QRectF(5.5, 6.0, 1.0, 4.5), 0.5, 0.5);

    // Base the beacon stands on.
    p.setBrush(QColor::fromRgb(baseEdge));
    // Covers grid rows 12 to 14 and leaves row 15 empty, as the hand-drawn 16 px icon does.
    p.drawRoundedRect(QRectF(3, 12, 10, 3), 0.5, 0.5);
    p.setBrush(QColor::fromRgb(baseFill));
    // The height 3 - 2 * line stays positive because line is at most 1 at the sizes in use,
    // reached at 32 px.
    p.drawRect(QRectF(3 + line, 12 + line, 10 - 2 * line, 3 - 2 * line));

    p.end();
    return image.convertToFormat(QImage::Format_ARGB32);
}

// ---------------------------------------------------------------------------
// The exit-door picture, one character a pixel.

// Letters for the classic colours; '.' is transparent.
constexpr char doorLegend[] = "KmgonptsGRlYBFAW";

//   0         1         2         3
//   01234567890123456789012345678901
constexpr std::array<const char *, 32> doorRows = {
    "................................", //  0
    "..KKKKKKKKKKKKKKKKKKK...........", //  1
    "..KmmmmmmmmmmmmmmmmmK...........", //  2
    "..KmKKKKKKKKKKKKKKKmK...........", //  3
    "..KmKKYYYYYYYYYYYYKmK...........", //  4
    "..KmKoKKYYYYYYYYYYKmK...........", //  5
    "..KmKoooKKYYYYYYYYKmK...........", //  6
    "..KmKoooooKYYYYYYYKmK...........", //  7
    "..KmKoooooKYYYYYYYKmKK..........", //  8
    "..KmKoomooKYYYYYYYKmKRK.........", //  9
    "..KmKoomooKYYYYYYYKmKRRK........", // 10
    "..KmKoomooKYYYYYYYKmKRRRK.......", // 11
    "..KmKoomooKYYYYYYYKmKRRRRK......", // 12
    "..KmKoomKKKKKKKKKKKKRRRRRRK.....", // 13
    "..KmKoomKRRRRRRRRRRRRRRRRRRK....", // 14
    "..KmKoomKRRRRRRRRRRRRRRRRRRRK...", // 15
    "..KmKoomKRRRRRRRRRRRRRRRRRRRRKK.", // 16
    "..KmKoomKRRRRRRRRRRRRRRRRRRRK...", // 17
    "..KmKoomKRRRRRRRRRRRRRRRRRRK....", // 18
    "..KmKoomKKKKKKKKKKKKRRRRRRK.....", // 19
    "..KmKoomooKYYYYYYYKmKRRRRK......", // 20
    "..KmKoomooKYYYYYYYKmKRRRK.......", // 21
    "..KmKoomoYKYYYYYYYKmKRRK........", // 22
    "..KmKoomooKYYYYYYYKmKRK.........", // 23
    "..KmKoomooKYYYYYYYKmKK..........", // 24
    "..KmKoooooKYYYYYYYKmK...........", // 25
    "..KmKoooooKYYYYYYYKmK...........", // 26
    "..KmKoooKKYYYYYYYYKmK...........", // 27
    "..KmKoKKYYYYYYYYYYKmK...........", // 28
    "..KmKKYYYYYYYYYYYYKmK...........", // 29
    ".GKKKKKKKKKKKKKKKKKKKG..........", // 30
    "................................", // 31
};

// A letter's place in doorLegend is its palette index: 'R' stands at 9, and entry 9 is red. The
// legend therefore has to keep the order of classicPalette.
QImage renderDoor()
{
    // Colours 0..15 are the classic palette; 16 is transparent.
    QImage image(32, 32, QImage::Format_Indexed8);
    QVector<QRgb> table;
    for (int i = 0; i < 16; ++i)
        table.append(classicColour(i));
    // Has to follow the sixteen colours directly, so that it lands at index 16.
    table.append(qRgba(0, 0, 0, 0));
    // Set before any pixel, since setPixel on an indexed image refuses an index beyond the colour
    // table.
    image.setColorTable(table);
    for (int y = 0; y < 32; ++y) {
        for (int x = 0; x < 32; ++x) {
            const char c = doorRows[std::size_t(y)][x];
            const char *found = std::strchr(doorLegend, c);
            // A letter missing from the legend is reported and then treated like '.', so the
            // picture is still completed.
            if (c == '.' || !found) {
                if (c != '.')
                    std::fprintf(stderr, "door: unknown letter '%c' at %d,%d\n", c, x, y);
                image.setPixel(x, y, 16);
            } else {
                image.setPixel(x, y, uint(found - doorLegend));
            }
        }
    }
    return image;
}

// ---------------------------------------------------------------------------
// Colour reduction for the palettised icon images.

struct Palettised {
    std::vector<QRgb> palette;       // entry 0 is black: transparent pixels use it
    std::vector<std::uint8_t> index; // one a pixel, rows top down
    // Runs in step with index: pixel (x, y) is at y * width + x in both.
    std::vector<bool> transparent;   // the AND mask
};

// The mask has one bit a pixel, so partial alpha is cut at the middle: 128 is drawn, 127 is not.
bool opaqueEnough(QRgb c)
{
    return qAlpha(c) >= 128;
}

// Squared, since callers only compare distances. The largest value, 9 * 255 * 255 = 585225, fits
// an int easily.
int distance2(QRgb a, QRgb b)
{
    // Weighted by how strongly the eye tells the channels apart.
    const int dr = qRed(a) - qRed(b), dg = qGreen(a) - qGreen(b), db = qBlue(a) - qBlue(b);
    return 3 * dr * dr + 4 * dg * dg + 2 * db * db;
}

// Searches from entry first onwards, which lets a caller keep lower entries out of reach. On a tie
// the lowest index wins.
int nearest(const std::vector<QRgb> &palette, QRgb c, std::size_t first)
{
    int best = int(first), bestDistance = INT32_MAX;
    for (std::size_t i = first; i < palette.size(); ++i) {
        const int d = distance2(palette[i], c);
        if (d < bestDistance) {
            bestDistance = d;
            best = int(i);
        }
    }
    return best;
}

// Pairs each pixel with a palette entry and a mask flag. Opaque pixels use entries from
// firstUsable on; transparent ones get index 0, because a black XOR pixel under a set mask bit
// leaves the background unchanged. The palette may hold at most 256 entries, as an index is one
// byte.
Palettised mapTo(const QImage &image, std::vector<QRgb> palette, std::size_t firstUsable)
{
    Palettised out;
    out.palette = std::move(palette);
    for (int y = 0; y < image.height(); ++y) {
        for (int x = 0; x < image.width(); ++x) {
            const QRgb c = image.pixel(x, y);
            const bool clear = !opaqueEnough(c);
            out.transparent.push_back(clear);
            out.index.push_back(std::uint8_t(clear ? 0 : nearest(out.palette, c, firstUsable)));
        }
    }
    return out;
}

// Opaque black may share entry 0 with the transparent pixels here, since the mask tells them
// apart. All sixteen entries are therefore open to the search.
Palettised toClassic16(const QImage &image)
{
    std::vector<QRgb> palette;
    for (int i = 0; i < 16; ++i)
        palette.push_back(classicColour(i));
    return mapTo(image, palette, 0);
}

// Median cut over the opaque pixels, into at most 255 colours after the black
// entry 0.
Palettised toAdaptive256(const QImage &image)
{
    // Alpha is dropped from the key, so pixels that differ only in alpha count as one colour. The
    // map's sorted order also makes the result repeatable.
    std::map<QRgb, int> counts;
    for (int y = 0; y < image.height(); ++y)
        for (int x = 0; x < image.width(); ++x)
            if (const QRgb c = image.pixel(x, y); opaqueEnough(c))
                ++counts[qRgb(qRed(c), qGreen(c), qBlue(c))];

    struct Entry {
        QRgb colour;
        int count;
    };
    using Box = std::vector<Entry>;
    std::vector<Box> boxes(1);
    for (const auto &[colour, count] : counts)
        boxes[0].push_back({colour, count});

    const auto channel = [](QRgb c, int k) {
        return k == 0 ? qRed(c) : k == 1 ? qGreen(c) : qBlue(c);
    };
    // Returns the largest range of the three channels and stores which one it was. For (10, 0, 0)
    // and (200, 40, 0) the ranges are 190, 40 and 0, so the answer is 190 in channel 0. On a tie
    // the earlier channel wins.
    const auto widest = [&](const Box &box, int *which) {
        int bestRange = -1;
        for (int k = 0; k < 3; ++k) {
            int lo = 255, hi = 0;
            for (const Entry &e : box) {
                lo = std::min(lo, channel(e.colour, k));
                hi = std::max(hi, channel(e.colour, k));
            }
            if (hi - lo > bestRange) {
                bestRange = hi - lo;
                *which = k;
            }
        }
        return bestRange;
    };

    // Few enough colours: every one gets its own entry.
    if (counts.size() <= 255) {
        std::vector<QRgb> palette{qRgb(0, 0, 0)};
        for (const auto &entry : counts)
            palette.push_back(entry.first);
        // palettisedDib writes out 256 entries for an 8-bit image, so the unused ones have to
        // exist.
        palette.resize(256, qRgb(0, 0, 0));
        // Entry 0 stays reserved for transparent pixels; opaque ones are matched from 1 on.
        return mapTo(image, palette, 1);
    }

    // 255 boxes and the black entry fill the 256 places.
    while (boxes.size() < 255) {
        // Split the box whose colours spread widest, weighted by its pixels.
        std::size_t pick = boxes.size();
        long bestScore = 0;
        for (std::size_t i = 0; i < boxes.size(); ++i) {
            // A box with a single colour cannot be divided.
            if (boxes[i].size() < 2)
                continue;
            int k = 0;
            long pixels = 0;
            for (const Entry &e : boxes[i])
                pixels += e.count;
            // A range of 100 over 30 pixels scores 3000 and goes before a range of 200 over 10
            // pixels, which scores 2000.
            const long score = long(widest(boxes[i], &k)) * pixels;
            if (score > bestScore) {
                bestScore = score;
                pick = i;
            }
        }
        // No box scored above zero, so there is nothing left to split.
        if (pick == boxes.size())
            break;
        int k = 0;
        // Asked again for the chosen box, because the k in the loop above belonged to whichever
        // box was being looked at.
        widest(boxes[pick], &k);
        Box &box = boxes[pick];
        std::sort(box.begin(), box.end(), [&](const Entry &a, const Entry &b) {
            return channel(a.colour, k) < channel(b.colour, k);
        });
        long total = 0, half = 0;
        for (const Entry &e : box)
            total += e.count;
        // The lower half ends at the weighted median; both halves keep a colour.
        std::size_t cut = 0;
        // cut ends as the index of the last colour in the lower half. With counts 5, 3, 2 the
        // first colour already holds half of 10, so cut stays 0 and the halves are {5} and {3, 2}.
        // The bound cut + 2 < size leaves at least one colour for the upper half.
        while (cut + 2 < box.size() && (half += box[cut].count) * 2 < total)
            ++cut;
        Box upper(box.begin() + long(cut) + 1, box.end());
        box.resize(cut + 1);
        // Comes last because push_back may move the boxes in memory, after which the reference box
        // is no longer valid.
        boxes.push_back(std::move(upper));
    }

    std::vector<QRgb> palette{qRgb(0, 0, 0)};
    for (const Box &box : boxes) {
        if (box.empty())
            continue;
        // Each box becomes the average of its colours weighted by pixel count: red 100 on three
        // pixels and 200 on one gives 125.
        double r = 0, g = 0, b = 0, n = 0;
        for (const Entry &e : box) {
            r += qRed(e.colour) * double(e.count);
            g += qGreen(e.colour) * double(e.count);
            b += qBlue(e.colour) * double(e.count);
            n += e.count;
        }
        palette.push_back(
            qRgb(int(std::lround(r / n)), int(std::lround(g / n)), int(std::lround(b / n))));
    }
    palette.resize(256, qRgb(0, 0, 0));
    // Pixels are matched to the nearest average, which need not be that of the box their colour
    // was sorted into.
    return mapTo(image, palette, 1);
}

// ---------------------------------------------------------------------------
// Windows icon file: ICONDIR, one ICONDIRENTRY an image, then each image as a
// BITMAPINFOHEADER device-independent bitmap, bottom row first: colour table
// (palettised only), XOR pixels, then the 1-bit AND mask.

void put16(QByteArray &out, int v)
{
    char b[2];
    // The format stores its numbers low byte first whatever the host's own order, so 40 becomes 28
    // 00 in hex.
    qToLittleEndian<quint16>(quint16(v), b);
    out.append(b, 2);
}

void put32(QByteArray &out, quint32 v)
{
    char b[4];
    qToLittleEndian<quint32>(v, b);
    out.append(b, 4);
}

// Bitmap rows are padded to a multiple of four bytes: 48 pixels at 1 bit need 6 bytes and take 8.
int rowBytes(int width, int bits)
{
    return ((width * bits + 31) / 32) * 4;
}

// One encoded image waiting for its directory entry. dib holds everything from the header to the
// mask, so its length is what the directory records.
struct IconImage {
    int size;
    int bits; // 4, 8 or 32
    QByteArray dib;
};

// Takes the flags top row first and writes the rows bottom first. The leftmost pixel is the
// highest bit: x = 10 sets 0x20 in byte 1.
QByteArray andMask(int size, const std::vector<bool> &transparent)
{
    QByteArray out;
    const int stride = rowBytes(size, 1);
    for (int y = size - 1; y >= 0; --y) {
        QByteArray row(stride, '\0');
        for (int x = 0; x < size; ++x)
            if (transparent[std::size_t(y * size + x)])
                row[x / 8] = char(uchar(row[x / 8]) | (0x80u >> (x % 8)));
        out.append(row);
    }
    return out;
}

// Always 40 bytes, the value in its first field. imageBytes covers pixels and mask but not the
// colour table.
QByteArray infoHeader(int size, int bits, int colours, int imageBytes)
{
    QByteArray h;
    put32(h, 40);                  // biSize
    put32(h, quint32(size));       // biWidth
    put32(h, quint32(size * 2));   // biHeight: XOR and AND halves
    put16(h, 1);                   // biPlanes
    put16(h, bits);                // biBitCount
    put32(h, 0);                   // biCompression: BI_RGB
    put32(h, quint32(imageBytes)); // biSizeImage
    put32(h, 0);                   // biXPelsPerMeter
    put32(h, 0);                   // biYPelsPerMeter
    put32(h, quint32(colours));    // biClrUsed
    put32(h, 0);                   // biClrImportant
    return h;
}

// Needs at least 1 << bits palette entries and indexes below that number. Pixels and mask are
// built first because the header states their combined size.
IconImage palettisedDib(int size, int bits, const Palettised &pic)
{
    const int colours = 1 << bits;
    const int stride = rowBytes(size, bits);
    QByteArray pixels;
    for (int y = size - 1; y >= 0; --y) {
        QByteArray row(stride, '\0');
        for (int x = 0; x < size; ++x) {
            // At 4 bits two pixels share a byte, the left one in the high half: indexes 9 and 3
            // give 0x93. Since the values are combined with OR, the row has to start as zeros.
            const uint index = pic.index[std::size_t(y * size + x)];
            if (bits == 8)
                row[x] = char(index);
            else
                row[x / 2] = char(uchar(row[x / 2]) | (x % 2 ? index : index << 4));
        }
        pixels.append(row);
    }
    const QByteArray mask = andMask(size, pic.transparent);

    QByteArray dib = infoHeader(size, bits, colours, pixels.size() + mask.size());
    for (int i = 0; i < colours; ++i) {
        const QRgb c = pic.palette[std::size_t(i)];
        dib.append(char(qBlue(c))).append(char(qGreen(c))).append(char(qRed(c))).append('\0');
    }
    dib.append(pixels).append(mask);
    return {size, bits, dib};
}

// Expects a square image, as only the width is read. Four bytes a pixel already make each row a
// multiple of four, so no padding is added.
IconImage trueColourDib(const QImage &image)
{
    const int size = image.width();
    std::vector<bool> transparent;
    QByteArray pixels;
    for (int y = size - 1; y >= 0; --y) {
        for (int x = 0; x < size; ++x) {
            const QRgb c = image.pixel(x, y);
            pixels.append(char(qBlue(c))).append(char(qGreen(c))).append(char(qRed(c)));
            pixels.append(char(qAlpha(c)));
        }
    }
    // Collected top row first, unlike the pixels above, because andMask does the flipping. Only
    // alpha 0 is masked; partly transparent pixels keep their alpha in the colour data.
    for (int y = 0; y < size; ++y)
        for (int x = 0; x < size; ++x)
            transparent.push_back(qAlpha(image.pixel(x, y)) == 0);
    const QByteArray mask = andMask(size, transparent);
    QByteArray dib = infoHeader(size, 32, 0, pixels.size() + mask.size());
    dib.append(pixels).append(mask);
    return {size, 32, dib};
}

QByteArray iconFile(const std::vector<IconImage> &images)
{
    QByteArray out;
    put16(out, 0); // reserved
    put16(out, 1); // type: icon
    put16(out, int(images.size()));
    // The first image follows the 6-byte header and one 16-byte entry an image: for nine images,
    // at 150.
    quint32 offset = quint32(6 + 16 * images.size());
    for (const IconImage &im : images) {
        // The field is one byte, so a size of 256 is stored as 0.
        out.append(char(im.size >= 256 ? 0 : im.size)); // width
        out.append(char(im.size >= 256 ? 0 : im.size)); // height
        out.append(char(im.bits == 4 ? 16 : 0));        // colours in the palette
        out.append('\0');                               // reserved
        put16(out, 1);                                  // planes
        put16(out, im.bits);                            // bits a pixel
        put32(out, quint32(im.dib.size()));
        put32(out, offset);
        // Holds only while the data below is appended in the same order as the entries.
        offset += quint32(im.dib.size());
    }
    for (const IconImage &im : images)
        out.append(im.dib);
    return out;
}

// ---------------------------------------------------------------------------

bool writeFile(const QString &path, const QByteArray &bytes)
{
    QFile file(path);
    // A short write counts as a failure too.
    if (!file.open(QIODevice::WriteOnly) || file.write(bytes) != bytes.size()) {
        std::fprintf(stderr, "cannot write %s\n", qPrintable(path));
        return false;
    }
    std::printf("wrote %s\n", qPrintable(path));
    return true;
}

// The format is named outright, so the path's suffix does not choose it.
bool savePng(const QImage &image, const QString &path)
{
    if (!image.save(path, "PNG")) {
        std::fprintf(stderr, "cannot write %s\n", qPrintable(path));
        return false;
    }
    std::printf("wrote %s\n", qPrintable(path));
    return true;
}

} // namespace

// Returns 0 when everything was written, 1 when something failed and 2 for a wrong argument count.
int main(int argc, char **argv)
{
    if (argc != 2) {
        std::fprintf(stderr, "usage: %s <art folder>\n", argv[0]);
        return 2;
    }
    const QDir art(QString::fromLocal8Bit(argv[1]));
    bool ok = art.mkpath(QStringLiteral("icons")) && art.mkpath(QStringLiteral("images"));

    // The save stands to the left of &&, so it runs even after an earlier failure; with ok first,
    // one failure would skip all later sizes.
    for (int size : artwork::appIconSizes)
        ok = savePng(renderLogo(size),
                     art.filePath(QStringLiteral("icons/alarm-tester-%1.png").arg(size)))
            && ok;

    std::vector<IconImage> ico;
    // This order, three depths within each size, is the one icoContents in the artwork test
    // expects.
    for (int size : {16, 32, 48}) {
        const QImage logo = renderLogo(size);
        ico.push_back(palettisedDib(size, 4, toClassic16(logo)));
        ico.push_back(palettisedDib(size, 8, toAdaptive256(logo)));
        ico.push_back(trueColourDib(logo));
    }
    ok = writeFile(art.filePath(QStringLiteral("alarm-tester.ico")), iconFile(ico)) && ok;

    ok = savePng(renderDoor(), art.filePath(QStringLiteral("images/exit-door.png"))) && ok;
    return ok ? 0 : 1;
}
