// SPDX-FileCopyrightText: 2026 the alarm-tester authors
//
// SPDX-License-Identifier: MIT

#include "accessibleflood.h"

#include <QAccessible>
#include <QCoreApplication>
#include <QDeadlineTimer>
#include <algorithm>
#include <cstdio>
#include <vector>

#include "figures.h"
#include "ui/receivebox/receivebox.h"
#include "ui/receivebox/receiveboxaccessible.h"

namespace bench {
namespace {

// 115200 baud, 8N1: ten bits a byte.
constexpr double kLineRate = 115200.0 / 10.0;

// What the listening tool heard; an update handler is a plain function.
struct Heard {
    long long events = 0;
    long long inserts = 0;
    long long toldTo = 0;  // where the last insertion ended; 0 after a clear
    long long longest = 0; // the most characters one event carried
};
Heard g_heard;
const QObject *g_box = nullptr; // the box listened to; other boxes are not counted

// Runs inside Qt's accessibility notification for each event. It adds to g_heard only, and
// reportAccessibleFlood clears that before a run and reads it afterwards.
void countEvent(QAccessibleEvent *event)
{
    if (event->object() != g_box)
        return;
    ++g_heard.events;
    if (event->type() == QAccessible::TextRemoved) {
        // Any removal puts the position back to 0, whichever range it covered, so the text that
        // follows has to be announced before the count can reach the box's length again.
        g_heard.toldTo = 0;
        g_heard.longest = std::max<long long>(
            g_heard.longest,
            static_cast<QAccessibleTextRemoveEvent *>(event)->textRemoved().size());
    }
    if (event->type() == QAccessible::TextInserted) {
        ++g_heard.inserts;
        const auto *inserted = static_cast<QAccessibleTextInsertEvent *>(event);
        // An insertion of 500 characters at position 1000 leaves 1500 here. The last insertion
        // decides the value; the lengths are not summed.
        g_heard.toldTo = inserted->changePosition() + inserted->textInserted().size();
        g_heard.longest = std::max<long long>(g_heard.longest, inserted->textInserted().size());
    }
}

} // namespace

double reportAccessibleFlood(ui::ReceiveBox &box,
                             const std::function<double(qsizetype, quint32)> &flood, bool quick)
{
    // Set before the handler goes in, so the first event already finds its box. countEvent only
    // compares this pointer and does not dereference it.
    g_box = &box;
    QAccessible::setActive(true);
    // Kept to be put back at the end; countEvent does not pass events on to it.
    const QAccessible::UpdateHandler previous = QAccessible::installUpdateHandler(countEvent);
    long long frames = 0;
    // The lambda holds a reference to the local frames, so this connection must be cut before the
    // function returns.
    const QMetaObject::Connection counting =
        QObject::connect(&box, &ui::ReceiveBox::painted, &box, [&frames] { ++frames; });

    std::printf("1b. Receive throughput with an assistive tool listening (platform bridge %s;\n"
                "    an update handler counts Rev_Data's announcements)\n",
                QAccessible::isActive() ? "active" : "absent, handler called directly");
    std::printf("   %9s %5s %10s %12s %13s %8s %9s %12s %8s\n", "bytes", "runs", "seconds",
                "bytes/s", "x line rate", "frames", "inserts", "all events", "longest");
    double slowest = 0;
    bool allWhole = true;
    struct Size {
        qsizetype bytes;
        int runs;
    };
    const std::vector<Size> sizes = quick ? std::vector<Size>{{1 << 20, 1}, {4 << 20, 1}}
                                          : std::vector<Size>{{1 << 20, 5}, {4 << 20, 3}};
    for (const Size &s : sizes) {
        std::vector<double> seconds;
        Heard heard;
        long long runFrames = 0;
        for (int r = 0; r < s.runs; ++r) {
            // Cleared for each run, or the position left by the last one could end the wait below
            // too early.
            g_heard = {};
            frames = 0;
            const double sec = flood(s.bytes, static_cast<quint32>(200 + r));
            // The end of the text must be told, by events of bounded size;
            // the last go out with the frame after the flood's end.
            QDeadlineTimer told(1000);
            // Each pass handles events for up to 5 ms, until the told position reaches the box's
            // length or the second is up. A failed flood, with negative seconds, is not waited
            // for.
            while (sec > 0 && g_heard.toldTo < box.length() && !told.hasExpired())
                QCoreApplication::processEvents(QEventLoop::AllEvents, 5);
            // The position must equal the length exactly: one that overshoots it fails the run
            // too.
            const bool whole = sec > 0 && g_heard.toldTo == box.length()
                && g_heard.longest <= ui::ReceiveBoxAnnouncer::kMostCharactersTold;
            allWhole = allWhole && whole;
            if (!whole)
                continue;
            seconds.push_back(sec);
            heard.events = std::max(heard.events, g_heard.events);
            heard.inserts = std::max(heard.inserts, g_heard.inserts);
            heard.longest = std::max(heard.longest, g_heard.longest);
            runFrames = std::max(runFrames, frames);
        }
        // With no whole run there is no median to index, so the size gets no row.
        if (seconds.empty())
            continue;
        std::sort(seconds.begin(), seconds.end());
        // The median run: index 2 of five, 1 of three. If a failed run leaves four, index 2 is the
        // slower of the middle two.
        const double rate = static_cast<double>(s.bytes) / seconds[seconds.size() / 2];
        // Zero means no rate yet, so the first size sets it and later ones can only lower it.
        slowest = slowest == 0 ? rate : std::min(slowest, rate);
        std::printf("   %9lld %5zu %10.4f %12.0f %13.1f %8lld %9lld %12lld %8lld\n",
                    static_cast<long long>(s.bytes), seconds.size(), seconds[seconds.size() / 2],
                    rate, rate / kLineRate, runFrames, heard.inserts, heard.events, heard.longest);
    }
    std::printf("   every run complete, its end told, no event over %lld characters: %s\n"
                "   (frames, inserts, events and longest: the most in one run)\n\n",
                static_cast<long long>(ui::ReceiveBoxAnnouncer::kMostCharactersTold),
                allWhole ? "yes" : "NO");

    QObject::disconnect(counting);
    QAccessible::installUpdateHandler(previous);
    QAccessible::setActive(false);
    // One failed run makes the result 0, even when other runs gave rates.
    return allWhole ? slowest : 0;
}

void printAccessibleFloodTarget(double rate)
{
    // The line rate is 11,520 bytes/s, so the target is met from 11,520,000 bytes/s. A rate of 0
    // prints as 0x and misses it.
    std::printf("   receive with an assistive tool listening >= 1000x line rate: %.0fx        %s\n",
                rate / kLineRate, verdict(rate / kLineRate >= 1000));
}

} // namespace bench
