// Publishes a device as COMn in the per-user link directory, where the tool
// looks first, and takes the link away again.
#pragma once

#include <QString>

namespace sim {

class PortLink
{
public:
    enum class Result {
        Published,
        ReplacedStale, // a link was there, but its device no longer exists
        Replaced,      // a live link was there and force was given
        Exists,        // a live link is there; nothing changed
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
    QString m_directory;
    QString m_path;
    QString m_target;
};

} // namespace sim
