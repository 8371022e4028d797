// SPDX-FileCopyrightText: 2026 the alarm-tester authors
//
// SPDX-License-Identifier: MIT

#include "largetext.h"

#include <QApplication>
#include <QClipboard>
#include <QElapsedTimer>
#include <QKeyEvent>
#include <QMimeData>
#include <QMouseEvent>
#include <QTimer>
#include <QWindow>
#include <algorithm>
#include <cstdio>
#include <functional>
#include <vector>

#include "figures.h"
#include "stalls.h"
#include "ui/receivebox/receivebox.h"

namespace bench {
namespace {

// Measures how the receive box copes with text from 64 MiB up to 4 GiB, and prints resident
// memory, event-loop gaps and paste cost. reportLargeText first grows one text step by step
// through receiveInto, then has selectAndCopy refill the box and post synthetic mouse and key
// events to it. longestGap times these while running the event loop itself, so everything belongs
// on the GUI thread of a live application.
constexpr qint64 kMiB = qint64(1) << 20;

// Fills 64 KiB from a linear congruential generator, so a seed gives the same bytes on each run.
QByteArray piece(quint32 seed)
{
    QByteArray bytes(64 * 1024, Qt::Uninitialized);
    quint32 x = seed;
    for (char &b : bytes) {
        x = x * 1664525u + 1013904223u;
        // The top byte is kept because the low bits repeat after short cycles; the lowest merely
        // alternates.
        b = static_cast<char>(x >> 24);
    }
    return bytes;
}

// The longest gap between ticks of a 1 ms timer while action runs and for
// a while after it, in ms.
double longestGap(const std::function<void()> &action)
{
    TickGaps ticks;
    QObject context;
    ticks.start();
    // Started from the event loop once the ticks are running, so an action that blocks holds up
    // the timer and shows as a gap. Events it only posts are handled in the loop below.
    QTimer::singleShot(5, &context, action);
    QElapsedTimer wait;
    wait.start();
    while (wait.elapsed() < 150)
        QCoreApplication::processEvents(QEventLoop::AllEvents, 5);
    return ticks.longestMs();
}

// Qt deletes a posted event after delivery, so event must come from new.
void post(QWidget *to, QEvent *event)
{
    QCoreApplication::postEvent(to, event);
}

void doubleClick(ui::ReceiveBox &box)
{
    const QPointF at(box.width() / 2.0, box.height() / 2.0);
    const QPointF global = box.mapToGlobal(at);
    using T = QEvent::Type;
    // The second press of a double click arrives as MouseButtonDblClick, not as another
    // MouseButtonPress.
    for (T type : {T::MouseButtonPress, T::MouseButtonRelease, T::MouseButtonDblClick,
                   T::MouseButtonRelease}) {
        const bool down = type != T::MouseButtonRelease;
        post(&box,
             new QMouseEvent(type, at, global, Qt::LeftButton, down ? Qt::LeftButton : Qt::NoButton,
                             Qt::NoModifier));
    }
}

void ctrlKey(ui::ReceiveBox &box, Qt::Key key)
{
    post(&box, new QKeyEvent(QEvent::KeyPress, key, Qt::ControlModifier));
    post(&box, new QKeyEvent(QEvent::KeyRelease, key, Qt::ControlModifier));
}

void selectAndCopy(ui::ReceiveBox &box, qint64 size)
{
    box.clearText();
    receiveInto(box, size);
    box.setFocus();
    box.setCursorPosition(box.length() / 2);
    // Taken with the text already in place, so the figures count what selecting and copying add,
    // summed from step to step.
    const long before = residentKiB();
    struct Step {
        const char *name;
        std::function<void()> act;
    };
    // The order matters: Ctrl+C copies what Ctrl+A selected, and the check after the loop needs
    // that selection still there.
    const std::vector<Step> steps = {{"double-click", [&] { doubleClick(box); }},
                                     {"Ctrl+A", [&] { ctrlKey(box, Qt::Key_A); }},
                                     {"Ctrl+C", [&] { ctrlKey(box, Qt::Key_C); }}};
    for (const Step &s : steps) {
        const double gap = longestGap(s.act);
        std::printf("   %5lld MiB  %-13s longest gap %7.2f ms, memory added %6ld KiB\n",
                    static_cast<long long>(size / kMiB), s.name, gap, residentKiB() - before);
    }
    const bool whole = box.selectionLength() == box.length();
    QElapsedTimer paste;
    paste.start();
    const QByteArray pasted =
        QGuiApplication::clipboard()->mimeData()->data(QStringLiteral("text/plain"));
    // pasted is still alive here, so the memory figure includes it. Its length is compared with
    // the box, not its content.
    std::printf("   %5lld MiB  paste (text/plain asked for): %lld bytes in %.0f ms, "
                "memory added %ld KiB; whole text selected: %s\n",
                static_cast<long long>(size / kMiB), static_cast<long long>(pasted.size()),
                double(paste.nsecsElapsed()) / 1e6, residentKiB() - before,
                whole && pasted.size() == box.length() ? "yes" : "NO");
}

} // namespace

void receiveInto(ui::ReceiveBox &box, qint64 count)
{
    static const QByteArray bytes[2] = {piece(1), piece(2)};
    for (qint64 done = 0, k = 0; done < count; ++k) {
        // The last piece may be short: 100 KiB goes in as 65536 and then 36864 bytes.
        const qint64 take = std::min<qint64>(bytes[0].size(), count - done);
        box.appendBytes(QByteArrayView(bytes[k & 1]).first(take));
        done += take;
        // Runs the event loop after the first piece and then after each further 4 MiB.
        if (k % 64 == 0)
            QCoreApplication::processEvents();
    }
    QCoreApplication::processEvents();
}

void reportLargeText(ui::ReceiveBox &box, bool quick)
{
    std::printf("6. Resident memory while the receive text grows (received bytes appended "
                "to Rev_Data)\n");
    box.clearText();
    QCoreApplication::processEvents();
    const std::vector<qint64> sizes = quick
        ? std::vector<qint64>{64 * kMiB, 256 * kMiB, 1024 * kMiB}
        : std::vector<qint64>{64 * kMiB, 1024 * kMiB, 4096 * kMiB};
    long first = 0;
    qint64 have = 0;
    for (qint64 size : sizes) {
        QElapsedTimer t;
        t.start();
        // Only the difference is appended, in a quick run 64, 192 and 768 MiB, so the seconds
        // printed cover that step alone.
        receiveInto(box, size - have);
        have = size;
        const long rss = residentKiB();
        if (!first)
            first = rss;
        std::printf("   %5lld MiB received: resident %7ld KiB (%.2fx the first), storage %.4f "
                    "bytes per byte, %.1f s to append\n",
                    static_cast<long long>(size / kMiB), rss, double(rss) / double(first),
                    double(box.storageBytes()) / double(size), double(t.nsecsElapsed()) / 1e9);
    }
    QElapsedTimer clear;
    clear.start();
    box.clearText();
    std::printf("   clearing %lld MiB: %.3f ms\n\n", static_cast<long long>(have / kMiB),
                double(clear.nsecsElapsed()) / 1e6);

    std::printf("7. Selecting and copying (platform clipboard: %s, primary selection %s)\n",
                qPrintable(QGuiApplication::platformName()),
                QGuiApplication::clipboard()->supportsSelection() ? "yes" : "no");
    for (qint64 size : {64 * kMiB, 512 * kMiB})
        selectAndCopy(box, size);
    QGuiApplication::clipboard()->clear();
    box.clearText();
    std::printf("\n");
}

} // namespace bench
