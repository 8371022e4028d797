// SPDX-FileCopyrightText: 2026 the alarm-tester authors
//
// SPDX-License-Identifier: MIT

#include "serial/serialcontrol.h"

#include <QElapsedTimer>
#include <QFileInfo>
#include <algorithm>
#include <cerrno>
#include <utility>
#ifdef Q_OS_UNIX
#include <fcntl.h>
#include <poll.h>
#include <sys/ioctl.h>
#include <sys/stat.h>
#include <sys/sysmacros.h>
#include <termios.h>
#include <unistd.h>
#endif

namespace serial {
namespace {
// How often an open port checks that its device node is still there. Some
// adapters vanish without the read side ever reporting an error.
constexpr int kPresenceCheckMs = 500;
// What a 16550's transmit FIFO holds, the most a UART may still have to send
// once the system's queue is empty.
constexpr qint64 kTransmitFifoBytes = 16;
// The major device numbers of pseudo-terminal slaves (Unix 98 ptys).
constexpr unsigned kFirstPtyMajor = 136;
constexpr unsigned kLastPtyMajor = 143;
// The most bytes a driver's transmit queue is taken to hold (the 8250's is a
// page, a USB adapter's less): older frames handed over are forgotten.
constexpr qint64 kDriverQueueBytes = 65536;
// A line that takes nothing for a FIFO's worth of characters and a USB
// adapter's latency timer (16 ms) is stalled: a close waits no longer.
constexpr qint64 kAdapterLatencyUs = 16000;
} // namespace

SerialControl::SerialControl(QObject *parent) : QObject(parent)
{
    m_resolver = [map = PortMap()](int port) { return map.resolve(port); };
    m_presenceCheck.setInterval(kPresenceCheckMs);

    connect(&m_port, &QSerialPort::readyRead, this, [this] {
        readOn();
        emit commEvent(kEvReceive);
    });
    connect(&m_port, &QSerialPort::bytesWritten, this, &SerialControl::onBytesWritten);
    connect(&m_port, &QSerialPort::errorOccurred, this, &SerialControl::onErrorOccurred);
    connect(&m_presenceCheck, &QTimer::timeout, this, &SerialControl::checkDevicePresent);
}

SerialControl::~SerialControl()
{
    closePort();
}

PortTarget SerialControl::targetForPort(int port) const
{
    return m_resolver ? m_resolver(port) : PortTarget();
}

SerialError SerialControl::open(int port, const LineSettings &settings)
{
    if (m_port.isOpen())
        return SerialError::PortAlreadyOpen;
    return open(port, targetForPort(port), settings);
}

SerialError SerialControl::open(int port, const PortTarget &target, const LineSettings &settings)
{
    if (m_port.isOpen())
        return SerialError::PortAlreadyOpen;
    m_portNumber = port;
    const QString &device = target.device;
    if (device.isEmpty())
        return SerialError::InvalidPort;
    const NodeProbe probe = probeNode(device);
    if (const SerialError early = openError(probe, QSerialPort::NoError);
        early != SerialError::None)
        return early;

    m_port.setPortName(m_nodeSwap ? m_nodeSwap(probe.canonicalPath) : probe.canonicalPath);
    m_port.setBaudRate(settings.baudRate);
    m_port.setDataBits(settings.dataBits);
    m_port.setParity(settings.parity);
    m_port.setStopBits(settings.stopBits);
    m_port.setFlowControl(settings.flowControl);
    if (!m_port.open(QIODevice::ReadWrite)) {
        const SerialError error = openError(probe, m_port.error());
        m_port.clearError();
        return error == SerialError::None ? SerialError::DeviceNotOpen : error;
    }
    if (!openedWhatWasProbed(probe)) {
        m_port.close();
        return SerialError::InvalidPort;
    }
    m_device = probe.canonicalPath;
    m_named = device;
    m_transmitter = findTransmitterCheck();
    m_sinceEmpty = 0;
    m_queueEmpty.invalidate();
#ifdef Q_OS_UNIX
    const int flags = ::fcntl(static_cast<int>(m_port.handle()), F_GETFL);
    m_readOn = flags >= 0 && (flags & O_NONBLOCK) != 0;
    m_presenceCheck.start();
#endif
    return SerialError::None;
}

LineSettings SerialControl::lineSettings() const
{
    LineSettings settings;
    settings.baudRate = m_port.baudRate();
    settings.parity = m_port.parity();
    settings.dataBits = m_port.dataBits();
    settings.stopBits = m_port.stopBits();
    settings.flowControl = m_port.flowControl();
    return settings;
}

bool SerialControl::openedWhatWasProbed(const NodeProbe &probe) const
{
#ifdef Q_OS_UNIX
    // The node can be swapped between the probe and the open; what was
    // opened must be the node that was checked.
    struct stat st {};
    return ::fstat(m_port.handle(), &st) == 0 && st.st_dev == probe.device
        && st.st_ino == probe.inode;
#else
    Q_UNUSED(probe);
    return true;
#endif
}

void SerialControl::closePort()
{
    m_presenceCheck.stop();
    if (m_port.isOpen()) {
        // QSerialPort tells of bytes the line took only at its next turn; the
        // frames they finish were sent all the same.
        reportHandedOver();
        dropDriverQueue();
        m_port.close();
    }
    m_port.clearError();
    m_in.clear();
    m_readOn = false;
    m_device.clear();
    m_named.clear();
    m_handed.clear();
    m_handedBytes = 0;
    const int frames = static_cast<int>(m_unsent.size()) + m_flushedFrames;
    const qint64 bytes = m_unsentBytes + m_flushedBytes;
    m_unsent.clear();
    m_unsentBytes = 0;
    m_flushedFrames = 0;
    m_flushedBytes = 0;
    if (frames > 0)
        emit unsentDropped(frames, bytes);
}

void SerialControl::closePortWhenSent()
{
    if (m_port.isOpen())
        letQueuedLeave();
    closePort();
}

void SerialControl::letQueuedLeave()
{
    // Bounded by the line time of what has not left; a line that takes
    // nothing for a while is given up on sooner.
    qint64 left = notOnWire();
    const qint64 boundNs = lineTimeNs(left);
    const qint64 stallNs = lineTimeNs(kTransmitFifoBytes) + kAdapterLatencyUs * 1000;
    QElapsedTimer clock;
    clock.start();
    qint64 lastMoveNs = 0;
    while (m_port.isOpen() && !outputOnWire()) {
        const qint64 nowNs = clock.nsecsElapsed();
        if (nowNs >= boundNs || nowNs - lastMoveNs >= stallNs)
            return;
        m_port.flush(); // hands the driver what it has room for; never blocks
#ifdef Q_OS_UNIX
        ::poll(nullptr, 0, 1);
#endif
        const qint64 still = notOnWire();
        if (still < left)
            lastMoveNs = clock.nsecsElapsed();
        left = still;
    }
}

void SerialControl::dropDriverQueue()
{
#ifdef Q_OS_UNIX
    // Bytes in the driver's transmit queue would leave after the close, at
    // whatever rate the line has then, and the close would wait up to the
    // driver's closing time for them. A pseudo-terminal has no such queue
    // (what it took is the far end's already) and always reports 0.
    const int fd = static_cast<int>(m_port.handle());
    int queued = 0;
    if (::ioctl(fd, TIOCOUTQ, &queued) != 0 || queued <= 0)
        return;
    ::tcflush(fd, TCOFLUSH);
    // The queue holds the tail of what was handed over: the part of the
    // first unsent frame that is no longer in the port's own buffer (which
    // counts among the unsent already), and before it the last frames handed
    // over whole.
    const qint64 ofUnsent = m_unsentBytes - m_port.bytesToWrite();
    qint64 rest = queued - ofUnsent;
    m_flushedBytes = std::max<qint64>(0, rest);
    for (auto it = m_handed.rbegin(); it != m_handed.rend() && rest > 0; ++it) {
        ++m_flushedFrames;
        rest -= *it;
    }
#endif
}

void SerialControl::noteHandedOver(qint64 bytes)
{
    m_handed.push_back(bytes);
    m_handedBytes += bytes;
    while (m_handedBytes - m_handed.front() >= kDriverQueueBytes) {
        m_handedBytes -= m_handed.front();
        m_handed.pop_front();
    }
}

bool SerialControl::setBaudRate(qint32 rate)
{
    return m_port.setBaudRate(rate);
}

qint64 SerialControl::pendingOutput() const
{
    if (!m_port.isOpen())
        return 0;
    qint64 pending = m_port.bytesToWrite();
#ifdef Q_OS_UNIX
    int queued = 0;
    if (::ioctl(static_cast<int>(m_port.handle()), TIOCOUTQ, &queued) == 0 && queued > 0)
        pending += queued;
#endif
    return pending;
}

TransmitterCheck SerialControl::findTransmitterCheck() const
{
#ifdef Q_OS_LINUX
    const int fd = static_cast<int>(m_port.handle());
    struct stat st {};
    if (::fstat(fd, &st) == 0 && major(st.st_rdev) >= kFirstPtyMajor
        && major(st.st_rdev) <= kLastPtyMajor)
        return TransmitterCheck::QueueOnly;
    // Nothing has been written on this descriptor yet: a driver whose status
    // register is worth reading says the transmitter is empty now. A pty
    // answers ENOTTY; some USB adapters answer "not empty" even idle.
    unsigned int status = 0;
    if (::ioctl(fd, TIOCSERGETLSR, &status) == 0 && (status & TIOCSER_TEMT) != 0)
        return TransmitterCheck::StatusRegister;
    return TransmitterCheck::FifoLineTime;
#else
    return TransmitterCheck::QueueOnly;
#endif
}

bool SerialControl::transmitterEmpty() const
{
#ifdef Q_OS_LINUX
    unsigned int status = 0;
    return ::ioctl(static_cast<int>(m_port.handle()), TIOCSERGETLSR, &status) == 0
        && (status & TIOCSER_TEMT) != 0;
#else
    return true;
#endif
}

qint64 SerialControl::lineTimeNs(qint64 bytes) const
{
    const LineSettings settings = lineSettings();
    // Start bit, data bits, parity bit, stop bits (one and a half taken as two).
    const qint64 bits = 1 + settings.dataBits + (settings.parity == QSerialPort::NoParity ? 0 : 1)
        + (settings.stopBits == QSerialPort::OneStop ? 1 : 2);
    const qint64 rate = settings.baudRate > 0 ? settings.baudRate : 1;
    return (bytes * bits * 1000000000 + rate - 1) / rate;
}

qint64 SerialControl::fifoHeld() const
{
    // A USB adapter's buffer (128 bytes to a few KiB) holds more than any
    // frame, so all of what was written since the line was last empty may
    // still be in it; a UART's FIFO holds at most its size.
    if (m_transmitter == TransmitterCheck::FifoLineTime)
        return m_sinceEmpty;
    return std::min(m_sinceEmpty, kTransmitFifoBytes);
}

bool SerialControl::outputOnWire()
{
    if (!m_port.isOpen())
        return false;
    if (m_sinceEmpty == 0)
        return true;
    if (pendingOutput() > 0) {
        m_queueEmpty.invalidate();
        return false;
    }
    if (!m_queueEmpty.isValid())
        m_queueEmpty.start();
    bool empty = true;
    switch (m_transmitter) {
    case TransmitterCheck::QueueOnly:
        break;
    case TransmitterCheck::StatusRegister:
        empty = transmitterEmpty();
        break;
    case TransmitterCheck::FifoLineTime:
        // Counted from when the queue was first seen empty, which is no
        // sooner than the FIFO took its last byte.
        empty = m_queueEmpty.nsecsElapsed() >= lineTimeNs(fifoHeld());
        break;
    }
    if (empty)
        m_sinceEmpty = 0;
    return empty;
}

qint64 SerialControl::notOnWire() const
{
    if (!m_port.isOpen() || m_sinceEmpty == 0)
        return 0;
    const qint64 queued = pendingOutput();
    switch (m_transmitter) {
    case TransmitterCheck::QueueOnly:
        return queued;
    case TransmitterCheck::StatusRegister:
        return queued + (transmitterEmpty() ? 0 : fifoHeld());
    case TransmitterCheck::FifoLineTime:
        if (queued == 0 && m_queueEmpty.isValid()
            && m_queueEmpty.nsecsElapsed() >= lineTimeNs(fifoHeld()))
            return 0;
        return queued + fifoHeld();
    }
    return queued;
}

QByteArray SerialControl::input()
{
    if (!m_port.isOpen())
        return std::exchange(m_in, QByteArray());
    if (m_in.isEmpty())
        return m_port.readAll();
    QByteArray bytes = std::exchange(m_in, QByteArray());
    bytes += m_port.readAll();
    return bytes;
}

void SerialControl::readOn()
{
#ifdef Q_OS_UNIX
    // The port reads the device once per wake-up of the event loop, and a
    // terminal hands over at most a few KiB a read: under a flood that is a
    // poll and a turn of the loop for every few KiB. What is waiting now is
    // taken in this turn instead, up to a bound, so that the window's other
    // work still gets its turns. The descriptor never blocks (the port opens
    // it so); a read that finds nothing, an error or an end of file ends
    // this, and the port's own next read of the descriptor meets the error
    // again and reports it as it always does.
    if (!m_readOn || !m_port.isOpen())
        return;
    if (m_in.isEmpty())
        m_in = m_port.readAll();
    else
        m_in += m_port.readAll();
    qsizetype have = m_in.size();
    if (have >= m_readPerTurn)
        return;
    const int fd = static_cast<int>(m_port.handle());
    m_in.resize(m_readPerTurn);
    while (have < m_readPerTurn) {
        const ssize_t n =
            ::read(fd, m_in.data() + have, static_cast<std::size_t>(m_readPerTurn - have));
        if (n > 0)
            have += n;
        else if (n < 0 && errno == EINTR)
            continue;
        else
            break;
    }
    m_in.resize(have);
#endif
}

qint64 SerialControl::discardInput()
{
    if (!m_port.isOpen())
        return 0;
    // What this control and the port object have read already, then what
    // the system holds.
    qint64 discarded = input().size();
#ifdef Q_OS_UNIX
    const int fd = static_cast<int>(m_port.handle());
    int waiting = 0;
    if (::ioctl(fd, FIONREAD, &waiting) == 0 && waiting > 0)
        discarded += waiting;
    ::tcflush(fd, TCIFLUSH);
#else
    m_port.clear(QSerialPort::Input);
#endif
    return discarded;
}

bool SerialControl::output(const QByteArray &bytes)
{
    if (!m_port.isOpen())
        return false;
    m_unsent.push_back(bytes);
    m_unsentBytes += bytes.size();
    m_sinceEmpty += bytes.size();
    m_queueEmpty.invalidate();
    const qint64 direct = writeWhileNothingQueued(bytes);
    if (direct < bytes.size()) {
        const QByteArray rest = bytes.mid(direct);
        if (m_port.write(rest) != rest.size()) {
            if (m_port.isOpen())
                losePort(m_port.errorString());
            return false;
        }
        // QSerialPort only queues; hand the frame to the device now rather
        // than after the repaint the click has caused. This does not block:
        // what a full line cannot take stays queued.
        m_port.flush();
        // A device that has gone away refuses that first write: the error has
        // lost the port by now, and nothing was sent.
        if (!m_port.isOpen())
            return false;
    } else {
        reportSentLater();
    }
    reportHandedOver();
    return true;
}

qint64 SerialControl::writeWhileNothingQueued(const QByteArray &bytes)
{
#ifdef Q_OS_UNIX
    // With nothing queued before them the bytes go to the device straight
    // away, without QSerialPort arming its write notifier (a wake-up of the
    // event loop) for a write it then does at once. Whatever the line does
    // not take, and any failure, is left to QSerialPort, which queues it or
    // reports the error as it always has.
    if (m_port.bytesToWrite() > 0)
        return 0;
    const ssize_t n = ::write(static_cast<int>(m_port.handle()), bytes.constData(),
                              static_cast<size_t>(bytes.size()));
    return n > 0 ? n : 0;
#else
    Q_UNUSED(bytes);
    return 0;
#endif
}

void SerialControl::reportSentLater()
{
    // As QSerialPort's bytesWritten would have: on a later turn of the event
    // loop, once for all that left the program meanwhile.
    if (m_sentReportPending)
        return;
    m_sentReportPending = true;
    QMetaObject::invokeMethod(
        this,
        [this] {
            m_sentReportPending = false;
            onBytesWritten();
        },
        Qt::QueuedConnection);
}

void SerialControl::onBytesWritten()
{
    reportHandedOver();
    if (m_port.isOpen() && m_port.bytesToWrite() == 0)
        emit commEvent(kEvSend);
}

void SerialControl::reportHandedOver()
{
    // The write buffer holds the tail of the unsent frames, so what of them
    // is not in it is on the line. Worked out afresh each time round: a
    // receiver of the signal may write or close.
    while (!m_unsent.empty() && m_unsent.front().size() <= m_unsentBytes - m_port.bytesToWrite()) {
        const QByteArray frame = std::move(m_unsent.front());
        m_unsent.pop_front();
        m_unsentBytes -= frame.size();
        noteHandedOver(frame.size());
        emit outputQueued(frame);
    }
}

void SerialControl::onErrorOccurred(QSerialPort::SerialPortError error)
{
    switch (error) {
    case QSerialPort::ResourceError:
    case QSerialPort::ReadError:
    case QSerialPort::WriteError:
        if (!m_port.isOpen())
            break;
        // A line with no room for now is alive: QSerialPort keeps what it
        // could not write and writes it when the line drains. (A read that
        // finds nothing after all is as harmless.)
        if (wouldHaveBlocked()) {
            m_port.clearError();
            break;
        }
        // The device is gone (or reads hit end of file, which on a serial
        // line means the same). Left open, the port would report this again
        // and again at full speed.
        losePort(m_port.errorString());
        break;
    default:
        break;
    }
}

bool SerialControl::wouldHaveBlocked() const
{
#ifdef Q_OS_UNIX
    // The call would have blocked (EAGAIN: QSerialPort reports it as a
    // resource error, like a hang-up, and keeps only the text), and the line
    // has not hung up meanwhile.
    if (m_port.errorString() != qt_error_string(EAGAIN))
        return false;
    pollfd line{static_cast<int>(m_port.handle()), POLLOUT, 0};
    return ::poll(&line, 1, 0) >= 0 && (line.revents & (POLLHUP | POLLERR | POLLNVAL)) == 0;
#else
    return false;
#endif
}

void SerialControl::checkDevicePresent()
{
    // An adapter that is unplugged takes its node with it, and with it any
    // link that named it (udev's by-id links, a simulator's COMn).
    if (m_port.isOpen() && (!QFileInfo::exists(m_device) || !QFileInfo::exists(m_named)))
        losePort(QStringLiteral("device node vanished"));
}

void SerialControl::losePort(const QString &detail)
{
    closePort();
    emit portLost(SerialError::PortLost, detail);
}

} // namespace serial
