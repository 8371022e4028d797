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
    // other opens then fail with EBUSY, root's excepted. On Linux a pty
    // slave keeps that flag across its last close for as long as the master
    // is open (and TIOCNXCL on the master does not clear it), so a client
    // that was killed, or that closed without clearing it, would leave the
    // line exclusive for good. This clears it when it is set and no other
    // descriptor is open on the line. Two witnesses tell. /proc/PID/fd shows
    // the holders among the processes whose descriptors can be read (the
    // user's own dumpable ones, or all as root). For the others the line
    // itself tells: the slave node is watched (inotify, which reports every
    // process's opens and closes, another user's included) from before it
    // is published, and opens less closes is what holds it. A line held by
    // a process /proc cannot show, by the count, is never released; nor is
    // one while that count is lost (its queue overflowed, or it went below
    // zero, which only merged opens make). inotify merges an event with the
    // same one unread just before it, so two opens close together count as
    // one: the count can say too few only then, and too many after merged
    // closes, which a scan that could read every process corrects.
    // Returns whether it cleared the flag. Reads the watch, so
    // watchDescriptor() readable is a good moment to call it.
    bool releaseUnheldExclusive();
    int watchDescriptor() const { return m_watch; }
    // Whether, by the watch's count, no process but this one has the slave
    // end open now. False while the count is lost or merged closes left it
    // too high: it says "gone" only when it knows.
    bool clientsGone();

private:
    enum class Holders {
        None,   // every process was read, and none holds the line
        Seen,   // a process /proc shows holds it
        Hidden, // none that /proc shows, but some could not be read
    };
    // Who holds the slave end, m_slave aside.
    Holders scanHolders();
    // Reads the watch's events into m_opens.
    void countOpens();

    int m_master = -1;
    int m_slave = -1;
    QString m_slavePath;
    // The process last found holding the slave end, looked at first.
    int m_lastHolder = 0;
    // The watch on the slave node, and the opens on it not yet closed.
    int m_watch = -1;
    long long m_opens = 0;
    bool m_countLost = false;
};

// The baud rate a line is set to now, read through either end of a
// pseudo-terminal (on Linux the master end reports the slave end's
// settings); 0 when it is none of the usual rates.
int lineBaudRate(int fd);

} // namespace sim
