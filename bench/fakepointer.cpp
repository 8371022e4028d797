// SPDX-FileCopyrightText: 2026 the alarm-tester authors
//
// SPDX-License-Identifier: MIT

#include "fakepointer.h"

// Last: the X headers define macros that clash with Qt's names.
#include <X11/Xlib.h>
#include <X11/extensions/XTest.h>

namespace bench {

// Defined here so that the header needs no X types.
struct FakePointer::Connection {
    Display *display = nullptr;
};

// A display without XTest is closed again and set to null, so isValid() answers for both the
// connection and the extension.
FakePointer::FakePointer() : m_x(std::make_unique<Connection>())
{
    m_x->display = XOpenDisplay(nullptr);
    int event = 0, error = 0, major = 0, minor = 0;
    if (m_x->display && !XTestQueryExtension(m_x->display, &event, &error, &major, &minor)) {
        XCloseDisplay(m_x->display);
        m_x->display = nullptr;
    }
}

FakePointer::~FakePointer()
{
    if (m_x->display)
        XCloseDisplay(m_x->display);
}

bool FakePointer::isValid() const
{
    return m_x->display != nullptr;
}

// Screen -1 is the one the pointer is on. XFlush sends the request without waiting for the server
// to act on it.
void FakePointer::moveTo(int x, int y)
{
    XTestFakeMotionEvent(m_x->display, -1, x, y, CurrentTime);
    XFlush(m_x->display);
}

void FakePointer::pressLeft()
{
    XTestFakeButtonEvent(m_x->display, 1, True, CurrentTime);
    XFlush(m_x->display);
}

void FakePointer::releaseLeft()
{
    XTestFakeButtonEvent(m_x->display, 1, False, CurrentTime);
    XFlush(m_x->display);
}

// Only the key itself is pressed, with no modifier, so a keysym that needs Shift gives what its
// key types without it.
void FakePointer::pressKey(unsigned long keysym)
{
    XTestFakeKeyEvent(m_x->display, XKeysymToKeycode(m_x->display, keysym), True, CurrentTime);
    XFlush(m_x->display);
}

void FakePointer::releaseKey(unsigned long keysym)
{
    XTestFakeKeyEvent(m_x->display, XKeysymToKeycode(m_x->display, keysym), False, CurrentTime);
    XFlush(m_x->display);
}

void FakePointer::focus(unsigned long window)
{
    XSetInputFocus(m_x->display, window, RevertToPointerRoot, CurrentTime);
    // Unlike XFlush this waits for the server's reply; False keeps events already queued.
    XSync(m_x->display, False);
}

} // namespace bench
