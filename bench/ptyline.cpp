// SPDX-FileCopyrightText: 2026 the alarm-tester authors
//
// SPDX-License-Identifier: MIT

#include "ptyline.h"

#include <cerrno>
#include <ctime>
#include <fcntl.h>
#include <poll.h>
#include <unistd.h>

namespace bench {

// Supplies the benchmark's monotonic clock and the device's side of its line, writing to and
// emptying the pseudo-terminal's master end.
long long nowNs()
{
    timespec t{};
    ::clock_gettime(CLOCK_MONOTONIC, &t);
    return static_cast<long long>(t.tv_sec) * 1000000000LL + t.tv_nsec;
}

long long PtyLine::writeAll(const char *data, long long n, const std::atomic<bool> &stop)
{
    long long done = 0;
    while (done < n && !stop.load(std::memory_order_relaxed)) {
        const ssize_t w = ::write(master(), data + done, static_cast<size_t>(n - done));
        if (w > 0) {
            done += w;
        } else if (w < 0 && errno == EAGAIN) {
            // Waits at most 10 ms, so stop is checked again soon even while the line stays full.
            pollfd p{master(), POLLOUT, 0};
            ::poll(&p, 1, 10);
        } else if (w < 0 && errno != EINTR) {
            // An interrupted write is retried; another error ends the loop with a count below n.
            break;
        }
    }
    return done;
}

long long PtyLine::drain()
{
    long long total = 0;
    char buffer[4096];
    for (;;) {
        const ssize_t n = ::read(master(), buffer, sizeof buffer);
        // Ends on an error as well as on end of file.
        if (n <= 0)
            return total;
        total += n;
    }
}

} // namespace bench
