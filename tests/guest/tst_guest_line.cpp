// SPDX-FileCopyrightText: 2026 the alarm-tester authors
//
// SPDX-License-Identifier: MIT

// alarm-cli on kernel serial drivers: a QEMU guest (TCG) runs it on the 8250
// driver's ttyS1 (an emulated 16550A) and on ftdi_sio's ttyUSB0 (QEMU's
// usb-serial), each wired to a pseudo-terminal whose master end this test
// holds: a far end that relays to alarm-sim (with a turnaround of its own),
// takes nothing, or only reads. The guest's shell answers on ttyS0.
//
// The kernel comes from scripts/guest-kernel.sh, QEMU and busybox from
// install-deps.sh's guest group; without them the test skips, or fails under
// CI=true.
#include <QDir>
#include <QElapsedTimer>
#include <QProcess>
#include <QRegularExpression>
#include <QSocketNotifier>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <QTest>
#include <QTimer>
#include <algorithm>
#include <cerrno>
#include <fcntl.h>
#include <limits>
#include <memory>
#include <sys/socket.h>
#include <sys/un.h>
#include <termios.h>
#include <unistd.h>
#include <vector>

#include "protocol/frame.h"
#include "sim/pseudoterminal.h"
#include "support/portlinks.h"
#include "support/pty.h"
#include "support/simprocess.h"

namespace {

constexpr qint64 kNsPerMs = 1000000;
// The time from the start of a command in the guest until alarm-cli is up,
// under TCG, is part of every bound measured here from the host.
constexpr int kCommandMs = 60000;

// One far end of a guest line: the master of the pty whose slave QEMU's
// chardev opened.
class FarEnd : public QObject
{
public:
    // A frame the guest sent, as it reached the host: its bytes, when its
    // first byte came, the silence before it (since the last byte either
    // way), and the line's rate then.
    struct Frame {
        QByteArray bytes;
        qint64 atNs = 0;
        qint64 silenceNs = -1;
        int rate = 0;
    };

    FarEnd()
    {
        m_clock.start();
        m_fromGuest = std::make_unique<QSocketNotifier>(pty.master(), QSocketNotifier::Read);
        connect(m_fromGuest.get(), &QSocketNotifier::activated, this, [this] { fromGuest(); });
    }
    ~FarEnd() override
    {
        if (m_sim >= 0)
            ::close(m_sim);
    }

    // Bytes from the guest go to the simulator at simPath, its replies come
    // back delayMs later.
    bool relayTo(const QString &simPath, int delayMs)
    {
        m_delayMs = delayMs;
        if (m_sim < 0) {
            m_sim = ::open(simPath.toLocal8Bit().constData(), O_RDWR | O_NOCTTY | O_NONBLOCK);
            if (m_sim < 0)
                return false;
            termios raw{};
            ::tcgetattr(m_sim, &raw);
            ::cfmakeraw(&raw);
            ::tcsetattr(m_sim, TCSANOW, &raw);
            m_fromSim = std::make_unique<QSocketNotifier>(m_sim, QSocketNotifier::Read);
            connect(m_fromSim.get(), &QSocketNotifier::activated, this, [this] { fromSim(); });
        }
        m_relaying = true;
        m_fromGuest->setEnabled(true);
        return true;
    }
    // Reads what comes and answers nothing.
    void sink()
    {
        m_relaying = false;
        m_fromGuest->setEnabled(true);
    }
    // Takes nothing more: the line toward this end is stopped (as if by a
    // far end's XOFF, on the pty's own side), so the guest's UART can hand
    // it nothing and the system's writes find no room.
    bool hold()
    {
        m_fromGuest->setEnabled(false);
        pty.readUntilQuiet(20, 1000); // what an earlier case left
        return ::tcflow(pty.slave(), TCOOFF) == 0;
    }
    // Takes again, and reads up to and including marker: what came, or
    // empty if the marker did not come within maxMs.
    QByteArray readThrough(const QByteArray &marker, int maxMs)
    {
        ::tcflow(pty.slave(), TCOON);
        QByteArray taken;
        QElapsedTimer clock;
        clock.start();
        while (!taken.endsWith(marker) && clock.elapsed() < maxMs)
            taken += pty.readAtLeast(1, 50);
        m_fromGuest->setEnabled(true);
        return taken.endsWith(marker) ? taken : QByteArray();
    }

