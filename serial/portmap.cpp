#include "serial/portmap.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QStandardPaths>

#ifdef Q_OS_UNIX
#include <sys/stat.h>
#include <unistd.h>
#endif

namespace serial {

PortMap::PortMap() : m_linkDirectory(defaultLinkDirectory()) {}

PortMap::PortMap(QString linkDirectory) : m_linkDirectory(std::move(linkDirectory)) {}

QString PortMap::defaultLinkDirectory()
{
#ifdef Q_OS_WIN
    return {};
#else
    const QString runtime = QStandardPaths::writableLocation(QStandardPaths::RuntimeLocation);
    if (runtime.isEmpty())
        return {};
    return runtime + QStringLiteral("/alarm-tester/ports");
#endif
}

QString PortMap::defaultDevice(int port)
{
    if (port < kFirstPort || port > kLastPort)
        return {};
#ifdef Q_OS_WIN
    return portName(port);
#else
    struct Block {
        int first;
        const char *prefix;
    };
    static const Block blocks[] = {{1, "/dev/ttyS"}, {33, "/dev/ttyUSB"}, {65, "/dev/ttyACM"}};
    for (const Block &b : blocks) {
        if (port >= b.first && port < b.first + 32)
            return QLatin1String(b.prefix) + QString::number(port - b.first);
    }
    return {};
#endif
}

bool PortMap::linksTrusted(QString *why) const
{
#ifdef Q_OS_UNIX
    auto refuse = [why](const QString &reason) {
        if (why)
            *why = reason;
        return false;
    };
    if (m_linkDirectory.isEmpty())
        return refuse(QStringLiteral("no runtime directory"));
    struct stat st {};
    if (::lstat(QFile::encodeName(m_linkDirectory).constData(), &st) != 0)
        return refuse(QStringLiteral("link directory does not exist"));
    if (!S_ISDIR(st.st_mode))
        return refuse(QStringLiteral("link directory is not a directory"));
    if (st.st_uid != ::geteuid())
        return refuse(QStringLiteral("link directory belongs to another user"));
    if (st.st_mode & (S_IWGRP | S_IWOTH))
        return refuse(QStringLiteral("link directory is writable by others"));
    return true;
#else
    if (why)
        *why = QStringLiteral("links are not used on this system");
    return false;
#endif
}

QString PortMap::devicePath(int port) const
{
    if (port < kFirstPort || port > kLastPort)
        return {};
    if (linksTrusted()) {
        const QFileInfo link(m_linkDirectory + QLatin1Char('/') + portName(port));
        if (link.isSymLink()) {
            // Open the device itself, so that its lock is the one every other
            // program takes; a dangling link names a device that is not there.
            const QString target = link.canonicalFilePath();
            return target.isEmpty() ? link.symLinkTarget() : target;
        }
        if (link.exists())
            return link.absoluteFilePath();
    }
    return defaultDevice(port);
}

} // namespace serial
