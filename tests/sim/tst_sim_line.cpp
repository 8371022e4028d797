// SPDX-FileCopyrightText: 2026 the alarm-tester authors
//
// SPDX-License-Identifier: MIT

// The virtual alarm on a real pseudo-terminal, in this process: the test
// plays the tool on the slave end. What it logs about bytes that start no
// frame, how it answers a tool that sends without pause, the rate it answers
// at, and a line paced at its rate.
#include <QElapsedTimer>
#include <QEventLoop>
#include <QRegularExpression>
#include <QTest>
#include <QTimer>
#include <algorithm>
#include <cerrno>
#include <memory>
#include <thread>
#include <vector>
#include <fcntl.h>
#include <poll.h>
#include <sys/ioctl.h>
#include <termios.h>
#include <unistd.h>

#include "protocol/commands.h"
#include "protocol/hex.h"
#include "sim/framereader.h"
#include "sim/simulator.h"
#include "support/commandframes.h"
#include "support/difference.h"
#include "support/linefaults.h"
#include "support/pty.h"

namespace {
using sim::Bytes;

Bytes hex(const char *text)
{
    return *protocol::parseHexPairs(text);
}

QByteArray bytesOf(const Bytes &bytes)
{
    return {reinterpret_cast<const char *>(bytes.data()), static_cast<qsizetype>(bytes.size())};
}

// The simulator on the master end of a line whose slave end the test
// writes and reads, without blocking; every log line is kept.
struct Line {
    testsupport::Pty pty;
    std::unique_ptr<sim::Simulator> simulator;
    QStringList log;

    explicit Line(sim::Options options = {}, sim::DeviceState state = {})
    {
        ::fcntl(pty.slave(), F_SETFL, ::fcntl(pty.slave(), F_GETFL) | O_NONBLOCK);
        simulator = std::make_unique<sim::Simulator>(pty.master(), options, state);
        simulator->setLog([this](const std::string &line) { log << QString::fromStdString(line); });
    }
    // Writes what the line takes now; returns how much that was.
    qsizetype send(const QByteArray &bytes)
    {
        const ssize_t n = ::write(pty.slave(), bytes.constData(), bytes.size());
        return n > 0 ? n : 0;
    }
    // Writes all of it, letting the simulator run meanwhile.
    void sendAll(const QByteArray &bytes)
    {
        for (qsizetype at = 0; at < bytes.size();) {
            at += send(bytes.mid(at, 65536));
            QCoreApplication::processEvents();
        }
    }
    QByteArray replies()
    {
        QByteArray got;
        char buffer[4096];
        ssize_t n = 0;
        while ((n = ::read(pty.slave(), buffer, sizeof buffer)) > 0)
            got.append(buffer, n);
        return got;
    }
    // Sets the line to rate, 8N1, as a port opened at that rate would.
    bool setRate(int rate)
    {
        static const std::pair<int, speed_t> codes[] = {
            {1200, B1200},   {2400, B2400},   {4800, B4800},   {9600, B9600},
            {19200, B19200}, {38400, B38400}, {57600, B57600}, {115200, B115200}};
        for (const auto &[r, code] : codes) {
            termios t{};
            if (r == rate)
                return ::tcgetattr(pty.slave(), &t) == 0 && ::cfsetspeed(&t, code) == 0
                    && ::tcsetattr(pty.slave(), TCSANOW, &t) == 0;
        }
        return false;
    }
    // Request bytes on the line that the simulator has not read.
    int unread() const
    {
        int n = 0;
        return ::ioctl(pty.master(), FIONREAD, &n) == 0 ? n : -1;
    }
};

// The lines about skipped bytes, and the bytes they count in all.
struct SkipLines {
    int lines = 0;
    qint64 bytes = 0;
};

SkipLines skipLines(const QStringList &log)
{
    static const QRegularExpression count(QStringLiteral("^\\[[^]]+ Bd\\] 丢弃 (\\d+) 字节"));
    SkipLines s;
    for (const QString &line : log) {
        const QRegularExpressionMatch m = count.match(line);
        if (m.hasMatch()) {
            ++s.lines;
            s.bytes += m.captured(1).toLongLong();
        }
    }
    return s;
}

// A write-ID frame whose digits are n: the simulator echoes it, so each
// reply says which request it answers.
QByteArray numberedRequest(int n)
{
    protocol::IdDigits id{};
    for (int i = static_cast<int>(id.size()) - 1, v = n; i >= 0; --i, v /= 10)
        id[static_cast<std::size_t>(i)] = static_cast<std::uint8_t>(v % 10);
    return bytesOf(protocol::withChecksum(frames::writeIdFrame(1, id)));
}

// Writes request into the line and collects the reply bytes from a thread
// of their own, each with the moment it came (µs after the write), while
// this thread runs the simulator's event loop, as its own process would.
struct TimedReply {
    QByteArray bytes;
    std::vector<double> atUs;
};

TimedReply timedReply(int line, const QByteArray &request, int replyBytes)
{
    TimedReply reply;
    QEventLoop loop;
    QTimer::singleShot(10000, &loop, &QEventLoop::quit);
    std::thread reader([&] {
        QElapsedTimer clock;
        clock.start();
        if (::write(line, request.constData(), request.size()) == request.size()) {
            while (reply.bytes.size() < replyBytes && clock.elapsed() < 10000) {
                pollfd p{line, POLLIN, 0};
                if (::poll(&p, 1, 100) <= 0)
                    continue;
                char buffer[256];
                const ssize_t n = ::read(line, buffer, sizeof buffer);
                const double at = clock.nsecsElapsed() / 1e3;
                for (ssize_t i = 0; i < n; ++i) {
                    reply.bytes.append(buffer[i]);
                    reply.atUs.push_back(at);
                }
            }
        }
        QMetaObject::invokeMethod(&loop, &QEventLoop::quit, Qt::QueuedConnection);
    });
    loop.exec();
    reader.join();
    return reply;
}

std::uint8_t baudCode(int rate)
{
    const auto &rates = protocol::kBaudRates;
    return static_cast<std::uint8_t>(std::find(rates.begin(), rates.end(), rate) - rates.begin());
}

// How a log line names the rate its bytes were read at, and a fresh
// pseudo-terminal's.
QString at(int rate)
{
    return QStringLiteral("[%1 Bd] ").arg(rate);
}
const QString kAt = at(38400);
const QString kFlash =
    QStringLiteral("收 0110001A0001028E19：模式 / mode: 闪光 / flash → 发 0110001A0001028E19");
const QString kFlashLine = kAt + kFlash;
const QString kReadAddressLine = kAt
    + QStringLiteral("收 0109004000011DDF：读取设备地址 / read address: 1 → 发 01090040000101DEC9");
} // namespace

