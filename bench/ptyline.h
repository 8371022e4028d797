// The benchmark's line: a pseudo-terminal whose master end the benchmark
// holds, playing the device, and whose slave end the window opens as COMn
// through a private link directory.
#pragma once

#include <QString>
#include <QTemporaryDir>
#include <atomic>

namespace bench {

// Nanoseconds on the monotonic clock, the same in every process.
long long nowNs();

class PtyLine
{
public:
    PtyLine();
    ~PtyLine();
    PtyLine(const PtyLine &) = delete;
    PtyLine &operator=(const PtyLine &) = delete;

    bool isValid() const { return m_master >= 0; }
    int master() const { return m_master; }
    // Kept open here too, so the line never hangs up while the window
    // closes and reopens it.
    int slave() const { return m_slave; }
    QString slavePath() const { return m_slavePath; }

    // Writes n bytes into the master end, waiting while the line is full.
    // Stops early when stop turns true; returns how many were written.
    long long writeAll(const char *data, long long n, const std::atomic<bool> &stop);
    // Reads and drops whatever is waiting at the master end.
    long long drain();

private:
    int m_master = -1;
    int m_slave = -1;
    QString m_slavePath;
};

// A private runtime directory holding alarm-tester/ports, made the user's
// runtime location (XDG_RUNTIME_DIR) from construction on, so that COMn can
// be pointed at a pseudo-terminal.
class PortLinks
{
public:
    PortLinks();
    bool isValid() const { return m_root.isValid(); }
    bool link(int port, const QString &target);

private:
    QTemporaryDir m_root;
    QString m_ports;
};

} // namespace bench
