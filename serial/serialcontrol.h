// SPDX-FileCopyrightText: 2026 the alarm-tester authors
//
// SPDX-License-Identifier: MIT

// The serial control: opens a port number with typed line settings, writes
// frames, and reports what happens on the line by signals. Asynchronous only;
// it never shows anything.
#pragma once

#include <QByteArray>
#include <QElapsedTimer>
#include <QObject>
#include <QSerialPort>
#include <QString>
#include <QTimer>
#include <deque>
#include <functional>

#include "serial/errornumbers.h"
#include "serial/linesettings.h"
#include "serial/portmap.h"

namespace serial {

// What the signal commEvent reports.
enum CommEvent : int {
    kEvSend = 1,    // everything written so far has left the transmit buffer
    kEvReceive = 2, // bytes are waiting in the receive buffer
};

// How the open port tells that the last bit of what it wrote has left the
// line, found when it opens.
enum class TransmitterCheck {
    // A pseudo-terminal: what the system has taken is at the far end.
    QueueOnly,
    // A UART whose line status register is read (TIOCSERGETLSR): the
    // transmitter-empty bit, which an idle line had set when the port opened.
    StatusRegister,
    // A driver whose status does not tell (a USB adapter reads empty never or
    // late): the queue empty, then the line time of all written since the
    // line was last seen empty, which the device's buffer may still hold.
    FifoLineTime,
};

class SerialControl : public QObject
{
    Q_OBJECT
public:
    using Resolver = std::function<PortTarget(int port)>;

    explicit SerialControl(QObject *parent = nullptr);
    ~SerialControl() override;

    // Opens the device of port number port with these settings. An error
    // leaves the port closed; opening an open port is PortAlreadyOpen.
    [[nodiscard]] SerialError open(int port, const LineSettings &settings = LineSettings());
    // The same for a target already resolved from port by targetForPort(),
    // so that a caller naming the port opens the device it named, with one
    // walk of the link directory rather than two.
    [[nodiscard]] SerialError open(int port, const PortTarget &target,
                                   const LineSettings &settings);
    // Closes the port at once. Frames still queued for the line are not
    // sent: what the driver still holds is thrown away first, so it never
    // leaves later (and the close does not wait for the driver's closing
    // time), and they are reported by unsentDropped(), never dropped in
    // silence.
    void closePort();
    // Closes the port once what is queued has left, waiting at most its time
    // on the line (less when the line takes nothing), so the frame just
    // written goes out whole; what a stalled line still holds is then
    // thrown away as by closePort(). For an operator's close; it blocks for
    // that time at most.
    void closePortWhenSent();
    bool portOpen() const { return m_port.isOpen(); }
    // Applies another line rate to the open port. False when it refuses it.
    bool setBaudRate(qint32 rate);

    // The device a port number opens (PortMap's, unless replaced), and what
    // kind of link led there.
    QString deviceForPort(int port) const { return targetForPort(port).device; }
    PortTarget targetForPort(int port) const;
    // The node the open port uses, links followed; empty while closed.
    QString deviceName() const { return m_device; }

    // Queues all bytes for the line in one write and hands them to the device
    // at once. A line that has no room now (the far end is not reading, or
    // flow control holds it) keeps them queued, in order, until it drains.
    // False when the port is not open or the write is refused; a refused
    // write loses the port (portLost), and with it whatever was still queued.
    bool output(const QByteArray &bytes);
    // Takes every waiting byte, oldest first.
    QByteArray input();
    qint64 inBufferCount() const { return m_in.size() + m_port.bytesAvailable(); }
    // The most bytes one turn of the event loop takes from the device before
    // it reports them (see readOn()), so that a flood leaves room for the
    // window's other work.
    static constexpr qsizetype kReadPerTurn = 65536;

