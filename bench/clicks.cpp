// SPDX-FileCopyrightText: 2026 the alarm-tester authors
//
// SPDX-License-Identifier: MIT

#include "clicks.h"

#include <QApplication>
#include <QMouseEvent>
#include <QPushButton>
#include <QTimer>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include "child.h"
#include "clickline.h"
#include "fakepointer.h"
#include "figures.h"
#include "largetext.h"
#include "ui/appearance.h"
#include "ui/controltable.h"
#include "ui/receivebox/receivebox.h"

namespace bench {
namespace {

// Presses the button and returns once the press has been handled; release()
// then sends the release and returns the moment it was sent.
class Presser
{
public:
    // For XTest the pointer is put over the button's centre once, here. Later presses and releases
    // carry no position, so the window must not move while clicks are being measured.
    Presser(QPushButton *button, ClickInput input) : m_button(button), m_input(input)
    {
        if (m_input == ClickInput::XTest) {
            const QPoint at = button->mapToGlobal(button->rect().center());
            m_pointer.moveTo(at.x(), at.y());
            settle();
        }
    }
    // Synthetic input needs no X connection, so it is usable even where the pointer could not
    // connect.
    bool isValid() const { return m_input == ClickInput::Synthetic || m_pointer.isValid(); }

    // True only if the button is really down afterwards, so a press that went elsewhere or came
    // too late is reported rather than timed.
    bool press()
    {
        if (m_input == ClickInput::Synthetic) {
            QMouseEvent press(QEvent::MouseButtonPress, centre(), globalCentre(), Qt::LeftButton,
                              Qt::LeftButton, Qt::NoModifier);
            // sendEvent delivers before it returns, so isDown() can be asked at once, without an
            // event loop.
            QCoreApplication::sendEvent(m_button, &press);
            return m_button->isDown();
        }
        // The real press comes back through the X server and has to be picked up by an event loop.
        // The pressed signal ends the wait, and the 2 s timer bounds it if the press never comes.
        QEventLoop loop;
        QObject::connect(m_button, &QPushButton::pressed, &loop, &QEventLoop::quit);
        QTimer::singleShot(2000, &loop, &QEventLoop::quit);
        m_pointer.pressLeft();
        if (!m_button->isDown())
            loop.exec();
        settle(); // the pressed look is drawn before the release comes
        return m_button->isDown();
    }

    // The moment is taken before anything is sent, so the cost of sending is part of the measured
    // time. A synthetic release runs the button's handlers before this returns, while an XTest one
    // is handled later, in the caller's loop.
    long long release()
    {
        const long long at = nowNs();
        if (m_input == ClickInput::Synthetic) {
            QMouseEvent release(QEvent::MouseButtonRelease, centre(), globalCentre(),
                                Qt::LeftButton, Qt::NoButton, Qt::NoModifier);
            QCoreApplication::sendEvent(m_button, &release);
        } else {
            m_pointer.releaseLeft();
        }
        return at;
    }

private:
    QPointF centre() const { return QRectF(m_button->rect()).center(); }
    QPointF globalCentre() const { return m_button->mapToGlobal(centre()); }

