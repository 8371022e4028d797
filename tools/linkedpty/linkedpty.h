// A serial line without hardware: a pseudo-terminal whose master end plays the
// device, and a private link directory that makes COMn open its slave end.
#pragma once

#include <QByteArray>
#include <QString>
#include <QTemporaryDir>
#include <termios.h>

namespace linkedpty {

class PseudoTerminal
{
public:
    // The slave end is in raw mode and kept open here too, so the line does
    // not hang up while a port closes and reopens it; the master end does
    // not block. Neither end is inherited by child processes.
    PseudoTerminal();
    ~PseudoTerminal();
    PseudoTerminal(const PseudoTerminal &) = delete;
    PseudoTerminal &operator=(const PseudoTerminal &) = delete;

    bool isValid() const { return m_master >= 0 && m_slave >= 0; }
    int master() const { return m_master; }
    int slave() const { return m_slave; }
    QString slavePath() const { return m_slavePath; }

    // The line settings the slave end has now, as a port set them.
    termios slaveSettings() const;
    // Closes the master end: the far end hangs up and the slave node goes away.
    void closeMaster();

private:
    int m_master = -1;
    int m_slave = -1;
    QString m_slavePath;
};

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

} // namespace linkedpty
