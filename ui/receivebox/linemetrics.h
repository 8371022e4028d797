// SPDX-FileCopyrightText: 2026 the alarm-tester authors
//
// SPDX-License-Identifier: MIT

// Per-font advances and glyphs of the receive text's characters, measured
// once per font as the text engine lays hex text out; LineGeometry adds them
// up into positions on the line. No widgets: it needs only a font.
//
// The text engine does not give a character one fixed width: digits are
// narrower or wider depending on whether letters share the line (the script
// the run is shaped in), and pairs of characters are kerned. For text made of
// hex digits both effects are captured by laying out, once per font, a string
// in which every ordered pair of hex digits occurs exactly once (a de Bruijn
// sequence) and reading the caret positions off it: the advance of a digit
// depends only on the digit after it. The glyphs come from the same layout,
// so what is painted is what a line edit would paint.
#pragma once

#include <QFont>
#include <QRawFont>

#include "protocol/hex.h"

namespace ui {

// The value of a digit of the text (an uppercase hex digit).
inline int digitValue(unsigned char c)
{
    return protocol::kHexDigitValue[c];
}

// One font's advances and glyphs for the sixteen digits.
struct LineMetrics {
    // [letters present][digit][next digit]: advance of a digit followed by
    // another; [letters present][digit]: advance of a digit ending the text.
    qint32 pair[2][16][16] = {};
    qint32 last[2][16] = {};
    quint32 glyph[2][16] = {};
    QRawFont rawFont;
    bool glyphsUsable = false;
    qreal ascent = 0;
    qreal lineHeight = 0;
};

// Measures font into m, replacing whatever m held.
void measureLineMetrics(LineMetrics &m, const QFont &font);

} // namespace ui
