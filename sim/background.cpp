// SPDX-FileCopyrightText: 2026 the alarm-tester authors
//
// SPDX-License-Identifier: MIT

#include "sim/background.h"

#include "portlink.h"
#include "serial/portmap.h"

#include <QFile>
#include <cerrno>
#include <csignal>
#include <cstdio>
#include <cstring>
#include <fcntl.h>
#include <sys/file.h>
#include <sys/wait.h>
#include <unistd.h>

namespace sim {
namespace {
// Exit status when nothing was started, when the child died without a status of its own, or when
// --stop finds no simulator. kNotDone (5) stays apart for a simulator that was there.
constexpr int kNoLine = 4;
// How long --stop waits for the simulator to end.
constexpr int kStopWaitMs = 10000;

// If fd was closed, open() may return fd itself. It then already points at /dev/null, and closing
// it would undo that, so the copy and the close are skipped. When /dev/null cannot be opened, fd
// stays as it was.
void toNull(int fd)
{
    const int null = ::open("/dev/null", O_RDWR | O_CLOEXEC);
    if (null >= 0 && null != fd) {
        ::dup2(null, fd);
        ::close(null);
    }
}
} // namespace

// The caller tells the two processes apart by the result: std::nullopt means it is the child and
// must go on to reportReady(), a number is the parent's exit status.
std::optional<int> goBackground(int *readyFd)
{
    int pipe[2];
    // Close-on-exec keeps the write end out of any program started later, which would otherwise
    // hold the parent's read open.
    if (::pipe2(pipe, O_CLOEXEC) != 0) {
        std::perror("alarm-sim: pipe");
        return kNoLine;
    }
    const pid_t child = ::fork();
    if (child < 0) {
        std::perror("alarm-sim: fork");
        return kNoLine;
    }
    if (child == 0) {
        ::close(pipe[0]);
        ::setsid(); // no terminal's Ctrl+C or hang-up reaches it
        *readyFd = pipe[1];
        return std::nullopt;
    }
    ::close(pipe[1]);
    std::string said;
    char buffer[512];
    ssize_t n = 0;
    // Reads to end of file, not to the newline. That end comes when the child closes its write end
    // or dies, and only because the parent closed its own copy above.
    while ((n = ::read(pipe[0], buffer, sizeof buffer)) != 0) {
        if (n > 0)
            said.append(buffer, static_cast<std::size_t>(n));
        else if (errno != EINTR)
            break;
    }
    if (!said.empty()) {
        std::fputs(said.c_str(), stdout);
        // Standard output is buffered, so fputs() can succeed although nothing can be written; the
        // flush shows it.
        if (std::fflush(stdout) == 0 && !std::ferror(stdout))
            return 0;
        // Nobody learns what runs: it does not run.
        const int error = errno;
        ::kill(child, SIGTERM);
        int status = 0;
        while (::waitpid(child, &status, 0) < 0 && errno == EINTR) {}
        std::fprintf(stderr,
                     "alarm-sim: cannot print the simulator's process id and link (%s); "
                     "it was stopped again\n",
                     std::strerror(error));
        return kNotDone;
    }
    // It ended before it was up; it has said why on standard error.
    int status = 0;
    while (::waitpid(child, &status, 0) < 0 && errno == EINTR) {}
    // A child that exits with 3 gives 3 here; one killed by a signal has no exit status and gives
    // kNoLine.
    return WIFEXITED(status) ? WEXITSTATUS(status) : kNoLine;
}

// The close comes last because it, not the text, releases the parent. By then the caller's three
// streams must already be let go.
void reportReady(int readyFd, const std::string &line)
{
    toNull(STDIN_FILENO);
    toNull(STDOUT_FILENO);
    toNull(STDERR_FILENO);
    const std::string text = line + '\n';
    [[maybe_unused]] const auto n = ::write(readyFd, text.data(), text.size());
    ::close(readyFd);
}

int stopRunning(const QString &directory, int port)
{
    const QString com = serial::PortMap::portName(port);
    auto fail = [&](int status, const QString &why) {
        std::fprintf(stderr, "alarm-sim: %s\n", qPrintable(why));
        return status;
    };
    QString why;
    const int opened = serial::PortMap::openLinkDirectory(directory, false, &why);
    if (opened < 0)
        return fail(kNoLine, QStringLiteral("no alarm-sim runs as %1 (%2)").arg(com, why));
    const RunningSimulator running(opened, port);
    ::close(opened);
    // None means there is nothing to stop (4); Stranger and Failed mean something was found or
    // went wrong, and no signal is sent (kNotDone).
    switch (running.found()) {
    case RunningSimulator::Found::None:
        return fail(kNoLine,
                    QStringLiteral("no alarm-sim runs as %1 (%2 in %3)")
                        .arg(com, running.why(), directory));
    case RunningSimulator::Found::Stranger:
    case RunningSimulator::Found::Failed:
        return fail(kNotDone, QStringLiteral("nothing stopped as %1: %2").arg(com, running.why()));
    case RunningSimulator::Found::Running:
        break;
    }
    if (!running.terminate())
        return fail(kNotDone,
                    QStringLiteral("cannot stop alarm-sim %1: %2")
                        .arg(running.pid())
                        .arg(QString::fromLocal8Bit(std::strerror(errno))));
    if (running.waitEnded(kStopWaitMs))
        return 0;
    return fail(kNotDone,
                QStringLiteral("alarm-sim %1 did not end within %2 s")
                    .arg(running.pid())
                    .arg(kStopWaitMs / 1000));
}

} // namespace sim
