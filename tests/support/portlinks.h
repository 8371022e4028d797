// SPDX-FileCopyrightText: 2026 the alarm-tester authors
//
// SPDX-License-Identifier: MIT

// A private link directory that makes COMn open a given device, for tests
// and the benchmark: it rewrites XDG_RUNTIME_DIR while it lives.
#pragma once

#include <QByteArray>
#include <QString>
#include <QTemporaryDir>

namespace testsupport {

// A private runtime directory holding alarm-tester/ports, made the user's
// runtime location (XDG_RUNTIME_DIR) for the lifetime of the object.
class PortLinks
{
public:
    PortLinks();
    ~PortLinks();
    PortLinks(const PortLinks &) = delete;
    PortLinks &operator=(const PortLinks &) = delete;

    bool isValid() const { return m_root.isValid(); }
    QString directory() const { return m_ports; }
    // Makes COMn point at target, replacing any link it had.
    bool link(int port, const QString &target);

private:
    QTemporaryDir m_root;
    QString m_ports;
    QByteArray m_previous;
    bool m_hadPrevious = false;
};

} // namespace testsupport
