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

// Returns once the line has taken every byte, which can be before the port has read them. There is
// no time limit: a full line that nobody empties keeps it here.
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
            // The port under test may live in this thread, so its reads, which make room on the
            // line, happen only if events run here.
            QCoreApplication::processEvents();
        } else if (n < 0 && errno != EINTR) {
            // On an error other than a full line or an interrupted call, the remaining bytes are
            // dropped without a report.
            return;
        }
    }
}

namespace {
// Appends all that is there now. The descriptor must be non-blocking, or the read after the last
// byte would wait. End of file and errors end it just like an empty line.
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
    // Quiet counts from the call, so a silent line returns after quietMs. With 100, bytes seen at
    // 80 ms move the end to 180 ms.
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

QByteArray Pty::readSentSoFar(int maxMs)
{
    // No CR or LF, which a port's output settings could change.
    static const QByteArray probe = QByteArray::fromHex("7E00E5A1C0DE00F1E2D3C4B5A6978877");
    QByteArray got;
    qsizetype probeSent = 0;
    QDeadlineTimer total(maxMs);
    while (!got.endsWith(probe) && !total.hasExpired()) {
        if (probeSent < probe.size()) {
            // Not blocking on a full line: what fills it is read below.
            const int flags = ::fcntl(slave(), F_GETFL);
            ::fcntl(slave(), F_SETFL, flags | O_NONBLOCK);
            // A nearly full line may take only part of the probe: after 10 of its 16 bytes, the
            // next pass sends the last 6.
            const ssize_t n =
                ::write(slave(), probe.constData() + probeSent, probe.size() - probeSent);
            ::fcntl(slave(), F_SETFL, flags);
            if (n > 0)
                probeSent += n;
        }
        QCoreApplication::processEvents();
        const qsizetype before = got.size();
        drain(master(), got);
        if (got.size() == before) {
            pollfd p{master(), POLLIN, 0};
            ::poll(&p, 1, 10);
        }
    }
    if (!got.endsWith(probe))
        return got + kNoProbe;
    got.chop(probe.size());
    return got;
}

// May return more than n bytes, as each drain takes all there is, or fewer when time runs out.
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
    // Counts only this thread's dispatcher, and the wake-up for the closing timer is included.
    const QMetaObject::Connection counting =
        QObject::connect(QAbstractEventDispatcher::instance(), &QAbstractEventDispatcher::awake,
                         &loop, [&wakeUps] { ++wakeUps; });
    loop.exec();
    QObject::disconnect(counting);
    return wakeUps;
}

} // namespace testsupport
