// SPDX-FileCopyrightText: 2026 the alarm-tester authors
//
// SPDX-License-Identifier: MIT

#include "sim/portlink.h"

#include "serial/portmap.h"

#include <QFile>
#include <QFileInfo>
#include <cerrno>
#include <climits>
#include <cstring>
#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

namespace sim {
namespace {
// How long a start waits for another one to finish with the port's lock;
// each holds it for a moment only, so this is for one that was stopped.
constexpr int kLockWaitMs = 10000;

QString lastError()
{
    return QString::fromLocal8Bit(std::strerror(errno));
}

// The directory and its parent, made for the owner only; the parent must be
// the user's own too, or the directory in it could be swapped. why names the
// directory that failed.
bool makeDirectory(const QString &directory, QString *why)
{
    const QString parent = QFileInfo(directory).path();
    for (const QString &d : {parent, directory}) {
        if (::mkdir(QFile::encodeName(d).constData(), 0700) != 0 && errno != EEXIST) {
            *why = QStringLiteral("cannot make %1: %2").arg(d, lastError());
            return false;
        }
    }
    struct stat st {};
    if (::lstat(QFile::encodeName(parent).constData(), &st) != 0 || !S_ISDIR(st.st_mode)
        || st.st_uid != ::geteuid() || (st.st_mode & (S_IWGRP | S_IWOTH))) {
        *why = QStringLiteral("%1 is not a directory of this user's that only this user writes")
                   .arg(parent);
        return false;
    }
    return true;
}

// The exclusive lock on COMn.lock, held while it lives. The file stays: a
// lock file removed while someone waits on it would let two hold "it".
class PortLock
{
public:
    PortLock(const QString &directory, int port)
        : m_path(directory + QLatin1Char('/') + serial::PortMap::portName(port)
                 + QStringLiteral(".lock"))
    {
        m_fd = ::open(QFile::encodeName(m_path).constData(),
                      O_RDWR | O_CREAT | O_NOFOLLOW | O_CLOEXEC, 0600);
        if (m_fd < 0) {
            m_error = lastError();
            return;
        }
        for (int waited = 0; waited <= kLockWaitMs; waited += 2) {
            if (::flock(m_fd, LOCK_EX | LOCK_NB) == 0) {
                m_held = true;
                return;
            }
            if (errno != EWOULDBLOCK && errno != EINTR)
                break;
            ::usleep(2000);
        }
        m_error = errno == EWOULDBLOCK ? QStringLiteral("another start holds it") : lastError();
    }
    ~PortLock()
    {
        if (m_fd >= 0)
            ::close(m_fd); // lets go of the lock
    }
    PortLock(const PortLock &) = delete;
    PortLock &operator=(const PortLock &) = delete;

