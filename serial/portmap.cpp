// SPDX-FileCopyrightText: 2026 the alarm-tester authors
//
// SPDX-License-Identifier: MIT

#include "serial/portmap.h"

#include <QFile>
#include <QStandardPaths>
#include <optional>

#ifdef Q_OS_UNIX
#include <cerrno>
#include <climits>
#include <fcntl.h>
#include <sys/file.h>
#include <unistd.h>

#include "serial/devicenode.h"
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

#ifdef Q_OS_UNIX
namespace {
// The link directory as opened, with its canonical path.
struct LinkDirectory {
    Descriptor fd;
    QByteArray path;
};

// Opens the directory and checks the directory it opened.
std::optional<LinkDirectory> openTrusted(const QString &directory, QString *why)
{
    auto refuse = [why](const QString &reason) {
        if (why)
            *why = reason;
        return std::nullopt;
    };
    if (directory.isEmpty())
        return refuse(QStringLiteral("no runtime directory"));
    WalkEnd end = walkPath(QFile::encodeName(directory), -1, {}, false);
    if (!end.node.isValid() && end.error != ELOOP)
        return refuse(QStringLiteral("link directory does not exist"));
    if (!end.node.isValid() || !S_ISDIR(end.st.st_mode))
        return refuse(QStringLiteral("link directory is not a directory"));
    if (end.st.st_uid != ::geteuid())
        return refuse(QStringLiteral("link directory belongs to another user"));
    if (end.st.st_mode & (S_IWGRP | S_IWOTH))
        return refuse(QStringLiteral("link directory is writable by others"));
    return LinkDirectory{std::move(end.node), QFile::encodeName(end.path)};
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
    char named[PATH_MAX + 1];
    const ssize_t n = ::read(proof.get(), named, sizeof named);
    // A proof names the link it belongs to: a link made by hand over a
    // simulator's is not the simulator's.
    if (n <= 0 || QByteArray(named, n).trimmed() != linkText)
        return Proof::None;
    // The simulator holds an exclusive lock; getting even a shared one means
    // it is gone (the lock goes with this descriptor).
    if (::flock(proof.get(), LOCK_SH | LOCK_NB) == 0)
        return Proof::Gone;
    return errno == EWOULDBLOCK ? Proof::Held : Proof::Gone;
}

std::optional<PortTarget> linkedTarget(const LinkDirectory &directory, int port)
{
    const QByteArray name = QFile::encodeName(PortMap::portName(port));
    char text[PATH_MAX];
    const ssize_t n = ::readlinkat(directory.fd.get(), name.constData(), text, sizeof text);
    if (n < 0 || n == ssize_t(sizeof text)) {
        struct stat st {};
        // Something other than a link, named COMn, is opened as it is.
        if (errno == EINVAL
            && ::fstatat(directory.fd.get(), name.constData(), &st, AT_SYMLINK_NOFOLLOW) == 0)
            return PortTarget(QFile::decodeName(directory.path + '/' + name),
                              PortTarget::Source::Link, {});
        return std::nullopt;
    }
    const QByteArray linkText(text, n);
    const QString shown = QFile::decodeName(linkText);
    const Proof proof = proofOf(directory, port, linkText);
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
    return openTrusted(m_linkDirectory, why).has_value();
#else
    if (why)
        *why = QStringLiteral("links are not used on this system");
    return false;
#endif
}

PortTarget PortMap::resolve(int port) const
{
    if (port < kFirstPort || port > kLastPort)
        return {};
#ifdef Q_OS_UNIX
    if (const auto directory = openTrusted(m_linkDirectory, nullptr)) {
        if (auto linked = linkedTarget(*directory, port))
            return *linked;
    }
#endif
    return PortTarget(defaultDevice(port));
}

} // namespace serial