Q_DECLARE_METATYPE(Bytes)

// Bytes the tool writes with the line at a rate.
using RatedPieces = QList<QPair<int, QByteArray>>;

class TestSimLine : public QObject
{
    Q_OBJECT
private slots:
    void skippedBytesGiveOneLinePerRun_data();
    void skippedBytesGiveOneLinePerRun();
    void linesNameTheRateBytesWereReadAt_data();
    void linesNameTheRateBytesWereReadAt();
    void randomFloodGivesAFewLinesASecond();
    void requestFloodIsPushedBackAndEveryReplyComes();
    void burstsAgainstAFullQueueLoseNoRequest();
    void answersOnlyAtItsRate_data();
    void answersOnlyAtItsRate();
    void setBaudMovesTheRate();
    void pacedReplyTakesTheLineTime_data();
    void pacedReplyTakesTheLineTime();
    void pacedRequestsTakeTheLineInTurn_data();
    void pacedRequestsTakeTheLineInTurn();
    void framesWithoutTheSilenceAreLogged_data();
    void framesWithoutTheSilenceAreLogged();
};

void TestSimLine::skippedBytesGiveOneLinePerRun_data()
{
    QTest::addColumn<QByteArray>("stream"); // written at once
    QTest::addColumn<QStringList>("log");

    const Bytes flash = hex("0110001A0001028E19");
    const Bytes readAddress = hex("0109004000011DDF");
    const QString ff16 = QString("FF").repeated(16);
    QTest::newRow("garbage before a frame")
        << bytesOf(hex("FF00")) + bytesOf(flash)
        << QStringList{kAt + "丢弃 2 字节 / skipped 2 bytes: FF00", kFlashLine};
    QTest::newRow("a long run, read in many pieces")
        << QByteArray(10000, '\xFF')
        << QStringList{kAt + "丢弃 10000 字节 / skipped 10000 bytes: " + ff16 + "…"};
    // The second run ends a moment after the first was logged: its line
    // waits for its turn and comes after the frames.
    QTest::newRow("runs between frames")
        << QByteArray(5, '\xFF') + bytesOf(flash) + QByteArray(7, '\xFF') + bytesOf(readAddress)
        << QStringList{kAt + "丢弃 5 字节 / skipped 5 bytes: FFFFFFFFFF", kFlashLine,
                       kReadAddressLine, kAt + "丢弃 7 字节 / skipped 7 bytes: FFFFFFFFFFFFFF"};
    QTest::newRow("many short runs in a moment")
        << (bytesOf(hex("FF00")) + bytesOf(flash)).repeated(5)
        << QStringList{kAt + "丢弃 2 字节 / skipped 2 bytes: FF00",
                       kFlashLine,
                       kFlashLine,
                       kFlashLine,
                       kFlashLine,
                       kFlashLine,
                       kAt + "丢弃 8 字节（4 段） / skipped 8 bytes in 4 runs: FF00FF00FF00FF00"};
    QTest::newRow("one byte") << bytesOf(hex("FF"))
                              << QStringList{kAt + "丢弃 1 字节 / skipped 1 byte: FF"};
    QTest::newRow("a frame cut short by silence")
        << bytesOf(hex("0110001A00"))
        << QStringList{kAt + "丢弃 5 字节 / skipped 5 bytes: 0110001A00"};
}