    QPushButton *m_button;
    ClickInput m_input;
    FakePointer m_pointer;
};

// Notes when the button receives its release, before it handles it.
class ReleaseSeen : public QObject
{
public:
    // 0 means not seen yet. sampleClicks() sets it back before each release, since only the first
    // release after that is noted.
    long long at = 0;

protected:
    bool eventFilter(QObject *, QEvent *event) override
    {
        if (event->type() == QEvent::MouseButtonRelease && !at)
            at = nowNs();
        // False passes the event on; true would swallow the release and the button would never
        // click.
        return false;
    }
};

// In ms from each release to each step.
struct ClickSamples {
    // total gets an entry for each counted click, the others only when their step was noted, so
    // the lengths can differ and equal indexes need not mean the same click.
    std::vector<double> total, toRelease, toSerial, written;
    long long frameLength = 0; // learnt from a first click that is not counted
};

// Clicks clicks + 1 times; false, said why on stderr, once one fails.
bool sampleClicks(Bench &b, int clicks, Presser &presser, const std::function<void()> &beforeClick,
                  ClickSamples &s)
{
    serial::SerialControl &comm = b.window->MSComm1();
    long long queuedNs = 0, writtenNs = 0;
    QEventLoop loop; // also the context of the connections: they end with it
    // A later signal overwrites queuedNs, whereas writtenNs below keeps the first kEvSend after
    // its reset.
    QObject::connect(&comm, &serial::SerialControl::outputQueued, &loop,
                     [&] { queuedNs = nowNs(); });
    QObject::connect(&comm, &serial::SerialControl::commEvent, &loop, [&](serial::CommEvent event) {
        if (event == serial::kEvSend && !writtenNs)
            writtenNs = nowNs();
    });
    QTimer giveUp;
    giveUp.setSingleShot(true);
    QObject::connect(&giveUp, &QTimer::timeout, &loop, &QEventLoop::quit);
    ReleaseSeen releaseSeen;
    b.window->controls().commandButton(protocol::CommandId::Off)->installEventFilter(&releaseSeen);
    // Declared after loop, so it is destroyed first: it holds a pointer to loop that its thread
    // uses.
    Arrivals arrivals(b.line.master());
    // One extra round: with clicks = 5, i runs from 0 to 5, round 0 learns the frame's length and
    // the other five are counted.
    for (int i = 0; i < clicks + 1; ++i) {
        if (beforeClick)
            beforeClick();
        settle();
        if (!presser.press()) {
            std::fprintf(stderr, "click %d: the press did not arrive\n", i);
            return false;
        }
        // Set before the release so that no byte is missed. The first click can wait for one byte
        // only, as the length is unknown; later ones wait for the whole frame, so its remaining
        // bytes are not taken for the next click's.
        arrivals.expect(s.frameLength ? s.frameLength : 1, &loop);
        // Cleared between press and release, so that nothing noted earlier counts for this click.
        queuedNs = writtenNs = 0;
        releaseSeen.at = 0;
        const long long clickNs = presser.release();
        giveUp.start(2000);
        loop.exec();
        giveUp.stop();
        // Still zero when the loop ends means that the 2 s ran out without a single byte.
        if (!arrivals.firstNs()) {
            std::fprintf(stderr, "click %d: no frame on the line\n", i);
            return false;
        }
        // The loop ended at the first byte, so settling comes before the count is read, to let the
        // rest of the frame in.
        if (!s.frameLength) { // the first click learns the frame's length
            settle();
            s.frameLength = arrivals.count();
            continue;
        }
        s.total.push_back(ms(arrivals.firstNs() - clickNs));
        // A step that was not noted is left out; its zero less clickNs would give a huge negative
        // time.
        if (releaseSeen.at)
            s.toRelease.push_back(ms(releaseSeen.at - clickNs));
        if (queuedNs)
            s.toSerial.push_back(ms(queuedNs - clickNs));
        if (writtenNs)
            s.written.push_back(ms(writtenNs - clickNs));
    }
    return true;
}

} // namespace

// Any early return leaves ok false, and the caller must check it before using the times, which are
// then all zero.
ClickFigures clickToWire(Bench &b, int clicks, ClickInput input,
                         const std::function<void()> &beforeClick)
{
    ClickFigures f;
    f.clicks = clicks;
    ui::Controls &c = b.window->controls();
    Presser presser(c.commandButton(protocol::CommandId::Off), input);
    if (!presser.isValid())
        return f;
    b.line.drain();
    c.Rev_Data->clearText();
    ClickSamples s;
    if (!sampleClicks(b, clicks, presser, beforeClick, s))
        return f;
    // Comes after the clicks because it needs the frame length they learnt: the raw writes have
    // the same size and number, which makes the two medians comparable.
    const std::vector<double> raw = rawWriteTimes(s.frameLength, clicks);
    if (raw.empty())
        return f;
    // percentile() takes index p * n, rounded down and capped at the last. For 200 clicks 0.9
    // gives index 180 and 1.0 gives 199, the largest; for 5 clicks 0.9, 0.95 and 1.0 all give
    // index 4, so those three figures are equal.
    f.medianMs = median(s.total);
    f.p90Ms = percentile(s.total, 0.9);
    f.p95Ms = percentile(s.total, 0.95);
    f.worstMs = percentile(s.total, 1.0);
    // Each step's median is taken on its own, so the steps need not come from one click. A step
    // never noted shows as 0.
    f.toReleaseMedianMs = median(s.toRelease);
    f.toSerialMedianMs = median(s.toSerial);
    f.writtenMedianMs = median(s.written);
    f.rawMedianMs = median(raw);
    f.ok = true;
    return f;
}

void printClicks(const char *title, const ClickFigures &f)
{
    std::printf("   %s\n", title);
    if (!f.ok) {
        std::printf("     FAILED: the frame did not reach the line\n");
        return;
    }
    std::printf("     %d clicks: median %.3f ms, 90%% %.3f ms, 95%% %.3f ms, worst %.3f ms\n",
                f.clicks, f.medianMs, f.p90Ms, f.p95Ms, f.worstMs);
    std::printf("     of which: to the button's release event %.3f ms, to the serial control "
                "%.3f ms, until written %.3f ms (medians)\n",
                f.toReleaseMedianMs, f.toSerialMedianMs, f.writtenMedianMs);
    // For example, a click of 0.300 ms against a raw write of 0.020 ms prints 15.0x.
    std::printf("     a raw write on a pseudo-terminal, same run: median %.3f ms; "
                "the click is %.1fx that\n",
                f.rawMedianMs, f.medianMs / f.rawMedianMs);
}

int runClicksUnderXChild(int argc, char **argv)
{
    if (argc < 3 || std::strcmp(argv[1], "--child-x-clicks") != 0)
        return -1;
    // Read before QApplication is made, since that may remove arguments it recognises from argv.
    const int clicks = std::atoi(argv[2]);
    PortLinks links;
    QApplication app(argc, argv);
    ui::installApplicationLook(app);
    Bench b(links);
    if (!b.open())
        return 1;
    std::map<std::string, double> values;
    // The keys are a contract with read() in measureClicksUnderX(): prefix and name joined, such
    // as "real_p90". A key changed on one side only reads as 0 on the other.
    const auto note = [&values](const char *prefix, const ClickFigures &f) {
        const std::string p(prefix);
        values[p + "ok"] = f.ok;
        values[p + "median"] = f.medianMs;
        values[p + "p90"] = f.p90Ms;
        values[p + "p95"] = f.p95Ms;
        values[p + "worst"] = f.worstMs;
        values[p + "release"] = f.toReleaseMedianMs;
        values[p + "serial"] = f.toSerialMedianMs;
        values[p + "written"] = f.writtenMedianMs;
        values[p + "raw"] = f.rawMedianMs;
    };
    // Both inputs use the same window and line, one after the other, so that they differ in how
    // the click gets in.
    note("real_", clickToWire(b, clicks, ClickInput::XTest));
    note("synthetic_", clickToWire(b, clicks, ClickInput::Synthetic));
    b.window->Comm_Close();
    printValues(values);
    // Also 0 when clicks failed; the parent learns that from real_ok and synthetic_ok.
    return 0;
}

ClicksUnderX measureClicksUnderX(int clicks)
{
    ClicksUnderX x;
    if (!std::getenv("DISPLAY"))
        return x;
    x.ran = true;
    // xcb is Qt's X11 platform; XTest events can only reach a window that is on the X server.
    const ChildOutput out = runSelf({"--child-x-clicks", std::to_string(clicks)}, "xcb");
    const auto read = [&](const char *prefix) {
        ClickFigures f;
        const std::string p(prefix);
        // A missing value reads as 0, so a child that printed nothing gives ok false below.
        const auto value = [&](const char *key) {
            const auto it = out.values.find(p + key);
            return it == out.values.end() ? 0.0 : it->second;
        };
        // Each input has its own ok, so one can fail while the other's figures stand.
        f.ok = out.ok && value("ok") > 0;
        f.clicks = clicks;
        f.medianMs = value("median");
        f.p90Ms = value("p90");
        f.p95Ms = value("p95");
        f.worstMs = value("worst");
        f.toReleaseMedianMs = value("release");
        f.toSerialMedianMs = value("serial");
        f.writtenMedianMs = value("written");
        f.rawMedianMs = value("raw");
        return f;
    };
    x.real = read("real_");
    x.synthetic = read("synthetic_");
    return x;
}

// Returns the synthetic clicks made on b in this process; those under X are only printed.
ClickFigures reportClickToWire(Bench &b, int clicks, const ClicksUnderX &underX)
{
    const ClickFigures click = clickToWire(b, clicks, ClickInput::Synthetic);
    std::printf("3. Click to wire: release of SG_Cmd(0) to its first byte at the far end\n");
    printClicks("synthetic press and release sent to the button, this platform", click);
    if (underX.ran) {
        printClicks(
            "under X: a real press and release through XTest, sent from the window's own process",
            underX.real);
        printClicks("under X: synthetic, in the same process", underX.synthetic);
    } else {
        std::printf("   (no display: run under xvfb-run for the real clicks through X)\n");
    }
    std::printf("\n");
    return click;
}

// The refill also runs before the uncounted first click, so 5 clicks mean 6 refills, none of them
// in the measured time.
ClickFigures reportClickWithFullBox(Bench &b, bool quick)
{
    // The click's command clears the box first.
    const ClickFigures click =
        clickToWire(b, quick ? 3 : 5, ClickInput::Synthetic,
                    [&c = b.window->controls()] { receiveInto(*c.Rev_Data, qint64(1) << 30); });
    std::printf("3b. Click to wire with 1 GiB received in Rev_Data (refilled before each click)\n");
    if (click.ok)
        std::printf("   %d clicks: median %.3f ms, worst %.3f ms\n\n", click.clicks, click.medianMs,
                    click.worstMs);
    else
        std::printf("   FAILED: the frame did not reach the line\n\n");
    return click;
}

void printClickTargets(const ClickFigures &click, const ClicksUnderX &underX,
                       const ClickFigures &fullBox)
{
    // ok is tested as well because a failed run has a median of 0, which would meet the target by
    // itself.
    std::printf("   click to wire <= 0.5 ms median, synthetic: %.3f ms                     %s\n",
                click.medianMs, verdict(click.ok && click.medianMs <= 0.5));
    // The window's own process, already awake, with the far end read by a
    // thread in it: lower than a click from outside, so no target here;
    // alarm-bench-user times that one against a bare Qt window.
    if (underX.ran)
        std::printf("   (real click under X in the window's own process: %.3f ms; the click a user "
                    "meets is alarm-bench-user's)\n",
                    underX.real.medianMs);
    std::printf("   click to wire after 1 GiB received <= 1 ms median: %.3f ms             %s\n",
                fullBox.medianMs, verdict(fullBox.ok && fullBox.medianMs <= 1));
}

} // namespace bench
