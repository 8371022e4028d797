// SPDX-FileCopyrightText: 2026 the alarm-tester authors
//
// SPDX-License-Identifier: MIT

// Answers the window's questions in tests and records what it was asked.
#pragma once

#include <QString>
#include <QStringList>
#include <functional>

#include "ui/prompter.h"

class RecordingPrompter : public ui::Prompter
{
public:
    struct Log {
        QStringList confirmations;
        QStringList errors;
        QStringList warnings;
        bool answer = true;
        // Run while a question or an error "box" is up, to look at the
        // window then.
        std::function<void()> whileAsked;
        std::function<void()> whileErrorShown;
    };

    explicit RecordingPrompter(Log &log) : m_log(log) {}

    bool confirm(QWidget *, const QString &message) override
    {
        m_log.confirmations << message;
        if (m_log.whileAsked)
            m_log.whileAsked();
        return m_log.answer;
    }
    void serialError(QWidget *, const QString &message) override
    {
        m_log.errors << message;
        if (m_log.whileErrorShown)
            m_log.whileErrorShown();
    }

    void storageWarning(QWidget *, const QString &message) override { m_log.warnings << message; }

private:
    Log &m_log;
};
