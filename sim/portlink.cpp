// SPDX-FileCopyrightText: 2026 the alarm-tester authors
//
// SPDX-License-Identifier: MIT

#include "sim/portlink.h"

#include "serial/portmap.h"

#include <QFile>
#include <QFileInfo>
#include <algorithm>
#include <cerrno>
#include <climits>
#include <csignal>
#include <cstring>
#include <dirent.h>
#include <fcntl.h>
#include <memory>
#include <poll.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <sys/syscall.h>
#include <unistd.h>
#include <vector>

namespace sim {
namespace {
// How long a start waits for another one to finish with the port's lock;
// each holds it for a moment only, so this is for one that was stopped.
constexpr int kLockWaitMs = 10000;
// How long a simulator that ends waits for it before it looks at its link
// without it: ending must not wait on another process.
constexpr int kRemoveLockWaitMs = 250;
// A wait for the lock longer than this is told on standard error.
constexpr int kNoticeAfterMs = 100;

QString lastError()
{
    return QString::fromLocal8Bit(std::strerror(errno));
}

QByteArray lockName(int port)
{
    return QFile::encodeName(serial::PortMap::portName(port) + QStringLiteral(".lock"));
}

// The exclusive lock on COMn.lock, held while it lives. The file stays: a
// lock file removed while someone waits on it would let two hold "it". The
// wait ends early when cancel becomes readable.
class PortLock
{
public:
    PortLock(int directory, int port, int waitMs, int cancel = -1,
             const std::function<void(const QString &)> &notice = {})
        : m_name(serial::PortMap::portName(port) + QStringLiteral(".lock"))
    {
        m_fd = ::openat(directory, lockName(port).constData(),
                        O_RDWR | O_CREAT | O_NOFOLLOW | O_CLOEXEC, 0600);
        if (m_fd < 0) {
            m_error = lastError();
            return;
        }
        bool told = false;
        for (int waited = 0; waited <= waitMs; waited += 2) {
            if (::flock(m_fd, LOCK_EX | LOCK_NB) == 0) {
                m_held = true;
                return;
            }
            if (errno != EWOULDBLOCK && errno != EINTR) {
                m_error = lastError();
                return;
            }
            // Another start holds it for a moment only; a longer wait is told.
            if (!told && notice && waited >= kNoticeAfterMs) {
                notice(QStringLiteral("waiting for %1, which another process holds").arg(m_name));
                told = true;
            }
            pollfd p{cancel, POLLIN, 0};
            if (cancel >= 0 && ::poll(&p, 1, 2) > 0) {
                m_error = QStringLiteral("told to end while waiting for it");
                return;
            }
            if (cancel < 0)
                ::usleep(2000);
        }
        m_error = QStringLiteral("another process holds it");
    }
    ~PortLock()
    {
        if (m_fd >= 0)
            ::close(m_fd); // lets go of the lock
    }
    PortLock(const PortLock &) = delete;
    PortLock &operator=(const PortLock &) = delete;

