// SPDX-FileCopyrightText: 2026 the alarm-tester authors
//
// SPDX-License-Identifier: MIT

// A pointer and a keyboard driven through the X server's XTest extension:
// presses and releases that reach the program as a real user's do.
#pragma once

#include <memory>

namespace bench {

class FakePointer
{
public:
    FakePointer(); // connects to $DISPLAY
    ~FakePointer();
    bool isValid() const;
    // Each call is on its way to the server when it returns.
    void moveTo(int x, int y);
    void pressLeft();
    void releaseLeft();
    // keysym: an X keysym (XK_space is 0x20, XK_Return 0xff0d).
    void pressKey(unsigned long keysym);
    void releaseKey(unsigned long keysym);
    // Gives the keyboard focus to an X window, as a window manager would,
    // and waits until the server has done it.
    void focus(unsigned long window);

private:
    struct Connection;
    std::unique_ptr<Connection> m_x;
};

} // namespace bench
