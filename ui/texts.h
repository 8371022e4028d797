// Every text the tool shows besides the control captions.
#pragma once

#include <QString>
#include <QStringList>

namespace serial {
struct PortReport;
}

namespace ui::texts {

inline const QString kWindowTitle = QStringLiteral("Morvessa 声光报警器测试软件");
inline const QString kPortOpened = QStringLiteral("端口已打开...");
inline const QString kPortClosed = QStringLiteral("端口已关闭！");

inline const QString kConfirmTitle = QStringLiteral("询问");
inline const QString kSerialErrorTitle = QStringLiteral("串口错误");
inline const QString kYes = QStringLiteral("是(&Y)");
inline const QString kNo = QStringLiteral("否(&N)");
inline const QString kOk = QStringLiteral("确定");

// Message for an error number from opening the port, or from losing it.
QString serialErrorMessage(int errorNumber);

// The tooltip of a port list entry: the device, its state, and what the
// system knows of the adapter.
QString portTooltip(const serial::PortReport &report);

QString confirmIdMessage(const QStringList &digits);
QString confirmAddressMessage(const QString &current, const QString &next);
QString confirmBaudMessage(const QString &baudCaption);

} // namespace ui::texts