    std::vector<Frame> takeFrames()
    {
        std::vector<Frame> frames;
        frames.swap(m_frames);
        return frames;
    }
    int framesSoFar() const { return static_cast<int>(m_frames.size()); }

    testsupport::Pty pty;

private:
    qint64 now() const { return m_clock.nsecsElapsed(); }

    // Whether bytes are the start of an addressed frame that is not whole
    // yet, by the frame grammar.
    static bool awaitsRest(const QByteArray &bytes)
    {
        const auto *data = reinterpret_cast<const std::uint8_t *>(bytes.constData());
        const auto size = static_cast<std::size_t>(bytes.size());
        if (size == 0)
            return false;
        if (size < protocol::kHeaderBytes)
            return data[0] != protocol::kMaintenanceLead[0];
        const std::size_t length = protocol::frameLength(data);
        return length > size;
    }

    void fromGuest()
    {
        char buffer[4096];
        const ssize_t n = ::read(pty.master(), buffer, sizeof buffer);
        if (n <= 0)
            return;
        const qint64 at = now();
        // The guest's UARTs send at host speed: a frame comes in one piece or
        // a few close together, and the next one only after a reply or a
        // silence. A loaded host can hold a piece back past that silence, so
        // an addressed frame whose header or checksum is still to come takes
        // the next piece whatever the gap.
        const bool newFrame = m_frames.empty() || m_lastReplyNs > m_lastFromGuestNs
            || (!awaitsRest(m_frames.back().bytes) && at - m_lastFromGuestNs > 2 * kNsPerMs);
        if (newFrame) {
            Frame frame;
            frame.atNs = at;
            const qint64 last = std::max(m_lastReplyNs, m_lastFromGuestNs);
            frame.silenceNs = last > 0 ? at - last : -1;
            frame.rate = sim::lineBaudRate(pty.master());
            m_frames.push_back(frame);
        }
        m_frames.back().bytes.append(buffer, static_cast<int>(n));
        m_lastFromGuestNs = at;
        if (m_relaying && m_sim >= 0)
            (void)!::write(m_sim, buffer, static_cast<size_t>(n));
    }

    void fromSim()
    {
        char buffer[4096];
        const ssize_t n = ::read(m_sim, buffer, sizeof buffer);
        if (n <= 0 || !m_relaying)
            return;
        const QByteArray reply(buffer, static_cast<int>(n));
        QTimer::singleShot(m_delayMs, Qt::PreciseTimer, this, [this, reply] {
            (void)!::write(pty.master(), reply.constData(), static_cast<size_t>(reply.size()));
            m_lastReplyNs = now();
        });
    }

    QElapsedTimer m_clock;
    std::unique_ptr<QSocketNotifier> m_fromGuest;
    std::unique_ptr<QSocketNotifier> m_fromSim;
    std::vector<Frame> m_frames;
    int m_sim = -1;
    int m_delayMs = 0;
    bool m_relaying = false;
    qint64 m_lastReplyNs = 0;
    qint64 m_lastFromGuestNs = 0;
};

// What one guest command printed and how it ended.
struct GuestRun {
    int exitCode = -1; // -1: no answer in time
    QByteArray out;
    qint64 elapsedMs = 0; // from the host's sending it to the answer
};

class Guest
{
public:
    ~Guest()
    {
        if (m_qemu.state() != QProcess::NotRunning) {
            m_qemu.kill();
            m_qemu.waitForFinished(5000);
        }
        if (m_monitor >= 0)
            ::close(m_monitor);
    }

