// SPDX-FileCopyrightText: 2026 the alarm-tester authors
//
// SPDX-License-Identifier: MIT

// A pointer driven through the X server's XTest extension: presses and
// releases that reach the program as a real user's do.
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

private:
    struct Connection;
    std::unique_ptr<Connection> m_x;
};

} // namespace bench
