// SPDX-FileCopyrightText: 2026 the alarm-tester authors
//
// SPDX-License-Identifier: MIT

// The window as designed, written out once for the tests that hold the
// window to it (layout, keyboard order, what assistive tools hear), and
// independently of the program's own control table: every control's name,
// class, container, caption, rectangle in twips and tab place, and when it
// can take the focus.
#pragma once

#include <QByteArray>
#include <QList>
#include <QString>
#include <QStringList>
#include <algorithm>
#include <climits>
#include <utility>

namespace design {

// The window's inside, twips.
constexpr int kWindowWidth = 10200;
constexpr int kWindowHeight = 7845;
constexpr int kTwipsPerPixel = 15;

struct Control {
    QString name;
    const char *kind; // class the control must be
    QString container;
    QString caption;
    int left, top, width, height; // twips
    int tab;
};

inline QList<Control> controls()
{
    QList<Control> t = {
        {"串口设置", "QGroupBox", "main", "串口设置", 240, 360, 9855, 1575, 0},
        {"Label9", "QLabel", "串口设置", "串口号", 120, 540, 975, 375, 8},
        {"Combo_CKH", "QComboBox", "串口设置", "COM1", 720, 480, 975, 330, 4},
        {"Label10", "QLabel", "串口设置", "波特率", 1800, 540, 975, 375, 7},
        {"Combo_BTL", "QComboBox", "串口设置", "9600", 2400, 480, 1335, 330, 3},
        {"Label11", "QLabel", "串口设置", "数据位", 3840, 540, 975, 375, 6},
        {"Combo_SJW", "QComboBox", "串口设置", "8", 4440, 480, 615, 330, 2},
        {"Label12", "QLabel", "串口设置", "停止位", 5160, 540, 975, 375, 5},
        {"Combo_TZW", "QComboBox", "串口设置", "1", 5880, 480, 615, 330, 1},
        {"Label8", "QLabel", "串口设置", "端口已关闭！", 3840, 1080, 1260, 210, 13},
        {"Com_Open", "QPushButton", "串口设置", "打开端口", 8280, 480, 1335, 375, 9},
        {"Com_Close", "QPushButton", "串口设置", "关闭端口", 8280, 960, 1335, 375, 10},
        {"Label1", "QLabel", "main", "数据发送", 360, 2160, 735, 375, 14},
        {"Txt_Send", "ui::TextBox", "main", "", 1200, 2040, 8895, 315, 12},
        {"Label2", "QLabel", "main", "数据接收", 360, 2640, 735, 375, 15},
        {"Rev_Data", "ui::ReceiveBox", "main", "", 1200, 2520, 8895, 315, 16},
        {"Frm_Cmd_02", "QGroupBox", "main", "V2.0版本软件声光控制", 120, 3000, 9975, 3855, 17},
        {"Frame1", "QGroupBox", "Frm_Cmd_02", "设备地址", 120, 360, 2295, 975, 25},
        {"Txt_Adr_01", "ui::TextBox", "Frame1", "001", 120, 360, 615, 375, 27},
        {"VScroll_01", "QScrollBar", "Frame1", "1..254=1", 720, 360, 375, 375, 26},
        {"Txt_Adr_02", "ui::TextBox", "Frame1", "002", 1200, 360, 615, 375, 28},
        {"VScroll_02", "QScrollBar", "Frame1", "1..254=1", 1800, 360, 375, 375, 29},
        {"Frame3", "QGroupBox", "Frm_Cmd_02", "设备波特率选择", 2520, 360, 7335, 975, 61},
        {"Txt_Opt(0)", "QRadioButton", "Frame3", "1200", 120, 480, 735, 255, 62},
        {"Txt_Opt(1)", "QRadioButton", "Frame3", "2400", 960, 480, 735, 255, 63},
        {"Txt_Opt(2)", "QRadioButton", "Frame3", "4800", 1800, 480, 735, 255, 64},
        {"Txt_Opt(3)", "QRadioButton", "Frame3", "9600", 2640, 480, 735, 255, 65},
        {"Txt_Opt(4)", "QRadioButton", "Frame3", "19200", 3360, 480, 855, 255, 66},
        {"Txt_Opt(5)", "QRadioButton", "Frame3", "38400", 4200, 480, 855, 255, 74},
        {"Txt_Opt(6)", "QRadioButton", "Frame3", "57600", 5040, 480, 855, 255, 75},
        {"Txt_Opt(7)", "QRadioButton", "Frame3", "115200", 5880, 480, 855, 255, 76},
        {"Frame2", "QGroupBox", "Frm_Cmd_02", "设备ID", 120, 1440, 9735, 1095, 30},
        {"V2_Cmd(1)", "QPushButton", "Frm_Cmd_02", "读取参数", 120, 2640, 1095, 495, 18},
        {"V2_Cmd(2)", "QPushButton", "Frm_Cmd_02", "返回默认值", 120, 3240, 1095, 495, 19},
        {"V2_Cmd(3)", "QPushButton", "Frm_Cmd_02", "设备复位", 1320, 2640, 1095, 495, 67},
        {"V2_Cmd(4)", "QPushButton", "Frm_Cmd_02", "读取设备ID", 2520, 2640, 1095, 495, 20},
        {"V2_Cmd(5)", "QPushButton", "Frm_Cmd_02", "设置设备ID", 2520, 3240, 1095, 495, 21},
        {"V2_Cmd(6)", "QPushButton", "Frm_Cmd_02", "读取设备地址", 3720, 2640, 1335, 495, 22},
        {"V2_Cmd(7)", "QPushButton", "Frm_Cmd_02", "设置设备地址", 3720, 3240, 1335, 495, 23},
        {"V2_Cmd(8)", "QPushButton", "Frm_Cmd_02", "设置波特率", 1320, 3240, 1095, 495, 24},
        {"SG_Cmd(0)", "QPushButton", "Frm_Cmd_02", "声光关闭", 8520, 2880, 1215, 495, 68},
        {"SG_Cmd(1)", "QPushButton", "Frm_Cmd_02", "闪光+声音1", 5520, 2640, 1215, 495, 69},
        {"SG_Cmd(2)", "QPushButton", "Frm_Cmd_02", "闪光", 6840, 2880, 735, 495, 70},
        {"SG_Cmd(3)", "QPushButton", "Frm_Cmd_02", "声音1", 7680, 2640, 735, 495, 71},
        {"SG_Cmd(4)", "QPushButton", "Frm_Cmd_02", "闪光+声音2", 5520, 3240, 1215, 495, 72},
        {"SG_Cmd(5)", "QPushButton", "Frm_Cmd_02", "声音2", 7680, 3240, 735, 495, 73},
        {"Comm_Exit", "ui::PictureButton", "main", "退出(&E)", 9000, 6960, 1095, 735, 11},
    };
    const int columns[] = {240,  870,  1485, 2115, 2745, 3360, 3990, 4620,
                           5235, 5865, 6495, 7110, 7740, 8370, 9000};
    for (int k = 1; k <= 15; ++k) {
        t.append({QString("Txt_ID(%1)").arg(k), "ui::TextBox", "Frame2", "1", columns[k - 1], 240,
                  550, 375, 29 + 2 * k});
        t.append({QString("VS_ID(%1)").arg(k), "QScrollBar", "Frame2", "0..9=1", columns[k - 1],
                  600, 550, 375, 30 + 2 * k});
    }
    return t;
}

inline bool takesFocus(const Control &c)
{
    return QByteArray(c.kind) != "QGroupBox" && QByteArray(c.kind) != "QLabel";
}

inline bool isBaudOption(const Control &c)
{
    return c.name.startsWith(QLatin1String("Txt_Opt("));
}

// When a control can take the focus: the settings lists and 打开端口 only
// while the port is closed, 关闭端口 and the command frame's contents only
// while it is open, the rest always.
enum class Shown { Closed, Always, Open };
inline Shown shownWhen(const Control &c)
{
    if (c.name.startsWith(QLatin1String("Combo_")) || c.name == QLatin1String("Com_Open"))
        return Shown::Closed;
    const QStringList commandFrame = {"Frm_Cmd_02", "Frame1", "Frame2", "Frame3"};
    if (c.name == QLatin1String("Com_Close") || commandFrame.contains(c.container))
        return Shown::Open;
    return Shown::Always;
}

// The tab place of the baud options' one stop: the first option's.
inline int baudOptionsStop()
{
    int first = INT_MAX;
    for (const Control &c : controls()) {
        if (isBaudOption(c))
            first = std::min(first, c.tab);
    }
    return first;
}

// The controls that take focus, in the order of their places in the Tab
// chain: by tab place, except that the baud options stand together at
// their stop, among themselves by tab place.
inline QList<Control> inChainOrder()
{
    QList<Control> stops;
    for (const Control &c : controls()) {
        if (takesFocus(c))
            stops << c;
    }
    const int options = baudOptionsStop();
    const auto place = [options](const Control &c) {
        return std::make_pair(isBaudOption(c) ? options : c.tab, c.tab);
    };
    std::stable_sort(stops.begin(), stops.end(),
                     [&](const Control &a, const Control &b) { return place(a) < place(b); });
    return stops;
}

} // namespace design
