// SPDX-FileCopyrightText: 2026 the alarm-tester authors
//
// SPDX-License-Identifier: MIT

#include "sim/pseudoterminal.h"

#include <QByteArray>
#include <cstdlib>
#include <dirent.h>
#include <fcntl.h>
#include <pty.h>
#include <sys/ioctl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace sim {

// Opens the pair and prepares both ends before anyone can learn the slave's path. If openpty
// fails, both descriptors are -1, the value that the destructor, closeMaster() and
// releaseUnheldExclusive() test for.
PseudoTerminal::PseudoTerminal()
{
    char name[256] = {};
    if (::openpty(&m_master, &m_slave, name, nullptr, nullptr) != 0) {
        m_master = m_slave = -1;
        return;
    }
    // Raw mode stops the terminal layer from echoing, buffering by line or translating bytes, so
    // binary frames pass unchanged. Only the master is made non-blocking.
    termios raw{};
    ::tcgetattr(m_slave, &raw);
    ::cfmakeraw(&raw);
    ::tcsetattr(m_slave, TCSANOW, &raw);
    ::fcntl(m_master, F_SETFL, ::fcntl(m_master, F_GETFL) | O_NONBLOCK);
    ::fcntl(m_master, F_SETFD, FD_CLOEXEC);
    ::fcntl(m_slave, F_SETFD, FD_CLOEXEC);
    m_slavePath = QString::fromLocal8Bit(name);
}

PseudoTerminal::~PseudoTerminal()
{
    if (m_slave >= 0)
        ::close(m_slave);
    closeMaster();
}

termios PseudoTerminal::slaveSettings() const
{
    // Zeroed first, so a failed tcgetattr yields an all-zero structure rather than stale stack
    // contents.
    termios t{};
    ::tcgetattr(m_slave, &t);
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
// Whether process pid has a descriptor open on the character device rdev,
// skipping the descriptor skipFd. A process whose descriptors cannot be read
// (gone, or another user's) counts as holding none.
bool holds(int pid, dev_t rdev, int skipFd)
{
    const QByteArray dir = "/proc/" + QByteArray::number(pid) + "/fd";
    DIR *fds = ::opendir(dir.constData());
    if (!fds)
        return false;
    bool found = false;
    const int own = ::dirfd(fds);
    while (const dirent *entry = ::readdir(fds)) {
        char *end = nullptr;
        const long fd = std::strtol(entry->d_name, &end, 10);
        if (end == entry->d_name || *end != '\0' || fd == own || fd == skipFd)
            continue;
        struct stat st {};
        // With flags 0 the /proc entry is followed to the open file itself. Comparing device
        // numbers finds the line whatever path it was opened by.
        if (::fstatat(own, entry->d_name, &st, 0) == 0 && S_ISCHR(st.st_mode)
            && st.st_rdev == rdev) {
            found = true;
            break;
        }
    }
    ::closedir(fds);
    return found;
}
} // namespace

// Errs towards true: if the line or /proc cannot be examined, it counts as held and the exclusive
// mark stays. In this process only m_slave is skipped, so a second descriptor here on the same
// line counts as a holder.
bool PseudoTerminal::slaveHeldElsewhere()
{
    struct stat line {};
    if (::fstat(m_slave, &line) != 0)
        return true;
    const int self = ::getpid();
    // While a client holds the line this runs on every tick, so the process
    // found last time is asked first and the whole of /proc only once per
    // client.
    if (m_lastHolder > 0 && holds(m_lastHolder, line.st_rdev, m_lastHolder == self ? m_slave : -1))
        return true;
    DIR *proc = ::opendir("/proc");
    if (!proc)
        return true;
    bool found = false;
    while (const dirent *entry = ::readdir(proc)) {
        char *end = nullptr;
        const long pid = std::strtol(entry->d_name, &end, 10);
        // Only wholly numeric names are processes: "1234" passes, "meminfo" does not.
        if (end == entry->d_name || *end != '\0' || pid <= 0)
            continue;
        if (holds(int(pid), line.st_rdev, pid == self ? m_slave : -1)) {
            m_lastHolder = int(pid);
            found = true;
            break;
        }
    }
    ::closedir(proc);
    return found;
}

// True only when a hold was set and has now been cleared. The flag is read first, so /proc is
// searched only while the line is exclusive.
bool PseudoTerminal::releaseUnheldExclusive()
{
    int exclusive = 0;
    if (m_slave < 0 || ::ioctl(m_slave, TIOCGEXCL, &exclusive) != 0 || !exclusive)
        return false;
    if (slaveHeldElsewhere())
        return false;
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
