// SPDX-FileCopyrightText: 2026 the alarm-tester authors
//
// SPDX-License-Identifier: MIT

#include "lineedit.h"

#include <QApplication>
#include <QLineEdit>
#include <algorithm>
#include <climits>
#include <cstdio>
#include <vector>

#include "figures.h"
#include "ptyline.h"
#include "ui/appearance.h"
#include "ui/controltable.h"
#include "ui/receivebox/receivebox.h"

namespace bench {
namespace {

struct AppendPoint {
    qsizetype size = 0;      // characters held after the append
    double totalSeconds = 0; // all appends so far
    double lastMs = 0;       // this append, painted
};

struct AppendRun {
    std::vector<AppendPoint> points; // at every doubling from 32 KiB
    bool stopped = false;            // before the end of the text
    bool slow = false;               // because one append took over 100 ms
    AppendPoint last;
};

// Appends 1 KiB of text at a time, each painted, until the text is all in,
// one append takes longer than 100 ms or capSeconds have passed.
template<typename Append>
AppendRun appendInKiBs(const QByteArray &text, double capSeconds, Append append)
{
    AppendRun run;
    qsizetype next = 32 * 1024;
    long long spent = 0;
    for (qsizetype at = 0; at + 1024 <= text.size(); at += 1024) {
        const long long t0 = nowNs();
        append(QByteArrayView(text.constData() + at, 1024));
        QCoreApplication::processEvents();
        const long long dt = nowNs() - t0;
        spent += dt;
        run.last = {at + 1024, static_cast<double>(spent) / 1e9, ms(dt)};
        if (run.last.size == next) {
            run.points.push_back(run.last);
            next *= 2;
        }
        run.slow = dt > 100'000'000;
        if (run.slow || spent > static_cast<long long>(capSeconds * 1e9)) {
            run.stopped = true;
            break;
        }
    }
    return run;
}

// The line edit above the box, both the size of Rev_Data in its font.
struct Pair {
    QWidget host;
    QLineEdit *edit = new QLineEdit(&host);
    ui::ReceiveBox *box = new ui::ReceiveBox(&host);
    Pair()
    {
        host.resize(700, 80);
        const QFont font = ui::songFont(ui::FontStyle::Song10_5);
        edit->setGeometry(10, 10, 8895 / ui::kTwipsPerPixel, 315 / ui::kTwipsPerPixel);
        edit->setFont(font);
        edit->setReadOnly(true);
        edit->setMaxLength(INT_MAX);
        box->setGeometry(10, 40, 8895 / ui::kTwipsPerPixel, 315 / ui::kTwipsPerPixel);
        box->setFont(font);
        host.show();
        QCoreApplication::processEvents();
    }
};

void printAppends(const AppendRun &oldWay, const AppendRun &newWay)
{
    std::printf("   %10s | %12s %14s | %12s %14s | %12s\n", "text KiB", "line edit s",
                "last append ms", "Rev_Data s", "last append ms", "append ratio");
    for (const AppendPoint &n : newWay.points) {
        const auto o = std::find_if(oldWay.points.begin(), oldWay.points.end(),
                                    [&](const AppendPoint &p) { return p.size == n.size; });
        if (o != oldWay.points.end())
            std::printf("   %10lld | %12.3f %14.3f | %12.3f %14.3f | %11.0fx\n",
                        static_cast<long long>(n.size / 1024), o->totalSeconds, o->lastMs,
                        n.totalSeconds, n.lastMs, o->lastMs / std::max(n.lastMs, 1e-6));
        else
            std::printf("   %10lld | %12s %14s | %12.3f %14.3f |\n",
                        static_cast<long long>(n.size / 1024), "-", "-", n.totalSeconds, n.lastMs);
    }
    if (oldWay.stopped)
        std::printf(
            "   the line edit stopped at %lld KiB: %s (last append %.1f ms, %.1f s in all)\n",
            static_cast<long long>(oldWay.last.size / 1024),
            oldWay.slow ? "one append took over 100 ms" : "time cap reached", oldWay.last.lastMs,
            oldWay.last.totalSeconds);
    if (newWay.stopped)
        std::printf("   Rev_Data stopped at %lld KiB\n",
                    static_cast<long long>(newWay.last.size / 1024));
}

} // namespace

void reportLineEdit(double capSeconds)
{
    std::printf("5. The old way: a line edit, setText(text() + 1 KiB), each painted; "
                "against Rev_Data's append\n");
    const QByteArray text = randomBytes(4 << 20, 7).toHex().toUpper(); // 8 MiB of text
    Pair pair;
    QLineEdit *edit = pair.edit;
    ui::ReceiveBox *box = pair.box;
    const AppendRun oldWay = appendInKiBs(text, capSeconds, [edit](QByteArrayView chunk) {
        edit->setText(edit->text() + QString::fromLatin1(chunk));
    });
    edit->clear();
    const AppendRun newWay = appendInKiBs(text, capSeconds, [box](QByteArrayView chunk) {
        box->appendBytes(QByteArray::fromHex(chunk.toByteArray())); // as the line sends it
    });
    printAppends(oldWay, newWay);
    std::printf("\n");
}

} // namespace bench
