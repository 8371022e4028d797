// SPDX-FileCopyrightText: 2026 the alarm-tester authors
//
// SPDX-License-Identifier: MIT

// The window on a benchmark line, ready for clicks: the real window opened
// on a pseudo-terminal through its Com_Open button, a reader that notes when
// bytes reach the far end, and raw writes to compare with.
#pragma once

#include <QEventLoop>
#include <atomic>
#include <climits>
#include <memory>
#include <thread>
#include <vector>

#include "ptyline.h"
#include "ui/mainwindow.h"
#include "ui/prompter.h"

namespace bench {

// Answers every question with yes and prints serial errors.
class QuietPrompter : public ui::Prompter
{
public:
    bool confirm(QWidget *, const QString &) override { return true; }
    void serialError(QWidget *, const QString &message) override;
    void storageWarning(QWidget *, const QString &message) override;
};

struct Bench {
    explicit Bench(PortLinks &portLinks) : links(portLinks) {}
    PortLinks &links; // made before the window: its port map reads them
    PtyLine line;
    std::unique_ptr<ui::MainWindow> window;

    // Shows the window and opens COM1 at 115200 baud with Com_Open.
    bool open();
};

// Notes when bytes arrive at a master end, on its own thread.
class Arrivals
{
public:
    explicit Arrivals(int fd);
    ~Arrivals();
    // Quits loop once count bytes have come since this call.
    void expect(long long count, QEventLoop *loop);
    long long firstNs() const { return m_first.load(); }
    long long count() const { return m_count.load(); }

private:
    void run();

    int m_fd;
    std::atomic<bool> m_stop{false};
    std::atomic<long long> m_first{0};
    std::atomic<long long> m_count{0};
    std::atomic<long long> m_expect{LLONG_MAX};
    std::atomic<QEventLoop *> m_loop{nullptr};
    std::thread m_thread;
};

// Lets the window finish whatever the last click started.
void settle();

// Milliseconds from a write of length bytes straight onto a fresh
// pseudo-terminal to their first byte at its far end, count times; empty if
// a write failed.
std::vector<double> rawWriteTimes(long long length, int count);

} // namespace bench
