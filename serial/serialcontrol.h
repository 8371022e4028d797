// SPDX-FileCopyrightText: 2026 the alarm-tester authors
//
// SPDX-License-Identifier: MIT

// The window's serial control: line settings, port number, handshaking and open
// state as properties, output and input as byte arrays, and one notification
// signal whose event code tells what happened. Asynchronous only; it reports
// through return values and signals and never shows anything.
#pragma once

#include <QByteArray>
#include <QObject>
#include <QSerialPort>
#include <QString>
#include <QTimer>
#include <deque>
#include <functional>

#include "serial/linesettings.h"
#include "serial/portmap.h"

namespace serial {

struct NodeProbe;

// Event codes: the argument of onComm(), and what commEvent() reads while it
// is being emitted.
enum CommEvent : int {
    kEvNone = 0,
    kEvSend = 1,    // everything written so far has left the transmit buffer
    kEvReceive = 2, // bytes are waiting in the receive buffer
};

// Handshaking values: 0 none, 1 XON/XOFF, 2 RTS/CTS.
enum Handshaking : int { kHandshakeNone = 0, kHandshakeXonXoff = 1, kHandshakeRtsCts = 2 };

class SerialControl : public QObject
{
    Q_OBJECT
public:
    using Resolver = std::function<PortTarget(int port)>;

    explicit SerialControl(QObject *parent = nullptr);
    ~SerialControl() override;

    // "9600,n,8,1". Returns false, keeping the old settings, for text it cannot read.
    bool setSettings(const QString &settings);
    QString settings() const { return m_settingsText; }

    void setCommPort(int port) { m_commPort = port; }
    int commPort() const { return m_commPort; }

    void setHandshaking(int handshaking) { m_handshaking = handshaking; }
    int handshaking() const { return m_handshaking; }

    // The device a port number opens (PortMap's, unless replaced), and what
    // kind of link led there.
    QString deviceForPort(int port) const { return targetForPort(port).device; }
    PortTarget targetForPort(int port) const;

    bool portOpen() const { return m_port.isOpen(); }
    // Opens commPort() with the settings and handshaking written before.
    // Returns 0, or an error number (serial/errornumbers.h) with the port closed.
    [[nodiscard]] int openPort();
    // Closes the port. Frames still queued for the line are not sent: they
    // are reported by unsentDropped() first, never dropped in silence.
    void closePort();
    // Applies another line rate to the open port (or to the next open).
    // False when the open port refuses it.
    bool setBaudRate(qint32 rate);

    // Queues all bytes for the line in one write and hands them to the device
    // at once. A line that has no room now (the far end is not reading, or
    // flow control holds it) keeps them queued, in order, until it drains.
    // False when the port is not open or the write is refused; a refused
    // write loses the port (portLost), and with it whatever was still queued.
    bool output(const QByteArray &bytes);
    // Takes every waiting byte, oldest first.
    QByteArray input() { return m_port.readAll(); }
    qint64 inBufferCount() const { return m_port.bytesAvailable(); }

    // The event being reported while onComm() is emitted; kEvNone otherwise.
    int commEvent() const { return m_commEvent; }
    qint64 bytesToWriteDebug() const { return m_port.bytesToWrite(); }

    // For a caller with a flow of its own (alarm-cli), never the window's
    // thread waiting: the bytes not yet gone from this program and the
    // system's transmit queue to the line. Zero means drained (what
    // tcdrain() waits for, short of the last byte in the UART's shift
    // register); poll it rather than block, since a line whose far end
    // never reads never drains.
    qint64 pendingOutput() const;
    // Frames of output() not yet wholly handed to the line.
    int unsentFrames() const { return static_cast<int>(m_unsent.size()); }
    // Throws away what is waiting to be read (what an earlier client left
    // unread) and returns how many bytes that was.
    qint64 discardInput();

    // For tests and tools only: another mapping of port numbers to devices,
    // the device the open port uses (empty while closed), and the line
    // settings the open port reports.
    void setResolver(Resolver resolver) { m_resolver = std::move(resolver); }
    QString deviceName() const { return m_device; }
    LineSettings portSettings() const
    {
        return {m_port.baudRate(), m_port.parity(), m_port.dataBits(), m_port.stopBits()};
    }

signals:
    // Something happened on the open port: a CommEvent code.
    void onComm(int event);
    // For tests and tools only: the bytes of one output() call, once all of
    // them are handed to the line (at once, or later when a full line
    // drains), in output() order; never for bytes a refused write or a lost
    // or closed port dropped.
    void outputQueued(const QByteArray &bytes);
    // The device went away while open. The port is already closed; this is
    // emitted once per loss.
    void portLost(int errorNumber, const QString &detail);
    // closePort() or a lost port threw away frames that were never wholly
    // handed to the line: how many, and their bytes.
    void unsentDropped(int frames, qint64 bytes);

private:
    bool openedWhatWasProbed(const NodeProbe &probe) const;
    void raise(CommEvent event);
    void onBytesWritten();
    void reportHandedOver();
    void onErrorOccurred(QSerialPort::SerialPortError error);
    bool wouldHaveBlocked() const;
    void checkDevicePresent();
    void losePort(const QString &detail);

    QSerialPort m_port;
    // Frames of output() not yet wholly handed to the line, oldest first, and
    // their bytes in all: the port's write buffer holds the last of them.
    std::deque<QByteArray> m_unsent;
    qint64 m_unsentBytes = 0;
    QTimer m_presenceCheck;
    Resolver m_resolver;
    QString m_device; // the node opened, links followed
    QString m_named;  // the path the mapping gave, which may be a link
    LineSettings m_settings;
    QString m_settingsText = QStringLiteral("9600,n,8,1");
    int m_commPort = 1;
    int m_handshaking = kHandshakeNone;
    int m_commEvent = kEvNone;
};

} // namespace serial
