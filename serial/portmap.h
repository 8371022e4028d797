// Maps the port numbers 1 to 128 that the operator picks ("COM1" to "COM128")
// to the host's serial devices.
//
// Windows: COMn, as the system names it.
// Linux and other Unix: a per-user link named COMn in the link directory
// (alarm-tester/ports under the user's runtime directory) wins; otherwise
//   COM1  - COM32  -> /dev/ttyS0   - /dev/ttyS31
//   COM33 - COM64  -> /dev/ttyUSB0 - /dev/ttyUSB31
//   COM65 - COM96  -> /dev/ttyACM0 - /dev/ttyACM31
//   COM97 - COM128 -> no default device; they open only through a link.
// A link directory that anyone but its owner can write, or that another user
// owns, is ignored as a whole: links there could point the tool anywhere.
#pragma once

#include <QString>

namespace serial {

constexpr int kFirstPort = 1;
constexpr int kLastPort = 128;

class PortMap
{
public:
    // Uses defaultLinkDirectory().
    PortMap();
    explicit PortMap(QString linkDirectory);

    // The device that port n opens, or an empty text when it maps to none.
    QString devicePath(int port) const;

    QString linkDirectory() const { return m_linkDirectory; }
    // Whether links are read: the directory exists and only its owner, the
    // current user, can write it.
    bool linksTrusted(QString *why = nullptr) const;

    static QString defaultLinkDirectory();
    // The built-in table without links.
    static QString defaultDevice(int port);
    // The name of port n as the operator sees it, "COM1".
    static QString portName(int port) { return QStringLiteral("COM%1").arg(port); }

private:
    QString m_linkDirectory;
};

} // namespace serial
