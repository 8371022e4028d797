// SPDX-FileCopyrightText: 2026 the alarm-tester authors
//
// SPDX-License-Identifier: MIT

// The window's one way of asking the operator something: tests answer
// through their own Prompter instead of modal boxes.
#pragma once

#include <QMessageBox>
#include <QPointer>
#include <QString>

class QWidget;

namespace ui {

class Prompter
{
public:
    virtual ~Prompter() = default;
    // Modal question titled "询问"; true only for Yes.
    virtual bool confirm(QWidget *parent, const QString &message) = 0;
    // Modal error box titled "串口错误" with one OK button.
    virtual void serialError(QWidget *parent, const QString &message) = 0;
    // Closes the question that is open, if any, as if No had been answered.
    // A prompter whose questions never stay open has nothing to do.
    virtual void cancelQuestion() {}
    // A warning titled "接收存储" with one OK button that does not stop the
    // window: reception goes on while it is up.
    virtual void storageWarning(QWidget *parent, const QString &message) = 0;
};

// Shows real message boxes.
class MessageBoxPrompter : public Prompter
{
public:
    bool confirm(QWidget *parent, const QString &message) override;
    void serialError(QWidget *parent, const QString &message) override;
    void storageWarning(QWidget *parent, const QString &message) override;
    void cancelQuestion() override;

private:
    QPointer<QMessageBox> m_question;
};

// The boxes MessageBoxPrompter shows, built but not yet shown. A box has one
// owner: its parent, or the caller when there is none.
QMessageBox *makeConfirmBox(QWidget *parent, const QString &message);
QMessageBox *makeSerialErrorBox(QWidget *parent, const QString &message);
QMessageBox *makeStorageWarningBox(QWidget *parent, const QString &message);

} // namespace ui