    bool boot(const QString &qemu, const QString &kernel, const QString &initramfs,
              const QString &uart, const QString &usb, QString *why)
    {
        m_monitorPath = m_dir.filePath(QStringLiteral("monitor"));
        // Options that take no path, split at blanks.
        QStringList arguments = QStringLiteral("-machine pc -accel tcg -m 512 -smp 1 -nodefaults "
                                               "-no-user-config -display none -no-reboot")
                                    .split(' ');
        arguments << "-kernel" << kernel << "-initrd" << initramfs;
        arguments << "-append"
                  << "console=ttyS0 loglevel=1 panic=-1";
        // ttyS0, the guest's shell, on this process's pipes.
        arguments << "-chardev"
                  << "stdio,id=console,signal=off"
                  << "-serial"
                  << "chardev:console";
        // ttyS1, a 16550A.
        arguments << "-chardev"
                  << "serial,id=uart,path=" + uart << "-serial"
                  << "chardev:uart";
        // ttyUSB0, an FTDI adapter on an xHCI controller.
        arguments << "-device"
                  << "qemu-xhci,id=xhci";
        arguments << "-chardev"
                  << "serial,id=ftdi,path=" + usb;
        arguments << "-device"
                  << "usb-serial,chardev=ftdi,id=adapter,always-plugged=on";
        arguments << "-monitor"
                  << "unix:" + m_monitorPath + ",server=on,wait=off";
        m_qemu.setProcessChannelMode(QProcess::SeparateChannels);
        m_qemu.start(qemu, arguments);
        if (!m_qemu.waitForStarted(10000)) {
            *why = "QEMU did not start: " + m_qemu.errorString();
            return false;
        }
        const QByteArray ready = waitForLine(QRegularExpression("^@ready (.*)$"), 60000);
        if (!ready.contains("/dev/ttyS1") || !ready.contains("/dev/ttyUSB0")) {
            *why = "the guest did not come up with ttyS1 and ttyUSB0: " + ready + "\n"
                + m_qemu.readAllStandardError() + m_console;
            return false;
        }
        return connectMonitor();
    }

    // Sends a shell command line; finish() waits for its answer.
    void start(const QByteArray &command)
    {
        m_clock.start();
        m_qemu.write(command + "\n");
    }
    GuestRun finish(int maxMs = kCommandMs)
    {
        GuestRun run;
        const QByteArray line = waitForLine(QRegularExpression("^@rc=(\\d+)$"), maxMs, &run.out);
        run.elapsedMs = m_clock.elapsed();
        if (!line.isEmpty())
            run.exitCode = line.mid(4).toInt();
        return run;
    }
    GuestRun run(const QByteArray &command, int maxMs = kCommandMs)
    {
        start(command);
        return finish(maxMs);
    }
    // A command of QEMU's monitor.
    bool monitor(const QByteArray &command)
    {
        const QByteArray line = command + "\n";
        return ::write(m_monitor, line.constData(), static_cast<size_t>(line.size()))
            == line.size();
    }

private:
    // Reads the console until a line matches; returns it (empty after maxMs)
    // with what came before it in before.
    QByteArray waitForLine(const QRegularExpression &pattern, int maxMs,
                           QByteArray *before = nullptr)
    {
        QElapsedTimer clock;
        clock.start();
        for (;;) {
            qsizetype end;
            while ((end = m_console.indexOf('\n')) >= 0) {
                QByteArray line = m_console.left(end);
                m_console.remove(0, end + 1);
                if (line.endsWith('\r'))
                    line.chop(1);
                if (pattern.match(QString::fromUtf8(line)).hasMatch())
                    return line;
                if (before)
                    *before += line + '\n';
            }
            if (clock.elapsed() >= maxMs || m_qemu.state() == QProcess::NotRunning)
                return {};
            // The far ends work in this event loop meanwhile.
            QTest::qWait(1);
            m_console += m_qemu.readAllStandardOutput();
        }
    }

    bool connectMonitor()
    {
        m_monitor = ::socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0);
        sockaddr_un address{};
        address.sun_family = AF_UNIX;
        const QByteArray path = m_monitorPath.toLocal8Bit();
        if (m_monitor < 0 || path.size() >= static_cast<int>(sizeof address.sun_path))
            return false;
        std::copy(path.begin(), path.end(), address.sun_path);
        return ::connect(m_monitor, reinterpret_cast<sockaddr *>(&address), sizeof address) == 0;
    }

    QTemporaryDir m_dir;
    QString m_monitorPath;
    QProcess m_qemu;
    QByteArray m_console;
    QElapsedTimer m_clock;
    int m_monitor = -1;
};

// What the guest writes on ttyS1 after a held frame, to show what came
// before it.
const QByteArray kMark = "@line-mark@";

// The guest's devices and the far end each is wired to.
struct Line {
    const char *device;
    int index; // into the test's far ends
};
constexpr Line kUart{"/dev/ttyS1", 0};
constexpr Line kUsb{"/dev/ttyUSB0", 1};

