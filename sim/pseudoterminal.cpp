// SPDX-FileCopyrightText: 2026 the alarm-tester authors
//
// SPDX-License-Identifier: MIT

#include "sim/pseudoterminal.h"

#include <QByteArray>
#include <cerrno>
#include <cstdlib>
#include <dirent.h>
#include <fcntl.h>
#include <linux/capability.h>
#include <poll.h>
#include <pty.h>
#include <sys/inotify.h>
#include <sys/ioctl.h>
#include <sys/stat.h>
#include <sys/syscall.h>
#include <unistd.h>

namespace sim {
namespace {
// A pseudo-terminal in raw mode, or with the settings of a line it
// replaces; both ends close on exec and the master end does not block.
bool openLine(int &master, int &slave, char (&name)[256], const termios *settings)
{
    if (::openpty(&master, &slave, name, nullptr, nullptr) != 0) {
        master = slave = -1;
        return false;
    }
    termios raw{};
    if (settings) {
        raw = *settings;
    } else {
        ::tcgetattr(slave, &raw);
        ::cfmakeraw(&raw);
    }
    ::tcsetattr(slave, TCSANOW, &raw);
    ::fcntl(master, F_SETFL, ::fcntl(master, F_GETFL) | O_NONBLOCK);
    ::fcntl(master, F_SETFD, FD_CLOEXEC);
    ::fcntl(slave, F_SETFD, FD_CLOEXEC);
    return true;
}

dev_t deviceOf(int fd)
{
    struct stat st {};
    return ::fstat(fd, &st) == 0 ? st.st_rdev : 0;
}

// CAP_SYS_ADMIN lets an open past a line's exclusive flag; while one of
// these lives, this thread's opens respect the flag as everyone else's do
// (capabilities are per thread; the permitted set keeps it to take back).
class FlagRespected
{
public:
    FlagRespected()
    {
        m_header.version = _LINUX_CAPABILITY_VERSION_3;
        if (::syscall(SYS_capget, &m_header, m_caps) != 0)
            return;
        __user_cap_data_struct lowered[2] = {m_caps[0], m_caps[1]};
        const unsigned bit = 1U << (CAP_SYS_ADMIN % 32);
        if (!(lowered[CAP_SYS_ADMIN / 32].effective & bit))
            return;
        lowered[CAP_SYS_ADMIN / 32].effective &= ~bit;
        m_lowered = ::syscall(SYS_capset, &m_header, lowered) == 0;
    }
    ~FlagRespected()
    {
        if (m_lowered)
            ::syscall(SYS_capset, &m_header, m_caps);
    }
    FlagRespected(const FlagRespected &) = delete;
    FlagRespected &operator=(const FlagRespected &) = delete;

private:
    __user_cap_header_struct m_header{};
    __user_cap_data_struct m_caps[2]{};
    bool m_lowered = false;
};
} // namespace

PseudoTerminal::PseudoTerminal()
{
    char name[256] = {};
    if (!openLine(m_master, m_slave, name, nullptr))
        return;
    m_valid = true;
    m_slavePath = QString::fromLocal8Bit(name);
    m_device = deviceOf(m_slave);
    // Before anyone else can know the node: every open of it is seen.
    m_watch = ::inotify_init1(IN_NONBLOCK | IN_CLOEXEC);
    m_watched = m_watch < 0 ? -1 : ::inotify_add_watch(m_watch, name, IN_OPEN | IN_CLOSE);
    if (m_watched < 0)
        m_countLost = true;
}

PseudoTerminal::~PseudoTerminal()
{
    if (m_watch >= 0)
        ::close(m_watch);
    if (m_slave >= 0)
        ::close(m_slave);
    closeMaster();
}

termios PseudoTerminal::slaveSettings() const
{
    // The master end reads the slave end's settings, held open or not.
    termios t{};
    ::tcgetattr(m_master, &t);
    return t;
}

// Translates the output speed of fd into bits per second through the table, since termios speeds
// are codes: B9600 gives 9600. Returns 0 when the settings cannot be read or the code is not
// listed, as with B0.
int lineBaudRate(int fd)
{
    static const struct {
        speed_t code;
        int rate;
    } rates[] = {{B50, 50},         {B75, 75},         {B110, 110},       {B134, 134},
                 {B150, 150},       {B200, 200},       {B300, 300},       {B600, 600},
                 {B1200, 1200},     {B1800, 1800},     {B2400, 2400},     {B4800, 4800},
                 {B9600, 9600},     {B19200, 19200},   {B38400, 38400},   {B57600, 57600},
                 {B115200, 115200}, {B230400, 230400}, {B460800, 460800}, {B921600, 921600}};
    termios t{};
    if (::tcgetattr(fd, &t) != 0)
        return 0;
    const speed_t code = ::cfgetospeed(&t);
    for (const auto &r : rates) {
        if (r.code == code)
            return r.rate;
    }
    return 0;
}

namespace {
enum class Holds { No, Yes, Unknown };

// Whether process pid has a descriptor open on the character device rdev,
// skipping the descriptor skipFd: Unknown when its descriptors cannot be
// read (another user's process, or one that is not dumpable).
Holds holds(int pid, dev_t rdev, int skipFd)
{
    const QByteArray dir = "/proc/" + QByteArray::number(pid) + "/fd";
    DIR *fds = ::opendir(dir.constData());
    if (!fds)
        return errno == ENOENT || errno == ESRCH ? Holds::No : Holds::Unknown;
    Holds found = Holds::No;
    const int own = ::dirfd(fds);
    while (const dirent *entry = ::readdir(fds)) {
        char *end = nullptr;
        const long fd = std::strtol(entry->d_name, &end, 10);
        if (end == entry->d_name || *end != '\0' || fd == own || fd == skipFd)
            continue;
        struct stat st {};
        if (::fstatat(own, entry->d_name, &st, 0) == 0 && S_ISCHR(st.st_mode)
            && st.st_rdev == rdev) {
            found = Holds::Yes;
            break;
        }
    }
    ::closedir(fds);
    return found;
}
} // namespace

PseudoTerminal::Holders PseudoTerminal::scanHolders()
{
    struct stat line {};
    line.st_rdev = m_device;
    if (m_device == 0)
        return Holders::Seen;
    const int self = ::getpid();
    // While a client holds the line this runs on every tick, so the process
    // found last time is asked first and the whole of /proc only once per
    // client.
    if (m_lastHolder > 0
        && holds(m_lastHolder, line.st_rdev, m_lastHolder == self ? m_slave : -1) == Holds::Yes)
        return Holders::Seen;
    DIR *proc = ::opendir("/proc");
    if (!proc)
        return Holders::Seen;
    Holders found = Holders::None;
    while (const dirent *entry = ::readdir(proc)) {
        char *end = nullptr;
        const long pid = std::strtol(entry->d_name, &end, 10);
        if (end == entry->d_name || *end != '\0' || pid <= 0)
            continue;
        const Holds h = holds(int(pid), line.st_rdev, pid == self ? m_slave : -1);
        if (h == Holds::Yes) {
            m_lastHolder = int(pid);
            found = Holders::Seen;
            break;
        }
        if (h == Holds::Unknown)
            found = Holders::Hidden;
    }
    ::closedir(proc);
    return found;
}

bool PseudoTerminal::countOpens()
{
    if (m_watch < 0)
        return true;
    bool closed = false;
    alignas(inotify_event) char events[4096];
    ssize_t n = 0;
    while ((n = ::read(m_watch, events, sizeof events)) > 0) {
        for (const char *at = events; at < events + n;) {
            const auto *event = reinterpret_cast<const inotify_event *>(at);
            at += sizeof(inotify_event) + event->len;
            ++m_events;
            if (event->mask & IN_Q_OVERFLOW) {
                m_countLost = true;
                closed = true;
            }
            if (event->wd != m_watched) // the node of a line replaced since
                continue;
            if (event->mask & IN_OPEN)
                ++m_opens;
            if (event->mask & (IN_CLOSE_WRITE | IN_CLOSE_NOWRITE)) {
                --m_opens;
                closed = true;
            }
        }
    }
    // More closes than opens: opens were merged, and the count says too few.
    if ((n < 0 && errno != EAGAIN && errno != EINTR) || m_opens < 0)
        m_countLost = true;
    return closed;
}

bool PseudoTerminal::hungUp() const
{
    pollfd line{m_master, POLLIN, 0};
    return m_master >= 0 && ::poll(&line, 1, 0) >= 0 && (line.revents & POLLHUP);
}

PseudoTerminal::Line PseudoTerminal::look()
{
    const bool closed = countOpens();
    if (m_slave >= 0) {
        // Only a close can leave the flag with no holder; a flag set while
        // nothing closed is a live client's.
        int exclusive = 0;
        if (!closed || ::ioctl(m_slave, TIOCGEXCL, &exclusive) != 0 || !exclusive)
            return Line::InUse;
        ::close(m_slave);
        m_slave = -1;
    }
    return lookFromOutside();
}

PseudoTerminal::Line PseudoTerminal::lookFromOutside()
{
    // Opens and closes between the first look and the last are seen on the
    // watch (an open is reported before it returns, and before the
    // descriptor can be closed); inotify merging events never makes them
    // none. A few rounds, in case clients come and go meanwhile.
    for (int round = 0; round < 3; ++round) {
        countOpens();
        const long long before = m_events;
        if (!hungUp())
            return Line::InUse; // someone holds a descriptor of the slave end
        int fd = -1;
        {
            const FlagRespected respected;
            fd = ::open(m_slavePath.toLocal8Bit().constData(),
                        O_RDWR | O_NOCTTY | O_NONBLOCK | O_CLOEXEC);
        }
        if (fd >= 0) {
            // Not exclusive when opened: the line is free, and held here
            // again. Whoever opened it since holds it beside this end.
            m_slave = fd;
            return Line::Idle;
        }
        if (errno != EBUSY)
            return Line::InUse; // going away, or not this user's: looked at again later
        // Exclusive; stuck only if no one has held it since the hang-up.
        if (!hungUp())
            return Line::InUse;
        countOpens();
        if (m_watched >= 0 && m_events == before)
            return Line::Stuck;
        // Something opened or closed the line meanwhile; it may be gone again.
    }
    return Line::InUse;
}

bool PseudoTerminal::clientsGone()
{
    countOpens();
    if (m_slave >= 0) {
        ::close(m_slave);
        m_slave = -1;
    }
    return lookFromOutside() != Line::InUse;
}

int PseudoTerminal::unreadByClients() const
{
    int unread = 0;
    if (m_slave >= 0)
        return ::ioctl(m_slave, FIONREAD, &unread) == 0 ? unread : -1;
    return hungUp() ? 0 : -1;
}

bool PseudoTerminal::renew(const std::function<bool(const QString &)> &publish)
{
    termios settings{};
    if (m_master < 0 || ::tcgetattr(m_master, &settings) != 0)
        return false;
    int master = -1;
    int slave = -1;
    char name[256] = {};
    if (!openLine(master, slave, name, &settings))
        return false;
    // Watched before it is published, as the first one was.
    const int watched = ::inotify_add_watch(m_watch, name, IN_OPEN | IN_CLOSE);
    const QString path = QString::fromLocal8Bit(name);
    if (watched < 0 || !publish(path)) {
        if (watched >= 0)
            ::inotify_rm_watch(m_watch, watched);
        ::close(slave);
        ::close(master);
        return false;
    }
    // The new master takes the old one's number, so whatever waits on it
    // goes on waiting, on the new line; the old line goes with it.
    int moved = -1;
    do {
        moved = ::dup3(master, m_master, O_CLOEXEC);
    } while (moved < 0 && (errno == EINTR || errno == EBUSY));
    ::close(master);
    if (moved < 0) {
        // The link names a line that goes now; the next look tries again.
        ::inotify_rm_watch(m_watch, watched);
        ::close(slave);
        return false;
    }
    if (m_slave >= 0)
        ::close(m_slave);
    m_slave = slave;
    m_slavePath = path;
    m_device = deviceOf(slave);
    if (m_watched >= 0)
        ::inotify_rm_watch(m_watch, m_watched);
    m_watched = watched;
    m_opens = 0;
    m_countLost = false;
    m_lastHolder = 0;
    return true;
}

bool PseudoTerminal::releaseUnheldExclusive()
{
    countOpens();
    int exclusive = 0;
    if (m_slave < 0 || ::ioctl(m_slave, TIOCGEXCL, &exclusive) != 0 || !exclusive)
        return false;
    const Holders seen = scanHolders();
    if (seen == Holders::Seen)
        return false;
    if (seen == Holders::Hidden && (m_countLost || m_opens > 0))
        return false; // a process /proc cannot show may hold it
    if (seen == Holders::None) {
        // Every process was read and none holds the line: a count above
        // zero had closes merged (inotify merges an event with the same one
        // unread before it), so it starts again from here.
        m_opens = 0;
        m_countLost = false;
    }
    m_lastHolder = 0;
    return ::ioctl(m_slave, TIOCNXCL) == 0;
}

// Resetting to -1 makes a repeat call harmless: after a hang-up the destructor calls this again,
// and the old number could by then belong to another file.
void PseudoTerminal::closeMaster()
{
    if (m_master >= 0)
        ::close(m_master);
    m_master = -1;
}

} // namespace sim
