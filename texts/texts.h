// SPDX-FileCopyrightText: 2026 the alarm-tester authors
//
// SPDX-License-Identifier: MIT

// Every text the tool shows besides the control captions: the window's, and
// the error texts alarm-cli shows too, so that both programs say the same.
// Qt Core only.
#pragma once

#include <QString>
#include <QStringList>

namespace serial {
struct PortReport;
}

namespace texts {

inline const QString kWindowTitle = QStringLiteral("Morvessa 声光报警器测试软件");
inline const QString kPortOpened = QStringLiteral("端口已打开...");
inline const QString kPortClosed = QStringLiteral("端口已关闭！");

inline const QString kConfirmTitle = QStringLiteral("询问");
inline const QString kSerialErrorTitle = QStringLiteral("串口错误");
inline const QString kYes = QStringLiteral("是(&Y)");
inline const QString kNo = QStringLiteral("否(&N)");
inline const QString kOk = QStringLiteral("确定");
inline const QString kStorageTitle = QStringLiteral("接收存储");
// The receive text's temporary file cannot grow.
inline const QString kStorageFullMessage =
    QStringLiteral("临时文件无法继续写入（磁盘可能已满）。已收到的数据全部保留；"
                   "此后收到的数据只保存在内存中，直到接收框被清空。");

// What a screen reader is told, without the operator moving, when the port
// is lost (the state label's texts tell opening and closing).
inline const QString kPortLostNotice = QStringLiteral("串口连接已断开，端口已关闭");
// ... and once a reply has gone quiet: how many bytes came back and the
// first of them (hex digits, two a byte), spaced, "…" when there are more.
QString receivedNotice(qsizetype bytes, const QString &firstHex);

// Message for an error number from opening the port, or from losing it.
QString serialErrorMessage(int errorNumber);

// The tooltip of a port list entry: the device, its state, and what the
// system knows of the adapter.
QString portTooltip(const serial::PortReport &report);

QString confirmIdMessage(const QStringList &digits);
QString confirmAddressMessage(const QString &current, const QString &next);
QString confirmBaudMessage(const QString &baudCaption);

} // namespace texts
