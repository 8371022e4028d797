#include "portlink.h"

#include "serial/portmap.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <cerrno>
#include <cstring>
#include <sys/stat.h>
#include <unistd.h>

namespace sim {
namespace {
// The directory and its parent alarm-tester, made for the owner only.
bool makeDirectory(const QString &directory)
{
    const QString parent = QFileInfo(directory).path();
    for (const QString &d : {parent, directory}) {
        if (::mkdir(QFile::encodeName(d).constData(), 0700) != 0 && errno != EEXIST)
            return false;
    }
    return true;
}
} // namespace

PortLink::PortLink() : PortLink(serial::PortMap::defaultLinkDirectory()) {}

PortLink::PortLink(QString directory) : m_directory(std::move(directory)) {}

PortLink::~PortLink()
{
    remove();
}

PortLink::Result PortLink::publish(int port, const QString &target, bool force, QString *why)
{
    auto say = [why](const QString &text) {
        if (why)
            *why = text;
    };
    if (port < serial::kFirstPort || port > serial::kLastPort) {
        say(QStringLiteral("no port COM%1 (1 to 128)").arg(port));
        return Result::Failed;
    }
    if (!makeDirectory(m_directory)) {
        say(QStringLiteral("cannot make %1: %2")
                .arg(m_directory, QString::fromLocal8Bit(std::strerror(errno))));
        return Result::Failed;
    }
    QString distrust;
    if (!serial::PortMap(m_directory).linksTrusted(&distrust)) {
        say(distrust);
        return Result::Untrusted;
    }

    const QString path = m_directory + QLatin1Char('/') + serial::PortMap::portName(port);
    const QByteArray encodedPath = QFile::encodeName(path);
    const QByteArray encodedTarget = QFile::encodeName(target);
    if (::symlink(encodedTarget.constData(), encodedPath.constData()) == 0) {
        m_path = path;
        m_target = target;
        return Result::Published;
    }
    if (errno != EEXIST) {
        say(QStringLiteral("cannot link %1: %2")
                .arg(path, QString::fromLocal8Bit(std::strerror(errno))));
        return Result::Failed;
    }

    // Something is there. A link whose device is gone is left from a run that
    // did not end cleanly, and replacing it loses nothing.
    const QString old = QFile::symLinkTarget(path);
    struct stat st {};
    const bool live = ::stat(encodedPath.constData(), &st) == 0;
    if (live && !force) {
        say(QStringLiteral(
                "%1 already points at %2; give --force to replace it, or pick another --com")
                .arg(path, old.isEmpty() ? QStringLiteral("a file") : old));
        return Result::Exists;
    }
    // Replace in one step: make the new link beside it, then rename it over.
    const QString temporary = path + QStringLiteral(".%1.new").arg(::getpid());
    const QByteArray encodedTemporary = QFile::encodeName(temporary);
    ::unlink(encodedTemporary.constData());
    if (::symlink(encodedTarget.constData(), encodedTemporary.constData()) != 0
        || ::rename(encodedTemporary.constData(), encodedPath.constData()) != 0) {
        say(QStringLiteral("cannot replace %1: %2")
                .arg(path, QString::fromLocal8Bit(std::strerror(errno))));
        ::unlink(encodedTemporary.constData());
        return Result::Failed;
    }
    m_path = path;
    m_target = target;
    say(live ? QStringLiteral("replaced %1 (was %2)").arg(path, old)
             : QStringLiteral("replaced stale %1 (its device %2 is gone)").arg(path, old));
    return live ? Result::Replaced : Result::ReplacedStale;
}

void PortLink::remove()
{
    if (m_path.isEmpty())
        return;
    // Another simulator may have taken the port over since; leave its link.
    if (QFile::symLinkTarget(m_path) == QFileInfo(m_target).absoluteFilePath())
        QFile::remove(m_path);
    m_path.clear();
    m_target.clear();
}

} // namespace sim
