// SPDX-FileCopyrightText: 2026 the alarm-tester authors
//
// SPDX-License-Identifier: MIT

#include "ui/receivebox/linegeometry.h"

#include <algorithm>

#include "ui/receivebox/linemetrics.h"
#include "ui/receivebox/receivetext.h"

namespace ui {
namespace {

bool isLetter(unsigned char c)
{
    return digitValue(c) >= 10;
}

} // namespace

void LineGeometry::measure()
{
    if (!m_metrics)
        m_metrics = std::make_unique<LineMetrics>();
    measureLineMetrics(*m_metrics, m_font);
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
    // Once any letter is in the text, digits take their widths beside
    // letters; both were measured all along, so nothing is measured again.
    for (qsizetype i = from; !m_hasLetter && i < n; ++i)
        m_hasLetter = isLetter(m_text.at(i));
    extend(from);
}

void LineGeometry::textCleared()
{
    for (auto &x : m_segmentX)
        x.clear();
    m_widths[0] = m_widths[1] = 0;
    m_width = 0;
    m_hasLetter = false;
    m_blocks = {};
}

LineGeometry::Run LineGeometry::visibleRun(qint64 viewStart, qint64 viewEnd) const
{
    const LineMetrics &m = *m_metrics;
    const qsizetype n = m_text.length();
    const int context = m_hasLetter ? 1 : 0;
    Run run;
    // From one character before the view (its ink may reach in) to the first
    // one starting past it.
    run.first = std::max<qsizetype>(0, characterAtUnits(viewStart) - 1);
    run.last = run.first;
    for (qint64 x = unitsAt(run.first); run.last < n && x < viewEnd; ++run.last) {
        const unsigned char c = m_text.at(run.last);
        run.glyphs.append(m.glyph[context][digitValue(c)]);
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

qint64 LineGeometry::advanceOf(unsigned char c, int next, int context) const
{
    const LineMetrics &m = *m_metrics;
    const int a = digitValue(c);
    return next >= 0 ? m.pair[context][a][digitValue(static_cast<unsigned char>(next))]
                     : m.last[context][a];
}

qint64 LineGeometry::advanceAt(qsizetype index) const
{
    return advanceOf(m_text.at(index), index + 1 < m_text.length() ? m_text.at(index + 1) : -1,
                     context());
}

void LineGeometry::extend(qsizetype from)
{
    const qsizetype n = m_text.length();
    if (from >= n)
        return;
    qint64 x[2] = {m_widths[0], m_widths[1]};
    if (from > 0) {
        // The character that ended the text now has one after it.
        const unsigned char before = m_text.at(from - 1);
        for (int k = 0; k < 2; ++k)
            x[k] += advanceOf(before, m_text.at(from), k) - advanceOf(before, -1, k);
    }
    if (m_hasLetter) {
        // Digits keep the widths they have beside letters until the text is
        // cleared: the other shaping is no longer needed.
        forEachCharacter(from, n, [&](qsizetype i, unsigned char c, int next) {
            if ((i & (kSegment - 1)) == 0)
                m_segmentX[1].push_back(x[1]);
            x[1] += advanceOf(c, next, 1);
        });
    } else {
        forEachCharacter(from, n, [&](qsizetype i, unsigned char c, int next) {
            if ((i & (kSegment - 1)) == 0) {
                m_segmentX[0].push_back(x[0]);
                m_segmentX[1].push_back(x[1]);
            }
            x[0] += advanceOf(c, next, 0);
            x[1] += advanceOf(c, next, 1);
        });
    }
    m_widths[0] = x[0];
    m_widths[1] = x[1];
    m_width = m_widths[context()];
}

template<typename Visit>
void LineGeometry::forEachCharacter(qsizetype from, qsizetype to, Visit visit) const
{
    // Read in blocks, each with the character after it.
    constexpr qsizetype kRead = 4096;
    const qsizetype n = m_text.length();
    char buffer[kRead + 1];
    for (qsizetype base = from; base < to; base += kRead) {
        const qsizetype count = std::min(kRead, to - base);
        const qsizetype read = std::min(count + 1, n - base);
        m_text.read(base, read, buffer);
        for (qsizetype j = 0; j < count; ++j) {
            const int next = j + 1 < read ? static_cast<unsigned char>(buffer[j + 1]) : -1;
            visit(base + j, static_cast<unsigned char>(buffer[j]), next);
        }
    }
}

void LineGeometry::rebuild()
{
    // A new font: everything is measured again (the font is set before text
    // arrives; it changes only with the style).
    const qsizetype n = m_text.length();
    textCleared();
    for (qsizetype i = 0; !m_hasLetter && i < n; ++i)
        m_hasLetter = isLetter(m_text.at(i));
    extend(0);
}

const LineGeometry::Blocks &LineGeometry::blocksOf(qsizetype segment) const
{
    const int ctx = context();
    Blocks *slot = &m_blocks[0];
    for (Blocks &b : m_blocks) {
        if (b.segment == segment && b.context == ctx) {
            slot = &b;
            break;
        }
        if (b.used < slot->used)
            slot = &b;
    }
    Blocks &b = *slot;
    if (b.segment != segment || b.context != ctx) {
        b = Blocks{segment, ctx, {m_segmentX[ctx][static_cast<std::size_t>(segment)]}, 0};
        b.x.reserve(kSegment / kBlock);
    }
    b.used = ++m_uses;
    // Block starts up to the text's end or the segment's: the x of a block
    // start depends only on the characters before it and on it, so what was
    // measured stays right as the text grows.
    const qsizetype first = segment * kSegment;
    const qsizetype limit = std::min(first + kSegment, m_text.length());
    const qsizetype at = first + qsizetype(b.x.size() - 1) * kBlock;
    const qsizetype end = limit - 1 < at + kBlock ? at : (limit - 1) / kBlock * kBlock;
    qint64 x = b.x.back();
    forEachCharacter(at, end, [&](qsizetype i, unsigned char c, int next) {
        x += advanceOf(c, next, ctx);
        if (((i + 1) & (kBlock - 1)) == 0)
            b.x.push_back(x);
    });
    return b;
}

qint64 LineGeometry::unitsAt(qsizetype position) const
{
    if (position <= 0)
        return 0;
    if (position >= m_text.length())
        return m_width;
    const qsizetype segment = position >> kSegmentBits;
    const Blocks &b = blocksOf(segment);
    const qsizetype block = (position - segment * kSegment) / kBlock;
    qint64 x = b.x[static_cast<std::size_t>(block)];
    for (qsizetype i = segment * kSegment + block * kBlock; i < position; ++i)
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
    const std::vector<qint64> &segments = m_segmentX[context()];
    const auto s = std::upper_bound(segments.begin(), segments.end(), x);
    const qsizetype segment = std::max<qsizetype>(0, (s - segments.begin()) - 1);
    const Blocks &b = blocksOf(segment);
    const auto it = std::upper_bound(b.x.begin(), b.x.end(), x);
    const qsizetype block = std::max<qsizetype>(0, (it - b.x.begin()) - 1);
    qint64 right = b.x[static_cast<std::size_t>(block)];
    for (qsizetype i = segment * kSegment + block * kBlock; i < n; ++i) {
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
