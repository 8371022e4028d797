// SPDX-FileCopyrightText: 2026 the alarm-tester authors
//
// SPDX-License-Identifier: MIT

#include "ui/receivebox/linemetrics.h"

#include <QFontMetricsF>
#include <QGlyphRun>
#include <QTextLayout>

namespace ui {
namespace {

// Every ordered pair of the first k hex digits, once: the de Bruijn sequence
// of order two (the Lyndon words "a" and "ab", a < b, in order), made linear
// by repeating its first digit at the end.
QString everyPair(int k)
{
    QString s;
    for (int a = 0; a < k; ++a) {
        s += QLatin1Char(protocol::kHexDigits[a]);
        for (int b = a + 1; b < k; ++b) {
            s += QLatin1Char(protocol::kHexDigits[a]);
            s += QLatin1Char(protocol::kHexDigits[b]);
        }
    }
    s += s.front();
    return s;
}

qint32 units(qreal px)
{
    return static_cast<qint32>(qRound64(px * 64));
}

// Lays out sample strings in one font and reads advances and glyphs off
// them into a LineMetrics; usable stays true while every digit has one glyph
// of one raw font.
class Shaper
{
public:
    Shaper(LineMetrics &m, const QFont &font) : m(m), font(font) {}

    struct Widths {
        qreal whole;
        qreal first;
    };
    // Records the glyph of each digit of text and, with pairs, the advance
    // of each digit before the next one, for the context (letters present).
    Widths shape(const QString &text, int context, bool pairs)
    {
        QTextLayout layout(text, font);
        layout.beginLayout();
        QTextLine line = layout.createLine();
        layout.endLayout();
        const QList<quint32> glyphs = glyphsOf(layout, text.size());
        for (qsizetype j = 0; j < text.size(); ++j) {
            const int a = digitValue(static_cast<unsigned char>(text.at(j).toLatin1()));
            if (!glyphs.isEmpty())
                recordGlyph(m.glyph[context][a], glyphs[j]);
            if (pairs && j + 1 < text.size()) {
                const int b = digitValue(static_cast<unsigned char>(text.at(j + 1).toLatin1()));
                m.pair[context][a][b] = units(line.cursorToX(j + 1) - line.cursorToX(j));
            }
        }
        return Widths{line.naturalTextWidth(), line.cursorToX(1)};
    }
    bool usable() const { return glyphsUsable; }

private:
    QList<quint32> glyphsOf(const QTextLayout &layout, qsizetype count)
    {
        const QList<QGlyphRun> runs = layout.glyphRuns();
        if (runs.size() != 1 || runs.front().glyphIndexes().size() != count) {
            glyphsUsable = false;
            return {};
        }
        if (!m.rawFont.isValid())
            m.rawFont = runs.front().rawFont();
        else if (!(runs.front().rawFont() == m.rawFont))
            glyphsUsable = false;
        return runs.front().glyphIndexes();
    }
    void recordGlyph(quint32 &slot, quint32 glyph)
    {
        if (slot != 0 && slot != glyph)
            glyphsUsable = false;
        slot = glyph;
    }

    LineMetrics &m;
    const QFont &font;
    bool glyphsUsable = true;
};

void measureWithLetters(LineMetrics &m, Shaper &shaper)
{
    // Letters present: all sixteen digits share a Latin run.
    shaper.shape(everyPair(16), 1, true);
    for (int a = 0; a < 16; ++a) {
        // After a letter, so the digit is shaped as it is next to letters.
        const auto widths =
            shaper.shape(QStringLiteral("A") + QLatin1Char(protocol::kHexDigits[a]), 1, false);
        m.last[1][a] = units(widths.whole - widths.first);
    }
}

void measureDigitsOnly(LineMetrics &m, Shaper &shaper)
{
    shaper.shape(everyPair(10), 0, true);
    for (int a = 0; a < 10; ++a)
        m.last[0][a] =
            units(shaper.shape(QString(QLatin1Char(protocol::kHexDigits[a])), 0, false).whole);
    // A letter makes the text "letters present"; keep the table whole anyway.
    for (int a = 10; a < 16; ++a) {
        m.last[0][a] = m.last[1][a];
        m.glyph[0][a] = m.glyph[1][a];
        for (int b = 0; b < 16; ++b)
            m.pair[0][a][b] = m.pair[1][a][b];
    }
    for (int a = 0; a < 10; ++a)
        for (int b = 10; b < 16; ++b)
            m.pair[0][a][b] = m.pair[1][a][b];
}

} // namespace

void measureLineMetrics(LineMetrics &m, const QFont &font)
{
    m = LineMetrics{};
    const QFontMetricsF fm(font);
    m.ascent = fm.ascent();
    m.lineHeight = fm.ascent() + fm.descent();
    Shaper shaper(m, font);
    measureWithLetters(m, shaper);
    measureDigitsOnly(m, shaper);
    m.glyphsUsable = shaper.usable() && m.rawFont.isValid();
}

} // namespace ui
