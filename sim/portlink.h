// SPDX-FileCopyrightText: 2026 the alarm-tester authors
//
// SPDX-License-Identifier: MIT

// Publishes a device as COMn in the per-user link directory, where the tool
// looks first, and takes the link away again. Beside the link it keeps the
// proof that it is alive (COMn.alive, locked for as long as this object
// lives, so that no crash leaves a proof behind).
//
// The directory is opened once by the port map's trust rule (made where it
// is missing) and every name in it is reached through that descriptor.
// Every start and every removal for one port number happens under an
// exclusive lock on COMn.lock in the same directory: looking at the link,
// deciding, and putting the link and its proof in place are one step for
// the others. However many simulators start at once, one publishes and the
// others find it running; whenever COMn is a simulator's link, the proof
// beside it names the link's target. A simulator replaced with force is
// told to end (SIGTERM), once it is found to be one.
#pragma once

#include <QString>
#include <functional>

namespace sim {

// A simulator that runs as COMn, found through its proof: the process the
// proof names, checked to be an alarm-sim of this user that holds this very
// proof open, held as a pidfd so that a process id reused meanwhile gets no
// signal.
class RunningSimulator
{
public:
    enum class Found {
        Running,
        None,     // no proof, a proof nobody holds, or no such process
        Stranger, // the proof names a process that is not this user's alarm-sim on COMn
        Failed,   // it could not be told
    };
    // Looks in the directory, an O_DIRECTORY descriptor, for COM<port>'s.
    RunningSimulator(int directory, int port);
    ~RunningSimulator();
    RunningSimulator(const RunningSimulator &) = delete;
    RunningSimulator &operator=(const RunningSimulator &) = delete;

    Found found() const { return m_found; }
    // Why it is not Running, for a message.
    QString why() const { return m_why; }
    long pid() const { return m_pid; }
    // Sends SIGTERM; false with errno when it could not.
    bool terminate() const;
    // Waits up to ms for the process to end.
    bool waitEnded(int ms) const;

private:
    Found m_found = Found::None;
    QString m_why;
    long m_pid = 0;
    int m_pidfd = -1;
};

class PortLink
{
public:
    enum class Result {
        Published,
        ReplacedStale, // a link was there, but its device or its simulator is gone
        Replaced,      // a live link was there and force was given
        Running,       // another simulator runs as COMn; nothing changed
        Exists,        // a link made by hand to a live device is there; nothing changed
        Untrusted,     // the directory is one the tool would ignore
        Failed,
    };

    // Uses the tool's own link directory.
    PortLink();
    explicit PortLink(QString directory);
    // Removes the link if it still points at what this object published.
    ~PortLink();
    PortLink(const PortLink &) = delete;
    PortLink &operator=(const PortLink &) = delete;

    // A descriptor that becomes readable when a wait for COMn.lock should
    // end at once (a signal to end came), and what to say when a start has
    // to wait for that lock.
    void setCancel(int fd) { m_cancel = fd; }
    void setWaitNotice(std::function<void(const QString &)> notice)
    {
        m_notice = std::move(notice);
    }

    // Makes COM<port> point at target. why gets a sentence for the log when
    // the result is not Published.
    Result publish(int port, const QString &target, bool force, QString *why = nullptr);
    // Points the link this object published at target instead (a fresh
    // line in place of the old one): only while the directory still passes
    // the trust rule and the link and its proof are still this object's,
    // under COMn.lock. The link is replaced first, in one rename, then the
    // proof, so a client that reads the link finds the new target. false,
    // with why, when nothing changed.
    bool retarget(const QString &target, QString *why);
    // Takes the link and the proof away where they are still this object's;
    // whether the link was (false when another simulator replaced it, or
    // nothing was published).
    bool remove();

    QString path() const { return m_path; }
    QString directory() const { return m_directory; }

private:
    Result publishLocked(int port, const QString &target, bool force, QString *why);
    bool holdProof(int port, const QString &target, QString *why);
    void dropProof();
    void removeLeftoverProofs(int port);

    QString m_directory;
    int m_dir = -1; // the link directory, opened by the trust rule
    int m_cancel = -1;
    std::function<void(const QString &)> m_notice;
    QByteArray m_proofName;
    int m_proof = -1;
    int m_port = 0;
    QString m_path;
    QString m_target;
};

} // namespace sim
