// SPDX-FileCopyrightText: 2026 the alarm-tester authors
//
// SPDX-License-Identifier: MIT

// What arrives from the device, as 数据接收 shows it: each piece the port
// delivers is appended to the receive box as bytes (ui::ReceiveBox::
// appendBytes, as the window does), and rendered as hex by
// protocol::appendHexBytes.
//
// The input is the byte stream; it is cut into pieces by its own bytes: the
// byte starting a piece sets the piece's length (1 to 64, or the rest of the
// input), some put an empty piece before it, and some move the caret into
// the text or back to its end before the piece arrives.
//
// Properties, against a rendering written here:
//  - appending the pieces' renderings one after another gives the rendering
//    of the whole stream, and an existing string's text is kept in front;
//  - the box's whole text, its bytes and its length are the rendering of the
//    whole stream; a caret at the end stays at the end as text arrives, a
//    caret placed elsewhere stays where it is;
//  - the text is laid out the same however it arrived: caret rectangles and
//    the boundary nearest a point agree with a box that got the whole stream
//    in one append.
// The boxes are cleared at the start of every input, so a finding depends on
// its input alone and its file reproduces it. (Text past the storage's 1 MiB
// pieces, which no input here reaches, is the unit test's.)
#include <QApplication>
#include <QByteArray>
#include <QByteArrayView>
#include <QString>
#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

#include "check.h"
#include "protocol/hex.h"
#include "ui/receivebox/receivebox.h"

namespace {

std::string reference(const std::uint8_t *bytes, std::size_t count)
{
    static const char digits[] = "0123456789ABCDEF";
    std::string out;
    for (std::size_t i = 0; i < count; ++i) {
        out += digits[bytes[i] / 16];
        out += digits[bytes[i] % 16];
    }
    return out;
}

struct Box {
    const char *name;
    ui::ReceiveBox widget;

    explicit Box(const char *n) : name(n)
    {
        widget.resize(260, 24);
        widget.show();
    }

    void clear()
    {
        widget.clearText();
        FUZZ_CHECK(widget.length() == 0 && widget.wholeText().isEmpty()
                       && widget.cursorPosition() == 0 && !widget.hasSelectedText(),
                   std::string(name) + ": not empty after clearing");
    }

    // A caret at fraction/256 of the text, or at its end.
    void placeCaret(std::uint8_t fraction, bool atEnd)
    {
        widget.setCursorPosition(atEnd ? widget.length() : widget.length() * fraction / 256);
    }

    // Appends bytes, each becoming two characters.
    void appendBytes(QByteArrayView input)
    {
        const qsizetype before = widget.length();
        const qsizetype caret = widget.cursorPosition();
        widget.appendBytes(input);
        FUZZ_CHECK(widget.length() == before + 2 * input.size(), std::string(name) + ": length");
        const qsizetype want = caret == before ? widget.length() : caret;
        FUZZ_CHECK(widget.cursorPosition() == want && !widget.hasSelectedText(),
                   std::string(name) + ": caret at " + std::to_string(widget.cursorPosition())
                       + ", expected " + std::to_string(want));
    }

    void check(const std::string &expected)
    {
        const std::string n(name);
        FUZZ_CHECK(widget.length() == qsizetype(expected.size()),
                   n + ": length " + std::to_string(widget.length()) + ", expected "
                       + std::to_string(expected.size()));
        const QByteArray bytes = widget.bytes();
        FUZZ_CHECK(bytes == QByteArrayView(expected.data(), qsizetype(expected.size())),
                   n + ": bytes differ");
        FUZZ_CHECK(widget.wholeText()
                       == QString::fromLatin1(expected.data(), qsizetype(expected.size())),
                   n + ": whole text differs");
    }
};

struct Boxes {
    Box bytes{"box given the bytes"};
    Box whole{"box given the bytes at once"};
};

// Walks both boxes' carets through the same positions; the caret must be
// drawn at the same place in each, and a point must map to the same boundary.
void checkSameLayout(ui::ReceiveBox &pieces, ui::ReceiveBox &once, const std::uint8_t *data,
                     std::size_t size)
{
    const qsizetype n = once.length();
    std::vector<qsizetype> positions = {n, 0, n};
    for (std::size_t i = 0; i < size && positions.size() < 6; i += 1 + size / 3)
        positions.push_back(n * data[i] / 255);
    for (qsizetype p : positions) {
        pieces.setCursorPosition(p);
        once.setCursorPosition(p);
        const QRect a = pieces.cursorRect();
        const QRect b = once.cursorRect();
        FUZZ_CHECK(a == b,
                   "caret at " + std::to_string(p) + " of " + std::to_string(n) + " drawn at x "
                       + std::to_string(a.x()) + ", in one piece at x " + std::to_string(b.x()));
        for (int dx : {-7, 5}) {
            const QPoint at(a.x() + dx, a.center().y());
            FUZZ_CHECK(pieces.cursorPositionAt(at) == once.cursorPositionAt(at),
                       "boundary at x " + std::to_string(at.x()) + " with the caret at "
                           + std::to_string(p));
        }
    }
}

Boxes &boxes()
{
    static Boxes *made = [] {
        if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
            qputenv("QT_QPA_PLATFORM", "offscreen");
        static int argc = 1;
        static char name[] = "fuzz_receive";
        static char *argv[] = {name, nullptr};
        new QApplication(argc, argv); // lives as long as the process
        return new Boxes;
    }();
    return *made;
}

} // namespace

// Fontconfig keeps what Qt's font database loads once for good. The name is
// LeakSanitizer's hook.
extern "C" const char *__lsan_default_suppressions() // NOLINT(bugprone-reserved-identifier)
{
    return "leak:libfontconfig.so\n";
}

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t *data, std::size_t size)
{
    Boxes &b = boxes();
    b.bytes.clear();
    b.whole.clear();

    std::string rendered = "prefix";
    for (std::size_t at = 0; at < size;) {
        const std::uint8_t lead = data[at];
        if (lead % 7 == 0)
            b.bytes.appendBytes(QByteArrayView());
        if (lead % 11 == 0 || lead % 13 == 0) {
            const std::uint8_t fraction = at + 1 < size ? data[at + 1] : 0;
            b.bytes.placeCaret(fraction, lead % 13 == 0);
        }
        const std::size_t left = size - at;
        const std::size_t count = lead == 0xFF ? left : std::min<std::size_t>(1 + lead % 64, left);

        // As the window renders and appends one piece.
        std::string piece;
        protocol::appendHexBytes(piece, data + at, count);
        FUZZ_CHECK(piece == reference(data + at, count), piece);
        b.bytes.appendBytes(QByteArrayView(data + at, qsizetype(count)));

        protocol::appendHexBytes(rendered, data + at, count);
        at += count;
    }
    const std::string whole = reference(data, size);
    FUZZ_CHECK(rendered == "prefix" + whole, "pieces rendered apart differ");

    b.whole.widget.appendBytes(QByteArrayView(data, qsizetype(size)));

    QCoreApplication::processEvents(); // lay out and paint what is in view
    b.bytes.check(whole);
    b.whole.check(whole);
    checkSameLayout(b.bytes.widget, b.whole.widget, data, size);
    return 0;
}
