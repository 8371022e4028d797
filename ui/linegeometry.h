// Where each character of the receive text sits on its one line, measured as
// the text engine lays hex text out, so the receive box places its caret and
// paints its glyphs where a line edit would. Positions are in 1/64 px, as the
// text engine keeps them. No widgets: it needs a font and the text.
//
// A character's advance comes from per-font tables (see Metrics in the .cpp);
// the x of every kBlock-th character is kept, so any x is at most kBlock
// additions away and the character at any x a binary search plus kBlock
// additions.
#pragma once

#include <QFont>
#include <QList>
#include <QPointF>
#include <QRawFont>
#include <memory>
#include <vector>

namespace ui {

class ReceiveText;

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

    // Per-font advances and glyphs (defined with the measuring).
    struct Metrics;

private:
    static constexpr qsizetype kBlock = 256;

    void measure();
    void rebuild();
    void extend(qsizetype from);
    // The advance of character c followed by next (-1: nothing follows).
    qint64 advanceOf(unsigned char c, int next) const;
    qint64 advanceAt(qsizetype index) const;

    const ReceiveText &m_text;
    QFont m_font;
    std::unique_ptr<Metrics> m_metrics; // valid whenever there is text
    bool m_measured = false;
    // Digits take the widths they have next to letters once any letter is
    // in the text; in digits-only text they have their own.
    bool m_hasLetter = false;
    std::vector<qint64> m_blockX; // x of character k * kBlock
    qint64 m_width = 0;
};

} // namespace ui
