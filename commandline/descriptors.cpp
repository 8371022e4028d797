// SPDX-FileCopyrightText: 2026 the alarm-tester authors
//
// SPDX-License-Identifier: MIT

#include "commandline/descriptors.h"

#include <cerrno>
#include <fcntl.h>
#include <unistd.h>

namespace commandline {

bool reopenIfClosed(int fd)
{
    if (::fcntl(fd, F_GETFD) != -1 || errno != EBADF)
        return false;
    // open takes the lowest free number, which may be fd itself; then it is already in place, and
    // closing it would undo the work.
    const int null = ::open("/dev/null", O_RDWR);
    if (null >= 0 && null != fd) {
        ::dup2(null, fd);
        ::close(null);
    }
    return true;
}

} // namespace commandline
