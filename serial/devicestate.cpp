// SPDX-FileCopyrightText: 2026 the alarm-tester authors
//
// SPDX-License-Identifier: MIT

#include "serial/devicestate.h"

namespace serial {

// The first check that matches decides, so a node failing several of them shows only the earliest
// reason.
PortState classifyPort(const PortTarget &target, const NodeProbe &probe, bool openHere)
{
    // A target of this kind has an empty device as well, so testing for that first would report
    // NoDevice instead.
    if (target.source == PortTarget::Source::SimulatorGone)
        return PortState::SimulatorGone;
    if (target.device.isEmpty())
        return PortState::NoDevice;
    // The same order as the error numbers an open would give.
    if (!probe.exists)
        return PortState::Absent;
    if (!probe.isCharDevice || !probe.isLine)
        return PortState::NotALine;
    if (!probe.readWriteAllowed)
        return PortState::NoPermission;
    return openHere ? PortState::InUseHere : PortState::Present;
}

PortReport reportPort(const PortTarget &target, const QString &openDevice,
                      const QList<QSerialPortInfo> &adapters)
{
    PortReport report;
    report.target = target;
    const NodeProbe probe = target.device.isEmpty() ? NodeProbe() : probeNode(target.device);
    // A canonical path lets a port reached through a link match openDevice, provided that is
    // canonical too, as the path SerialControl keeps is.
    report.device = probe.exists ? probe.canonicalPath : target.device;
    report.state =
        classifyPort(target, probe, !openDevice.isEmpty() && openDevice == report.device);
    for (const QSerialPortInfo &adapter : adapters) {
        // On Unix the full location matches; on Windows the device is a bare name such as COM3,
        // which only portName() gives. Without a match the three texts stay empty.
        if (adapter.systemLocation() == report.device || adapter.portName() == report.device) {
            report.description = adapter.description();
            report.manufacturer = adapter.manufacturer();
            report.serialNumber = adapter.serialNumber();
            break;
        }
    }
    return report;
}

} // namespace serial
