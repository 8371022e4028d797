// SPDX-FileCopyrightText: 2026 the alarm-tester authors
//
// SPDX-License-Identifier: MIT

#include "ui/receivebox/linegeometry.h"

#include <algorithm>

#include "ui/receivebox/linemetrics.h"
#include "ui/receivebox/receivetext.h"

namespace ui {
namespace {

// Whether either digit of a received byte is a letter.
bool hasLetterDigit(unsigned char byte)
{
    return (byte >> 4) >= 10 || (byte & 15) >= 10;
}

// Bytes read from the store at a time when a run is measured.
constexpr qsizetype kRead = 4096;

// A sum of paired advances (a0 + a1 * 2^32) added to both contexts' x: the
// low half, read as signed, is the first context's sum, which holds while
// that sum is within 2^31 either way.
void splitPaired(qint64 sum, qint64 (&x)[2])
{
    const auto low = static_cast<qint32>(static_cast<quint32>(static_cast<quint64>(sum)));
    x[0] += low;
    x[1] += (sum - low) / (qint64(1) << 32);
}

} // namespace

void LineGeometry::measure()
{
    if (!m_metrics)
        m_metrics = std::make_unique<LineMetrics>();
    measureLineMetrics(*m_metrics, m_font);
    for (int k = 0; k < 2; ++k) {
        ByteAdvances &t = m_advances[k];
        for (int b = 0; b < 256; ++b)
            t.pair[static_cast<std::size_t>(b)] = m_metrics->pair[k][b >> 4][b & 15];
        for (int d = 0; d < 16; ++d)
            t.end[static_cast<std::size_t>(d)] = m_metrics->last[k][d];
    }
    const auto paired = [](qint32 a0, qint32 a1) { return a0 + a1 * (qint64(1) << 32); };
    const auto fits = [](qint32 a) { return a > -kLargestPaired && a < kLargestPaired; };
    for (ByteAdvances &t : m_advances)
        t.uniform =
            std::all_of(t.pair.begin(), t.pair.end(), [&](qint32 a) { return a == t.pair[0]; });
    m_paired.uniform = m_advances[0].uniform && m_advances[1].uniform;
    m_pairedUsable = true;
    for (std::size_t b = 0; b < 256; ++b) {
        const qint32 a0 = m_advances[0].pair[b], a1 = m_advances[1].pair[b];
        m_paired.pair[b] = paired(a0, a1);
        m_pairedUsable = m_pairedUsable && fits(a0) && fits(a1);
    }
    for (std::size_t d = 0; d < 16; ++d) {
        const qint32 a0 = m_advances[0].end[d], a1 = m_advances[1].end[d];
        m_paired.end[d] = paired(a0, a1);
        m_pairedUsable = m_pairedUsable && fits(a0) && fits(a1);
    }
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

void LineGeometry::findLetters(qsizetype from, qsizetype to)
{
    char buffer[kRead];
    for (qsizetype base = from; !m_hasLetter && base < to; base += kRead) {
        const qsizetype count = std::min(kRead, to - base);
        m_text.readBytes(base, count, buffer);
        m_hasLetter = std::any_of(buffer, buffer + count, [](char c) {
            return hasLetterDigit(static_cast<unsigned char>(c));
        });
    }
}

void LineGeometry::textAppended(qsizetype from)
{
    if (!m_measured)
        measure();
    // Once any letter is in the text, digits take their widths beside
    // letters; both were measured all along, so nothing is measured again.
    findLetters(from / 2, m_text.byteCount());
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
    const int ctx = context();
    Run run;
    // From one character before the view (its ink may reach in) to the first
    // one starting past it.
    run.first = std::max<qsizetype>(0, characterAtUnits(viewStart) - 1);
    run.last = run.first;
    for (qint64 x = unitsAt(run.first); run.last < n && x < viewEnd; ++run.last) {
        const unsigned char byte = m_text.byteAt(run.last >> 1);
        run.glyphs.append(m.glyph[ctx][(run.last & 1) ? byte & 15 : byte >> 4]);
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

qint64 LineGeometry::advanceAt(qsizetype index) const
{
    const ByteAdvances &t = m_advances[context()];
    const qsizetype j = index >> 1;
    const unsigned char byte = m_text.byteAt(j);
    if ((index & 1) == 0)
        return t.pair[byte];
    if (j + 1 < m_text.byteCount())
        return t.pair[((byte & 15) << 4) | (m_text.byteAt(j + 1) >> 4)];
    return t.end[byte & 15];
}

void LineGeometry::readRun(qsizetype base, qsizetype count, bool more, bool uniform,
                           unsigned char *buffer) const
{
    // Each byte with the one after it, which the advance of its second
    // digit depends on; the text's last byte has none. With uniform
    // advances only the text's last byte is looked at.
    if (!uniform)
        m_text.readBytes(base, count + (more ? 1 : 0), reinterpret_cast<char *>(buffer));
    else if (!more)
        buffer[count - 1] = m_text.byteAt(base + count - 1);
}

template<typename Table, typename Mark, typename Add>
void LineGeometry::walkBytes(qsizetype from, qsizetype to, const Table &t, Mark mark, Add add) const
{
    // Block by block: mark(at) at each block's first byte, then the sum of
    // the block's advances to add.
    const qsizetype n = m_text.byteCount();
    unsigned char buffer[kRead + 1];
    for (qsizetype base = from; base < to; base += kRead) {
        const qsizetype count = std::min(kRead, to - base);
        const bool more = base + count < n;
        readRun(base, count, more, t.uniform, buffer);
        const qsizetype joined = more ? count : count - 1;
        qsizetype j = 0;
        while (j < joined) {
            const qsizetype at = base + j;
            const qsizetype inBlock = at & (kBlockBytes - 1);
            if (inBlock == 0)
                mark(at);
            const qsizetype stop = std::min(joined, j + kBlockBytes - inBlock);
            qint64 sum = 0;
            if (t.uniform) {
                sum = 2 * (stop - j) * t.pair[0];
                j = stop;
            }
            for (; j < stop; ++j) {
                const unsigned char b = buffer[j];
                sum +=
                    t.pair[b] + t.pair[static_cast<unsigned char>((b << 4) | (buffer[j + 1] >> 4))];
            }
            add(sum);
        }
        if (!more) {
            if (((base + j) & (kBlockBytes - 1)) == 0)
                mark(base + j);
            const unsigned char b = buffer[j];
            add(t.pair[b] + t.end[b & 15]);
        }
    }
}

template<typename Mark>
qint64 LineGeometry::addBytes(qsizetype from, qsizetype to, int context, qint64 x, Mark mark) const
{
    walkBytes(
        from, to, m_advances[context], [&](qsizetype at) { mark(at, x); },
        [&](qint64 sum) { x += sum; });
    return x;
}

template<typename Mark>
void LineGeometry::addBytesPaired(qsizetype from, qsizetype to, qint64 (&x)[2], Mark mark) const
{
    // A block is kBlockBytes bytes, 2 * kBlockBytes advances, each within
    // kLargestPaired: its sum splits back exactly.
    static_assert(2 * kBlockBytes * kLargestPaired <= (qint64(1) << 31));
    walkBytes(
        from, to, m_paired, [&](qsizetype at) { mark(at, x); },
        [&](qint64 sum) { splitPaired(sum, x); });
}

LineGeometry::Blocks &LineGeometry::blocksSlot(qsizetype segment, int context,
                                               qint64 segmentX) const
{
    Blocks *slot = &m_blocks[0];
    for (Blocks &b : m_blocks) {
        if (b.segment == segment && b.context == context) {
            slot = &b;
            break;
        }
        if (b.used < slot->used)
            slot = &b;
    }
    Blocks &b = *slot;
    if (b.segment != segment || b.context != context) {
        b = Blocks{segment, context, {segmentX}, 0};
        b.x.reserve(kSegment / kBlock);
    }
    b.used = ++m_uses;
    return b;
}

void LineGeometry::extend(qsizetype from)
{
    const qsizetype n = m_text.byteCount();
    const qsizetype first = from / 2; // the text grows by whole bytes
    if (first >= n)
        return;
    qint64 x[2] = {m_widths[0], m_widths[1]};
    if (first > 0) {
        // The digit that ended the text now has the next byte's after it.
        const unsigned char before = m_text.byteAt(first - 1);
        const int join = ((before & 15) << 4) | (m_text.byteAt(first) >> 4);
        for (int k = 0; k < 2; ++k)
            x[k] +=
                m_advances[k].pair[static_cast<std::size_t>(join)] - m_advances[k].end[before & 15];
    }
    // The blocks of the segment being filled, if they are cached and reach
    // the old end, are kept up with the text as it is measured.
    Blocks *tail[2] = {};
    for (int k = 0; k < 2; ++k) {
        for (Blocks &b : m_blocks) {
            if (b.context == k && b.segment == first / kSegmentBytes
                && b.segment * kSegmentBytes + qsizetype(b.x.size()) * kBlockBytes >= first)
                tail[k] = &b;
        }
    }
    const auto mark = [&](int k, qsizetype j, qint64 at) {
        if ((j & (kSegmentBytes - 1)) == 0) {
            m_segmentX[k].push_back(at);
            if (tail[k]) {
                tail[k] = &blocksSlot(j / kSegmentBytes, k, at);
                // The slot may have been the other context's tail.
                if (tail[1 - k] == tail[k])
                    tail[1 - k] = nullptr;
            }
        } else if (tail[k]) {
            tail[k]->x.push_back(at);
        }
    };
    // Digits keep the widths they have beside letters until the text is
    // cleared: once a letter is in, the other shaping is no longer needed.
    // Until then both are measured, in one pass where the advances allow.
    if (!m_hasLetter && m_pairedUsable) {
        addBytesPaired(first, n, x, [&](qsizetype j, const qint64(&at)[2]) {
            mark(0, j, at[0]);
            mark(1, j, at[1]);
        });
    } else {
        for (int k = m_hasLetter ? 1 : 0; k < 2; ++k)
            x[k] = addBytes(first, n, k, x[k], [&](qsizetype j, qint64 at) { mark(k, j, at); });
    }
    m_widths[0] = x[0];
    m_widths[1] = x[1];
    m_width = m_widths[context()];
}

void LineGeometry::rebuild()
{
    // A new font: everything is measured again (the font is set before text
    // arrives; it changes only with the style).
    textCleared();
    findLetters(0, m_text.byteCount());
    extend(0);
}

const LineGeometry::Blocks &LineGeometry::blocksOf(qsizetype segment) const
{
    const int ctx = context();
    Blocks &b = blocksSlot(segment, ctx, m_segmentX[ctx][static_cast<std::size_t>(segment)]);
    // Block starts up to the text's end or the segment's: the x of a block
    // start depends only on the bytes before it and on it, so what was
    // measured stays right as the text grows.
    const qsizetype first = segment * kSegmentBytes;
    const qsizetype limit = std::min(first + kSegmentBytes, m_text.byteCount());
    const qsizetype at = first + qsizetype(b.x.size() - 1) * kBlockBytes;
    const qsizetype end = (limit - 1) / kBlockBytes * kBlockBytes;
    if (end > at) {
        const qint64 x = addBytes(at, end, ctx, b.x.back(), [&](qsizetype j, qint64 x) {
            if (j != at)
                b.x.push_back(x);
        });
        b.x.push_back(x);
    }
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
    const qsizetype start = segment * kSegmentBytes + block * kBlockBytes;
    qint64 x = addBytes(start, position >> 1, context(), b.x[static_cast<std::size_t>(block)],
                        [](qsizetype, qint64) {});
    if (position & 1)
        x += m_advances[context()].pair[m_text.byteAt(position >> 1)];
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
