// SPDX-FileCopyrightText: 2026 the alarm-tester authors
//
// SPDX-License-Identifier: MIT

// The hand cursor, the exit-door picture and the program icon.
#include "artwork.h"

#include <QBitmap>
#include <QIconEngine>
#include <QImage>
#include <QImageReader>
#include <QPainter>

#include <array>
#include <memory>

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

// Qt's own PNG reader, asked for by name: left to guess, QImageReader first
// loads every image format plugin installed to ask each whether it reads PNG.
QPixmap decodePng(const QString &path)
{
    QImageReader reader(path, "png");
    reader.setAutoDetectImageFormat(false);
    return QPixmap::fromImage(reader.read());
}

constexpr auto iconSides = appIconSizes;
// The sizes a window's icon is made of (16 to 48 px). Platforms that put
// every available size on the window (X11 does) would decode the larger ones
// at start for nothing.
constexpr std::size_t windowIconSides = 4;
static_assert(iconSides[windowIconSides - 1] == 48);

// The icon's pictures, each decoded the first time a size asks for it and
// kept.
struct AppIconPictures {
    std::array<QPixmap, iconSides.size()> decoded;

    const QPixmap &at(std::size_t i)
    {
        if (decoded[i].isNull())
            decoded[i] =
                decodePng(QStringLiteral(":/artwork/icons/alarm-tester-%1.png").arg(iconSides[i]));
        return decoded[i];
    }
};

// The picture for a size: the smallest that covers it, scaled down to fit,
// or the largest there is.
class AppIconEngine final : public QIconEngine
{
public:
    explicit AppIconEngine(std::shared_ptr<AppIconPictures> pictures)
        : m_pictures(std::move(pictures))
    {}

    QPixmap pixmap(const QSize &size, QIcon::Mode, QIcon::State) override
    {
        const QPixmap &picture = m_pictures->at(indexFor(size));
        if (picture.width() <= size.width() && picture.height() <= size.height())
            return picture;
        return picture.scaled(size, Qt::KeepAspectRatio, Qt::SmoothTransformation);
    }

    QSize actualSize(const QSize &size, QIcon::Mode, QIcon::State) override
    {
        const int side = iconSides[indexFor(size)];
        return QSize(side, side).boundedTo(size);
    }

    void paint(QPainter *painter, const QRect &rect, QIcon::Mode mode, QIcon::State state) override
    {
        const QPixmap picture = pixmap(rect.size(), mode, state);
        QRect where(QPoint(), picture.size());
        where.moveCenter(rect.center());
        painter->drawPixmap(where, picture);
    }

    QList<QSize> availableSizes(QIcon::Mode, QIcon::State) override
    {
        QList<QSize> sizes;
        for (std::size_t i = 0; i < windowIconSides; ++i)
            sizes << QSize(iconSides[i], iconSides[i]);
        return sizes;
    }

    QIconEngine *clone() const override { return new AppIconEngine(m_pictures); }
    QString key() const override { return QStringLiteral("alarm-tester-icon"); }

private:
    static std::size_t indexFor(const QSize &size)
    {
        for (std::size_t i = 0; i < iconSides.size(); ++i) {
            if (iconSides[i] >= size.width() && iconSides[i] >= size.height())
                return i;
        }
        return iconSides.size() - 1;
    }

    std::shared_ptr<AppIconPictures> m_pictures;
};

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
    return decodePng(QStringLiteral(":/artwork/images/exit-door.png"));
}

QIcon appIcon()
{
    registerArtworkResources();
    return QIcon(new AppIconEngine(std::make_shared<AppIconPictures>()));
}

} // namespace artwork
