// The hand cursor, the exit-door picture and the program icon.
#include "artwork.h"

#include <QBitmap>
#include <QImage>

#include <array>

// The pictures live in this library's resources; make sure they are
// registered even when the linker would otherwise leave the initialiser out.
static void registerArtworkResources()
{
    static const bool registered = [] {
        Q_INIT_RESOURCE(artwork);
        return true;
    }();
    (void)registered;
}

namespace artwork {

namespace {

constexpr int handSize = 32;

// '#' black outline, 'o' white fill, '.' transparent.
// Column 13 of row 9 is the fingertip: the hot spot.
//   0         1         2         3
//   01234567890123456789012345678901
constexpr std::array<const char *, handSize> handRows = {
    "................................", //  0
    "................................", //  1
    "................................", //  2
    "................................", //  3
    "................................", //  4
    "................................", //  5
    "................................", //  6
    "................................", //  7
    "................................", //  8
    ".............##.................", //  9
    "............#oo#................", // 10
    "............#oo#................", // 11
    "............#oo#................", // 12
    "............#oo#................", // 13
    "............#oo###..............", // 14
    "............#oo#oo###...........", // 15
    "............#oo#oo#oo###........", // 16
    "........##..#oo#oo#oo#oo#.......", // 17
    ".......#oo#.#oo#oo#oo#oo#.......", // 18
    ".......#ooo##oo#oo#oo#oo#.......", // 19
    "........#ooo#ooooooooooo#.......", // 20
    "........#oooooooooooooooo#......", // 21
    ".........#ooooooooooooooo#......", // 22
    ".........#ooooooooooooooo#......", // 23
    "..........#ooooooooooooo#.......", // 24
    "..........#ooooooooooooo#.......", // 25
    "...........#ooooooooooo#........", // 26
    "............#oooooooooo#........", // 27
    "............#oooooooooo#........", // 28
    "............############........", // 29
    "................................", // 30
    "................................", // 31
};

// One bit a pixel, least significant bit first, as QBitmap::fromData wants.
QBitmap handPlane(bool (*isSet)(char))
{
    constexpr int bytesPerRow = handSize / 8;
    std::array<uchar, handSize * bytesPerRow> bits{};
    for (int y = 0; y < handSize; ++y) {
        for (int x = 0; x < handSize; ++x) {
            if (isSet(handRows[y][x]))
                bits[y * bytesPerRow + x / 8] |= uchar(1u << (x % 8));
        }
    }
    return QBitmap::fromData(QSize(handSize, handSize), bits.data(), QImage::Format_MonoLSB);
}

} // namespace

QCursor handCursor()
{
    // QCursor: bitmap 1 = black, bitmap 0 = white, mask 0 = transparent.
    const QBitmap ink = handPlane([](char c) { return c == '#'; });
    const QBitmap shape = handPlane([](char c) { return c == '#' || c == 'o'; });
    return QCursor(ink, shape, handHotSpotX, handHotSpotY);
}

QPixmap exitDoorPicture()
{
    registerArtworkResources();
    return QPixmap(QStringLiteral(":/artwork/images/exit-door.png"));
}

QIcon appIcon()
{
    registerArtworkResources();
    QIcon icon;
    for (int size : appIconSizes)
        icon.addFile(QStringLiteral(":/artwork/icons/alarm-tester-%1.png").arg(size),
                     QSize(size, size));
    return icon;
}

} // namespace artwork