// Three and a half characters at 9600 baud, 8N1: the least silence before a
// Modbus RTU frame.
constexpr qint64 kSilence9600Ns = 35 * 1000000000LL / 9600;

} // namespace

class TestGuestLine : public QObject
{
    Q_OBJECT
private slots:
    void initTestCase();
    void heldFramesNeverLeave_data();
    void heldFramesNeverLeave();
    void baudDirectiveReachesTheHost_data();
    void baudDirectiveReachesTheHost();
    void heldFramesGiveUpInTime_data();
    void heldFramesGiveUpInTime();
    void scanFindsASlowUnit_data();
    void scanFindsASlowUnit();
    void silenceBeforeEachFrame_data();
    void silenceBeforeEachFrame();
    // Last: the adapter stays unplugged.
    void adapterUnpluggedWhileOpen();

private:
    void lineColumns();
    Line line() const;
    FarEnd &farEnd(const Line &line) { return *m_farEnds[static_cast<std::size_t>(line.index)]; }
    GuestRun held(const QByteArray &command);
    QByteArray readAgain();
    QByteArray cli(const Line &line, const QByteArray &arguments) const;

    std::unique_ptr<testsupport::PortLinks> m_links;
    std::vector<std::unique_ptr<testsupport::SimProcess>> m_sims;
    std::vector<QString> m_simPaths;
    std::vector<std::unique_ptr<FarEnd>> m_farEnds;
    std::unique_ptr<Guest> m_guest;
    QTemporaryDir m_work;
};

void TestGuestLine::initTestCase()
{
    const bool ci = qgetenv("CI") == "true";
    const QString qemu = QStandardPaths::findExecutable(QStringLiteral("qemu-system-x86_64"));
    const QDir kernelDir(qEnvironmentVariable("ALARM_GUEST_KERNEL_DIR", ALARM_GUEST_KERNEL_DIR));
    const QStringList kernels =
        QDir(kernelDir.filePath("boot")).entryList({"vmlinuz-*"}, QDir::Files);
    QVERIFY(m_work.isValid());
    const QString initramfs = m_work.filePath("initramfs.cpio");
    QProcess pack;
    if (!qemu.isEmpty() && !kernels.isEmpty()) {
        pack.start("bash", {ALARM_GUEST_INITRAMFS, initramfs, ALARM_CLI, kernelDir.path()});
        QVERIFY(pack.waitForFinished(60000));
    }
    constexpr int kNoBusybox = 3;
    if (qemu.isEmpty() || kernels.isEmpty() || pack.exitCode() == kNoBusybox) {
        const QByteArray why = "the guest line test needs qemu-system-x86_64 and a static busybox "
                               "(bash scripts/install-deps.sh guest) and a kernel in "
            + kernelDir.path().toLocal8Bit() + " (bash scripts/guest-kernel.sh)";
        if (ci)
            QFAIL(why.constData());
        QSKIP(why.constData());
    }
    QVERIFY2(pack.exitCode() == 0, pack.readAllStandardError().constData());

    // Two simulators, one for each line, at address 3.
    m_links = std::make_unique<testsupport::PortLinks>();
    for (int com = 1; com <= 2; ++com) {
        auto sim = std::make_unique<testsupport::SimProcess>();
        QVERIFY(sim->start({"--com", QString::number(com), "--address", "3"}));
        const QString link = QDir(m_links->directory()).filePath(QStringLiteral("COM%1").arg(com));
        m_simPaths.push_back(QFileInfo(link).canonicalFilePath());
        QVERIFY(!m_simPaths.back().isEmpty());
        m_sims.push_back(std::move(sim));
        m_farEnds.push_back(std::make_unique<FarEnd>());
        QVERIFY(m_farEnds.back()->pty.isValid());
    }
    m_guest = std::make_unique<Guest>();
    QString why;
    QVERIFY2(m_guest->boot(qemu, kernelDir.filePath("boot/" + kernels.front()), initramfs,
                           m_farEnds[0]->pty.slavePath(), m_farEnds[1]->pty.slavePath(), &why),
             why.toLocal8Bit().constData());
}

void TestGuestLine::lineColumns()
{
    QTest::addColumn<int>("line");
    QTest::newRow("8250 ttyS1") << kUart.index;
    QTest::newRow("ftdi_sio ttyUSB0") << kUsb.index;
}

Line TestGuestLine::line() const
{
    QFETCH(int, line);
    return line == kUart.index ? kUart : kUsb;
}

