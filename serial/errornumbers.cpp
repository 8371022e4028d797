// SPDX-FileCopyrightText: 2026 the alarm-tester authors
//
// SPDX-License-Identifier: MIT

#include "serial/errornumbers.h"

#include <QFile>
#include <QFileInfo>

#ifdef Q_OS_UNIX
#include <unistd.h>

#include "serial/devicenode.h"
#endif

namespace serial {

NodeProbe probeNode(const QString &path)
{
    NodeProbe probe;
#ifdef Q_OS_UNIX
    const WalkEnd end = walkPath(QFile::encodeName(path));
    if (!end.node.isValid())
        return probe;
    probe.exists = true;
    probe.isCharDevice = S_ISCHR(end.st.st_mode);
    probe.isLine = probe.isCharDevice && terminalKind(end.st.st_rdev) == TerminalKind::Line;
    probe.device = end.st.st_dev;
    probe.inode = end.st.st_ino;
    probe.canonicalPath = end.path;
    probe.readWriteAllowed = ::access(QFile::encodeName(end.path).constData(), R_OK | W_OK) == 0;
#else
    // Windows port names are not files; QSerialPort tells what is wrong.
    probe.exists = true;
    probe.isCharDevice = true;
    probe.readWriteAllowed = true;
    probe.canonicalPath = path;
#endif
    return probe;
}

int openErrorNumber(const NodeProbe &probe, QSerialPort::SerialPortError qtError)
{
    if (!probe.exists)
        return err::kInvalidPort;
    if (!probe.isCharDevice || !probe.isLine)
        return err::kDeviceNotOpen;
    if (!probe.readWriteAllowed)
        return err::kPermissionDenied;
    switch (qtError) {
    case QSerialPort::NoError:
        return err::kNone;
    case QSerialPort::DeviceNotFoundError:
        return err::kInvalidPort;
    case QSerialPort::PermissionError: // access was granted, so this is the lock
    case QSerialPort::OpenError:
        return err::kPortAlreadyOpen;
    default:
        return err::kDeviceNotOpen;
    }
}

QString errorMessage(int errorNumber)
{
    switch (errorNumber) {
    case err::kInvalidPort:
        return QStringLiteral("无效的串口号，请选择其它的端口号！");
    case err::kPortAlreadyOpen:
        return QStringLiteral("   该端口已经被打开，请使用其它的端口号！   ");
    case err::kDeviceNotOpen:
        return QStringLiteral("   设备没有打开    ！   ");
    case err::kPortLost:
        return QStringLiteral("   串口连接已断开，端口已关闭，请检查设备后重新打开！   ");
    default:
        return QStringLiteral("其它错误。错误号:") + QString::number(errorNumber);
    }
}

QString errorReason(int errorNumber)
{
    switch (errorNumber) {
    case err::kInvalidPort:
        return QStringLiteral("invalid port: it maps to no device, or the device node is missing");
    case err::kPortAlreadyOpen:
        return QStringLiteral("the port is already open: another program or another copy of the "
                              "tool holds it");
    case err::kDeviceNotOpen:
        return QStringLiteral("the device was not opened: the node is not a usable serial port, "
                              "or it rejects the line settings");
    case err::kPermissionDenied:
        return QStringLiteral("permission denied on the device node");
    case err::kPortLost:
        return QStringLiteral("the connection was lost: the device went away");
    default:
        return QStringLiteral("other error");
    }
}

} // namespace serial
