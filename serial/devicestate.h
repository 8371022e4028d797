// SPDX-FileCopyrightText: 2026 the alarm-tester authors
//
// SPDX-License-Identifier: MIT

// What a port number's device is like right now, for the port list to show.
#pragma once

#include <QList>
#include <QSerialPortInfo>
#include <QString>

#include "serial/devicenode.h"
#include "serial/portmap.h"

namespace serial {

enum class PortState {
    NoDevice,      // the port maps to no device
    SimulatorGone, // a link of an alarm-sim that no longer runs
    Absent,        // the device node is not there
    NotALine,      // there, but no serial line (a file, /dev/null, /dev/tty...)
    NoPermission,  // this user may not read and write it
    InUseHere,     // this tool has it open
    Present,
};

PortState classifyPort(const PortTarget &target, const NodeProbe &probe, bool openHere);

// One port's device, its state, and what the system knows of the adapter.
struct PortReport {
    PortTarget target;
    PortState state = PortState::NoDevice;
    QString device; // the node itself, links resolved
    QString description;
    QString manufacturer;
    QString serialNumber;
};

// Probes target's device; openDevice is the node this tool has open, if any.
// adapters are QSerialPortInfo::availablePorts(), asked once for a whole list.
PortReport reportPort(const PortTarget &target, const QString &openDevice,
                      const QList<QSerialPortInfo> &adapters);

} // namespace serial