    bool held() const { return m_held; }
    QString failure() const { return QStringLiteral("cannot lock %1: %2").arg(m_path, m_error); }

private:
    QString m_path;
    QString m_error;
    int m_fd = -1;
    bool m_held = false;
};

// The link's own text, or an empty one when path is no link.
QByteArray linkText(const QByteArray &path)
{
    char text[PATH_MAX];
    const ssize_t n = ::readlink(path.constData(), text, sizeof text);
    return n > 0 && n < ssize_t(sizeof text) ? QByteArray(text, n) : QByteArray();
}

// "alarm-sim 1234", from the second line of the running simulator's proof.
QString runningSimulator(const QString &proofPath)
{
    QFile proof(proofPath);
    if (!proof.open(QIODevice::ReadOnly))
        return QStringLiteral("another alarm-sim");
    const QList<QByteArray> lines = proof.read(PATH_MAX + 32).split('\n');
    const QByteArray pid = lines.size() > 1 ? lines[1].trimmed() : QByteArray();
    return pid.isEmpty() ? QStringLiteral("another alarm-sim")
                         : QStringLiteral("alarm-sim %1").arg(QString::fromLatin1(pid));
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
    QString text;
    auto result = [&](Result r) {
        if (why)
            *why = text;
        return r;
    };
    if (port < serial::kFirstPort || port > serial::kLastPort) {
        text = QStringLiteral("no port COM%1 (%2 to %3)")
                   .arg(port)
                   .arg(serial::kFirstPort)
                   .arg(serial::kLastPort);
        return result(Result::Failed);
    }
    if (m_directory.isEmpty()) {
        text = QStringLiteral("no link directory on this system");
        return result(Result::Failed);
    }
    if (!makeDirectory(m_directory, &text))
        return result(Result::Failed);
    if (!serial::PortMap(m_directory).linksTrusted(&text))
        return result(Result::Untrusted);
    const PortLock lock(m_directory, port);
    if (!lock.held()) {
        text = lock.failure();
        return result(Result::Failed);
    }
    return result(publishLocked(port, target, force, &text));
}

PortLink::Result PortLink::publishLocked(int port, const QString &target, bool force, QString *why)
{
    const QString path = m_directory + QLatin1Char('/') + serial::PortMap::portName(port);
    const QByteArray encodedPath = QFile::encodeName(path);
    const QByteArray encodedTarget = QFile::encodeName(target);
    struct stat st {};
    const bool present = ::lstat(encodedPath.constData(), &st) == 0;
    const QString old = QFile::decodeName(linkText(encodedPath));
    bool live = false;
    if (present) {
        // A link whose device or simulator is gone is left from a run that
        // did not end cleanly, and replacing it loses nothing.
        const serial::PortTarget existing = serial::PortMap(m_directory).resolve(port);
        using Source = serial::PortTarget::Source;
        if (existing.source == Source::Simulator && !force) {
            const QString proof = m_directory + QLatin1Char('/') + serial::PortMap::proofName(port);
            *why = QStringLiteral("%1 is run by %2 on %3; give --force to replace it, or pick "
                                  "another --com")
                       .arg(path, runningSimulator(proof), old);
            return Result::Running;
        }
        live = existing.source == Source::Simulator
            || (existing.source == Source::Link && QFileInfo::exists(existing.device));
        if (live && !force) {
            *why = QStringLiteral(
                       "%1 already points at %2; give --force to replace it, or pick another --com")
                       .arg(path, old.isEmpty() ? QStringLiteral("a file") : old);
            return Result::Exists;
        }
        // The old link goes first: no moment shows it beside the new proof.
        if (::unlink(encodedPath.constData()) != 0) {
            *why = QStringLiteral("cannot replace %1: %2").arg(path, lastError());
            return Result::Failed;
        }
    }
    // The proof first, then the link it names.
    if (!holdProof(port, target, why))
        return Result::Failed;
    if (::symlink(encodedTarget.constData(), encodedPath.constData()) != 0) {
        *why = QStringLiteral("cannot link %1: %2").arg(path, lastError());
        dropProof();
        return Result::Failed;
    }
    m_port = port;
    m_path = path;
    m_target = target;
    if (!present)
        return Result::Published;
    *why = live ? QStringLiteral("replaced %1 (was %2)").arg(path, old)
                : QStringLiteral("replaced stale %1 (its device or its simulator %2 is gone)")
                      .arg(path, old);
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
    const QByteArray named =
        QFile::encodeName(target) + '\n' + QByteArray::number(::getpid()) + '\n';
    const bool held = fd >= 0 && ::flock(fd, LOCK_EX | LOCK_NB) == 0
        && ::write(fd, named.constData(), named.size()) == named.size()
        && ::rename(temporary.constData(), QFile::encodeName(proof).constData()) == 0;
    if (!held) {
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
    {
        // Under the lock, so that a start replacing the link meanwhile
        // cannot lose its new one. Without it (a start stopped while
        // holding it) the link is still looked at before it goes.
        const PortLock lock(m_directory, m_port);
        // Another simulator may have taken the port over since; leave its
        // link. The link goes before the proof, so it is never without one.
        const QByteArray path = QFile::encodeName(m_path);
        if (linkText(path) == QFile::encodeName(m_target))
            ::unlink(path.constData());
        dropProof();
    }
    m_path.clear();
    m_target.clear();
}

} // namespace sim
