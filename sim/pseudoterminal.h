// SPDX-FileCopyrightText: 2026 the alarm-tester authors
//
// SPDX-License-Identifier: MIT

// A serial line without hardware: a pseudo-terminal whose master end plays the
// device. alarm-sim publishes its slave end as COMn; tests and tools hold the
// master end to see exactly the bytes on the line.
#pragma once

#include <QString>
#include <functional>
#include <sys/types.h>
#include <termios.h>

namespace sim {

class PseudoTerminal
{
public:
    // The slave end is in raw mode and kept open here too, so the line does
    // not hang up while a port closes and reopens it (look() and
    // clientsGone() let go of it for a while, to tell who holds the line);
    // the master end does not block. Neither end is inherited by child
    // processes.
    PseudoTerminal();
    ~PseudoTerminal();
    PseudoTerminal(const PseudoTerminal &) = delete;
    PseudoTerminal &operator=(const PseudoTerminal &) = delete;

    bool isValid() const { return m_valid; }
    int master() const { return m_master; }
    // The slave end this object holds; -1 while it holds none (look()).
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
    // line exclusive for good.
    //
    // What the line itself proves, whoever has it open (another user's
    // process, one /proc cannot show): the master end reports a hang-up
    // (POLLHUP) exactly while no descriptor of the slave end is open
    // anywhere, and an open that respects the flag fails with EBUSY exactly
    // while it is set. look() lets go of this object's own slave end when a
    // descriptor of the line has closed (the watch on the slave node says
    // so, inotify reporting every process's opens and closes) and the flag
    // is set: from then on the hang-up tells whether anyone holds the line.
    // Once it has hung up, the slave end is opened again, respecting the
    // flag: that open succeeds (the line is idle again) or fails with EBUSY,
    // and then, if the line is still hung up and nothing opened or closed
    // it meanwhile, it is stuck: exclusive, with no one holding it. The flag
    // is never cleared here while anyone may hold the line: a stuck line is
    // replaced (renew()), a held one is left as it is.
    enum class Line {
        InUse, // this object holds its slave end, or someone has the line open
        Idle,  // no one had the line open; this object holds its slave end again
        Stuck, // exclusive, and no one has it open: only renew() frees it
    };
    // Reads the watch and looks again where it tells to; watchDescriptor()
    // readable, and a slow tick, are the moments to call it.
    Line look();
    int watchDescriptor() const { return m_watch; }
    // Whether no process but this one has the slave end open now, from the
    // hang-up itself: it lets go of this object's slave end to tell.
    bool clientsGone();
    // Bytes written to the master end that a client has not read yet:
    // 0 on a line nobody has open, -1 while that cannot be read (a client
    // holds the line and this object holds no slave end).
    int unreadByClients() const;
    // Puts a fresh pseudo-terminal in place of this one, with the line's
    // settings (raw, rate, what a port set) and the same master descriptor
    // number. publish is given the new slave path before the old line goes;
    // if it returns false nothing changes. Whether the line was renewed.
    bool renew(const std::function<bool(const QString &)> &publish);

    // For fixtures that hold the slave end themselves and know the holder
    // is gone: clears the flag where it is set and /proc shows no other
    // holder (as root every process is read; as another user a process
    // that cannot be read counts as a holder unless the watch's count of
    // opens less closes is zero). Two opens with no read of the watch
    // between them count as one, so this can be fooled; alarm-sim uses
    // look() and renew() instead. Returns whether it cleared the flag.
    bool releaseUnheldExclusive();

private:
    enum class Holders {
        None,   // every process was read, and none holds the line
        Seen,   // a process /proc shows holds it
        Hidden, // none that /proc shows, but some could not be read
    };
    // Who holds the slave end, m_slave aside.
    Holders scanHolders();
    // Reads the watch's events into m_opens; whether any descriptor of the
    // line closed (or events were lost) since the last read.
    bool countOpens();
    bool hungUp() const;
    // look() without a slave end of its own.
    Line lookFromOutside();

    bool m_valid = false;
    int m_master = -1;
    int m_slave = -1;
    QString m_slavePath;
    dev_t m_device = 0;
    // The process last found holding the slave end, looked at first.
    int m_lastHolder = 0;
    // The watch on the slave node, and the opens on it not yet closed.
    int m_watch = -1;
    int m_watched = -1;
    long long m_opens = 0;
    bool m_countLost = false;
    long long m_events = 0; // events read from the watch, a lost queue included
};

// The baud rate a line is set to now, read through either end of a
// pseudo-terminal (on Linux the master end reports the slave end's
// settings); 0 when it is none of the usual rates.
int lineBaudRate(int fd);

} // namespace sim
