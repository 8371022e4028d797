/*
 * Provides both halves of a simulated serial port. PseudoTerminal opens the terminal pair and
 * keeps its slave path, which the caller hands to PortLinks::link() to publish as a COMn symbolic
 * link. PortLinks redirects XDG_RUNTIME_DIR for the whole process and its destructor puts the old
 * state back, so overlapping instances must be destroyed in reverse order of creation.
 */
#include "linkedpty/linkedpty.h"

#include <QDir>
#include <QFile>
#include <fcntl.h>
#include <pty.h>
#include <unistd.h>

namespace linkedpty {
namespace {
constexpr QFileDevice::Permissions kOwnerOnly =
    QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ExeOwner;
}

PseudoTerminal::PseudoTerminal()
{
    char name[256] = {};
    if (::openpty(&m_master, &m_slave, name, nullptr, nullptr) != 0) {
        // After a failure isValid() is false, slavePath() stays empty, and the destructor has
        // nothing to close.
        m_master = m_slave = -1;
        return;
    }
    termios raw{};
    ::tcgetattr(m_slave, &raw);
    ::cfmakeraw(&raw);
    ::tcsetattr(m_slave, TCSANOW, &raw);
    ::fcntl(m_master, F_SETFL, ::fcntl(m_master, F_GETFL) | O_NONBLOCK);
    ::fcntl(m_master, F_SETFD, FD_CLOEXEC);
    ::fcntl(m_slave, F_SETFD, FD_CLOEXEC);
    m_slavePath = QString::fromLocal8Bit(name);
}

PseudoTerminal::~PseudoTerminal()
{
    if (m_slave >= 0)
        ::close(m_slave);
    closeMaster();
}

termios PseudoTerminal::slaveSettings() const
{
    termios t{};
    ::tcgetattr(m_slave, &t);
    return t;
}

void PseudoTerminal::closeMaster()
{
    if (m_master >= 0)
        ::close(m_master);
    // Lets the destructor call this again after an explicit call without closing a reused
    // descriptor number.
    m_master = -1;
}

PortLinks::PortLinks()
{
    // Kept apart from the value, because qgetenv() returns an empty array both for an unset
    // variable and for one set to nothing.
    m_hadPrevious = qEnvironmentVariableIsSet("XDG_RUNTIME_DIR");
    m_previous = qgetenv("XDG_RUNTIME_DIR");
    QFile::setPermissions(m_root.path(), kOwnerOnly);
    m_ports = m_root.path() + QStringLiteral("/alarm-tester/ports");
    QDir().mkpath(m_ports);
    QFile::setPermissions(m_ports, kOwnerOnly);
    QFile::setPermissions(m_root.path() + QStringLiteral("/alarm-tester"), kOwnerOnly);
    qputenv("XDG_RUNTIME_DIR", QFile::encodeName(m_root.path()));
}

PortLinks::~PortLinks()
{
    if (m_hadPrevious)
        qputenv("XDG_RUNTIME_DIR", m_previous);
    else
        qunsetenv("XDG_RUNTIME_DIR");
}

bool PortLinks::link(int port, const QString &target)
{
    const QString path = m_ports + QStringLiteral("/COM%1").arg(port);
    // QFile::link() fails if the name already exists, so an earlier link has to go first; having
    // none to remove is fine.
    QFile::remove(path);
    return QFile::link(target, path);
}

} // namespace linkedpty
