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
#include <functional>

#include "serial/linesettings.h"
#include "serial/portmap.h"

namespace serial {

struct NodeProbe;

// Event codes seen through commEvent() while onComm() is being emitted.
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

    // Maps a port number to a device; the default is PortMap's.
    void setResolver(Resolver resolver) { m_resolver = std::move(resolver); }
    QString deviceForPort(int port) const { return targetForPort(port).device; }
    PortTarget targetForPort(int port) const;

    bool portOpen() const { return m_port.isOpen(); }
    // Opens commPort() with the settings and handshaking written before.
    // Returns 0, or an error number (serial/errornumbers.h) with the port closed.
    [[nodiscard]] int openPort();
    void closePort();
    // The device the open port uses.
    QString deviceName() const { return m_device; }

    // Queues all bytes for the line in one write. False when the port is not
    // open or the write is refused; a refused write loses the port (portLost).
    bool output(const QByteArray &bytes);
    // Takes every waiting byte, oldest first.
    QByteArray input() { return m_port.readAll(); }
    qint64 inBufferCount() const { return m_port.bytesAvailable(); }

    int commEvent() const { return m_commEvent; }

signals:
    // Something happened on the open port; commEvent() tells what.
    void onComm();
    // The bytes of one output() call, once handed to the line; not emitted
    // for a write the line refused.
    void outputQueued(const QByteArray &bytes);
    // The device went away while open. The port is already closed; this is
    // emitted once per loss.
    void portLost(int errorNumber, const QString &detail);

private:
    bool openedWhatWasProbed(const NodeProbe &probe) const;
    void raise(CommEvent event);
    void onErrorOccurred(QSerialPort::SerialPortError error);
    void checkDevicePresent();
    void losePort(const QString &detail);

    QSerialPort m_port;
    QTimer m_presenceCheck;
    Resolver m_resolver;
    QString m_device;
    LineSettings m_settings;
    QString m_settingsText = QStringLiteral("9600,n,8,1");
    int m_commPort = 1;
    int m_handshaking = kHandshakeNone;
    int m_commEvent = kEvNone;
};

} // namespace serial
