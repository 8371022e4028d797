// SPDX-FileCopyrightText: 2026 the alarm-tester authors
//
// SPDX-License-Identifier: MIT

#include "cli/runner.h"

#include "serial/errornumbers.h"
#include "serial/portmap.h"

namespace cli {

Runner::Runner(Options options, std::vector<Step> steps, Print out, Print err, QObject *parent)
    : QObject(parent),
      m_options(std::move(options)),
      m_steps(std::move(steps)),
      m_out(std::move(out)),
      m_err(std::move(err))
{
    m_replyWindow.setSingleShot(true);
    m_quiet.setSingleShot(true);
    connect(&m_replyWindow, &QTimer::timeout, this, &Runner::endReply);
    connect(&m_quiet, &QTimer::timeout, this, &Runner::endReply);
    connect(&m_comm, &serial::SerialControl::onComm, this, [this](int event) {
        if (event == serial::kEvReceive)
            take();
    });
    connect(&m_comm, &serial::SerialControl::portLost, this,
            [this](int errorNumber, const QString &) { onPortLost(errorNumber); });
}

void Runner::start()
{
    if (!openPort())
        return;
    sendNext();
}

bool Runner::openPort()
{
    m_comm.setSettings(QStringLiteral("%1,n,8,1").arg(m_options.baud));
    if (!m_options.device.isEmpty())
        m_comm.setResolver([device = m_options.device](int) { return device; });
    m_comm.setCommPort(m_options.com);
    m_comm.setHandshaking(serial::kHandshakeNone);
    if (const int error = m_comm.openPort(); error != serial::err::kNone) {
        m_err(formatMessage(openFailedMessage(portName(), error)));
        stop(kExitOpen);
        return false;
    }
    return true;
}

QString Runner::portName() const
{
    if (!m_options.device.isEmpty())
        return m_options.device;
    const QString device = m_comm.deviceForPort(m_options.com);
    return QStringLiteral("%1 (%2)").arg(serial::PortMap::portName(m_options.com),
                                         device.isEmpty() ? QStringLiteral("no device") : device);
}

void Runner::sendNext()
{
    if (m_current == m_steps.size()) {
        stop(kExitDone);
        return;
    }
    const protocol::Bytes &sent = m_steps[m_current].sent;
    m_received.clear();
    m_gathering = true;
    m_clock.start();
    const bool written = m_comm.output(QByteArray(reinterpret_cast<const char *>(sent.data()),
                                                  static_cast<qsizetype>(sent.size())));
    if (m_stopped)
        return; // the write lost the port
    if (!written) {
        onPortLost(serial::err::kPortLost);
        return;
    }
    m_replyWindow.start(m_options.waitMs);
}

void Runner::take()
{
    const QByteArray bytes = m_comm.input();
    if (!m_gathering || bytes.isEmpty())
        return;
    m_received.insert(m_received.end(), bytes.begin(), bytes.end());
    m_lastByteMs = m_clock.elapsed();
    m_quiet.start(m_options.quietMs);
}

void Runner::endReply()
{
    m_replyWindow.stop();
    m_quiet.stop();
    take();
    m_gathering = false;
    const Step &step = m_steps[m_current];
    const Outcome outcome{m_received, m_received.empty() ? m_clock.elapsed() : m_lastByteMs};
    print(step, outcome);
    if (matched(step, outcome) == false) {
        m_err(formatMessage(mismatchMessage(step, outcome)));
        stop(kExitMismatch);
        return;
    }
    ++m_current;
    sendNext();
}

void Runner::onPortLost(int errorNumber)
{
    if (m_stopped)
        return;
    if (m_gathering)
        print(m_steps[m_current], Outcome{m_received, m_clock.elapsed()});
    Message message = portLostMessage(portName(), errorNumber);
    if (m_current < m_steps.size())
        message.line = m_steps[m_current].line;
    m_err(formatMessage(message));
    stop(kExitLost);
}

void Runner::print(const Step &step, const Outcome &outcome)
{
    m_out(m_options.json ? jsonLine(step, outcome) : textLine(step, outcome));
}

void Runner::stop(int exitStatus)
{
    m_stopped = true;
    m_gathering = false;
    m_replyWindow.stop();
    m_quiet.stop();
    m_comm.closePort();
    emit finished(exitStatus);
}

} // namespace cli
