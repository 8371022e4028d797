// SPDX-FileCopyrightText: 2026 the alarm-tester authors
//
// SPDX-License-Identifier: MIT

#include "ui/songface.h"

#include <QFont>
#include <QFontDatabase>
#include <QFontMetricsF>
#include <QRegularExpression>
#include <algorithm>

namespace ui {
namespace {

// Names the Song (Ming) style goes by, in Latin and in Chinese.
bool soundsSerif(const QString &family)
{
    static const QRegularExpression serif(QStringLiteral("Serif|Song|Sung|Ming|宋|明"),
                                          QRegularExpression::CaseInsensitiveOption);
    return serif.match(family).hasMatch() && !family.contains(QLatin1String("Sans"));
}

// Faces made for Simplified Chinese draw its characters in the mainland
// forms; faces for Hong Kong, Taiwan, Japan or Korea draw some differently.
bool madeForSimplifiedChinese(const QString &family)
{
    static const QRegularExpression mainland(QStringLiteral("\\b(SC|CN|GB)\\b"));
    return mainland.match(family).hasMatch();
}

QString firstOf(QStringList candidates)
{
    std::stable_partition(candidates.begin(), candidates.end(), madeForSimplifiedChinese);
    return candidates.isEmpty() ? QString() : candidates.first();
}

} // namespace

const QStringList &songFacePreference()
{
    static const QStringList faces = {
        QStringLiteral("SimSun"),            // the face 宋体 names
        QStringLiteral("AR PL SungtiL GB"),  // fonts-arphic-gbsn00lp, a GB2312 Song face
        QStringLiteral("AR PL UMing CN"),    // fonts-arphic-uming
        QStringLiteral("Noto Serif CJK SC"), // fonts-noto-cjk
    };
    return faces;
}

QString chooseSongFace(const QStringList &families, const QStringList &chineseFamilies)
{
    if (families.contains(kSongFamily))
        return kSongFamily;
    for (const QString &face : songFacePreference()) {
        if (families.contains(face))
            return face;
    }
    QStringList serifs;
    std::copy_if(chineseFamilies.begin(), chineseFamilies.end(), std::back_inserter(serifs),
                 soundsSerif);
    if (!serifs.isEmpty())
        return firstOf(serifs);
    return firstOf(chineseFamilies);
}

QString songFace()
{
    return chooseSongFace(QFontDatabase::families(),
                          QFontDatabase::families(QFontDatabase::SimplifiedChinese));
}

QFont fitToHalfWidth(QFont font, const QStringList &texts)
{
    const QFontMetricsF metrics(font);
    const qreal halfWidth = metrics.horizontalAdvance(QChar(0x4E00)) / 2; // 一
    qreal ratio = 1;
    for (const QString &text : texts) {
        const qreal advance = metrics.horizontalAdvance(text);
        if (advance > 0)
            ratio = std::min(ratio, halfWidth * static_cast<qreal>(text.size()) / advance);
    }
    // A face that is half-width already measures a hair off at some sizes.
    if (ratio >= 0.99)
        return font;
    font.setStretch(std::max(int(QFont::UltraCondensed), static_cast<int>(ratio * 100)));
    return font;
}

void installSongFace()
{
    const QString face = songFace();
    if (!face.isEmpty() && face != kSongFamily)
        QFont::insertSubstitution(kSongFamily, face);
}

} // namespace ui
