// SPDX-FileCopyrightText: 2026 the alarm-tester authors
//
// SPDX-License-Identifier: MIT

// The simulator's log, written to a file descriptor by a thread of its own,
// so that a reader who falls behind, stops reading or goes away never holds
// up the line. Lines wait in a bounded queue; when it is full they are
// dropped and counted, and once the writer has caught up one line says how
// many. When the descriptor fails (a closed pipe: EPIPE), logging ends and
// nothing else changes.
#pragma once

#include <cstddef>
#include <memory>
#include <string>
#include <thread>

namespace sim {

class LogWriter
{
public:
    // Most bytes of lines waiting to be written.
    static constexpr std::size_t kQueueLimit = 256 * 1024;

    // fd: not owned, and left blocking as it is (it may be shared).
    explicit LogWriter(int fd);
    // finish(0).
    ~LogWriter();
    LogWriter(const LogWriter &) = delete;
    LogWriter &operator=(const LogWriter &) = delete;

    // Queues one line (a newline is added); never waits for the reader.
    void post(const std::string &line);
    // Waits up to ms for what is queued to be written. If the reader takes
    // nothing meanwhile the writer is left behind, blocked, and ends with
    // the process. Whether everything was written.
    bool finish(int ms);

private:
    struct Shared;
    static void run(const std::shared_ptr<Shared> &shared);

    std::shared_ptr<Shared> m_shared;
    std::thread m_thread;
};

} // namespace sim