QByteArray TestGuestLine::cli(const Line &line, const QByteArray &arguments) const
{
    return QByteArray("alarm-cli --device ") + line.device + " " + arguments;
}

// On the 8250's line held by a far end that takes nothing: the frames are
// given up (exit 5), and when the far end reads again nothing of them comes,
// only what the guest writes afterwards.
void TestGuestLine::heldFramesNeverLeave_data()
{
    QTest::addColumn<QByteArray>("command");
    QTest::addColumn<int>("bytes");
    // All of it in the UART's FIFO, where the system's queue does not count it.
    QTest::newRow("read-address, 8 bytes") << QByteArray("read-address") << 8;
    // More than the FIFO holds: the rest stays in the system's queue.
    QTest::newRow("set-id, 23 bytes") << QByteArray("set-id 202406010000003") << 23;
}

GuestRun TestGuestLine::held(const QByteArray &command)
{
    if (!farEnd(kUart).hold())
        return {};
    return m_guest->run(cli(kUart, command));
}

void TestGuestLine::heldFramesNeverLeave()
{
    QFETCH(QByteArray, command);
    QFETCH(int, bytes);
    const GuestRun run = held(command);
    // The far end reads again; the guest then writes a mark on the line, and
    // whatever of the frame was still on its way would come before the mark.
    const QByteArray taken = readAgain();
    QVERIFY2(run.exitCode == 5, (QByteArray::number(run.exitCode) + ": " + run.out).constData());
    QVERIFY2(run.out.contains(QByteArray("not sent: ") + QByteArray::number(bytes) + " of its "
                              + QByteArray::number(bytes) + " bytes"),
             run.out.constData());
    QVERIFY(!taken.isEmpty());
    const QByteArray leaked = taken.left(taken.size() - kMark.size());
    // At most the frame's first byte (its address, 01): the emulated UART
    // keeps the byte it took into its shift register until the line takes
    // it, past any flush; a real one would have sent it long before.
    QVERIFY2(leaked.isEmpty() || leaked == QByteArray("\x01"), leaked.toHex().constData());
}

QByteArray TestGuestLine::readAgain()
{
    m_guest->start("printf '" + kMark + "' > " + kUart.device);
    const QByteArray taken = farEnd(kUart).readThrough(kMark, 10000);
    const GuestRun mark = m_guest->finish();
    farEnd(kUart).takeFrames();
    return mark.exitCode == 0 ? taken : QByteArray();
}

void TestGuestLine::heldFramesGiveUpInTime_data()
{
    heldFramesNeverLeave_data();
}

// The bound is 1000 ms plus twice the frame's line time (1017 ms or 1048 ms
// at 9600); 3 s leaves room for alarm-cli's start under TCG, and a close
// that does not wait for the driver's closing time.
void TestGuestLine::heldFramesGiveUpInTime()
{
    QFETCH(QByteArray, command);
    const GuestRun run = held(command);
    const bool readAgainAfter = !readAgain().isEmpty();
    QVERIFY2(run.exitCode == 5, (QByteArray::number(run.exitCode) + ": " + run.out).constData());
    QVERIFY(readAgainAfter);
    qInfo("given up and closed %lld ms after the command was sent", run.elapsedMs);
    QVERIFY2(run.elapsedMs < 3000, QByteArray::number(run.elapsedMs).constData());
}

void TestGuestLine::baudDirectiveReachesTheHost_data()
{
    lineColumns();
}

// The baud directive reprograms the UART (or the adapter) between frames:
// each frame reaches the host at the rate it was sent at.
void TestGuestLine::baudDirectiveReachesTheHost()
{
    const Line guestLine = line();
    FarEnd &end = farEnd(guestLine);
    QVERIFY(end.relayTo(m_simPaths[static_cast<std::size_t>(guestLine.index)], 0));
    end.takeFrames();
    const GuestRun run = m_guest->run(cli(guestLine,
                                          "--baud 9600 --address 3 -- read-address baud 1200 "
                                          "read-address baud 19200 read-address"));
    QVERIFY2(run.exitCode == 0, run.out.constData());
    const auto frames = end.takeFrames();
    QByteArray seen;
    for (const auto &frame : frames)
        seen += frame.bytes.toHex(' ') + " at " + QByteArray::number(frame.rate) + "; ";
    QVERIFY2(frames.size() == 3, seen.constData());
    QCOMPARE(frames[0].rate, 9600);
    QCOMPARE(frames[1].rate, 1200);
    QCOMPARE(frames[2].rate, 19200);
    for (const auto &frame : frames)
        QCOMPARE(frame.bytes.size(), 8);
}

