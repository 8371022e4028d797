#include "ui/linegeometry.h"

#include <QFontMetricsF>
#include <QGlyphRun>
#include <QTextLayout>
#include <algorithm>
#include <array>

#include "ui/receivetext.h"

namespace ui {
namespace {

constexpr char kHexDigits[] = "0123456789ABCDEF";

// The digit's value for each byte, -1 for anything else.
constexpr std::array<std::int16_t, 256> kHexIndex = [] {
    std::array<std::int16_t, 256> t{};
    for (auto &v : t)
        v = -1;
    for (int i = 0; i < 16; ++i)
        t[static_cast<unsigned char>(kHexDigits[i])] = static_cast<std::int16_t>(i);
    return t;
}();

bool isLetter(unsigned char c)
{
    return (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z');
}

// Every ordered pair of the first k hex digits, once: the de Bruijn sequence
// of order two (the Lyndon words "a" and "ab", a < b, in order), made linear
// by repeating its first digit at the end.
QString everyPair(int k)
{
    QString s;
    for (int a = 0; a < k; ++a) {
        s += QLatin1Char(kHexDigits[a]);
        for (int b = a + 1; b < k; ++b) {
            s += QLatin1Char(kHexDigits[a]);
            s += QLatin1Char(kHexDigits[b]);
        }
    }
    s += s.front();
    return s;
}

qint32 units(qreal px)
{
    return static_cast<qint32>(qRound64(px * 64));
}

} // namespace

// The text engine does not give a character one fixed width: digits are
// narrower or wider depending on whether letters share the line (the script
// the run is shaped in), and pairs of characters are kerned. For text made of
// hex digits both effects are captured by laying out, once per font, a string
// in which every ordered pair of hex digits occurs exactly once (a de Bruijn
// sequence) and reading the caret positions off it: the advance of a digit
// depends only on the digit after it. The glyphs come from the same layout,
// so what is painted is what a line edit would paint.

struct LineGeometry::Metrics {
    // [letters present][digit][next digit]: advance of a digit followed by
    // another; [letters present][digit]: advance of a digit ending the text.
    qint32 pair[2][16][16] = {};
    qint32 last[2][16] = {};
    quint32 glyph[2][16] = {};
    // Anything that is not an uppercase hex digit: its own advance, no kerning.
    std::array<qint32, 256> other{};
    std::array<quint32, 256> otherGlyph{};
    QRawFont rawFont;
    bool glyphsUsable = false;
    qreal ascent = 0;
    qreal lineHeight = 0;
};

namespace {
using Metrics = LineGeometry::Metrics;

// Lays out sample strings in one font and reads advances and glyphs off
// them into a Metrics; usable stays true while every digit has one glyph of
// one raw font.
class Shaper
{
public:
    Shaper(Metrics &m, const QFont &font) : m(m), font(font) {}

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
            const int a = kHexIndex[static_cast<unsigned char>(text.at(j).toLatin1())];
            if (!glyphs.isEmpty())
                recordGlyph(m.glyph[context][a], glyphs[j]);
            if (pairs && j + 1 < text.size()) {
                const int b = kHexIndex[static_cast<unsigned char>(text.at(j + 1).toLatin1())];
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

    Metrics &m;
    const QFont &font;
    bool glyphsUsable = true;
};

void measureWithLetters(Metrics &m, Shaper &shaper)
{
    // Letters present: all sixteen digits share a Latin run.
    shaper.shape(everyPair(16), 1, true);
    for (int a = 0; a < 16; ++a) {
        // After a letter, so the digit is shaped as it is next to letters.
        const auto widths =
            shaper.shape(QStringLiteral("A") + QLatin1Char(kHexDigits[a]), 1, false);
        m.last[1][a] = units(widths.whole - widths.first);
    }
}

void measureDigitsOnly(Metrics &m, Shaper &shaper)
{
    shaper.shape(everyPair(10), 0, true);
    for (int a = 0; a < 10; ++a)
        m.last[0][a] = units(shaper.shape(QString(QLatin1Char(kHexDigits[a])), 0, false).whole);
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

void measureOthers(Metrics &m, const QFontMetricsF &fm)
{
    QString all;
    for (int c = 0; c < 256; ++c) {
        m.other[c] = units(fm.horizontalAdvance(QChar(static_cast<char16_t>(c))));
        all += QChar(static_cast<char16_t>(c));
    }
    if (m.rawFont.isValid()) {
        const QList<quint32> glyphs = m.rawFont.glyphIndexesForString(all);
        for (int c = 0; c < 256 && c < glyphs.size(); ++c)
            m.otherGlyph[c] = glyphs[c];
    }
}

} // namespace

void LineGeometry::measure()
{
    if (!m_metrics)
        m_metrics = std::make_unique<Metrics>();
    Metrics &m = *m_metrics;
    m = Metrics{};
    const QFontMetricsF fm(m_font);
    m.ascent = fm.ascent();
    m.lineHeight = fm.ascent() + fm.descent();
    Shaper shaper(m, m_font);
    measureWithLetters(m, shaper);
    measureDigitsOnly(m, shaper);
    measureOthers(m, fm);
    m.glyphsUsable = shaper.usable() && m.rawFont.isValid();
    m_measured = true;
}

LineGeometry::LineGeometry(const ReceiveText &text) : m_text(text) {}

LineGeometry::~LineGeometry() = default;

void LineGeometry::setFont(const QFont &font)
{
    m_font = font;
    m_measured = false;
    if (!m_text.isEmpty()) {
        measure();
        rebuild();
    }
}

void LineGeometry::textAppended(qsizetype from)
{
    if (!m_measured)
        measure();
    const qsizetype n = m_text.length();
    bool firstLetter = false;
    for (qsizetype i = from; !m_hasLetter && !firstLetter && i < n; ++i)
        firstLetter = isLetter(m_text.at(i));
    if (firstLetter) {
        // Every digit so far changes width: once per text.
        m_hasLetter = true;
        rebuild();
    } else {
        extend(from);
    }
}

void LineGeometry::textCleared()
{
    m_blockX.clear();
    m_width = 0;
    m_hasLetter = false;
}

LineGeometry::Run LineGeometry::visibleRun(qint64 viewStart, qint64 viewEnd) const
{
    const Metrics &m = *m_metrics;
    const qsizetype n = m_text.length();
    const int context = m_hasLetter ? 1 : 0;
    Run run;
    // From one character before the view (its ink may reach in) to the first
    // one starting past it.
    run.first = std::max<qsizetype>(0, characterAtUnits(viewStart) - 1);
    run.last = run.first;
    for (qint64 x = unitsAt(run.first); run.last < n && x < viewEnd; ++run.last) {
        const unsigned char c = m_text.at(run.last);
        const int a = kHexIndex[c];
        run.glyphs.append(a >= 0 ? m.glyph[context][a] : m.otherGlyph[c]);
        run.positions.append(QPointF(x / 64.0, 0));
        x += advanceAt(run.last);
    }
    return run;
}

bool LineGeometry::glyphsUsable() const
{
    return m_metrics->glyphsUsable;
}

const QRawFont &LineGeometry::rawFont() const
{
    return m_metrics->rawFont;
}

qreal LineGeometry::ascent() const
{
    return m_metrics->ascent;
}

qreal LineGeometry::lineHeight() const
{
    return m_metrics->lineHeight;
}

qint64 LineGeometry::advanceOf(unsigned char c, int next) const
{
    const Metrics &m = *m_metrics;
    const int a = kHexIndex[c];
    if (a < 0)
        return m.other[c];
    const int context = m_hasLetter ? 1 : 0;
    if (next >= 0) {
        const int b = kHexIndex[next];
        if (b >= 0)
            return m.pair[context][a][b];
    }
    return m.last[context][a];
}

qint64 LineGeometry::advanceAt(qsizetype index) const
{
    return advanceOf(m_text.at(index), index + 1 < m_text.length() ? m_text.at(index + 1) : -1);
}

void LineGeometry::extend(qsizetype from)
{
    const qsizetype n = m_text.length();
    if (from >= n)
        return;
    qint64 x = m_width;
    if (from > 0) {
        // The character that ended the text now has one after it.
        const unsigned char before = m_text.at(from - 1);
        x += advanceOf(before, m_text.at(from)) - advanceOf(before, -1);
    }
    int c = m_text.at(from);
    for (qsizetype i = from; i < n; ++i) {
        const int next = i + 1 < n ? m_text.at(i + 1) : -1;
        if (i % kBlock == 0)
            m_blockX.push_back(x);
        x += advanceOf(static_cast<unsigned char>(c), next);
        c = next;
    }
    m_width = x;
}

void LineGeometry::rebuild()
{
    m_blockX.clear();
    m_blockX.reserve(static_cast<std::size_t>(m_text.length() / kBlock + 1));
    m_width = 0;
    extend(0);
}

qint64 LineGeometry::unitsAt(qsizetype position) const
{
    if (position <= 0)
        return 0;
    if (position >= m_text.length())
        return m_width;
    const qsizetype block = position / kBlock;
    qint64 x = m_blockX[static_cast<std::size_t>(block)];
    for (qsizetype i = block * kBlock; i < position; ++i)
        x += advanceAt(i);
    return x;
}

qsizetype LineGeometry::characterAtUnits(qint64 x) const
{
    const qsizetype n = m_text.length();
    if (n == 0 || x <= 0)
        return 0;
    if (x >= m_width)
        return n - 1;
    const auto it = std::upper_bound(m_blockX.begin(), m_blockX.end(), x);
    const qsizetype block = std::max<qsizetype>(0, (it - m_blockX.begin()) - 1);
    qint64 right = m_blockX[static_cast<std::size_t>(block)];
    for (qsizetype i = block * kBlock; i < n; ++i) {
        right += advanceAt(i);
        if (x < right)
            return i;
    }
    return n - 1;
}

qsizetype LineGeometry::boundaryNearX(qreal x) const
{
    const qsizetype n = m_text.length();
    const qint64 u = qRound64(x * 64);
    if (n == 0 || u <= 0)
        return 0;
    if (u >= m_width)
        return n;
    const qsizetype i = characterAtUnits(u);
    const qint64 left = unitsAt(i);
    return 2 * (u - left) < advanceAt(i) ? i : i + 1;
}

} // namespace ui
