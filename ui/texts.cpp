#include "ui/texts.h"

#include "serial/errornumbers.h"

namespace ui::texts {

QString serialErrorMessage(int errorNumber)
{
    switch (errorNumber) {
    case serial::err::kInvalidPort:
        return QStringLiteral("无效的串口号，请选择其它的端口号！");
    case serial::err::kPortAlreadyOpen:
        return QStringLiteral("   该端口已经被打开，请使用其它的端口号！   ");
    case serial::err::kDeviceNotOpen:
        return QStringLiteral("   设备没有打开    ！   ");
    case serial::err::kPortLost:
        return QStringLiteral("   串口连接已断开，端口已关闭，请检查设备后重新打开！   ");
    default:
        return QStringLiteral("其它错误。错误号:") + QString::number(errorNumber);
    }
}

QString confirmIdMessage(const QStringList &digits)
{
    return QStringLiteral("  是否设备ID设置成【") + digits.join(QString()) + QStringLiteral("】");
}

QString confirmAddressMessage(const QString &current, const QString &next)
{
    return QStringLiteral("  是否设备地址【") + current + QStringLiteral("】改成【") + next
        + QStringLiteral("】");
}

QString confirmBaudMessage(const QString &baudCaption)
{
    return QStringLiteral("  是否设备通信波特率改成【") + baudCaption + QStringLiteral("】");
}

} // namespace ui::texts
