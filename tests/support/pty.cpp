// SPDX-FileCopyrightText: 2026 the alarm-tester authors
//
// SPDX-License-Identifier: MIT

#include "support/pty.h"

#include <QAbstractEventDispatcher>
#include <QCoreApplication>
#include <QDeadlineTimer>
#include <QEventLoop>
#include <QThread>
#include <QTimer>
#include <cerrno>
#include <fcntl.h>
#include <poll.h>
#include <unistd.h>

namespace testsupport {

void Pty::write(const QByteArray &bytes)
{
    qsizetype done = 0;
    while (done < bytes.size()) {
        const ssize_t n = ::write(master(), bytes.constData() + done, bytes.size() - done);
        if (n > 0) {
            done += n;
        } else if (n < 0 && errno == EAGAIN) {
            pollfd p{master(), POLLOUT, 0};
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
        drain(master(), got);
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
        drain(master(), got);
        if (got.size() == before)
            QThread::msleep(1);
    }
    return got;
}

void spin(int ms)
{
    QDeadlineTimer deadline(ms);
    while (!deadline.hasExpired()) {
        QCoreApplication::processEvents(QEventLoop::AllEvents, 5);
        QThread::msleep(1);
    }
}

int wakeUpsWhileIdle(int ms)
{
    int wakeUps = 0;
    QEventLoop loop;
    QTimer::singleShot(ms, &loop, &QEventLoop::quit);
    const QMetaObject::Connection counting =
        QObject::connect(QAbstractEventDispatcher::instance(), &QAbstractEventDispatcher::awake,
                         &loop, [&wakeUps] { ++wakeUps; });
    loop.exec();
    QObject::disconnect(counting);
    return wakeUps;
}

} // namespace testsupport
