// Test fixtures on real pseudo-terminals: the test holds the master end and
// sees exactly the bytes on the line.
#pragma once

#include <QByteArray>
#include <QString>
#include <QTemporaryDir>
#include <termios.h>

namespace testsupport {

class Pty
{
public:
    Pty();
    ~Pty();
    Pty(const Pty &) = delete;
    Pty &operator=(const Pty &) = delete;

    bool isValid() const { return m_master >= 0; }
    QString slavePath() const { return m_slavePath; }

    // Bytes from the far end of the line into the port.
    void write(const QByteArray &bytes);
    // Everything the port sent, reading until nothing more has come for
    // quietMs (Qt events are processed meanwhile).
    QByteArray readUntilQuiet(int quietMs = 100, int maxMs = 3000);
    // Waits until at least n bytes came, or maxMs passed.
    QByteArray readAtLeast(int n, int maxMs = 3000);

    // The line settings the port currently has.
    termios slaveSettings() const;

    // Closes the master end: the far end hangs up and the slave node goes away.
    void hangUp();

private:
    int m_master = -1;
    int m_slave = -1;
    QString m_slavePath;
};

// Spins the Qt event loop for ms milliseconds.
void spin(int ms);

// CPU time this process has used so far, user and system, in seconds.
double cpuSeconds();

// A private runtime directory holding alarm-tester/ports, installed as the
// user's runtime location for the lifetime of the object.
class PortLinks
{
public:
    PortLinks();
    ~PortLinks();
    QString directory() const { return m_ports; }
    // Makes COMn point at target.
    bool link(int port, const QString &target);

private:
    QTemporaryDir m_root;
    QString m_ports;
    QByteArray m_previous;
    bool m_hadPrevious = false;
};

} // namespace testsupport