void TestSimLine::skippedBytesGiveOneLinePerRun()
{
    QFETCH(QByteArray, stream);
    QFETCH(QStringList, log);
    sim::Options options;
    options.quietMs = 20;
    Line line(options);
    QCOMPARE(line.send(stream), stream.size());
    QTRY_COMPARE(line.log.size(), log.size());
    // Long enough for a line held back to have come.
    testsupport::spin(2 * sim::Simulator::kSkipReportMs);
    QCOMPARE(line.log, log);
}

void TestSimLine::linesNameTheRateBytesWereReadAt_data()
{
    QTest::addColumn<bool>("paced");
    QTest::addColumn<RatedPieces>("pieces"); // each read before the next is written
    QTest::addColumn<QStringList>("log");

    const QByteArray flash = bytesOf(hex("0110001A0001028E19"));
    QTest::newRow("a frame") << false << RatedPieces{{9600, flash}}
                             << QStringList{at(9600) + kFlash};
    QTest::newRow("each frame at its own rate")
        << false << RatedPieces{{9600, flash}, {19200, flash}}
        << QStringList{at(9600) + kFlash, at(19200) + kFlash};
    QTest::newRow("a frame read in two pieces at two rates")
        << false << RatedPieces{{9600, flash.left(4)}, {19200, flash.mid(4)}}
        << QStringList{"[9600/19200 Bd] " + kFlash};
    QTest::newRow("paced, a frame read in two pieces at two rates")
        << true << RatedPieces{{9600, flash.left(4)}, {19200, flash.mid(4)}}
        << QStringList{"[9600/19200 Bd] " + kFlash};
    QTest::newRow("a frame's first byte at one rate, the rest at another")
        << false << RatedPieces{{9600, flash.left(1)}, {19200, flash.mid(1)}}
        << QStringList{"[9600/19200 Bd] " + kFlash};
    QTest::newRow("one run of skipped bytes at two rates")
        << false << RatedPieces{{9600, bytesOf(hex("FFFF"))}, {19200, bytesOf(hex("FFFF"))}}
        << QStringList{"[9600/19200 Bd] 丢弃 4 字节 / skipped 4 bytes: FFFFFFFF"};
    QTest::newRow("skipped bytes at one rate, then a frame at another")
        << false << RatedPieces{{9600, bytesOf(hex("FF00"))}, {19200, flash}}
        << QStringList{at(9600) + "丢弃 2 字节 / skipped 2 bytes: FF00", at(19200) + kFlash};
    QTest::newRow("a frame cut short by silence, read at two rates")
        << false << RatedPieces{{9600, flash.left(3)}, {19200, flash.mid(3, 2)}}
        << QStringList{"[9600/19200 Bd] 丢弃 5 字节 / skipped 5 bytes: 0110001A00"};
}

