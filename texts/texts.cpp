// SPDX-FileCopyrightText: 2026 the alarm-tester authors
//
// SPDX-License-Identifier: MIT

#include "texts/texts.h"

#include "serial/errornumbers.h"
#include "serial/devicestate.h"

namespace texts {

// Walks the digits two at a time, with a space before each pair but the first. With bytes 5 and
// firstHex "01A0FF" the notice reads "收到 5 字节：01 A0 FF …".
QString receivedNotice(qsizetype bytes, const QString &firstHex)
{
    QString spaced;
    // The at + 1 test needs a whole pair, so a lone last digit is left out: "01A" shows only 01.
    // Empty input never enters the loop.
    for (qsizetype at = 0; at + 1 < firstHex.size(); at += 2) {
        if (!spaced.isEmpty())
            spaced += QLatin1Char(' ');
        spaced += firstHex.mid(at, 2);
    }
    // Two digits make a byte, so the mark appears only when the count covers more than the digits
    // given: 5 bytes against 6 digits is 10 > 6, while 3 bytes is not.
    if (2 * bytes > firstHex.size())
        spaced += QStringLiteral(" …");
    return QStringLiteral("收到 %1 字节：%2").arg(bytes).arg(spaced);
}

QString serialErrorMessage(int errorNumber)
{
    // A number without a case of its own ends in default, which appends the number itself so that
    // the operator can still report it.
    switch (static_cast<serial::SerialError>(errorNumber)) {
    case serial::SerialError::InvalidPort:
        return QStringLiteral("无效的串口号，请选择其它的端口号！");
    case serial::SerialError::PortAlreadyOpen:
        return QStringLiteral("   该端口已经被打开，请使用其它的端口号！   ");
    case serial::SerialError::DeviceNotOpen:
        return QStringLiteral("   设备没有打开    ！   ");
    case serial::SerialError::PortLost:
        return QStringLiteral("   串口连接已断开，端口已关闭，请检查设备后重新打开！   ");
    default:
        return QStringLiteral("其它错误。错误号:") + QString::number(errorNumber);
    }
}

namespace {
QString stateText(const serial::PortReport &report)
{
    using serial::PortState;
    // Present is the one case that leaves the switch; the others return their text at once.
    switch (report.state) {
    case PortState::NoDevice:
        return QStringLiteral("不存在：此端口没有对应的设备");
    case PortState::SimulatorGone:
        return QStringLiteral("不存在：这是已不再运行的 alarm-sim 留下的链接（曾指向 %1）")
            .arg(report.target.link);
    case PortState::Absent:
        return QStringLiteral("%1：不存在").arg(report.device);
    case PortState::NotALine:
        return QStringLiteral("%1：不是串口").arg(report.device);
    case PortState::NoPermission:
        return QStringLiteral("%1：没有权限（请把用户加入 dialout 组："
                              "sudo adduser $USER dialout，然后重新登录）")
            .arg(report.device);
    case PortState::InUseHere:
        return QStringLiteral("%1：本程序正在使用").arg(report.device);
    case PortState::Present:
        break;
    }
    // Reached for a present device only; the source decides whether it is named as a virtual
    // alarm.
    if (report.target.source == serial::PortTarget::Source::Simulator)
        return QStringLiteral("%1：存在（alarm-sim 虚拟报警器）").arg(report.device);
    return QStringLiteral("%1：存在").arg(report.device);
}
} // namespace

QString portTooltip(const serial::PortReport &report)
{
    QStringList lines{stateText(report)};
    const std::pair<const char16_t *, QString> known[] = {
        {u"描述", report.description},
        {u"厂商", report.manufacturer},
        {u"序列号", report.serialNumber},
    };
    for (const auto &[label, value] : known) {
        // An empty value drops its whole line, label included, so the tooltip may be the state
        // line alone.
        if (!value.isEmpty())
            lines << QString::fromUtf16(label) + QStringLiteral("：") + value;
    }
    return lines.join(QLatin1Char('\n'));
}

QString confirmIdMessage(const QStringList &digits)
{
    // The digits run together in list order: 1, 2, 3 show as 【123】.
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

} // namespace texts
