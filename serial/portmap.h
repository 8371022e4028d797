// SPDX-FileCopyrightText: 2026 the alarm-tester authors
//
// SPDX-License-Identifier: MIT

// Maps the port numbers 1 to 128 that the operator picks ("COM1" to "COM128")
// to the host's serial devices.
//
// Windows: COMn, as the system names it.
// Linux and other Unix: a per-user link named COMn in the link directory
// (defaultLinkDirectory()) wins; otherwise
//   COM1  - COM32  -> /dev/ttyS0   - /dev/ttyS31
//   COM33 - COM64  -> /dev/ttyUSB0 - /dev/ttyUSB31
//   COM65 - COM96  -> /dev/ttyACM0 - /dev/ttyACM31
//   COM97 - COM128 -> no default device; they open only through a link.
// The link directory is trusted by one rule, for every program and every
// operation (reading a link, publishing one, stopping a simulator): each
// component from the runtime directory down (<runtime>/alarm-tester/ports,
// or /tmp/alarm-tester-<uid>/ports, whose runtime directory is
// /tmp/alarm-tester-<uid>) is a directory of the user's own that nobody else
// can write. It is walked one component at a time with O_NOFOLLOW from the
// descriptor of the one before, a missing one made there (mkdirat) before
// it is opened and checked, and then read through that one descriptor, so
// nothing renamed into its place meanwhile is read. A directory that fails
// the rule is ignored as a whole: links there could point the tool anywhere.
//
// A link published by alarm-sim has a companion file COMn.alive beside it
// that names the link's target (and, on a second line, the simulator's
// process id) and that the simulator holds an flock on for
// as long as it runs. Such a link whose lock nobody holds any more is left
// from a simulator that did not end cleanly: its pseudo-terminal may belong
// to another program by now, so the port maps to nothing.
#pragma once

#include <QString>

#include "protocol/frame.h"

namespace serial {

using protocol::kFirstPort;
using protocol::kLastPort;

// What a port number maps to, and how.
struct PortTarget {
    enum class Source {
        None,          // no device
        Table,         // the built-in table, or a resolver that knows only a path
        Link,          // a link made by hand
        Simulator,     // a link of a running alarm-sim
        SimulatorGone, // a link of an alarm-sim that no longer runs: no device
    };
    PortTarget() = default;
    // A device from the table (or from a resolver that gives only a path).
    PortTarget(QString path) // NOLINT(google-explicit-constructor)
        : device(std::move(path)),
          source(device.isEmpty() ? Source::None : Source::Table)
    {}
    PortTarget(QString path, Source from, QString linkText)
        : device(std::move(path)),
          source(from),
          link(std::move(linkText))
    {}

    QString device; // what opening uses; empty when the port opens nothing
    Source source = Source::None;
    QString link; // the link's own text, for the three link sources
};

class PortMap
{
public:
    // Uses defaultLinkDirectory().
    PortMap();
    explicit PortMap(QString linkDirectory);

    // The device that port n opens and where that came from.
    PortTarget resolve(int port) const;

    QString linkDirectory() const { return m_linkDirectory; }
    // Whether links are read: the directory exists and only its owner, the
    // current user, can write it.
    bool linksTrusted(QString *why = nullptr) const;

    // The link directory opened by the trust rule above, as an O_DIRECTORY
    // descriptor the caller closes; with create, the link directory and its
    // parent are made (mode 0700) where they are missing. -1, with why, when
    // the rule refuses it or it cannot be made.
    static int openLinkDirectory(const QString &directory, bool create, QString *why = nullptr);

    // $XDG_RUNTIME_DIR/alarm-tester/ports when the variable holds an absolute
    // path; else /run/user/<uid>/alarm-tester/ports when that directory is the
    // user's; else /tmp/alarm-tester-<uid>/ports. Empty on Windows.
    static QString defaultLinkDirectory();
    // The built-in table without links.
    static QString defaultDevice(int port);
    // The name of port n as the operator sees it, "COM1".
    static QString portName(int port) { return QStringLiteral("COM%1").arg(port); }
    // The companion file that proves a simulator's link COMn alive.
    static QString proofName(int port) { return portName(port) + QStringLiteral(".alive"); }

private:
    QString m_linkDirectory;
};

} // namespace serial