void TestSimLine::linesNameTheRateBytesWereReadAt()
{
    QFETCH(bool, paced);
    QFETCH(RatedPieces, pieces);
    QFETCH(QStringList, log);
    sim::Options options;
    options.quietMs = 200;
    options.pace = paced;
    Line line(options);
    std::size_t sent = 0;
    for (const auto &[rate, bytes] : pieces) {
        QVERIFY(line.setRate(rate));
        QCOMPARE(line.send(bytes), bytes.size());
        sent += static_cast<std::size_t>(bytes.size());
        QTRY_COMPARE(line.simulator->bytesRead(), sent);
    }
    QTRY_COMPARE(line.log.size(), log.size());
    // Long enough for a line held back to have come.
    testsupport::spin(2 * sim::Simulator::kSkipReportMs);
    QCOMPARE(line.log, log);
}

void TestSimLine::randomFloodGivesAFewLinesASecond()
{
    Line line;
    const QByteArray flood = testsupport::randomBytes(14, 4 << 20);
    // What a reader makes of the whole flood at once: how many bytes start
    // no frame, and how many events are something else (random bytes now
    // and then hold a maintenance sequence).
    sim::FrameReader reference;
    auto events =
        reference.feed(reinterpret_cast<const std::uint8_t *>(flood.constData()), flood.size());
    for (sim::Event &e : reference.idle())
        events.push_back(std::move(e));
    qint64 skipped = 0;
    int others = 0;
    for (const sim::Event &e : events) {
        if (e.kind == sim::Event::Kind::Skipped)
            skipped += static_cast<qint64>(e.bytes.size());
        else
            ++others;
    }
    QVERIFY(skipped > flood.size() * 99 / 100);

    QElapsedTimer clock;
    clock.start();
    line.sendAll(flood);
    QTRY_COMPARE_WITH_TIMEOUT(skipLines(line.log).bytes, skipped, 20000);
    const qint64 elapsed = clock.elapsed();
    testsupport::spin(2 * sim::Simulator::kSkipReportMs);

    const SkipLines s = skipLines(line.log);
    QCOMPARE(s.bytes, skipped);
    QCOMPARE(line.log.size(), s.lines + others);
    const qint64 allowed = elapsed / sim::Simulator::kSkipReportMs + 2;
    QVERIFY2(
        s.lines <= allowed,
        qPrintable(
            QStringLiteral("%1 lines about skipped bytes in %2 ms").arg(s.lines).arg(elapsed)));
    qsizetype logBytes = 0;
    for (const QString &l : line.log)
        logBytes += l.toUtf8().size() + 1;
    QVERIFY2(
        logBytes < 200 * line.log.size(),
        qPrintable(QStringLiteral("%1 log bytes in %2 lines").arg(logBytes).arg(line.log.size())));
}

void TestSimLine::requestFloodIsPushedBackAndEveryReplyComes()
{
    sim::Options options;
    options.quietMs = 60000; // a slow moment must not cut a request short
    Line line(options);
    const qsizetype size = numberedRequest(0).size();

    // The tool sends requests without pause and reads nothing, until the
    // line has taken nothing for a while: the simulator stopped reading.
    QByteArray sent;
    QByteArray next;
    int requests = 0;
    QElapsedTimer refused;
    const int kMaxRequests = 100000;
    while (requests < kMaxRequests) {
        if (next.isEmpty())
            next = numberedRequest(requests++);
        const qsizetype n = line.send(next);
        sent += next.left(n);
        next.remove(0, n);
        if (n > 0) {
            refused.invalidate();
        } else if (!refused.isValid()) {
            refused.start();
        } else if (refused.elapsed() > 300) {
            break;
        }
        QCoreApplication::processEvents();
    }
    QVERIFY2(requests < kMaxRequests, "the simulator never stopped reading");
    QVERIFY(line.unread() > 0);
    const std::size_t bound = sim::Simulator::kReplyQueueLimit + sim::Simulator::kReadChunk;
    QVERIFY2(line.simulator->queuedReplyBytes() <= bound,
             qPrintable(
                 QStringLiteral("%1 reply bytes queued").arg(line.simulator->queuedReplyBytes())));

    // The tool reads again: the simulator drains its queue, reads again, and
    // answers every request once, in order.
    QByteArray got;
    QElapsedTimer clock;
    clock.start();
    while ((got.size() < sent.size() + next.size() || !next.isEmpty()) && clock.elapsed() < 20000) {
        const qsizetype n = line.send(next);
        sent += next.left(n);
        next.remove(0, n);
        got += line.replies();
        QCoreApplication::processEvents();
    }
    got += line.replies();
    QCOMPARE(sent.size(), requests * size);
    const QString diff = testsupport::difference(got, sent);
    QVERIFY2(diff.isEmpty(), qPrintable(diff));
    QCOMPARE(line.simulator->queuedReplyBytes(), std::size_t{0});
    QCOMPARE(line.log.size(), requests);
}

