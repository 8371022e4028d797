// SPDX-FileCopyrightText: 2026 the alarm-tester authors
//
// SPDX-License-Identifier: MIT

// alarm-bench-bare-x: the physical floor of an X client here, a window made
// with Xlib alone, with no toolkit and nothing drawn in it, that writes a
// frame with write(2) onto a serial port (raw, 115200 baud) from a button
// release inside it, Space's key release or Enter's key press. alarm-bench-
// user starts it beside the Qt windows and acts on it as on them.
//
//   alarm-bench-bare-x PORT_PATH FRAME_BYTES LEFT TOP
//
// Prints "ready=1 x=X y=Y window=W" (its centre on the screen, its X window)
// once it is mapped and exposed, and after each write the monotonic times
// it received the event and the write returned; quits when its standard
// input ends.
#include <X11/Xlib.h>
#include <X11/keysym.h>
#include <cstdio>
#include <cstdlib>
#include <ctime>
#include <fcntl.h>
#include <poll.h>
#include <termios.h>
#include <unistd.h>

namespace {

long long nowNs()
{
    timespec t{};
    ::clock_gettime(CLOCK_MONOTONIC, &t);
    return static_cast<long long>(t.tv_sec) * 1000000000LL + t.tv_nsec;
}

constexpr int kWidth = 160;
constexpr int kHeight = 80;

} // namespace

int main(int argc, char **argv)
{
    if (argc != 5) {
        std::fprintf(stderr, "usage: %s PORT_PATH FRAME_BYTES LEFT TOP\n", argv[0]);
        return 2;
    }
    const int port = ::open(argv[1], O_RDWR | O_NOCTTY | O_NONBLOCK | O_CLOEXEC);
    if (port < 0) {
        std::perror(argv[1]);
        return 1;
    }
    termios raw{};
    ::tcgetattr(port, &raw);
    ::cfmakeraw(&raw);
    ::cfsetspeed(&raw, B115200);
    ::tcsetattr(port, TCSANOW, &raw);
    const int length = std::atoi(argv[2]) > 0 ? std::atoi(argv[2]) : 8;
    char frame[256] = {};
    const int frameLength = length < 256 ? length : 256;

    Display *display = XOpenDisplay(nullptr);
    if (!display) {
        std::fprintf(stderr, "cannot open the display\n");
        return 1;
    }
    const int screen = DefaultScreen(display);
    XSetWindowAttributes attributes{};
    attributes.background_pixel = WhitePixel(display, screen);
    attributes.override_redirect = False;
    attributes.event_mask = ExposureMask | ButtonPressMask | ButtonReleaseMask | KeyPressMask
        | KeyReleaseMask | StructureNotifyMask;
    const Window window =
        XCreateWindow(display, RootWindow(display, screen), std::atoi(argv[3]), std::atoi(argv[4]),
                      kWidth, kHeight, 0, CopyFromParent, InputOutput, CopyFromParent,
                      CWBackPixel | CWEventMask, &attributes);
    XStoreName(display, window, "bare-x");
    XMapWindow(display, window);
    XFlush(display);

    bool ready = false, pressed = false;
    long long eventNs = 0;
    const auto send = [&] {
        for (int at = 0; at < frameLength;) {
            const ssize_t n = ::write(port, frame + at, static_cast<size_t>(frameLength - at));
            if (n <= 0)
                break;
            at += static_cast<int>(n);
        }
        const long long handedNs = nowNs();
        std::printf("stamp=1 event_ns=%lld handed_ns=%lld\n", eventNs, handedNs);
        std::fflush(stdout);
    };
    for (;;) {
        while (XPending(display)) {
            XEvent e;
            XNextEvent(display, &e);
            switch (e.type) {
            case Expose:
                if (!ready) {
                    ready = true;
                    int x = 0, y = 0;
                    Window child = 0;
                    XTranslateCoordinates(display, window, RootWindow(display, screen), kWidth / 2,
                                          kHeight / 2, &x, &y, &child);
                    std::printf("ready=1 x=%d y=%d window=%lu\n", x, y,
                                static_cast<unsigned long>(window));
                    std::fflush(stdout);
                }
                break;
            case ButtonPress:
                eventNs = nowNs();
                pressed = e.xbutton.button == Button1;
                break;
            case ButtonRelease:
                eventNs = nowNs();
                if (pressed && e.xbutton.button == Button1 && e.xbutton.x >= 0
                    && e.xbutton.x < kWidth && e.xbutton.y >= 0 && e.xbutton.y < kHeight)
                    send();
                pressed = false;
                break;
            case KeyPress:
                eventNs = nowNs();
                if (XLookupKeysym(&e.xkey, 0) == XK_Return)
                    send();
                break;
            case KeyRelease:
                eventNs = nowNs();
                if (XLookupKeysym(&e.xkey, 0) == XK_space)
                    send();
                break;
            default:
                break;
            }
        }
        pollfd p[2] = {{ConnectionNumber(display), POLLIN, 0}, {STDIN_FILENO, POLLIN, 0}};
        if (::poll(p, 2, -1) < 0)
            continue;
        if (p[1].revents) {
            char buffer[64];
            if (::read(STDIN_FILENO, buffer, sizeof buffer) <= 0)
                break;
        }
    }
    XCloseDisplay(display);
    ::close(port);
    return 0;
}
