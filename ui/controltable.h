// The window's controls as data: one row per control, positions in twips.
#pragma once

#include <QString>
#include <vector>

namespace ui {

enum class Kind {
    Frame,         // QGroupBox
    Label,         // QLabel
    DropDownList,  // QComboBox, not editable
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

struct ControlRow {
    QString name; // objectName; array members carry their index, "Txt_Opt(3)"
    Kind kind;
    QString container;            // objectName of the frame that holds it; empty for the window
    QString caption;              // caption or initial text
    int left, top, width, height; // twips, from the container's top-left corner
    int tab;                      // place in the keyboard order
    FontStyle font = FontStyle::Default;
    bool enabled = true;
    bool visible = true;
    // Scroll bars only.
    int minimum = 0, maximum = 0, value = 0;
};

// Every control of the window, containers before their contents.
const std::vector<ControlRow> &controlTable();

// "Txt_Opt(3)" for array members.
inline QString indexedName(const char *name, int index)
{
    return QStringLiteral("%1(%2)").arg(QLatin1String(name)).arg(index);
}

} // namespace ui
