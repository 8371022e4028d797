#include "support/pty.h"

#include <QCoreApplication>
#include <QDeadlineTimer>
#include <QDir>
#include <QFile>
#include <QThread>
#include <cerrno>
#include <fcntl.h>
#include <poll.h>
#include <pty.h>
#include <sys/resource.h>
#include <unistd.h>

namespace testsupport {

Pty::Pty()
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
    m_slavePath = QString::fromLocal8Bit(name);
}

Pty::~Pty()
{
    if (m_slave >= 0)
        ::close(m_slave);
    hangUp();
}

void Pty::write(const QByteArray &bytes)
{
    qsizetype done = 0;
    while (done < bytes.size()) {
        const ssize_t n = ::write(m_master, bytes.constData() + done, bytes.size() - done);
        if (n > 0) {
            done += n;
        } else if (n < 0 && errno == EAGAIN) {
            pollfd p{m_master, POLLOUT, 0};
            ::poll(&p, 1, 10);
            QCoreApplication::processEvents();
        } else if (n < 0 && errno != EINTR) {
            return;
        }
    }
}

namespace {
void drain(int fd, QByteArray &out)
{
    char buffer[4096];
    for (;;) {
        const ssize_t n = ::read(fd, buffer, sizeof buffer);
        if (n <= 0)
            return;
        out.append(buffer, n);
    }
}
} // namespace

QByteArray Pty::readUntilQuiet(int quietMs, int maxMs)
{
    QByteArray got;
    QDeadlineTimer total(maxMs);
    QDeadlineTimer quiet(quietMs);
    while (!total.hasExpired() && !quiet.hasExpired()) {
        QCoreApplication::processEvents();
        const qsizetype before = got.size();
        drain(m_master, got);
        if (got.size() != before)
            quiet.setRemainingTime(quietMs);
        else
            QThread::msleep(1);
    }
    return got;
}

QByteArray Pty::readAtLeast(int n, int maxMs)
{
    QByteArray got;
    QDeadlineTimer total(maxMs);
    while (got.size() < n && !total.hasExpired()) {
        QCoreApplication::processEvents();
        const qsizetype before = got.size();
        drain(m_master, got);
        if (got.size() == before)
            QThread::msleep(1);
    }
    return got;
}

termios Pty::slaveSettings() const
{
    termios t{};
    ::tcgetattr(m_slave, &t);
    return t;
}

void Pty::hangUp()
{
    if (m_master >= 0)
        ::close(m_master);
    m_master = -1;
}

void spin(int ms)
{
    QDeadlineTimer deadline(ms);
    while (!deadline.hasExpired()) {
        QCoreApplication::processEvents(QEventLoop::AllEvents, 5);
        QThread::msleep(1);
    }
}

double cpuSeconds()
{
    rusage usage{};
    ::getrusage(RUSAGE_SELF, &usage);
    return usage.ru_utime.tv_sec + usage.ru_stime.tv_sec +
           (usage.ru_utime.tv_usec + usage.ru_stime.tv_usec) / 1e6;
}

PortLinks::PortLinks()
{
    m_hadPrevious = qEnvironmentVariableIsSet("XDG_RUNTIME_DIR");
    m_previous = qgetenv("XDG_RUNTIME_DIR");
    QFile::setPermissions(m_root.path(), QFileDevice::ReadOwner | QFileDevice::WriteOwner |
                                             QFileDevice::ExeOwner);
    m_ports = m_root.path() + QStringLiteral("/alarm-tester/ports");
    QDir().mkpath(m_ports);
    QFile::setPermissions(m_ports, QFileDevice::ReadOwner | QFileDevice::WriteOwner |
                                       QFileDevice::ExeOwner);
    qputenv("XDG_RUNTIME_DIR", QFile::encodeName(m_root.path()));
}

PortLinks::~PortLinks()
{
    if (m_hadPrevious)
        qputenv("XDG_RUNTIME_DIR", m_previous);
    else
        qunsetenv("XDG_RUNTIME_DIR");
}

bool PortLinks::link(int port, const QString &target)
{
    const QString path = m_ports + QStringLiteral("/COM%1").arg(port);
    QFile::remove(path);
    return QFile::link(target, path);
}

} // namespace testsupport
