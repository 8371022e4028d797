/*
 * Builds the serial error message, by passing the number to serial::errorMessage(), and the
 * confirmation questions, by setting the given values between 【 and 】.
 */
#include "ui/texts.h"

#include "serial/errornumbers.h"

namespace ui::texts {

QString serialErrorMessage(int errorNumber)
{
    return serial::errorMessage(errorNumber);
}

QString confirmIdMessage(const QStringList &digits)
{
    // Joined without a separator: "1", "2", "3" show as 【123】.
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
