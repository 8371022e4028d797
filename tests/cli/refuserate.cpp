// SPDX-FileCopyrightText: 2026 the alarm-tester authors
//
// SPDX-License-Identifier: MIT

// Preloaded into alarm-cli by a test: a line that refuses one rate. Every
// tcsetattr() whose output speed is the rate in ALARM_TEST_REFUSED_RATE (a
// termios speed such as 1200) fails with EINVAL, as a driver that cannot
// take it would; everything else goes to the C library.
#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <dlfcn.h>
#include <termios.h>

namespace {

speed_t refusedSpeed()
{
    const char *text = std::getenv("ALARM_TEST_REFUSED_RATE");
    if (text == nullptr)
        return B0;
    if (std::strcmp(text, "1200") == 0)
        return B1200;
    if (std::strcmp(text, "19200") == 0)
        return B19200;
    return B0;
}

} // namespace

extern "C" int tcsetattr(int fd, int action, const struct termios *settings)
{
    using Real = int (*)(int, int, const struct termios *);
    static const auto real = reinterpret_cast<Real>(::dlsym(RTLD_NEXT, "tcsetattr"));
    const speed_t refused = refusedSpeed();
    if (settings != nullptr && refused != B0 && ::cfgetospeed(settings) == refused) {
        errno = EINVAL;
        return -1;
    }
    return real(fd, action, settings);
}