void TestGuestLine::scanFindsASlowUnit_data()
{
    QTest::addColumn<int>("line");
    QTest::addColumn<int>("rate");
    QTest::newRow("8250 ttyS1, 9600") << kUart.index << 9600;
    QTest::newRow("8250 ttyS1, 1200") << kUart.index << 1200;
    QTest::newRow("ftdi_sio ttyUSB0, 9600") << kUsb.index << 9600;
    QTest::newRow("ftdi_sio ttyUSB0, 1200") << kUsb.index << 1200;
}

// A unit that answers 12 ms after the probe's last byte is found every time,
// past two addresses that do not answer.
void TestGuestLine::scanFindsASlowUnit()
{
    const Line guestLine = line();
    QFETCH(int, rate);
    FarEnd &end = farEnd(guestLine);
    QVERIFY(end.relayTo(m_simPaths[static_cast<std::size_t>(guestLine.index)], 12));
    const QByteArray found = "scan: " + QByteArray::number(rate) + " baud, address 3 (03)";
    for (int attempt = 1; attempt <= 3; ++attempt) {
        const GuestRun run = m_guest->run(
            cli(guestLine, "--bauds " + QByteArray::number(rate) + " --addresses 1-5 scan"));
        QVERIFY2(run.exitCode == 0 && run.out.contains(found),
                 (QByteArray::number(attempt) + " of 3: " + run.out).constData());
    }
    end.takeFrames();
}

void TestGuestLine::silenceBeforeEachFrame_data()
{
    lineColumns();
}

// At 9600 each frame after the first comes at least 3.5 characters after the
// last byte on the line, the reply before it included, as the host sees it.
void TestGuestLine::silenceBeforeEachFrame()
{
    const Line guestLine = line();
    FarEnd &end = farEnd(guestLine);
    QVERIFY(end.relayTo(m_simPaths[static_cast<std::size_t>(guestLine.index)], 0));
    end.takeFrames();
    const GuestRun run = m_guest->run(
        cli(guestLine,
            "--baud 9600 --address 3 -- read-address read-address read-address read-address "
            "read-address read-address"));
    QVERIFY2(run.exitCode == 0, run.out.constData());
    const auto frames = end.takeFrames();
    QCOMPARE(int(frames.size()), 6);
    qint64 least = std::numeric_limits<qint64>::max();
    for (std::size_t i = 1; i < frames.size(); ++i)
        least = std::min(least, frames[i].silenceNs);
    qInfo("least silence before a frame: %.2f ms (3.5 characters: %.2f ms)",
          double(least) / kNsPerMs, double(kSilence9600Ns) / kNsPerMs);
    for (std::size_t i = 1; i < frames.size(); ++i)
        QVERIFY2(frames[i].silenceNs >= kSilence9600Ns,
                 QByteArray::number(i) + ": " + QByteArray::number(frames[i].silenceNs / 1000)
                     + " us of silence");
}

// The adapter is unplugged while a command waits for its reply: the port is
// lost (exit 4), within twice the presence check's period.
void TestGuestLine::adapterUnpluggedWhileOpen()
{
    FarEnd &end = farEnd(kUsb);
    end.sink();
    end.takeFrames();
    m_guest->start(cli(kUsb, "--wait 20000 read-address"));
    QTRY_VERIFY_WITH_TIMEOUT(end.framesSoFar() == 1, kCommandMs);
    QElapsedTimer clock;
    clock.start();
    QVERIFY(m_guest->monitor("device_del adapter"));
    const GuestRun run = m_guest->finish(25000);
    const qint64 lostMs = clock.elapsed();
    qInfo("exit %d %lld ms after the unplug", run.exitCode, lostMs);
    QCOMPARE(run.exitCode, 4);
    QVERIFY2(run.out.contains("error 8090"), run.out.constData());
    QVERIFY2(lostMs < 1000, QByteArray::number(lostMs).constData());
}

QTEST_GUILESS_MAIN(TestGuestLine)
#include "tst_guest_line.moc"
