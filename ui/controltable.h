// SPDX-FileCopyrightText: 2026 the alarm-tester authors
//
// SPDX-License-Identifier: MIT

// The window's controls as data: one row per control, positions in twips.
#pragma once

#include <QColor>
#include <QSize>
#include <QString>
#include <optional>
#include <utility>
#include <vector>

#include "protocol/commandset.h"

namespace ui {

// Buttons, option buttons, lists and scroll bars show the design's hand cursor.
enum class Kind {
    Frame,         // QGroupBox
    Label,         // QLabel
    DropDownList,  // QComboBox, not editable
    PortList,      // PortList: a drop-down list that says when it is about to open
    PushButton,    // QPushButton
    PictureButton, // QPushButton painted with a picture above its caption
    TextBox,       // TextBox: single line, read-only
    ReceiveBox,    // ReceiveBox: the receive text
    OptionButton,  // QRadioButton
    VScrollBar,    // QScrollBar, vertical
};

enum class FontStyle {
    Default,    // the window's font
    Song10_5,   // 宋体 10.5 pt regular
    Song12Bold, // 宋体 12 pt bold
};

constexpr int kTwipsPerPixel = 15;

// The window's inside as designed, twips; it opens at this size.
constexpr int kWindowWidth = 10200;
constexpr int kWindowHeight = 7845;
inline QSize windowSize()
{
    return {kWindowWidth / kTwipsPerPixel, kWindowHeight / kTwipsPerPixel};
}

// Everything the window needs to know about one control. The first fields
// are given for every row; the rest have the common value and are changed by
// the setters below, so a row says by name what is special about it.
struct ControlRow {
    QString name; // objectName; array members carry their index, "Txt_Opt(3)"
    Kind kind;
    QString container;            // objectName of the frame that holds it; empty for the window
    QString caption;              // caption or initial text
    int left, top, width, height; // twips, from the container's top-left corner
    int tab;                      // place in the keyboard order
    FontStyle font = FontStyle::Default;
    Qt::Alignment alignment = Qt::AlignLeft | Qt::AlignVCenter; // of a text box's text
    QColor textColour = {};                                     // invalid: the palette's
    bool enabled = true;
    bool visible = true;
    bool checked = false; // option buttons only
    QString names = {};   // labels only: the control it names for assistive tools
    // What assistive tools say the control is, and more about it, where
    // its caption or its label does not say it: empty for those. A frame
    // is spoken by its own caption.
    QString spokenName = {}, spokenDescription = {};
    // Scroll bars only.
    int minimum = 0, maximum = 0, value = 0;
    // Command buttons only: the command the button sends.
    std::optional<protocol::CommandId> command = {};

    ControlRow withFont(FontStyle style) &&
    {
        font = style;
        return std::move(*this);
    }
    ControlRow centred() &&
    {
        alignment = Qt::AlignCenter;
        return std::move(*this);
    }
    ControlRow coloured(QColor colour) &&
    {
        textColour = colour;
        return std::move(*this);
    }
    ControlRow disabled() &&
    {
        enabled = false;
        return std::move(*this);
    }
    ControlRow hidden() &&
    {
        visible = false;
        return std::move(*this);
    }
    ControlRow selected() &&
    {
        checked = true;
        return std::move(*this);
    }
    ControlRow naming(QString control) &&
    {
        names = std::move(control);
        return std::move(*this);
    }
    ControlRow spoken(QString name, QString description = {}) &&
    {
        spokenName = std::move(name);
        spokenDescription = std::move(description);
        return std::move(*this);
    }
    ControlRow sending(protocol::CommandId id) &&
    {
        command = id;
        return std::move(*this);
    }
    ControlRow range(int low, int high, int start) &&
    {
        minimum = low;
        maximum = high;
        value = start;
        return std::move(*this);
    }
};

// Every control of the window, containers before their contents.
const std::vector<ControlRow> &controlTable();

// Where a control stands in the Tab chain: at its tab place, except that the
// option buttons of one frame, being one tab stop, stand together where the
// first of them does.
int chainPlace(const ControlRow &row);

// "Txt_Opt(3)" for array members.
inline QString indexedName(const char *name, int index)
{
    return QStringLiteral("%1(%2)").arg(QLatin1String(name)).arg(index);
}

} // namespace ui
