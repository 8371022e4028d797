// SPDX-FileCopyrightText: 2026 the alarm-tester authors
//
// SPDX-License-Identifier: MIT

// alarm-bench-bare-line: the floor of any program's start, open and exit on
// a serial line, without Qt: open(2), tcsetattr(3) to raw 8N1 at the rate,
// one frame written, one line printed, the settings restored and the line
// closed. Linked against the C and C++ runtime only. bench/batch.py runs it
// on the simulator's line.
//
//   alarm-bench-bare-line PORT_PATH RATE
#include <cstdio>
#include <cstdlib>
#include <fcntl.h>
#include <termios.h>
#include <unistd.h>

int main(int argc, char *argv[])
{
    if (argc != 3) {
        std::fputs("usage: alarm-bench-bare-line PORT_PATH RATE\n", stderr);
        return 2;
    }
    const int fd = ::open(argv[1], O_RDWR | O_NOCTTY | O_NONBLOCK | O_CLOEXEC);
    if (fd < 0) {
        std::perror("alarm-bench-bare-line");
        return 3;
    }
    termios saved{};
    if (::tcgetattr(fd, &saved) != 0)
        return 3;
    termios raw = saved;
    ::cfmakeraw(&raw);
    raw.c_cflag |= CLOCAL | CREAD;
    const speed_t speed = std::atoi(argv[2]) == 115200 ? B115200 : B9600;
    ::cfsetispeed(&raw, speed);
    ::cfsetospeed(&raw, speed);
    if (::tcsetattr(fd, TCSANOW, &raw) != 0)
        return 3;
    // read-address at address 2, as batch.py's one frame.
    static const unsigned char frame[] = {0x02, 0x09, 0x00, 0x40, 0x00, 0x01, 0x1d, 0xec};
    if (::write(fd, frame, sizeof frame) != static_cast<ssize_t>(sizeof frame))
        return 4;
    std::puts("read-address: 0209004000011DEC ->");
    std::fflush(stdout);
    ::tcsetattr(fd, TCSANOW, &saved);
    ::close(fd);
    return 0;
}
