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

    // A port that opens the slave end makes the line exclusive (TIOCEXCL):
    // other opens then fail with EBUSY, root's excepted. The kernel clears
    // that only when the last descriptor on the line closes, and the one
    // kept here never does, so a client that was killed would leave the line
    // exclusive for good. This clears it when it is set and no descriptor
    // but this object's own slave end is open on the line, in this process
    // or any other whose descriptors can be read (/proc/PID/fd: the user's
    // own, or all of them as root), which is what the kernel's last close
    // would see. Returns whether it cleared the flag.
    bool releaseUnheldExclusive();

private:
    // Whether a descriptor other than m_slave is open on the slave end.
    bool slaveHeldElsewhere();

    int m_master = -1;
    int m_slave = -1;
    QString m_slavePath;
    // The process last found holding the slave end, looked at first.
    int m_lastHolder = 0;
};

// The baud rate a line is set to now, read through either end of a
// pseudo-terminal (on Linux the master end reports the slave end's
// settings); 0 when it is none of the usual rates.
int lineBaudRate(int fd);

} // namespace sim
