// SPDX-FileCopyrightText: 2026 the alarm-tester authors
//
// SPDX-License-Identifier: MIT

// A window whose port COM1 is a real pseudo-terminal, through the per-user
// link directory, with its questions answered by a RecordingPrompter.
#pragma once

#include <QComboBox>
#include <QGroupBox>
#include <QPushButton>
#include <QTest>
#include <memory>

#include "recordingprompter.h"
#include "support/pty.h"
#include "ui/mainwindow.h"
#include "ui/receivebox/receivebox.h"
#include "ui/picturebutton.h"
#include "ui/textbox.h"

// The window as tests drive it: its questions go to log, its exit does not
// end the test, and port n is the one picked.
inline std::unique_ptr<ui::MainWindow> makeTestWindow(RecordingPrompter::Log &log, int port)
{
    auto window = std::make_unique<ui::MainWindow>(std::make_unique<RecordingPrompter>(log));
    window->setEndProgram([] {});
    window->show();
    window->controls().Combo_CKH->setCurrentIndex(port - 1);
    return window;
}

struct WindowFixture {
    testsupport::PortLinks links;
    testsupport::Pty pty;
    RecordingPrompter::Log log;
    std::unique_ptr<ui::MainWindow> window;

    explicit WindowFixture(int port = 1)
    {
        links.link(port, pty.slavePath());
        window = makeTestWindow(log, port);
    }

    ui::Controls &c() { return window->controls(); }

    bool open()
    {
        c().Com_Open->click();
        return window->MSComm1().portOpen();
    }

    // Sends bytes from the device end, in writes of at most chunk bytes, and
    // waits until the window shows them all. The window holds back a lone
    // byte until another comes, so the last two go in one write of their own
    // once the rest is in.
    bool deliver(const QByteArray &bytes, qsizetype chunk, int timeoutMs)
    {
        const QByteArray body = bytes.left(bytes.size() - 2);
        for (qsizetype at = 0; at < body.size(); at += chunk)
            pty.write(body.mid(at, chunk));
        serial::SerialControl &comm = window->MSComm1();
        if (!QTest::qWaitFor(
                [&] {
                    return c().Rev_Data->length() + 2 * comm.inBufferCount() == 2 * body.size();
                },
                timeoutMs))
            return false;
        pty.write(bytes.right(2));
        return QTest::qWaitFor([&] { return c().Rev_Data->length() == 2 * bytes.size(); },
                               timeoutMs);
    }

    QString sendText() { return c().Txt_Send->text(); }
    QString receiveText() { return c().Rev_Data->wholeText(); }
};