    bool held() const { return m_held; }
    QString failure() const { return QStringLiteral("cannot lock %1: %2").arg(m_name, m_error); }

private:
    QString m_name;
    QString m_error;
    int m_fd = -1;
    bool m_held = false;
};

// The link's own text, or an empty one when name is no link.
QByteArray linkText(int directory, const QByteArray &name)
{
    char text[PATH_MAX];
    const ssize_t n = ::readlinkat(directory, name.constData(), text, sizeof text);
    return n > 0 && n < ssize_t(sizeof text) ? QByteArray(text, n) : QByteArray();
}

int pidfdOpen(long pid)
{
    return static_cast<int>(::syscall(SYS_pidfd_open, static_cast<pid_t>(pid), 0));
}

// The effective uid in /proc/PID/status, or -1.
long long effectiveUid(long pid)
{
    QFile status(QStringLiteral("/proc/%1/status").arg(pid));
    if (!status.open(QIODevice::ReadOnly))
        return -1;
    for (const QByteArray &line : status.readAll().split('\n')) {
        if (line.startsWith("Uid:")) {
            const QList<QByteArray> ids = line.mid(4).simplified().split(' ');
            return ids.size() > 1 ? ids[1].toLongLong() : -1;
        }
    }
    return -1;
}

// Whether the program process pid runs is alarm-sim (an upgraded one's
// old file shows as deleted).
bool runsAlarmSim(long pid)
{
    char exe[PATH_MAX];
    const QByteArray self = "/proc/" + QByteArray::number(static_cast<qlonglong>(pid)) + "/exe";
    const ssize_t n = ::readlink(self.constData(), exe, sizeof exe);
    if (n <= 0 || n >= ssize_t(sizeof exe))
        return false;
    QByteArray path(exe, n);
    if (path.endsWith(" (deleted)"))
        path.chop(10);
    return path.mid(path.lastIndexOf('/') + 1) == "alarm-sim";
}

// Whether process pid has a descriptor open on the file st describes.
bool holdsFile(long pid, const struct stat &file)
{
    const QByteArray dir = "/proc/" + QByteArray::number(static_cast<qlonglong>(pid)) + "/fd";
    DIR *fds = ::opendir(dir.constData());
    if (!fds)
        return false;
    bool found = false;
    while (const dirent *entry = ::readdir(fds)) {
        struct stat st {};
        if (entry->d_name[0] != '.' && ::fstatat(::dirfd(fds), entry->d_name, &st, 0) == 0
            && st.st_dev == file.st_dev && st.st_ino == file.st_ino) {
            found = true;
            break;
        }
    }
    ::closedir(fds);
    return found;
}
} // namespace

RunningSimulator::RunningSimulator(int directory, int port)
{
    const QString name = serial::PortMap::proofName(port);
    auto none = [&](Found found, const QString &why) {
        m_found = found;
        m_why = why;
    };
    const int proof = ::openat(directory, QFile::encodeName(name).constData(),
                               O_RDONLY | O_NOFOLLOW | O_CLOEXEC | O_NONBLOCK);
    if (proof < 0) {
        if (errno == ENOENT)
            none(Found::None, QStringLiteral("no %1").arg(name));
        else
            none(Found::Failed, QStringLiteral("cannot open %1: %2").arg(name, lastError()));
        return;
    }
    const std::unique_ptr<int, void (*)(int *)> closing(new int(proof), [](int *fd) {
        ::close(*fd);
        delete fd;
    });
    struct stat st {};
    if (::fstat(proof, &st) != 0 || !S_ISREG(st.st_mode) || st.st_uid != ::geteuid()) {
        none(Found::Stranger, QStringLiteral("%1 is not a proof of this user's").arg(name));
        return;
    }
    char text[PATH_MAX + 32];
    const ssize_t n = ::read(proof, text, sizeof text - 1);
    text[n > 0 ? n : 0] = '\0';
    const char *pidLine = std::strchr(text, '\n');
    char *end = nullptr;
    const long pid = pidLine ? std::strtol(pidLine + 1, &end, 10) : 0;
    // The proof is locked for as long as its simulator runs: a lock we get
    // means it is gone, and the pid in it may be anyone's by now.
    if (::flock(proof, LOCK_SH | LOCK_NB) == 0 || pid <= 0 || end == pidLine + 1) {
        none(Found::None, QStringLiteral("%1 is left from one that ended").arg(name));
        return;
    }
    m_pid = pid;
    m_pidfd = pidfdOpen(pid);
    if (m_pidfd < 0) {
        none(Found::None, QStringLiteral("process %1, which %2 names, is gone").arg(pid).arg(name));
        return;
    }
    // What /proc says is about the process the pidfd holds only while that
    // one has not ended: looked at in between, it could be a reused pid's.
    const bool ours = effectiveUid(pid) == static_cast<long long>(::geteuid()) && runsAlarmSim(pid)
        && holdsFile(pid, st);
    pollfd p{m_pidfd, POLLIN, 0};
    if (::poll(&p, 1, 0) != 0) {
        none(Found::None, QStringLiteral("process %1, which %2 names, is gone").arg(pid).arg(name));
        return;
    }
    if (!ours) {
        none(Found::Stranger,
             QStringLiteral("process %1, which %2 names, is not an alarm-sim of this user's "
                            "serving %3; it was left alone")
                 .arg(pid)
                 .arg(name, serial::PortMap::portName(port)));
        return;
    }
    m_found = Found::Running;
}

RunningSimulator::~RunningSimulator()
{
    if (m_pidfd >= 0)
        ::close(m_pidfd);
}

bool RunningSimulator::terminate() const
{
    if (m_found != Found::Running) {
        errno = ESRCH;
        return false;
    }
    return ::syscall(SYS_pidfd_send_signal, m_pidfd, SIGTERM, nullptr, 0) == 0;
}

bool RunningSimulator::waitEnded(int ms) const
{
    if (m_pidfd < 0)
        return true;
    pollfd p{m_pidfd, POLLIN, 0};
    int got = 0;
    do {
        got = ::poll(&p, 1, ms);
    } while (got < 0 && errno == EINTR);
    return got > 0;
}

PortLink::PortLink() : PortLink(serial::PortMap::defaultLinkDirectory()) {}

PortLink::PortLink(QString directory) : m_directory(std::move(directory)) {}

PortLink::~PortLink()
{
    remove();
    if (m_dir >= 0)
        ::close(m_dir);
}

PortLink::Result PortLink::publish(int port, const QString &target, bool force, QString *why)
{
    QString text;
    auto result = [&](Result r) {
        if (why)
            *why = text;
        return r;
    };
    if (port < serial::kFirstPort || port > serial::kLastPort) {
        text = QStringLiteral("no port COM%1 (%2 to %3)")
                   .arg(port)
                   .arg(serial::kFirstPort)
                   .arg(serial::kLastPort);
        return result(Result::Failed);
    }
    if (m_dir < 0) {
        m_dir = serial::PortMap::openLinkDirectory(m_directory, true, &text);
        if (m_dir < 0)
            return result(text.startsWith(QStringLiteral("cannot make")) ? Result::Failed
                                                                         : Result::Untrusted);
    }
    // The simulator this start replaces, told to end once the lock is free.
    std::unique_ptr<RunningSimulator> replaced;
    Result published = Result::Failed;
    {
        const PortLock lock(m_dir, port, kLockWaitMs, m_cancel, m_notice);
        if (!lock.held()) {
            text = lock.failure();
            return result(Result::Failed);
        }
        removeLeftoverProofs(port);
        if (force)
            replaced = std::make_unique<RunningSimulator>(m_dir, port);
        published = publishLocked(port, target, force, &text);
    }
    if (published == Result::Replaced && replaced
        && replaced->found() == RunningSimulator::Found::Running)
        replaced->terminate();
    return result(published);
}

void PortLink::removeLeftoverProofs(int port)
{
    // Proofs are made under private names (COMn.alive.<pid>.new) under the
    // lock held now: any found now is left from a start killed meanwhile.
    const QByteArray prefix = QFile::encodeName(serial::PortMap::proofName(port)) + '.';
    const QByteArray linkPrefix = QFile::encodeName(serial::PortMap::portName(port)) + '.';
    const int copy = ::dup(m_dir);
    DIR *entries = copy >= 0 ? ::fdopendir(copy) : nullptr;
    if (!entries) {
        if (copy >= 0)
            ::close(copy);
        return;
    }
    ::rewinddir(entries);
    std::vector<QByteArray> leftovers;
    while (const dirent *entry = ::readdir(entries)) {
        const QByteArray name(entry->d_name);
        // COMn.alive.<pid>.new, a proof, or COMn.<pid>.new, a link
        // (retarget) being put in place.
        const QByteArray &start = name.startsWith(prefix) ? prefix : linkPrefix;
        if (!name.startsWith(start) || !name.endsWith(".new"))
            continue;
        const QByteArray pid = name.mid(start.size(), name.size() - start.size() - 4);
        if (!pid.isEmpty()
            && std::all_of(pid.begin(), pid.end(), [](char c) { return c >= '0' && c <= '9'; }))
            leftovers.push_back(name);
    }
    ::closedir(entries);
    for (const QByteArray &name : leftovers)
        ::unlinkat(m_dir, name.constData(), 0);
}

PortLink::Result PortLink::publishLocked(int port, const QString &target, bool force, QString *why)
{
    const QString path = m_directory + QLatin1Char('/') + serial::PortMap::portName(port);
    const QByteArray name = QFile::encodeName(serial::PortMap::portName(port));
    const QByteArray encodedTarget = QFile::encodeName(target);
    struct stat st {};
    const bool present = ::fstatat(m_dir, name.constData(), &st, AT_SYMLINK_NOFOLLOW) == 0;
    const QString old = QFile::decodeName(linkText(m_dir, name));
    bool live = false;
    if (present) {
        // A link whose device or simulator is gone is left from a run that
        // did not end cleanly, and replacing it loses nothing.
        const serial::PortTarget existing = serial::PortMap(m_directory).resolve(port);
        using Source = serial::PortTarget::Source;
        if (existing.source == Source::Simulator && !force) {
            const RunningSimulator running(m_dir, port);
            const QString who = running.pid() > 0
                ? QStringLiteral("alarm-sim %1").arg(running.pid())
                : QStringLiteral("another alarm-sim");
            *why = QStringLiteral("%1 is run by %2 on %3; give --force to replace it, or pick "
                                  "another --com")
                       .arg(path, who, old);
            return Result::Running;
        }
        live = existing.source == Source::Simulator
            || (existing.source == Source::Link && QFileInfo::exists(existing.device));
        if (live && !force) {
            *why = QStringLiteral(
                       "%1 already points at %2; give --force to replace it, or pick another --com")
                       .arg(path, old.isEmpty() ? QStringLiteral("a file") : old);
            return Result::Exists;
        }
        // The old link goes first: no moment shows it beside the new proof.
        if (::unlinkat(m_dir, name.constData(), 0) != 0) {
            *why = QStringLiteral("cannot replace %1: %2").arg(path, lastError());
            return Result::Failed;
        }
    }
    // The proof first, then the link it names.
    if (!holdProof(port, target, why))
        return Result::Failed;
    if (::symlinkat(encodedTarget.constData(), m_dir, name.constData()) != 0) {
        *why = QStringLiteral("cannot link %1: %2").arg(path, lastError());
        dropProof();
        return Result::Failed;
    }
    m_port = port;
    m_path = path;
    m_target = target;
    if (!present)
        return Result::Published;
    *why = live ? QStringLiteral("replaced %1 (was %2)").arg(path, old)
                : QStringLiteral("replaced stale %1 (its device or its simulator %2 is gone)")
                      .arg(path, old);
    return live ? Result::Replaced : Result::ReplacedStale;
}

bool PortLink::holdProof(int port, const QString &target, QString *why)
{
    // Locked under a private name first, so that the proof is never seen
    // unlocked, then renamed into place.
    const QByteArray proof = QFile::encodeName(serial::PortMap::proofName(port));
    const QByteArray temporary = proof + '.' + QByteArray::number(::getpid()) + ".new";
    ::unlinkat(m_dir, temporary.constData(), 0);
    const int fd = ::openat(m_dir, temporary.constData(),
                            O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0600);
    const QByteArray named =
        QFile::encodeName(target) + '\n' + QByteArray::number(::getpid()) + '\n';
    const bool held = fd >= 0 && ::flock(fd, LOCK_EX | LOCK_NB) == 0
        && ::write(fd, named.constData(), named.size()) == named.size()
        && ::renameat(m_dir, temporary.constData(), m_dir, proof.constData()) == 0;
    if (!held) {
        *why = QStringLiteral("cannot make %1/%2: %3")
                   .arg(m_directory, QFile::decodeName(proof), lastError());
        if (fd >= 0)
            ::close(fd);
        ::unlinkat(m_dir, temporary.constData(), 0);
        return false;
    }
    dropProof();
    m_proof = fd;
    m_proofName = proof;
    return true;
}

void PortLink::dropProof()
{
    if (m_proof < 0)
        return;
    // Another simulator may have taken the port over since; leave its proof.
    struct stat mine {};
    struct stat there {};
    if (::fstat(m_proof, &mine) == 0
        && ::fstatat(m_dir, m_proofName.constData(), &there, AT_SYMLINK_NOFOLLOW) == 0
        && mine.st_dev == there.st_dev && mine.st_ino == there.st_ino)
        ::unlinkat(m_dir, m_proofName.constData(), 0);
    ::close(m_proof);
    m_proof = -1;
    m_proofName.clear();
}

bool PortLink::retarget(const QString &target, QString *why)
{
    if (m_path.isEmpty()) {
        *why = QStringLiteral("nothing is published");
        return false;
    }
    // The directory passes the rule now, and is still the one published in.
    QString text;
    const int again = serial::PortMap::openLinkDirectory(m_directory, false, &text);
    struct stat now {};
    struct stat then {};
    const bool same = again >= 0 && ::fstat(again, &now) == 0 && ::fstat(m_dir, &then) == 0
        && now.st_dev == then.st_dev && now.st_ino == then.st_ino;
    if (again >= 0)
        ::close(again);
    if (!same) {
        *why = text.isEmpty() ? QStringLiteral("%1 was replaced").arg(m_directory) : text;
        return false;
    }
    const PortLock lock(m_dir, m_port, kRemoveLockWaitMs, m_cancel);
    if (!lock.held()) {
        *why = lock.failure();
        return false;
    }
    const QByteArray name = QFile::encodeName(serial::PortMap::portName(m_port));
    struct stat mine {};
    struct stat there {};
    if (linkText(m_dir, name) != QFile::encodeName(m_target) || ::fstat(m_proof, &mine) != 0
        || ::fstatat(m_dir, m_proofName.constData(), &there, AT_SYMLINK_NOFOLLOW) != 0
        || mine.st_ino != there.st_ino || mine.st_dev != there.st_dev) {
        *why = QStringLiteral("%1 is no longer this simulator's link").arg(m_path);
        return false;
    }
    // Made under a private name and renamed over the link: COMn is never
    // missing. A start after a kill in between removes the leftover.
    const QByteArray temporary = name + '.' + QByteArray::number(::getpid()) + ".new";
    ::unlinkat(m_dir, temporary.constData(), 0);
    if (::symlinkat(QFile::encodeName(target).constData(), m_dir, temporary.constData()) != 0
        || ::renameat(m_dir, temporary.constData(), m_dir, name.constData()) != 0) {
        *why = QStringLiteral("cannot link %1: %2").arg(m_path, lastError());
        ::unlinkat(m_dir, temporary.constData(), 0);
        return false;
    }
    if (!holdProof(m_port, target, why)) {
        // Back to the line the proof still names, which is still there.
        ::symlinkat(QFile::encodeName(m_target).constData(), m_dir, temporary.constData());
        if (::renameat(m_dir, temporary.constData(), m_dir, name.constData()) != 0)
            ::unlinkat(m_dir, temporary.constData(), 0);
        return false;
    }
    m_target = target;
    return true;
}

bool PortLink::remove()
{
    if (m_path.isEmpty())
        return false;
    bool removed = false;
    {
        // Under the lock, so that a start replacing the link meanwhile
        // cannot lose its new one. Without it (a start stopped while
        // holding it) the link is still looked at before it goes.
        const PortLock lock(m_dir, m_port, kRemoveLockWaitMs);
        // Another simulator may have taken the port over since; leave its
        // link. The link goes before the proof, so it is never without one.
        const QByteArray name = QFile::encodeName(serial::PortMap::portName(m_port));
        if (linkText(m_dir, name) == QFile::encodeName(m_target))
            removed = ::unlinkat(m_dir, name.constData(), 0) == 0;
        dropProof();
    }
    m_path.clear();
    m_target.clear();
    return removed;
}

} // namespace sim