void TestSimLine::burstsAgainstAFullQueueLoseNoRequest()
{
    // With the usual quiet time: reading pauses at the reply queue's limit,
    // often with a frame read in part and its rest unread on the line. The
    // tool then reads nothing for several quiet times before it takes the
    // replies, burst after burst. Every request is answered, in order.
    sim::Options options;
    options.quietMs = 50;
    Line line(options);
    constexpr int kBursts = 8;
    QByteArray sent;
    QByteArray got;
    QByteArray next;
    int requests = 0;
    int pausedWithPart = 0;
    for (int burst = 0; burst < kBursts; ++burst) {
        QElapsedTimer refused;
        QElapsedTimer limit;
        limit.start();
        while (limit.elapsed() < 20000) {
            // Many requests a turn, so the simulator reads them in chunks
            // that end inside frames.
            while (next.size() < 8192)
                next += numberedRequest(requests++);
            const qsizetype n = line.send(next);
            sent += next.left(n);
            next.remove(0, n);
            if (n > 0)
                refused.invalidate();
            else if (!refused.isValid())
                refused.start();
            else if (refused.elapsed() > 4 * options.quietMs)
                break; // paused for four quiet times
            QCoreApplication::processEvents();
        }
        QVERIFY2(refused.isValid(), "the simulator never stopped reading");
        QVERIFY(line.unread() > 0);
        if ((sent.size() - line.unread()) % numberedRequest(0).size() != 0)
            ++pausedWithPart;
        // The tool takes the replies until the simulator has read all that
        // waited on the line.
        limit.restart();
        while (line.unread() > 0 && limit.elapsed() < 20000) {
            got += line.replies();
            QCoreApplication::processEvents();
        }
        QVERIFY2(line.unread() == 0, "the simulator never read again");
    }
    // The rest goes, and every reply comes.
    QElapsedTimer clock;
    clock.start();
    while ((!next.isEmpty() || got.size() < sent.size()) && clock.elapsed() < 20000) {
        const qsizetype n = line.send(next);
        sent += next.left(n);
        next.remove(0, n);
        got += line.replies();
        QCoreApplication::processEvents();
    }
    qInfo("%d requests in %d bursts, %d of them paused with a frame read in part", requests,
          kBursts, pausedWithPart);
    const QString diff = testsupport::difference(got, sent);
    QVERIFY2(diff.isEmpty(), qPrintable(diff));
    QCOMPARE(line.log.size(), requests);
}

void TestSimLine::answersOnlyAtItsRate_data()
{
    QTest::addColumn<int>("unitRate"); // 0: any rate (no --baud)
    QTest::addColumn<int>("lineRate");
    QTest::addColumn<bool>("answered");
    QTest::newRow("9600 on a 9600 line") << 9600 << 9600 << true;
    QTest::newRow("9600 on a 19200 line") << 9600 << 19200 << false;
    QTest::newRow("9600 on a 4800 line") << 9600 << 4800 << false;
    QTest::newRow("1200 on a 1200 line") << 1200 << 1200 << true;
    QTest::newRow("1200 on a 115200 line") << 1200 << 115200 << false;
    QTest::newRow("115200 on a 115200 line") << 115200 << 115200 << true;
    QTest::newRow("115200 on a 1200 line") << 115200 << 1200 << false;
    QTest::newRow("any rate, a 4800 line") << 0 << 4800 << true;
    QTest::newRow("any rate, a 115200 line") << 0 << 115200 << true;
}

