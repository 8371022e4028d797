// SPDX-FileCopyrightText: 2026 the alarm-tester authors
//
// SPDX-License-Identifier: MIT

// Where each character of the receive text sits on its one line, measured as
// the text engine lays hex text out, so the receive box places its caret and
// paints its glyphs where a line edit would. Positions are in 1/64 px, as the
// text engine keeps them. No widgets: it needs a font and the text.
//
// A character's advance comes from per-font tables (LineMetrics), turned
// into tables by received byte, so a run of received bytes is measured with
// two lookups a byte straight from the store, without rendering its hex
// (none where every digit has one advance, as in a fixed-pitch font); while
// the text has no letter, the same lookups give both shapings.
// The x of the first character of every segment of kSegment characters is
// kept for both ways digits can be shaped (with and without letters in the
// text), so the first letter changes nothing already measured. Inside a
// segment, the x of every kBlock-th character is measured when the segment
// is first looked at and kept for a few segments, so any x is a lookup plus
// at most kBlock additions, and nothing costs time in proportion to the
// whole text.
#pragma once

#include <QFont>
#include <QList>
#include <QPointF>
#include <QRawFont>
#include <array>
#include <cstdint>
#include <memory>
#include <vector>

namespace ui {

struct LineMetrics;
class ReceiveText;

// The x of every caret position of the receive text, in the box's font.
class LineGeometry
{
public:
    explicit LineGeometry(const ReceiveText &text);
    ~LineGeometry();

    // The font the text is shown in; the whole text is laid out again.
    void setFont(const QFont &font);
    // The text has grown from position from on (from is its old length).
    void textAppended(qsizetype from);
    void textCleared();

    // x of a caret position, 0 to length.
    qint64 unitsAt(qsizetype position) const;
    qreal xAt(qsizetype position) const { return unitsAt(position) / 64.0; }
    // The whole text's width.
    qint64 width() const { return m_width; }
    // Nearest boundary to x (px).
    qsizetype boundaryNearX(qreal x) const;
    // The character whose box holds x (1/64 px), clamped to the text.
    qsizetype characterAtUnits(qint64 x) const;

    // The characters that reach into [viewStart, viewEnd) (1/64 px) with
    // their glyphs and their x (px), for painting.
    struct Run {
        qsizetype first = 0, last = 0; // characters [first, last)
        QList<quint32> glyphs;
        QList<QPointF> positions;
    };
    Run visibleRun(qint64 viewStart, qint64 viewEnd) const;
    // Whether the run's glyphs can be drawn as one glyph run in rawFont();
    // otherwise each character is drawn as text at its position.
    bool glyphsUsable() const;
    const QRawFont &rawFont() const;
    qreal ascent() const;
    qreal lineHeight() const;

private:
    static constexpr int kSegmentBits = 18;
    static constexpr qsizetype kSegment = qsizetype(1) << kSegmentBits;
    static constexpr qsizetype kBlock = 256;
    // The same in received bytes, two characters each.
    static constexpr qsizetype kSegmentBytes = kSegment / 2;
    static constexpr qsizetype kBlockBytes = kBlock / 2;

    // x of every kBlock-th character of one segment, as far as the text goes.
    struct Blocks {
        qsizetype segment = -1;
        int context = 0;
        std::vector<qint64> x;
        std::uint64_t used = 0;
    };

    // One context's advances, indexed as received bytes are: a digit a
    // followed by a digit b at (a << 4 | b), which gives a byte's first
    // digit by the byte itself and its second digit, followed by the next
    // byte's first, by (its low half << 4 | the next byte's high half); and
    // a digit ending the text by the digit.
    // When every entry of pair is the same (digits of one width, no pair
    // kerned), a run's sum is its length times it, and no byte but the
    // text's last needs reading.
    template<typename Advance> struct AdvanceTable {
        std::array<Advance, 256> pair{};
        std::array<Advance, 16> end{};
        bool uniform = false;
    };
    using ByteAdvances = AdvanceTable<qint32>;
    // Both contexts' advances in one number, a0 + a1 * 2^32, so one addition
    // adds both and a run of digits-only text is measured for both shapings
    // in one pass. A sum of fewer than 2^31 / kLargestPaired advances splits
    // back exactly (splitPaired), negative advances included.
    using PairedAdvances = AdvanceTable<qint64>;
    static constexpr qint64 kLargestPaired = qint64(1) << 22;

    void measure();
    void rebuild();
    void extend(qsizetype from);
    // Notes whether bytes [from, to) hold a letter digit.
    void findLetters(qsizetype from, qsizetype to);
    int context() const { return m_hasLetter ? 1 : 0; }
    qint64 advanceAt(qsizetype index) const;
    // x plus the advances of the characters of bytes [from, to), in the
    // context; mark(j, x so far) at every byte j that starts a block.
    template<typename Mark>
    qint64 addBytes(qsizetype from, qsizetype to, int context, qint64 x, Mark mark) const;
    // The advances of the characters of bytes [from, to) by table t (a
    // ByteAdvances or the PairedAdvances), handed to add a block's sum at a
    // time; mark(j) first at every byte j that starts a block.
    template<typename Table, typename Mark, typename Add>
    void walkBytes(qsizetype from, qsizetype to, const Table &t, Mark mark, Add add) const;
    // Bytes [base, base + count) into buffer, and the next one if more.
    void readRun(qsizetype base, qsizetype count, bool more, bool uniform,
                 unsigned char *buffer) const;
    // The same in both contexts at once, x[context] carried on; mark(j, x).
    template<typename Mark>
    void addBytesPaired(qsizetype from, qsizetype to, qint64 (&x)[2], Mark mark) const;
    // The cached blocks of a segment in a context, or a slot made for them.
    Blocks &blocksSlot(qsizetype segment, int context, qint64 segmentX) const;
    const Blocks &blocksOf(qsizetype segment) const;

    const ReceiveText &m_text;
    QFont m_font;
    std::unique_ptr<LineMetrics> m_metrics; // valid whenever there is text
    ByteAdvances m_advances[2];             // [context], from m_metrics
    PairedAdvances m_paired;                // both contexts, from m_metrics
    bool m_pairedUsable = false;            // every advance within kLargestPaired
    bool m_measured = false;
    // Digits take the widths they have next to letters once any letter is
    // in the text; in digits-only text they have their own.
    bool m_hasLetter = false;
    std::vector<qint64> m_segmentX[2]; // [context]: x of character k * kSegment
    qint64 m_widths[2] = {};           // [context]: the whole text's width
    qint64 m_width = 0;                // in the context in force
    mutable std::array<Blocks, 4> m_blocks;
    mutable std::uint64_t m_uses = 0;
};

} // namespace ui
