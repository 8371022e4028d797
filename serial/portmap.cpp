// SPDX-FileCopyrightText: 2026 the alarm-tester authors
//
// SPDX-License-Identifier: MIT

#include "serial/portmap.h"

#include <QFile>
#include <QList>
#include <algorithm>
#include <optional>

#ifdef Q_OS_UNIX
#include <cerrno>
#include <climits>
#include <cstring>
#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

#include "serial/devicenode.h"

namespace {
QString lastErrorText()
{
    return QString::fromLocal8Bit(std::strerror(errno));
}
} // namespace
#endif

namespace serial {

PortMap::PortMap() : m_linkDirectory(defaultLinkDirectory()) {}

PortMap::PortMap(QString linkDirectory) : m_linkDirectory(std::move(linkDirectory)) {}

QString PortMap::defaultLinkDirectory()
{
#ifdef Q_OS_WIN
    return {};
#else
    // One rule for the window, alarm-cli and alarm-sim, whatever the
    // environment: the session's runtime directory when it names one, else
    // the one the system keeps for the user, else a directory of the user's
    // own in /tmp (as root under sudo -i, in a chroot or a container).
    const QByteArray runtime = qgetenv("XDG_RUNTIME_DIR");
    if (runtime.startsWith('/'))
        return QFile::decodeName(runtime) + QStringLiteral("/alarm-tester/ports");
    const uid_t uid = ::geteuid();
    const QByteArray system = "/run/user/" + QByteArray::number(uid);
    struct stat st {};
    if (::lstat(system.constData(), &st) == 0 && S_ISDIR(st.st_mode) && st.st_uid == uid)
        return QFile::decodeName(system) + QStringLiteral("/alarm-tester/ports");
    return QStringLiteral("/tmp/alarm-tester-%1/ports").arg(uid);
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

#ifdef Q_OS_UNIX
int PortMap::openLinkDirectory(const QString &directory, bool create, QString *why)
{
    auto refuse = [why](const QString &reason) {
        if (why)
            *why = reason;
        return -1;
    };
    if (directory.isEmpty())
        return refuse(QStringLiteral("no link directory on this system"));
    if (!directory.startsWith(QLatin1Char('/')))
        return refuse(QStringLiteral("link directory %1 is not an absolute path").arg(directory));
    QList<QByteArray> names;
    for (const QByteArray &name : QFile::encodeName(directory).split('/')) {
        if (name == "..")
            return refuse(QStringLiteral("link directory %1 goes up with ..").arg(directory));
        if (!name.isEmpty() && name != ".")
            names.append(name);
    }
    // The components the rule covers: the runtime directory and what is
    // below it. Above them the path is the system's (/tmp, /run/user).
    const qsizetype count = names.size();
    const qsizetype own =
        std::min<qsizetype>(count, count >= 3 && names[count - 2] == "alarm-tester" ? 3 : 2);
    QByteArray shown;
    for (qsizetype i = 0; i < count - own; ++i)
        shown += '/' + names[i];
    Descriptor fd(
        ::open(shown.isEmpty() ? "/" : shown.constData(), O_RDONLY | O_DIRECTORY | O_CLOEXEC));
    if (!fd.isValid())
        return refuse(QStringLiteral("link directory %1: cannot open %2: %3")
                          .arg(directory, QFile::decodeName(shown), lastErrorText()));
    const uid_t uid = ::geteuid();
    for (qsizetype i = count - own; i < count; ++i) {
        const QByteArray &name = names[i];
        shown += '/' + name;
        const QString at = QFile::decodeName(shown);
        // Only the link directory and its parent are made, and only in a
        // directory that is the user's own or the system's.
        struct stat parent {};
        if (create && i >= count - 2 && ::fstat(fd.get(), &parent) == 0
            && (parent.st_uid == uid || parent.st_uid == 0)
            && ::mkdirat(fd.get(), name.constData(), 0700) != 0 && errno != EEXIST)
            return refuse(QStringLiteral("cannot make %1: %2").arg(at, lastErrorText()));
        Descriptor next(
            ::openat(fd.get(), name.constData(), O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC));
        struct stat st {};
        if (!next.isValid()) {
            if (errno == ENOENT)
                return refuse(QStringLiteral("link directory %1 does not exist").arg(at));
            if (errno == ELOOP || errno == ENOTDIR)
                return refuse(QStringLiteral("link directory %1 is not a directory").arg(at));
            return refuse(QStringLiteral("cannot open %1: %2").arg(at, lastErrorText()));
        }
        if (::fstat(next.get(), &st) != 0)
            return refuse(QStringLiteral("cannot open %1: %2").arg(at, lastErrorText()));
        if (st.st_uid != uid)
            return refuse(QStringLiteral("link directory %1 belongs to another user").arg(at));
        if (st.st_mode & (S_IWGRP | S_IWOTH))
            return refuse(QStringLiteral("link directory %1 is writable by others").arg(at));
        fd = std::move(next);
    }
    return fd.release();
}

namespace {
// The link directory as opened, with its canonical path.
struct LinkDirectory {
    Descriptor fd;
    QByteArray path;
};

// The directory an open descriptor names now, or fallback.
QByteArray pathOf(int fd, const QByteArray &fallback)
{
    char path[PATH_MAX];
    const QByteArray self = "/proc/self/fd/" + QByteArray::number(fd);
    const ssize_t n = ::readlink(self.constData(), path, sizeof path);
    return n > 0 && n < ssize_t(sizeof path) && path[0] == '/' ? QByteArray(path, n) : fallback;
}

// Opens the directory by the trust rule and returns it with its path.
std::optional<LinkDirectory> openTrusted(const QString &directory, bool create, QString *why)
{
    QString reason;
    Descriptor fd(PortMap::openLinkDirectory(directory, create, &reason));
    if (!fd.isValid()) {
        if (why)
            *why = reason;
        return std::nullopt;
    }
    const QByteArray path = pathOf(fd.get(), QFile::encodeName(directory));
    return LinkDirectory{std::move(fd), path};
}

enum class Proof { None, Held, Gone };

// Whether COMn is a simulator's link, and whether that simulator still runs.
Proof proofOf(const LinkDirectory &directory, int port, const QByteArray &linkText)
{
    const QByteArray name = QFile::encodeName(PortMap::proofName(port));
    const Descriptor proof(::openat(directory.fd.get(), name.constData(),
                                    O_RDONLY | O_NOFOLLOW | O_CLOEXEC | O_NONBLOCK));
    struct stat st {};
    if (!proof.isValid() || ::fstat(proof.get(), &st) != 0 || !S_ISREG(st.st_mode))
        return Proof::None;
    char named[PATH_MAX + 32];
    const ssize_t n = ::read(proof.get(), named, sizeof named);
    // A proof names the link it belongs to on its first line (the second is
    // the simulator's process id): a link made by hand over a simulator's is
    // not the simulator's.
    const QByteArray text(named, n > 0 ? n : 0);
    if (n <= 0 || text.left(text.indexOf('\n')).trimmed() != linkText)
        return Proof::None;
    // The simulator holds an exclusive lock; getting even a shared one means
    // it is gone (the lock goes with this descriptor).
    if (::flock(proof.get(), LOCK_SH | LOCK_NB) == 0)
        return Proof::Gone;
    return errno == EWOULDBLOCK ? Proof::Held : Proof::Gone;
}

// The text of link COMn, or nothing; errno tells why.
std::optional<QByteArray> readLink(const LinkDirectory &directory, const QByteArray &name)
{
    char text[PATH_MAX];
    const ssize_t n = ::readlinkat(directory.fd.get(), name.constData(), text, sizeof text);
    if (n < 0 || n == ssize_t(sizeof text))
        return std::nullopt;
    return QByteArray(text, n);
}

std::optional<PortTarget> linkedTarget(const LinkDirectory &directory, int port)
{
    const QByteArray name = QFile::encodeName(PortMap::portName(port));
    std::optional<QByteArray> link = readLink(directory, name);
    if (!link) {
        struct stat st {};
        // Something other than a link, named COMn, is opened as it is.
        if (errno == EINVAL
            && ::fstatat(directory.fd.get(), name.constData(), &st, AT_SYMLINK_NOFOLLOW) == 0)
            return PortTarget(QFile::decodeName(directory.path + '/' + name),
                              PortTarget::Source::Link, {});
        return std::nullopt;
    }
    // A simulator replacing the link takes it away, puts its proof in place
    // and then links again: a link read before that beside a proof read
    // after it would look made by hand. The link read again tells.
    Proof proof = proofOf(directory, port, *link);
    for (int tries = 0; tries < 3; ++tries) {
        std::optional<QByteArray> again = readLink(directory, name);
        if (again == link)
            break;
        if (!again)
            return std::nullopt;
        link = std::move(again);
        proof = proofOf(directory, port, *link);
    }
    const QByteArray linkText = *link;
    const QString shown = QFile::decodeName(linkText);
    if (proof == Proof::Gone)
        return PortTarget({}, PortTarget::Source::SimulatorGone, shown);
    const auto source =
        proof == Proof::Held ? PortTarget::Source::Simulator : PortTarget::Source::Link;
    // Open the device itself, so that its lock is the one every other
    // program takes; a dangling link names a device that is not there.
    const WalkEnd end = walkPath(linkText, directory.fd.get(), directory.path);
    if (end.node.isValid())
        return PortTarget(end.path, source, shown);
    const QByteArray named = linkText.startsWith('/') ? linkText : directory.path + '/' + linkText;
    return PortTarget(QFile::decodeName(named), source, shown);
}
} // namespace
#endif

bool PortMap::linksTrusted(QString *why) const
{
#ifdef Q_OS_UNIX
    return openTrusted(m_linkDirectory, false, why).has_value();
#else
    if (why)
        *why = QStringLiteral("links are not used on this system");
    return false;
#endif
}

#ifndef Q_OS_UNIX
int PortMap::openLinkDirectory(const QString &, bool, QString *why)
{
    if (why)
        *why = QStringLiteral("links are not used on this system");
    return -1;
}
#endif

PortTarget PortMap::resolve(int port) const
{
    if (port < kFirstPort || port > kLastPort)
        return {};
#ifdef Q_OS_UNIX
    if (const auto directory = openTrusted(m_linkDirectory, false, nullptr)) {
        if (auto linked = linkedTarget(*directory, port))
            return *linked;
    }
#endif
    return PortTarget(defaultDevice(port));
}

} // namespace serial
