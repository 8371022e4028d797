/*
 * Turns raw readings into figures for the measurements and starts this program again as a child
 * whose output and resource use can be examined. The memory readers parse text from /proc on each
 * call and keep no state. For a child, the output pipe is drained to its end before the process is
 * waited for, and the result counts as spawned only after both.
 */
#include "common.h"

#include <QRandomGenerator>
#include <climits>
#include <cstdio>
#include <cstdlib>
#include <fcntl.h>
#include <fstream>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include "ptyline.h"

extern char **environ;

namespace bench {

double ms(long long ns)
{
    return static_cast<double>(ns) / 1e6;
}

const char *verdict(bool met)
{
    return met ? "MET" : "MISSED";
}

long readStatusKiB(const char *field)
{
    std::ifstream status("/proc/self/status");
    std::string line;
    // The colon makes the whole name match, not just a prefix of a longer one. atol then skips the
    // blanks and stops at the unit.
    const std::string key = std::string(field) + ":";
    while (std::getline(status, line)) {
        if (line.compare(0, key.size(), key) == 0)
            return std::atol(line.c_str() + key.size());
    }
    return -1;
}

long residentKiB()
{
    std::ifstream statm("/proc/self/statm"); // in pages
    long size = 0, resident = 0;
    statm >> size >> resident;
    // Pages to KiB: with 4096-byte pages, 500 pages are 500 * 4 = 2000. If the file cannot be
    // read, the result is 0.
    return resident * (::sysconf(_SC_PAGESIZE) / 1024);
}

QByteArray randomBytes(qsizetype n, quint32 seed)
{
    QByteArray bytes(n, Qt::Uninitialized);
    QRandomGenerator random(seed);
    // Fills whole 32-bit words, then the rest byte by byte: for n = 10, two words cover 8 bytes
    // and the loop draws the last 2.
    random.fillRange(reinterpret_cast<quint32 *>(bytes.data()), n / 4);
    for (qsizetype i = n / 4 * 4; i < n; ++i)
        bytes[i] = static_cast<char>(random.bounded(256));
    return bytes;
}

namespace {

std::string readToEnd(int fd)
{
    std::string text;
    char buffer[256];
    ssize_t n;
    // Ends when no process holds the write end any more, or on an error.
    while ((n = ::read(fd, buffer, sizeof buffer)) > 0)
        text.append(buffer, static_cast<size_t>(n));
    return text;
}

} // namespace

SelfRun spawnSelf(const char *mode)
{
    SelfRun run;
    char exe[PATH_MAX] = {};
    // readlink() adds no terminator; the zeroed array and the spare byte supply it.
    if (::readlink("/proc/self/exe", exe, sizeof exe - 1) <= 0)
        return run;
    int out[2];
    // Both ends close when the child starts its program, while the copy made by adddup2 stays open
    // as its standard output.
    if (::pipe2(out, O_CLOEXEC) != 0)
        return run;
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_adddup2(&actions, out[1], STDOUT_FILENO);
    char start[32];
    std::snprintf(start, sizeof start, "%lld", nowNs());
    char *args[] = {exe, const_cast<char *>(mode), start, nullptr};
    pid_t pid = 0;
    const int spawned = posix_spawn(&pid, exe, &actions, nullptr, args, environ);
    posix_spawn_file_actions_destroy(&actions);
    ::close(out[1]);
    // The parent's write end must be closed by now, or the read would never end. Reading before
    // waiting keeps a child with much output from blocking on a full pipe.
    if (spawned == 0)
        run.output = readToEnd(out[0]);
    ::close(out[0]);
    if (spawned != 0)
        return run;
    ::wait4(pid, &run.status, 0, &run.usage);
    run.spawned = true;
    return run;
}

} // namespace bench
