// SPDX-FileCopyrightText: 2026 the alarm-tester authors
//
// SPDX-License-Identifier: MIT

#include "serial/devicenode.h"

#include <QFile>

#ifdef Q_OS_UNIX
#include <QList>
#include <cerrno>
#include <climits>
#include <cstdlib>
#include <fcntl.h>
#include <sys/sysmacros.h>
#include <unistd.h>
#include <utility>

namespace serial {

// Resolves a path to its node and decides whether that node is a terminal line. Where O_PATH
// exists, walkPath advances one component at a time, keeping in a Walk the directory reached, its
// canonical names and the components still to come; a link puts its target back into that queue.
// probeNode runs the walk and gives a character device's number to terminalKind, which rules out
// shared terminals before it consults the kernel's driver table. Open descriptors are moved from
// the walk into its result.
Descriptor &Descriptor::operator=(Descriptor &&other) noexcept
{
    if (this != &other)
        reset(other.release());
    return *this;
}

int Descriptor::release()
{
    return std::exchange(m_fd, -1);
}

void Descriptor::reset(int fd)
{
    if (m_fd >= 0)
        ::close(m_fd);
    m_fd = fd;
}

namespace {
// Links followed in one walk, as the kernel allows.
constexpr int kMaxLinks = 40;

QList<QByteArray> componentsOf(const QByteArray &path)
{
    QList<QByteArray> parts = path.split('/');
    // Leading, doubled and trailing slashes produce empty parts; without them "/dev//pts/" is just
    // "dev" and "pts".
    parts.removeAll(QByteArray());
    return parts;
}

#ifdef O_PATH
// O_PATH gives a handle on a node without opening the device behind it. O_NOFOLLOW makes a link
// yield itself, so that follow() can read it.
constexpr int kStepFlags = O_PATH | O_NOFOLLOW | O_CLOEXEC;

Descriptor openRoot()
{
    return Descriptor(::open("/", O_PATH | O_DIRECTORY | O_CLOEXEC));
}

WalkEnd failed(int error)
{
    WalkEnd end;
    end.error = error;
    return end;
}

// A walk in progress: the directory reached and its canonical components.
struct Walk {
    Descriptor here;
    QList<QByteArray> names;
    QList<QByteArray> pending;
    int links = 0;

