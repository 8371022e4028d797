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

} // namespace serial
