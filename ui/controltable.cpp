// SPDX-FileCopyrightText: 2026 the alarm-tester authors
//
// SPDX-License-Identifier: MIT

#include "ui/controltable.h"

#include <algorithm>
#include <array>
#include <iterator>

namespace ui {
namespace {

// One row for each of the window's controls.
std::vector<ControlRow> buildTable()
{
    using K = Kind;
    using F = FontStyle;
    using R = ControlRow;
    // Left empty on purpose: an empty container name places a row directly in the window.
    const QString window;
    // Serves three times: as the frame's object name, as its caption and as the container of the
    // port controls, so a change here reaches all three.
    const QString settings = QStringLiteral("串口设置");
    const QString commands = QStringLiteral("Frm_Cmd_02");

    const F song = F::Song10_5;
    // The up arrow (and Left) takes one off, the down arrow (and Right) adds one.
    const QString spinnerHelp = QStringLiteral("上或左箭头减一，下或右箭头加一");
    // Counts from 1, and is shared by a digit's box and its scroll bar so that both are spoken
    // alike.
    const auto digitName = [](int k) { return QStringLiteral("设备ID 第%1位").arg(k); };
    const QColor red(255, 0, 0);
    // The four numbers after the caption are left, top, width and height in twips, and the fifth
    // is the tab place. Com_Open's left of 8280 is 8280 / 15 = 552 pixels into its frame. Row
    // order and tab order are separate: a frame must come before the rows that name it as
    // container, while Combo_CKH stands before Combo_BTL here yet has the later place, 4 against
    // 3. The setters work on temporaries only, hence R{...} written out wherever one is chained.
    std::vector<ControlRow> t = {
        {settings, K::Frame, window, settings, 240, 360, 9855, 1575, 0},
        R{"Label9", K::Label, settings, "串口号", 120, 540, 975, 375, 8}.naming("Combo_CKH"),
        R{"Combo_CKH", K::PortList, settings, "", 720, 480, 975, 330, 4}.withFont(song),
        R{"Label10", K::Label, settings, "波特率", 1800, 540, 975, 375, 7}.naming("Combo_BTL"),
        R{"Combo_BTL", K::DropDownList, settings, "", 2400, 480, 1335, 330, 3}.withFont(song),
        R{"Label11", K::Label, settings, "数据位", 3840, 540, 975, 375, 6}.naming("Combo_SJW"),
        R{"Combo_SJW", K::DropDownList, settings, "", 4440, 480, 615, 330, 2}.withFont(song),
        R{"Label12", K::Label, settings, "停止位", 5160, 540, 975, 375, 5}.naming("Combo_TZW"),
        R{"Combo_TZW", K::DropDownList, settings, "", 5880, 480, 615, 330, 1}.withFont(song),
        R{"Label8", K::Label, settings, "端口已关闭！", 3840, 1080, 1260, 210, 13}
            .withFont(song)
            .coloured(red),
        R{"Com_Open", K::PushButton, settings, "打开端口", 8280, 480, 1335, 375, 9}.withFont(song),
        R{"Com_Close", K::PushButton, settings, "关闭端口", 8280, 960, 1335, 375, 10}
            .withFont(song)
            .disabled(),
        R{"Label1", K::Label, window, "数据发送", 360, 2160, 735, 375, 14}.naming("Txt_Send"),
        R{"Txt_Send", K::TextBox, window, "", 1200, 2040, 8895, 315, 12}.withFont(song),
        R{"Label2", K::Label, window, "数据接收", 360, 2640, 735, 375, 15}.naming("Rev_Data"),
        R{"Rev_Data", K::ReceiveBox, window, "", 1200, 2520, 8895, 315, 16}.withFont(song),
        R{commands, K::Frame, window, "V2.0版本软件声光控制", 120, 3000, 9975, 3855, 17}.hidden(),
        {"Frame1", K::Frame, commands, "设备地址", 120, 360, 2295, 975, 25},
        R{"Txt_Adr_01", K::TextBox, "Frame1", "001", 120, 360, 615, 375, 27}
            .withFont(F::Song12Bold)
            .centred()
            .spoken("当前设备地址", "命令发往的设备地址"),
        R{"VScroll_01", K::VScrollBar, "Frame1", "", 720, 360, 375, 375, 26}
            .range(protocol::kFirstAddress, protocol::kLastAddress, 1)
            .spoken("当前设备地址 微调", spinnerHelp),
        R{"Txt_Adr_02", K::TextBox, "Frame1", "002", 1200, 360, 615, 375, 28}
            .withFont(F::Song12Bold)
            .centred()
            .spoken("新设备地址", "设置设备地址时写入的地址"),
        R{"VScroll_02", K::VScrollBar, "Frame1", "", 1800, 360, 375, 375, 29}
            .range(protocol::kFirstAddress, protocol::kLastAddress, 1)
            .spoken("新设备地址 微调", spinnerHelp),
        {"Frame3", K::Frame, commands, "设备波特率选择", 2520, 360, 7335, 975, 61},
    };

    // 9600 is selected at start.
    const int selectedAtStart = 3;
    struct Option {
        const char *caption;
        int left, width, tab;
    };
    // The tab places jump from 66 to 74 because 67 to 73 belong to command buttons; chainPlace()
    // brings the eight options together again.
    const Option options[] = {{"1200", 120, 735, 62},   {"2400", 960, 735, 63},
                              {"4800", 1800, 735, 64},  {"9600", 2640, 735, 65},
                              {"19200", 3360, 855, 66}, {"38400", 4200, 855, 74},
                              {"57600", 5040, 855, 75}, {"115200", 5880, 855, 76}};
    // One option a baud code.
    static_assert(std::size(options) == protocol::kBaudRates.size());
    // The index counts from 0, so the names run from Txt_Opt(0) to Txt_Opt(7), and selectedAtStart
    // 3 meets the 9600 entry.
    for (int k = 0; k < static_cast<int>(std::size(options)); ++k) {
        const Option &o = options[k];
        R option{indexedName("Txt_Opt", k),
                 K::OptionButton,
                 "Frame3",
                 o.caption,
                 o.left,
                 480,
                 o.width,
                 255,
                 o.tab};
        // selected() can be called only on an rvalue, so the named option has to be moved first.
        // Just one row may take this branch, as option buttons in one frame exclude each other.
        t.push_back(k == selectedAtStart ? std::move(option).selected() : std::move(option));
    }

    t.push_back({"Frame2", K::Frame, commands, "设备ID", 120, 1440, 9735, 1095, 30});
    // Left edges of the digit columns, 615 or 630 twips apart, which is 41 or 42 pixels. The array
    // takes its size from kIdDigitCount: a smaller count stops the build, while a larger one would
    // fill the extra columns with 0 and stack them at the frame's left edge.
    const std::array<int, protocol::kIdDigitCount> idColumns = {
        240, 870, 1485, 2115, 2745, 3360, 3990, 4620, 5235, 5865, 6495, 7110, 7740, 8370, 9000};
    // Digits count from 1 in names and spoken texts, hence the k - 1 when a column is looked up.
    for (int k = 1; k <= protocol::kIdDigitCount; ++k) {
        // Boxes take the odd tab places and their scroll bars the even ones that follow: 31 and 32
        // for the first digit, 59 and 60 for the fifteenth. Frame3 holds 61, so a sixteenth digit
        // would collide with it.
        t.push_back(R{indexedName("Txt_ID", k), K::TextBox, "Frame2", "1",
                      idColumns[static_cast<std::size_t>(k - 1)], 240, 550, 375, 29 + 2 * k}
                        .withFont(F::Song12Bold)
                        .centred()
                        .spoken(digitName(k)));
        // The scroll bar starts at 600, one pixel above the box's lower edge at 240 + 375 = 615,
        // so the two overlap by a pixel. Its start value 1 matches the box's initial "1".
        t.push_back(R{indexedName("VS_ID", k), K::VScrollBar, "Frame2", "",
                      idColumns[static_cast<std::size_t>(k - 1)], 600, 550, 375, 30 + 2 * k}
                        .range(0, 9, 1)
                        .spoken(digitName(k) + QStringLiteral(" 微调"), spinnerHelp));
    }

    // The command buttons; their captions are the command table's.
    using C = protocol::CommandId;
    struct Button {
        const char *name;
        int index;
        C command;
        int left, top, width, tab;
    };
    // Name and index together form the object name, counting from 1 for V2_Cmd but from 0 for
    // SG_Cmd. Each entry states its command, so nothing depends on the order of the entries.
    const Button buttons[] = {
        {"V2_Cmd", 1, C::ReadParameters, 120, 2640, 1095, 18},
        {"V2_Cmd", 2, C::RestoreDefaults, 120, 3240, 1095, 19},
        {"V2_Cmd", 3, C::Reset, 1320, 2640, 1095, 67},
        {"V2_Cmd", 4, C::ReadId, 2520, 2640, 1095, 20},
        {"V2_Cmd", 5, C::WriteId, 2520, 3240, 1095, 21},
        {"V2_Cmd", 6, C::ReadAddress, 3720, 2640, 1335, 22},
        {"V2_Cmd", 7, C::WriteAddress, 3720, 3240, 1335, 23},
        {"V2_Cmd", 8, C::WriteBaud, 1320, 3240, 1095, 24},
        {"SG_Cmd", 0, C::Off, 8520, 2880, 1215, 68},
        {"SG_Cmd", 1, C::FlashSound1, 5520, 2640, 1215, 69},
        {"SG_Cmd", 2, C::Flash, 6840, 2880, 735, 70},
        {"SG_Cmd", 3, C::Sound1, 7680, 2640, 735, 71},
        {"SG_Cmd", 4, C::FlashSound2, 5520, 3240, 1215, 72},
        {"SG_Cmd", 5, C::Sound2, 7680, 3240, 735, 73},
    };
    // The height is the same for all of them, 495 twips or 33 pixels; only position, width and tab
    // place vary.
    for (const Button &b : buttons)
        t.push_back(R{indexedName(b.name, b.index), K::PushButton, commands,
                      QString::fromUtf8(protocol::command(b.command).caption), b.left, b.top,
                      b.width, 495, b.tab}
                        .sending(b.command));

    // Tab place 11 puts the exit button after Com_Close at 10 and before Txt_Send at 12, although
    // its row is the last.
    t.push_back({"Comm_Exit", K::PictureButton, window, "退出(&E)", 9000, 6960, 1095, 735, 11});
    return t;
}

} // namespace

const std::vector<ControlRow> &controlTable()
{
    // Built on the first call and kept until the program ends, so references to its rows stay
    // valid.
    static const std::vector<ControlRow> table = buildTable();
    return table;
}

// Takes the lowest tab place among the option buttons in the row's frame: Txt_Opt(7), at 76, gives
// 62, as Txt_Opt(0) does. With its own 76 it would fall behind the command buttons, which reach
// 73. Options of one frame therefore tie, and the result does not order them among themselves.
int chainPlace(const ControlRow &row)
{
    if (row.kind != Kind::OptionButton)
        return row.tab;
    // Starting from the row's own place gives a valid answer even if no other option shares its
    // frame.
    int first = row.tab;
    for (const ControlRow &other : controlTable()) {
        // The container test keeps groups in different frames apart, and taking the minimum makes
        // the row order irrelevant.
        if (other.kind == Kind::OptionButton && other.container == row.container)
            first = std::min(first, other.tab);
    }
    return first;
}

} // namespace ui