    // Descriptor and names change together, because names must describe the directory that here
    // refers to.
    bool restartAtRoot()
    {
        here = openRoot();
        names.clear();
        return here.isValid();
    }
    // At the root, ".." leads to the root again and names is already empty, so surplus ".." steps
    // stay there.
    bool up()
    {
        Descriptor parent(::openat(here.get(), "..", O_PATH | O_DIRECTORY | O_CLOEXEC));
        if (!parent.isValid())
            return false;
        here = std::move(parent);
        if (!names.isEmpty())
            names.removeLast();
        return true;
    }
    // Queues what the link at step says, in front of the rest of the path.
    int follow(const Descriptor &step)
    {
        // The count covers the whole walk, not one component, so links that point at each other
        // end in ELOOP at the 41st.
        if (++links > kMaxLinks)
            return ELOOP;
        char target[PATH_MAX];
        // The empty name reads the link that step already holds, rather than looking its name up
        // again. The result has no terminator, and a completely filled buffer may be a cut-off
        // target, so that counts as too long.
        const ssize_t n = ::readlinkat(step.get(), "", target, sizeof target);
        if (n <= 0 || n == ssize_t(sizeof target))
            return n <= 0 ? errno : ENAMETOOLONG;
        const QByteArray text(target, n);
        // A relative target continues from the directory containing the link, which here still
        // refers to. With "x" still pending, a link to "../c" leaves "..", "c", "x".
        if (text.startsWith('/') && !restartAtRoot())
            return errno;
        pending = componentsOf(text) + pending;
        return 0;
    }
    QString path() const { return QFile::decodeName('/' + names.join('/')); }
};
#endif
} // namespace

// A relative path needs from to be an open directory and fromPath its canonical path, since the
// resulting path is built on it unchecked. An absolute path uses neither.
WalkEnd walkPath(const QByteArray &path, int from, const QByteArray &fromPath,
                 bool finalLinkAllowed)
{
#ifdef O_PATH
    Walk walk;
    if (path.startsWith('/') || from < 0) {
        if (!path.startsWith('/'))
            return failed(EINVAL);
        if (!walk.restartAtRoot())
            return failed(errno);
    } else {
        // Opening "." gives the walk a descriptor of its own, so the caller's is neither taken
        // over nor closed.
        walk.here.reset(::openat(from, ".", O_PATH | O_DIRECTORY | O_CLOEXEC));
        if (!walk.here.isValid())
            return failed(errno);
        walk.names = componentsOf(fromPath);
    }
    walk.pending = componentsOf(path);

    WalkEnd end;
    while (!walk.pending.isEmpty()) {
        const QByteArray name = walk.pending.takeFirst();
        const bool last = walk.pending.isEmpty();
        if (name == ".")
            continue;
        if (name == "..") {
            if (!walk.up())
                return failed(errno);
            continue;
        }
        Descriptor step(::openat(walk.here.get(), name.constData(), kStepFlags));
        struct stat st {};
        // Asking the descriptor, not the name, ties the type to the very node that was opened.
        if (!step.isValid() || ::fstat(step.get(), &st) != 0)
            return failed(errno);
        if (S_ISLNK(st.st_mode)) {
            if (last && !finalLinkAllowed)
                return failed(ELOOP);
            if (const int error = walk.follow(step); error != 0)
                return failed(error);
            continue;
        }
        // Links have been dealt with above, so their own names stay out of the canonical path.
        walk.names.append(name);
        if (S_ISDIR(st.st_mode)) {
            walk.here = std::move(step);
            continue;
        }
        // Something other than a directory has to be the end: "/dev/null/x" fails here.
        if (!last)
            return failed(ENOTDIR);
        end.node = std::move(step);
        end.st = st;
        end.path = walk.path();
        return end;
    }
    // The walk ended on a directory.
    end.path = walk.path();
    if (::fstat(walk.here.get(), &end.st) != 0)
        return failed(errno);
    end.node = std::move(walk.here);
    return end;
#else
    // Without O_PATH the walk would open device nodes; resolve by name instead.
    Q_UNUSED(from);
    Q_UNUSED(finalLinkAllowed);
    const QByteArray full = path.startsWith('/') ? path : fromPath + '/' + path;
    WalkEnd end;
    char resolved[PATH_MAX];
    if (!::realpath(full.constData(), resolved) || ::stat(resolved, &end.st) != 0) {
        end.error = errno;
        return end;
    }
    end.path = QFile::decodeName(resolved);
    // This handle on "/" merely marks success for callers that test node.isValid(). In this branch
    // the resolved node is described by path and st, not by node.
    end.node.reset(::open("/", O_RDONLY | O_CLOEXEC));
    return end;
#endif
}

namespace {
// Compares device numbers, so a node with another name for the same device matches too. A path
// that cannot be examined counts as no match.
bool sameDevice(dev_t rdev, const char *path)
{
    struct stat st {};
    return ::stat(path, &st) == 0 && S_ISCHR(st.st_mode) && st.st_rdev == rdev;
}

// Whether the node stands for a terminal other than a line of its own:
// the process's controlling terminal, the system console, the
// pseudo-terminal multiplexer.
bool isSharedTerminal(dev_t rdev)
{
#ifdef Q_OS_LINUX
    // Deciding by number first works even when the names tested below are absent from /dev.
    if (major(rdev) == 5 && minor(rdev) <= 2)
        return true;
#endif
    return sameDevice(rdev, "/dev/tty") || sameDevice(rdev, "/dev/console")
        || sameDevice(rdev, "/dev/ptmx");
}

// One row of /proc/tty/drivers: "name  /dev/node  major  minors  type".
struct DriverRow {
    unsigned major = 0;
    unsigned firstMinor = 0;
    unsigned lastMinor = 0;
    QByteArray type;
};

// The fields are counted from the end, so a driver name containing a space does not shift them.
// "serial /dev/ttyS 4 64-95 serial" gives major 4, minors 64 to 95 and type "serial".
bool parseDriverRow(const QByteArray &line, DriverRow &row)
{
    const QList<QByteArray> fields = line.simplified().split(' ');
    if (fields.size() < 5)
        return false;
    const qsizetype n = fields.size();
    row.type = fields.at(n - 1);
    const QList<QByteArray> minors = fields.at(n - 2).split('-');
    bool okMajor = false;
    bool okFirst = false;
    bool okLast = true;
    row.major = fields.at(n - 3).toUInt(&okMajor);
    row.firstMinor = minors.first().toUInt(&okFirst);
    // A single number is a range of one; okLast starts out true for that case.
    row.lastMinor = minors.size() > 1 ? minors.at(1).toUInt(&okLast) : row.firstMinor;
    return okMajor && okFirst && okLast;
}
} // namespace

TerminalKind terminalKind(dev_t rdev)
{
    if (isSharedTerminal(rdev))
        return TerminalKind::Refused;
    QFile drivers(QStringLiteral("/proc/tty/drivers"));
    // Without the kernel's table every character device passes as a line.
    if (!drivers.open(QIODevice::ReadOnly))
        return TerminalKind::Line;
    const QList<QByteArray> lines = drivers.readAll().split('\n');
    for (const QByteArray &line : lines) {
        DriverRow row;
        // The first row covering the number decides. Lines that do not parse, such as the empty
        // one after the final newline, are passed over.
        if (!parseDriverRow(line, row) || row.major != major(rdev) || minor(rdev) < row.firstMinor
            || minor(rdev) > row.lastMinor)
            continue;
        // "system" rows are /dev/tty, /dev/console, /dev/ptmx and the
        // current virtual console; a master end belongs to its terminal
        // program.
        if (row.type.startsWith("system") || row.type == "pty:master")
            return TerminalKind::Refused;
        return TerminalKind::Line;
    }
    return TerminalKind::NotTerminal;
}

} // namespace serial
#endif

namespace serial {

NodeProbe probeNode(const QString &path)
{
    NodeProbe probe;
#ifdef Q_OS_UNIX
    const WalkEnd end = walkPath(QFile::encodeName(path));
    // On a failed walk the probe goes back with its initial values; the error code is not passed
    // on.
    if (!end.node.isValid())
        return probe;
    probe.exists = true;
    probe.isCharDevice = S_ISCHR(end.st.st_mode);
    // The device number is looked up just for character devices; for other nodes it names no
    // terminal.
    probe.isLine = probe.isCharDevice && terminalKind(end.st.st_rdev) == TerminalKind::Line;
    probe.device = end.st.st_dev;
    probe.inode = end.st.st_ino;
    probe.canonicalPath = end.path;
    // access() judges by the real user ID and at this moment, so a later open can still fail.
    probe.readWriteAllowed = ::access(QFile::encodeName(end.path).constData(), R_OK | W_OK) == 0;
#else
    // Windows port names are not files; QSerialPort tells what is wrong.
    probe.exists = true;
    probe.isCharDevice = true;
    probe.readWriteAllowed = true;
    probe.canonicalPath = path;
#endif
    return probe;
}

} // namespace serial
