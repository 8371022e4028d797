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
#include "ui/receivebox.h"
#include "ui/picturebutton.h"
#include "ui/textbox.h"

struct WindowFixture {
    testsupport::PortLinks links;
    testsupport::Pty pty;
    RecordingPrompter::Log log;
    std::unique_ptr<ui::MainWindow> window;

    explicit WindowFixture(int port = 1)
    {
        links.link(port, pty.slavePath());
        window = std::make_unique<ui::MainWindow>(std::make_unique<RecordingPrompter>(log));
        window->setEndProgram([] {});
        window->show();
        c().Combo_CKH->setCurrentIndex(port - 1);
    }

    ui::Controls &c() { return window->controls(); }

    bool open()
    {
        c().Com_Open->click();
        return window->MSComm1().portOpen();
    }

    QString sendText() { return c().Txt_Send->text(); }
    QString receiveText() { return c().Rev_Data->wholeText(); }
};
