// SPDX-FileCopyrightText: 2026 the alarm-tester authors
//
// SPDX-License-Identifier: MIT

// Publishes a device as COMn in the per-user link directory, where the tool
// looks first, and takes the link away again. Beside the link it keeps the
// proof that it is alive (COMn.alive, locked for as long as this object
// lives, so that no crash leaves a proof behind).
//
// Every start and every removal for one port number happens under an
// exclusive lock on COMn.lock in the same directory: looking at the link,
// deciding, and putting the link and its proof in place are one step for
// the others. However many simulators start at once, one publishes and the
// others find it running; whenever COMn is a simulator's link, the proof
// beside it names the link's target.
#pragma once

#include <QString>

namespace sim {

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

    // Makes COM<port> point at target. why gets a sentence for the log when
    // the result is not Published.
    Result publish(int port, const QString &target, bool force, QString *why = nullptr);
    void remove();

    QString path() const { return m_path; }
    QString directory() const { return m_directory; }

private:
    Result publishLocked(int port, const QString &target, bool force, QString *why);
    bool holdProof(int port, const QString &target, QString *why);
    void dropProof();

    QString m_directory;
    QString m_proofPath;
    int m_proof = -1;
    int m_port = 0;
    QString m_path;
    QString m_target;
};

} // namespace sim
