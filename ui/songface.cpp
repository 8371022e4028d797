// SPDX-FileCopyrightText: 2026 the alarm-tester authors
//
// SPDX-License-Identifier: MIT

#include "ui/songface.h"

#include <QFont>
#include <QFontDatabase>
#include <QFontMetricsF>
#include <QRawFont>
#include <QRegularExpression>
#include <algorithm>
#include <array>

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

// A text's advance in a font, as QFontMetricsF gives it. Where the face has
// no table that substitutes or moves glyphs, laying a text out is adding up
// its characters' advances, which the font engine keeps per character: the
// port list's hundred and more entries are measured without shaping each.
class TextAdvance
{
public:
    explicit TextAdvance(const QFont &font) : m_metrics(font), m_raw(QRawFont::fromFont(font))
    {
        m_byCharacter = m_raw.isValid();
        for (const char *table : {"GSUB", "GPOS", "kern", "morx"}) {
            if (m_byCharacter && !m_raw.fontTable(table).isEmpty())
                m_byCharacter = false;
        }
    }

    qreal operator()(const QString &text)
    {
        if (!m_byCharacter)
            return m_metrics.horizontalAdvance(text);
        qreal advance = 0;
        for (const QChar c : text) {
            const char16_t u = c.unicode();
            // Printable ASCII the face itself has; anything else is laid out.
            if (u < 0x20 || u >= 0x7F || !m_raw.supportsCharacter(c))
                return m_metrics.horizontalAdvance(text);
            qreal &known = m_advance[u];
            if (known < 0)
                known = m_metrics.horizontalAdvance(c);
            advance += known;
        }
        return advance;
    }

private:
    QFontMetricsF m_metrics;
    QRawFont m_raw;
    bool m_byCharacter = false;
    std::array<qreal, 0x80> m_advance = filled(-1);

    static std::array<qreal, 0x80> filled(qreal value)
    {
        std::array<qreal, 0x80> a{};
        a.fill(value);
        return a;
    }
};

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
    TextAdvance advanceOf(font);
    qreal ratio = 1;
    for (const QString &text : texts) {
        const qreal advance = advanceOf(text);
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