void TestSimLine::answersOnlyAtItsRate()
{
    QFETCH(int, unitRate);
    QFETCH(int, lineRate);
    QFETCH(bool, answered);
    sim::Options options;
    options.holdRate = unitRate != 0;
    sim::DeviceState state;
    if (unitRate != 0)
        state.baudCode = baudCode(unitRate);
    Line line(options, state);
    QVERIFY(line.setRate(lineRate));
    const QByteArray flash = bytesOf(hex("0110001A0001028E19"));
    QCOMPARE(line.send(flash), flash.size());
    QByteArray got;
    if (answered) {
        QTRY_COMPARE(got += line.replies(), flash);
        QCOMPARE(line.log, QStringList{at(lineRate) + kFlash});
        QCOMPARE(line.simulator->state().mode, protocol::Mode::Flash);
        return;
    }
    const QString ignored = QStringLiteral("忽略 9 字节：线路 %1 波特，本机 %2 波特 / ignored 9 "
                                           "bytes: the line is at %1 baud, this unit at %2")
                                .arg(lineRate)
                                .arg(unitRate);
    QTRY_COMPARE(line.log, QStringList{ignored});
    testsupport::spin(100);
    QCOMPARE(line.replies(), QByteArray());
    QCOMPARE(line.simulator->state().mode, protocol::Mode::Off);
}

void TestSimLine::setBaudMovesTheRate()
{
    sim::Options options;
    options.holdRate = true;
    Line line(options); // baud code 3: 9600
    QVERIFY(line.setRate(9600));
    const QByteArray toFast = bytesOf(protocol::withChecksum(frames::writeBaudFrame(1, 4)));
    QCOMPARE(line.send(toFast), toFast.size());
    QByteArray got;
    QTRY_COMPARE(got += line.replies(), toFast); // answered at the old rate
    QCOMPARE(line.simulator->answerRate(), 19200);

    const QByteArray flash = bytesOf(hex("0110001A0001028E19"));
    line.send(flash); // still at 9600: noise now
    QTRY_COMPARE(line.log.size(), 2);
    QVERIFY2(line.log.last().contains("the line is at 9600 baud, this unit at 19200"),
             qPrintable(line.log.last()));
    testsupport::spin(100);
    QCOMPARE(line.replies(), QByteArray());

    QVERIFY(line.setRate(19200));
    line.send(flash);
    got.clear();
    QTRY_COMPARE(got += line.replies(), flash);
    QCOMPARE(line.log.last(), at(19200) + kFlash);
}

void TestSimLine::pacedReplyTakesTheLineTime_data()
{
    QTest::addColumn<int>("rate");
    QTest::newRow("1200") << 1200;
    QTest::newRow("9600") << 9600;
}

void TestSimLine::pacedReplyTakesTheLineTime()
{
    if (qEnvironmentVariableIsSet("ALARM_TEST_UNTIMED"))
        QSKIP("it times the line: ctest runs it as sim_line_timed (label timed)");
    QFETCH(int, rate);
    sim::Options options;
    options.pace = true;
    Line line(options);
    QVERIFY(line.setRate(rate));
    const QByteArray flash = bytesOf(hex("0110001A0001028E19"));
    const double byteMs = 10'000.0 / rate;
    const TimedReply reply = timedReply(line.pty.slave(), flash, int(flash.size()));
    QCOMPARE(reply.bytes, flash);
    const double lastAt = reply.atUs.back() * 1e3;
    const double firstAt = reply.atUs.front() * 1e3;
    // The request's 9 bytes, then the reply's 9, one byte time each. A line
    // is never early, so the bound leaves a tenth, twice the 5 % the pacing
    // keeps to; a byte of 8 bits falls short. Only moments from the write
    // are bounded: a byte read late here makes them later, never earlier.
    const double wholeMs = lastAt / 1e6;
    const double spreadMs = (lastAt - firstAt) / 1e6;
    qInfo("%d baud: reply complete after %.1f ms (line time %.1f ms), its bytes over %.1f ms", rate,
          wholeMs, 18 * byteMs, spreadMs);
    QVERIFY2(wholeMs >= 0.9 * 18 * byteMs, qPrintable(QString::number(wholeMs)));
}

void TestSimLine::pacedRequestsTakeTheLineInTurn_data()
{
    QTest::addColumn<int>("rate");
    QTest::newRow("9600") << 9600;
    QTest::newRow("19200") << 19200;
    QTest::newRow("115200") << 115200;
}