    // Another mapping of port numbers to devices, for a caller that names
    // the device itself (alarm-cli's --device); PortMap's otherwise.
    void setResolver(Resolver resolver) { m_resolver = std::move(resolver); }
    // For a caller with a flow of its own (alarm-cli), never the window's
    // thread waiting: the bytes not yet gone from this program and the
    // system's transmit queue to the line. Zero means drained (what
    // tcdrain() waits for, short of the last byte in the UART's shift
    // register); poll it rather than block, since a line whose far end
    // never reads never drains.
    qint64 pendingOutput() const;
    // How this port finds that its output has left the line (see above).
    TransmitterCheck transmitterCheck() const { return m_transmitter; }
    // For the same callers: whether everything output() gave has left the
    // line, the last bit included, as far as the device can tell (see
    // TransmitterCheck). Poll it; it never blocks, and a line that never
    // drains never reads true. False while the port is closed.
    bool outputOnWire();
    // The bytes output() gave that may not have left the line yet: the
    // queue, plus what a transmitter that is not empty may still hold.
    qint64 notOnWire() const;
    // Throws away what is waiting to be read (what an earlier client left
    // unread) and returns how many bytes that was.
    qint64 discardInput();

    // ---- For tests and tools only (the benchmark) ----------------------
    // (and the signal outputQueued, the last below)

    // The port number the last open asked for, and what the port is set to
    // (or was, when last open): what a pseudo-terminal cannot show.
    int portNumber() const { return m_portNumber; }
    LineSettings lineSettings() const;
    // The path open() hands to QSerialPort instead of the node it probed,
    // as if the node had been swapped between the check and the open.
    void setNodeSwap(std::function<QString(const QString &probed)> swap)
    {
        m_nodeSwap = std::move(swap);
    }
    // Another bound for what one turn takes (kReadPerTurn unless set).
    void setReadPerTurnForTests(qsizetype bytes) { m_readPerTurn = bytes; }

signals:
    // Something happened on the open port.
    void commEvent(serial::CommEvent event);
    // The device went away while open. The port is already closed; this is
    // emitted once per loss.
    void portLost(serial::SerialError error, const QString &detail);
    // closePort() or a lost port threw away frames that were never wholly
    // handed to the line: how many, and their bytes.
    void unsentDropped(int frames, qint64 bytes);

    // ---- For tests and tools only --------------------------------------
    // The bytes of one output() call, once all of them are handed to the
    // line (at once, or later when a full line drains), in output() order;
    // never for bytes a refused write or a lost or closed port dropped.
    void outputQueued(const QByteArray &bytes);

private:
    bool openedWhatWasProbed(const NodeProbe &probe) const;
    void readOn();
    void letQueuedLeave();
    void dropDriverQueue();
    void noteHandedOver(qint64 bytes);
    qint64 writeWhileNothingQueued(const QByteArray &bytes);
    void reportSentLater();
    void onBytesWritten();
    void reportHandedOver();
    void onErrorOccurred(QSerialPort::SerialPortError error);
    bool wouldHaveBlocked() const;
    void checkDevicePresent();
    void losePort(const QString &detail);
    TransmitterCheck findTransmitterCheck() const;
    bool transmitterEmpty() const;
    qint64 fifoHeld() const;
    qint64 lineTimeNs(qint64 bytes) const;

    QSerialPort m_port;
    // Bytes taken from the device by readOn() and not yet by input(), all
    // older than what the port's own buffer holds; whether the descriptor
    // is one readOn() may read (it never blocks), and its bound.
    QByteArray m_in;
    bool m_readOn = false;
    qsizetype m_readPerTurn = kReadPerTurn;
    // Frames of output() not yet wholly handed to the line, oldest first, and
    // their bytes in all: the port's write buffer holds the last of them.
    std::deque<QByteArray> m_unsent;
    qint64 m_unsentBytes = 0;
    // The sizes of the last frames wholly handed to the driver, oldest
    // first, and their bytes in all: its transmit queue holds the tail of
    // them, which a close throws away.
    std::deque<qint64> m_handed;
    qint64 m_handedBytes = 0;
    // Frames and bytes thrown away from the driver's queue by this close.
    int m_flushedFrames = 0;
    qint64 m_flushedBytes = 0;
    QTimer m_presenceCheck;
    Resolver m_resolver;
    QString m_device; // the node opened, links followed
    QString m_named;  // the path the mapping gave, which may be a link
    std::function<QString(const QString &)> m_nodeSwap;
    int m_portNumber = 0;
    TransmitterCheck m_transmitter = TransmitterCheck::QueueOnly;
    // Bytes written since the line was last seen empty, and since when the
    // queue has been empty (invalid while it is not).
    qint64 m_sinceEmpty = 0;
    QElapsedTimer m_queueEmpty;
    // A write that QSerialPort did not see is reported sent on the next turn.
    bool m_sentReportPending = false;
};

} // namespace serial
