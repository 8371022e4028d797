// SPDX-FileCopyrightText: 2026 the alarm-tester authors
//
// SPDX-License-Identifier: MIT

// A serial line without hardware: a pseudo-terminal whose master end plays the
// device. alarm-sim publishes its slave end as COMn; tests and tools hold the
// master end to see exactly the bytes on the line.
#pragma once

#include <QString>
#include <termios.h>

namespace sim {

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

// The baud rate a line is set to now, read through either end of a
// pseudo-terminal (on Linux the master end reports the slave end's
// settings); 0 when it is none of the usual rates.
int lineBaudRate(int fd);

} // namespace sim