void TestSimLine::pacedRequestsTakeTheLineInTurn()
{
    // Two requests in one write: the second is all there only a request's
    // line time after the first, each reply starts a byte time after its
    // request, the second after the first, and the reply bytes a byte time
    // each. A line is never early: each bound is what the line takes from
    // the write, less a tenth (twice the pacing's 5 %); a byte read late here
    // makes a moment later, never earlier, so only moments from the write
    // are bounded (the spacing is shown).
    if (qEnvironmentVariableIsSet("ALARM_TEST_UNTIMED"))
        QSKIP("it times the line: ctest runs it as sim_line_timed (label timed)");
    QFETCH(int, rate);
    sim::Options options;
    options.pace = true;
    Line line(options);
    QVERIFY(line.setRate(rate));
    const QByteArray flash = bytesOf(hex("0110001A0001028E19"));
    const double byteUs = 1e7 / rate;
    const TimedReply reply = timedReply(line.pty.slave(), flash + flash, 2 * int(flash.size()));
    QCOMPARE(reply.bytes, flash + flash);
    const std::vector<double> &at = reply.atUs;
    const auto n = static_cast<std::size_t>(flash.size());
    auto bound = [byteUs](double bytes) { return 0.9 * bytes * byteUs; };
    auto spacing = [&](std::size_t first, std::size_t bytes) {
        return (at[first + bytes - 1] - at[first]) / double(bytes - 1);
    };
    qInfo("%d baud, byte time %.1f µs: replies start at %.1f and %.1f byte times, bytes %.3f and "
          "%.3f byte times apart",
          rate, byteUs, at[0] / byteUs, at[n] / byteUs, spacing(0, n) / byteUs,
          spacing(n, n) / byteUs);
    QVERIFY2(at[0] >= bound(9 + 1), "the first reply came before its request was all there");
    QVERIFY2(at[n] >= bound(18 + 1), "the second request took no line time of its own");
    QVERIFY2(at[n - 1] >= bound(9 + 9), "the first reply's bytes came faster than the line");
    QVERIFY2(at[2 * n - 1] >= bound(18 + 9), "the replies did not take the line in turn");
}

void TestSimLine::framesWithoutTheSilenceAreLogged_data()
{
    QTest::addColumn<int>("rate");
    QTest::addColumn<int>("pauseMs"); // after the first reply; -1: both frames in one write
    QTest::addColumn<bool>("logged");
    // At 1200 baud the silence is 29.2 ms: a frame sent the moment the reply
    // is read comes far sooner, one sent 60 ms later well after.
    QTest::newRow("two frames in one write") << 9600 << -1 << true;
    QTest::newRow("a frame right after the reply") << 1200 << 0 << true;
    QTest::newRow("a frame after the silence") << 1200 << 60 << false;
}

void TestSimLine::framesWithoutTheSilenceAreLogged()
{
    QFETCH(int, rate);
    QFETCH(int, pauseMs);
    QFETCH(bool, logged);
    sim::Options options;
    options.checkSilence = true;
    Line line(options);
    QVERIFY(line.setRate(rate));
    const QByteArray flash = bytesOf(hex("0110001A0001028E19"));
    if (pauseMs < 0) {
        QCOMPARE(line.send(flash + flash), 2 * flash.size());
    } else {
        QCOMPARE(line.send(flash), flash.size());
        // Taken the moment it is there (the simulator runs in this loop).
        QByteArray reply;
        QElapsedTimer clock;
        clock.start();
        while (reply.size() < flash.size() && clock.elapsed() < 5000) {
            QCoreApplication::processEvents();
            reply += line.replies();
        }
        QCOMPARE(reply, flash);
        if (pauseMs > 0)
            QTest::qWait(pauseMs);
        QCOMPARE(line.send(flash), flash.size());
    }
    // The line about the silence comes before the frames it is about.
    QTRY_COMPARE(line.log.count(at(rate) + kFlash), 2);
    const QStringList tight = line.log.filter("came without the silence before a frame");
    QCOMPARE(tight.size(), logged ? 1 : 0);
    if (logged) {
        QVERIFY2(tight[0].startsWith("帧前静默不足：1 帧"), qPrintable(tight[0]));
        QVERIFY2(tight[0].contains(rate == 9600 ? "3.65 ms at 9600 baud" : "29.17 ms at 1200 baud"),
                 qPrintable(tight[0]));
    }
}

QTEST_GUILESS_MAIN(TestSimLine)
#include "tst_sim_line.moc"
