// SPDX-FileCopyrightText: 2026 the alarm-tester authors
//
// SPDX-License-Identifier: MIT

#include "sim/background.h"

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
constexpr int kNoLine = 4;
// How long --stop waits for the simulator to end.
constexpr int kStopWaitMs = 10000;

void toNull(int fd)
{
    const int null = ::open("/dev/null", O_RDWR | O_CLOEXEC);
    if (null >= 0 && null != fd) {
        ::dup2(null, fd);
        ::close(null);
    }
}
} // namespace

std::optional<int> goBackground(int *readyFd)
{
    int pipe[2];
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
    while ((n = ::read(pipe[0], buffer, sizeof buffer)) != 0) {
        if (n > 0)
            said.append(buffer, static_cast<std::size_t>(n));
        else if (errno != EINTR)
            break;
    }
    if (!said.empty()) {
        std::fputs(said.c_str(), stdout);
        return std::fflush(stdout) == 0 ? 0 : kNoLine;
    }
    // It ended before it was up; it has said why on standard error.
    int status = 0;
    while (::waitpid(child, &status, 0) < 0 && errno == EINTR) {}
    return WIFEXITED(status) ? WEXITSTATUS(status) : kNoLine;
}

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
    const QString proofPath = directory + QLatin1Char('/') + serial::PortMap::proofName(port);
    auto fail = [&](const QString &why) {
        std::fprintf(stderr, "alarm-sim: %s\n", qPrintable(why));
        return kNoLine;
    };
    const int proof =
        ::open(QFile::encodeName(proofPath).constData(), O_RDONLY | O_NOFOLLOW | O_CLOEXEC);
    if (proof < 0)
        return fail(QStringLiteral("no alarm-sim runs as %1 (no %2)")
                        .arg(serial::PortMap::portName(port), proofPath));
    char text[4096];
    const ssize_t n = ::read(proof, text, sizeof text - 1);
    text[n > 0 ? n : 0] = '\0';
    const char *pidLine = std::strchr(text, '\n');
    const long pid = pidLine ? std::strtol(pidLine + 1, nullptr, 10) : 0;
    // The proof is locked for as long as its simulator runs: a lock we get
    // means it is gone, and the pid in it may be anyone's by now.
    if (::flock(proof, LOCK_SH | LOCK_NB) == 0 || pid <= 0) {
        ::close(proof);
        return fail(QStringLiteral("no alarm-sim runs as %1 (%2 is left from one that ended)")
                        .arg(serial::PortMap::portName(port), proofPath));
    }
    if (::kill(static_cast<pid_t>(pid), SIGTERM) != 0) {
        ::close(proof);
        return fail(QStringLiteral("cannot stop alarm-sim %1: %2")
                        .arg(pid)
                        .arg(QString::fromLocal8Bit(std::strerror(errno))));
    }
    for (int waited = 0; waited < kStopWaitMs; waited += 5) {
        if (::flock(proof, LOCK_SH | LOCK_NB) == 0) {
            ::close(proof);
            return 0;
        }
        ::usleep(5000);
    }
    ::close(proof);
    return fail(
        QStringLiteral("alarm-sim %1 did not end within %2 s").arg(pid).arg(kStopWaitMs / 1000));
}

} // namespace sim
