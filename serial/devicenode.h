// SPDX-FileCopyrightText: 2026 the alarm-tester authors
//
// SPDX-License-Identifier: MIT

// Following a path to a device node without letting anything redirect the
// walk, telling which character devices are serial lines, and what a node is
// like before it is opened.
#pragma once

#include <QByteArray>
#include <QString>

#ifdef Q_OS_UNIX
#include <sys/stat.h>
#endif

namespace serial {

// What the control found out about the device node before asking QSerialPort,
// without opening it.
struct NodeProbe {
    bool exists = false;
    bool isCharDevice = false;
    bool readWriteAllowed = false;
    // A terminal that is a line of its own. Probes built by hand describe one
    // unless told otherwise.
    bool isLine = true;
    // The node the probe saw, to compare with what an open reached.
    quint64 device = 0;
    quint64 inode = 0;
    // The path with every link resolved, as the probe followed it.
    QString canonicalPath;
};
NodeProbe probeNode(const QString &path);

#ifdef Q_OS_UNIX

// A descriptor closed with its owner.
class Descriptor
{
public:
    Descriptor() = default;
    explicit Descriptor(int fd) : m_fd(fd) {}
    ~Descriptor() { reset(); }
    Descriptor(Descriptor &&other) noexcept : m_fd(other.release()) {}
    Descriptor &operator=(Descriptor &&other) noexcept;
    Descriptor(const Descriptor &) = delete;
    Descriptor &operator=(const Descriptor &) = delete;

    int get() const { return m_fd; }
    bool isValid() const { return m_fd >= 0; }
    int release();
    void reset(int fd = -1);

private:
    int m_fd = -1;
};

// Where a walk ended.
struct WalkEnd {
    QString path;      // canonical: no links, no "." or ".." left
    Descriptor node;   // O_PATH descriptor of the node itself (not opened for I/O)
    struct stat st {}; // fstat of node
    int error = 0;     // errno of the step that failed; 0 when node is valid
};

// Resolves path one component at a time: every step is opened with
// O_NOFOLLOW under the descriptor of the step before, links are read and
// followed here, and what is returned is what the walk itself opened. A
// relative path starts at the directory from (whose canonical path is
// fromPath). finalLinkAllowed false refuses a link as the last component.
WalkEnd walkPath(const QByteArray &path, int from = -1, const QByteArray &fromPath = {},
                 bool finalLinkAllowed = true);

// What a character device is, from the kernel's table of terminal drivers.
enum class TerminalKind {
    NotTerminal,
    Line,    // a serial port, a USB adapter, a pseudo-terminal's slave end
    Refused, // /dev/tty, /dev/console, /dev/ptmx and other terminals that are no line
};
TerminalKind terminalKind(dev_t rdev);
#endif

} // namespace serial
