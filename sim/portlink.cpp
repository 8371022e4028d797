// SPDX-FileCopyrightText: 2026 the alarm-tester authors
//
// SPDX-License-Identifier: MIT

#include "portlink.h"

#include "serial/portmap.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <cerrno>
#include <cstring>
#include <fcntl.h>
#include <sys/file.h>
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

QString lastError()
{
    return QString::fromLocal8Bit(std::strerror(errno));
}

// Whether the link at port leads to something that still lives: for a
// simulator's link its simulator, for a link made by hand its device.
bool linkIsLive(const serial::PortTarget &target)
{
    using Source = serial::PortTarget::Source;
    switch (target.source) {
    case Source::Simulator:
        return true;
    case Source::Link:
        return QFileInfo::exists(target.device);
    default:
        return false;
    }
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
        say(QStringLiteral("cannot make %1: %2").arg(m_directory, lastError()));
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
    struct stat st {};
    if (::lstat(encodedPath.constData(), &st) != 0) {
        if (!holdProof(port, target, why))
            return Result::Failed;
        if (::symlink(encodedTarget.constData(), encodedPath.constData()) == 0) {
            m_path = path;
            m_target = target;
            return Result::Published;
        }
        say(QStringLiteral("cannot link %1: %2").arg(path, lastError()));
        dropProof();
        return Result::Failed;
    }

    // Something is there. A link whose device or simulator is gone is left
    // from a run that did not end cleanly, and replacing it loses nothing.
    const serial::PortTarget existing = serial::PortMap(m_directory).resolve(port);
    const QString old = QFile::symLinkTarget(path);
    const bool live = linkIsLive(existing);
    if (live && !force) {
        say(QStringLiteral(
                "%1 already points at %2; give --force to replace it, or pick another --com")
                .arg(path, old.isEmpty() ? QStringLiteral("a file") : old));
        return Result::Exists;
    }
    // A stale link goes first, so that no moment shows it with a live proof.
    if (!live)
        ::unlink(encodedPath.constData());
    if (!holdProof(port, target, why))
        return Result::Failed;
    // Replace in one step: make the new link beside it, then rename it over.
    const QString temporary = path + QStringLiteral(".%1.new").arg(::getpid());
    const QByteArray encodedTemporary = QFile::encodeName(temporary);
    ::unlink(encodedTemporary.constData());
    if (::symlink(encodedTarget.constData(), encodedTemporary.constData()) != 0
        || ::rename(encodedTemporary.constData(), encodedPath.constData()) != 0) {
        say(QStringLiteral("cannot replace %1: %2").arg(path, lastError()));
        ::unlink(encodedTemporary.constData());
        dropProof();
        return Result::Failed;
    }
    m_path = path;
    m_target = target;
    say(live ? QStringLiteral("replaced %1 (was %2)").arg(path, old)
             : QStringLiteral("replaced stale %1 (its device or its simulator %2 is gone)")
                   .arg(path, old));
    return live ? Result::Replaced : Result::ReplacedStale;
}

bool PortLink::holdProof(int port, const QString &target, QString *why)
{
    // Locked under a private name first, so that the proof is never seen
    // unlocked, then renamed into place.
    const QString proof = m_directory + QLatin1Char('/') + serial::PortMap::proofName(port);
    const QByteArray temporary =
        QFile::encodeName(proof + QStringLiteral(".%1.new").arg(::getpid()));
    ::unlink(temporary.constData());
    const int fd =
        ::open(temporary.constData(), O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0600);
    const QByteArray named = QFile::encodeName(target) + '\n';
    const bool held = fd >= 0 && ::flock(fd, LOCK_EX | LOCK_NB) == 0
        && ::write(fd, named.constData(), named.size()) == named.size()
        && ::rename(temporary.constData(), QFile::encodeName(proof).constData()) == 0;
    if (!held) {
        if (why)
            *why = QStringLiteral("cannot make %1: %2").arg(proof, lastError());
        if (fd >= 0)
            ::close(fd);
        ::unlink(temporary.constData());
        return false;
    }
    dropProof();
    m_proof = fd;
    m_proofPath = proof;
    return true;
}

void PortLink::dropProof()
{
    if (m_proof < 0)
        return;
    // Another simulator may have taken the port over since; leave its proof.
    struct stat mine {};
    struct stat there {};
    if (::fstat(m_proof, &mine) == 0
        && ::lstat(QFile::encodeName(m_proofPath).constData(), &there) == 0
        && mine.st_dev == there.st_dev && mine.st_ino == there.st_ino)
        ::unlink(QFile::encodeName(m_proofPath).constData());
    ::close(m_proof);
    m_proof = -1;
    m_proofPath.clear();
}

void PortLink::remove()
{
    if (m_path.isEmpty())
        return;
    // Another simulator may have taken the port over since; leave its link.
    if (QFile::symLinkTarget(m_path) == QFileInfo(m_target).absoluteFilePath())
        QFile::remove(m_path);
    dropProof();
    m_path.clear();
    m_target.clear();
}

} // namespace sim
