#include "ptyline.h"

#include <QDir>
#include <QFile>
#include <cerrno>
#include <ctime>
#include <fcntl.h>
#include <poll.h>
#include <pty.h>
#include <termios.h>
#include <unistd.h>

namespace bench {

long long nowNs()
{
    timespec t{};
    ::clock_gettime(CLOCK_MONOTONIC, &t);
    return static_cast<long long>(t.tv_sec) * 1000000000LL + t.tv_nsec;
}

PtyLine::PtyLine()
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
}

PtyLine::~PtyLine()
{
    if (m_slave >= 0)
        ::close(m_slave);
    if (m_master >= 0)
        ::close(m_master);
}

long long PtyLine::writeAll(const char *data, long long n, const std::atomic<bool> &stop)
{
    long long done = 0;
    while (done < n && !stop.load(std::memory_order_relaxed)) {
        const ssize_t w = ::write(m_master, data + done, static_cast<size_t>(n - done));
        if (w > 0) {
            done += w;
        } else if (w < 0 && errno == EAGAIN) {
            pollfd p{m_master, POLLOUT, 0};
            ::poll(&p, 1, 10);
        } else if (w < 0 && errno != EINTR) {
            break;
        }
    }
    return done;
}

long long PtyLine::drain()
{
    long long total = 0;
    char buffer[4096];
    for (;;) {
        const ssize_t n = ::read(m_master, buffer, sizeof buffer);
        if (n <= 0)
            return total;
        total += n;
    }
}

PortLinks::PortLinks()
{
    QFile::setPermissions(m_root.path(), QFileDevice::ReadOwner | QFileDevice::WriteOwner |
                                             QFileDevice::ExeOwner);
    m_ports = m_root.path() + QStringLiteral("/alarm-tester/ports");
    QDir().mkpath(m_ports);
    QFile::setPermissions(m_ports, QFileDevice::ReadOwner | QFileDevice::WriteOwner |
                                       QFileDevice::ExeOwner);
    qputenv("XDG_RUNTIME_DIR", QFile::encodeName(m_root.path()));
}

bool PortLinks::link(int port, const QString &target)
{
    const QString path = m_ports + QStringLiteral("/COM%1").arg(port);
    QFile::remove(path);
    return QFile::link(target, path);
}

} // namespace bench
