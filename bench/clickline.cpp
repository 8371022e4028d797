// SPDX-FileCopyrightText: 2026 the alarm-tester authors
//
// SPDX-License-Identifier: MIT

#include "clickline.h"

#include <QComboBox>
#include <QCoreApplication>
#include <QGroupBox>
#include <QPushButton>
#include <QTimer>
#include <QWindow>
#include <chrono>
#include <cstdio>
#include <poll.h>
#include <unistd.h>

#include "figures.h"

namespace bench {

void QuietPrompter::serialError(QWidget *, const QString &message)
{
    std::fprintf(stderr, "serial error: %s\n", qPrintable(message));
}

void QuietPrompter::storageWarning(QWidget *, const QString &message)
{
    std::fprintf(stderr, "storage: %s\n", qPrintable(message));
}

// Links port 1 to the pseudo-terminal before the window is made, then works the controls as a user
// would: COM1, 115200, Com_Open. True means that the port is open and Frm_Cmd_02 is showing.
bool Bench::open()
{
    if (!links.isValid() || !line.isValid() || !links.link(1, line.slavePath()))
        return false;
    window = std::make_unique<ui::MainWindow>(std::make_unique<QuietPrompter>());
    window->setEndProgram([] {});
    window->show();
    // The wait for exposure is bounded at 200 passes; after that the opening goes on either way,
    // and the last line decides the result.
    for (int i = 0; i < 200 && !(window->windowHandle() && window->windowHandle()->isExposed());
         ++i) {
        QCoreApplication::processEvents(QEventLoop::AllEvents, 10);
    }
    ui::Controls &c = window->controls();
    c.Combo_CKH->setCurrentIndex(c.Combo_CKH->findText(QStringLiteral("COM1")));
    c.Combo_BTL->setCurrentIndex(c.Combo_BTL->findText(QStringLiteral("115200")));
    c.Com_Open->click();
    QCoreApplication::processEvents();
    return window->MSComm1().portOpen() && c.Frm_Cmd_02->isVisible();
}

// The thread starts here, so m_thread must stay the last member declared: run() uses the atomics
// at once.
Arrivals::Arrivals(int fd) : m_fd(fd), m_thread([this] { run(); }) {}

Arrivals::~Arrivals()
{
    m_stop = true;
    m_thread.join();
}

// Call it before the bytes can be sent, as the counters restart from zero. The loop must outlive
// this object or be replaced, since run() keeps its pointer.
void Arrivals::expect(long long count, QEventLoop *loop)
{
    m_first = 0;
    m_count = 0;
    m_expect = count;
    m_loop.store(loop);
}

void Arrivals::run()
{
    char buffer[4096];
    while (!m_stop) {
        pollfd p{m_fd, POLLIN, 0};
        // The 20 ms limit lets the thread see m_stop on a silent line, so the destructor's join
        // does not hang.
        if (::poll(&p, 1, 20) <= 0 || !(p.revents & POLLIN))
            continue;
        // The time is taken before the read, so copying the bytes is not counted.
        const long long t = nowNs();
        const ssize_t n = ::read(m_fd, buffer, sizeof buffer);
        if (n <= 0)
            continue;
        long long none = 0;
        // Stores the time only while m_first is 0, so later chunks leave the first arrival alone.
        m_first.compare_exchange_strong(none, t);
        const long long before = m_count.fetch_add(n);
        // True just for the read that crosses the mark: with 8 expected and reads of 5 and 3, the
        // second goes from 5 to 8 and quits the loop. The quit is queued because the loop belongs
        // to another thread, and one sent before exec() starts is still delivered inside it.
        if (before < m_expect && before + n >= m_expect) {
            if (QEventLoop *loop = m_loop.load())
                QMetaObject::invokeMethod(loop, "quit", Qt::QueuedConnection);
        }
    }
}

void settle()
{
    // Several passes with short sleeps pick up events that earlier events or the serial line cause
    // a little later.
    for (int i = 0; i < 3; ++i) {
        QCoreApplication::processEvents();
        std::this_thread::sleep_for(std::chrono::microseconds(500));
    }
}

std::vector<double> rawWriteTimes(long long length, int count)
{
    std::vector<double> times;
    PtyLine other;
    QEventLoop loop;
    QTimer giveUp;
    giveUp.setSingleShot(true);
    QObject::connect(&giveUp, &QTimer::timeout, &loop, &QEventLoop::quit);
    // Declared after loop, so its thread is joined before the loop is destroyed.
    Arrivals arrivals(other.master());
    const QByteArray frame(static_cast<qsizetype>(length), '\x55');
    for (int i = 0; i < count; ++i) {
        settle();
        // Waiting for the full length keeps the tail of one frame out of the next sample, though
        // only the first byte is timed.
        arrivals.expect(length, &loop);
        const long long startNs = nowNs();
        if (::write(other.slave(), frame.constData(), static_cast<size_t>(frame.size()))
            != frame.size())
            return {};
        giveUp.start(2000);
        loop.exec();
        giveUp.stop();
        if (!arrivals.firstNs())
            return {};
        times.push_back(ms(arrivals.firstNs() - startNs));
    }
    return times;
}

} // namespace bench
