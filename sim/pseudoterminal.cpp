// SPDX-FileCopyrightText: 2026 the alarm-tester authors
//
// SPDX-License-Identifier: MIT

#include "sim/pseudoterminal.h"

#include <QByteArray>
#include <cerrno>
#include <cstdlib>
#include <dirent.h>
#include <fcntl.h>
#include <pty.h>
#include <sys/inotify.h>
#include <sys/ioctl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace sim {

PseudoTerminal::PseudoTerminal()
{
    char name[256] = {};
    if (::openpty(&m_master, &m_slave, name, nullptr, nullptr) != 0) {
        m_master = m_slave = -1;
        return;
    }
    termios raw{};
    ::tcgetattr(m_slave, &raw);
    ::cfmakeraw(&raw);
    ::tcsetattr(m_slave, TCSANOW, &raw);
    ::fcntl(m_master, F_SETFL, ::fcntl(m_master, F_GETFL) | O_NONBLOCK);
    ::fcntl(m_master, F_SETFD, FD_CLOEXEC);
    ::fcntl(m_slave, F_SETFD, FD_CLOEXEC);
    m_slavePath = QString::fromLocal8Bit(name);
    // Before anyone else can know the node: every open of it is counted.
    m_watch = ::inotify_init1(IN_NONBLOCK | IN_CLOEXEC);
    if (m_watch < 0 || ::inotify_add_watch(m_watch, name, IN_OPEN | IN_CLOSE) < 0)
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
    termios t{};
    ::tcgetattr(m_slave, &t);
    return t;
}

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
    if (::fstat(m_slave, &line) != 0)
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

void PseudoTerminal::countOpens()
{
    if (m_countLost)
        return;
    alignas(inotify_event) char events[4096];
    ssize_t n = 0;
    while ((n = ::read(m_watch, events, sizeof events)) > 0) {
        for (const char *at = events; at < events + n;) {
            const auto *event = reinterpret_cast<const inotify_event *>(at);
            if (event->mask & IN_Q_OVERFLOW)
                m_countLost = true;
            if (event->mask & IN_OPEN)
                ++m_opens;
            if (event->mask & (IN_CLOSE_WRITE | IN_CLOSE_NOWRITE))
                --m_opens;
            at += sizeof(inotify_event) + event->len;
        }
    }
    // More closes than opens: opens were merged, and the count says too few.
    if ((n < 0 && errno != EAGAIN && errno != EINTR) || m_opens < 0)
        m_countLost = true;
}

bool PseudoTerminal::clientsGone()
{
    countOpens();
    return m_watch >= 0 && !m_countLost && m_opens == 0;
}

bool PseudoTerminal::releaseUnheldExclusive()
{
    // The count is kept up on every tick, the flag set or not.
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

void PseudoTerminal::closeMaster()
{
    if (m_master >= 0)
        ::close(m_master);
    m_master = -1;
}

} // namespace sim
