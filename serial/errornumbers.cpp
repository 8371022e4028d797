#include "serial/errornumbers.h"

#include <QFile>
#include <QFileInfo>

#ifdef Q_OS_UNIX
#include <sys/stat.h>
#include <unistd.h>
#endif

namespace serial {

NodeProbe probeNode(const QString &path)
{
    NodeProbe probe;
#ifdef Q_OS_UNIX
    const QByteArray native = QFile::encodeName(path);
    struct stat st {};
    if (::stat(native.constData(), &st) != 0)
        return probe;
    probe.exists = true;
    probe.isCharDevice = S_ISCHR(st.st_mode);
    probe.readWriteAllowed = ::access(native.constData(), R_OK | W_OK) == 0;
#else
    // Windows port names are not files; QSerialPort tells what is wrong.
    Q_UNUSED(path);
    probe.exists = true;
    probe.isCharDevice = true;
    probe.readWriteAllowed = true;
#endif
    return probe;
}

int openErrorNumber(const NodeProbe &probe, QSerialPort::SerialPortError qtError)
{
    if (!probe.exists)
        return err::kInvalidPort;
    if (!probe.isCharDevice)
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
