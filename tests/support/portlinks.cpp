// SPDX-FileCopyrightText: 2026 the alarm-tester authors
//
// SPDX-License-Identifier: MIT

#include "support/portlinks.h"

#include <QDir>
#include <QFile>

namespace testsupport {
namespace {
// Owner-only matters because the port tests expect a directory that its group may write to be
// ignored.
constexpr QFileDevice::Permissions kOwnerOnly =
    QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ExeOwner;
}

PortLinks::PortLinks()
{
    // Kept apart from the value because qgetenv returns an empty array both for an unset variable
    // and for an empty one; the destructor must unset the first and restore the second.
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
    // QFile::link does not overwrite, so an old link, even a dangling one, has to go first.
    QFile::remove(path);
    return QFile::link(target, path);
}

} // namespace testsupport
