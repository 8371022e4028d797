// SPDX-FileCopyrightText: 2026 the alarm-tester authors
//
// SPDX-License-Identifier: MIT

#include "ui/prompter.h"

#include <QAbstractButton>
#include <QMessageBox>
#include <QPointer>

#include "texts/texts.h"

namespace ui {

// Builds the message boxes and runs them for the prompter. Questions and serial errors go through
// runOnce, which blocks in a nested event loop until answered; storage warnings are shown without
// waiting. While a question blocks, cancelQuestion can still be called from that loop and answers
// it No.
QMessageBox *makeConfirmBox(QWidget *parent, const QString &message)
{
    auto *box = new QMessageBox(QMessageBox::Question, texts::kConfirmTitle, message,
                                QMessageBox::Yes | QMessageBox::No, parent);
    box->setDefaultButton(QMessageBox::Yes);
    // Chinese whatever translations are installed.
    box->button(QMessageBox::Yes)->setText(texts::kYes);
    box->button(QMessageBox::No)->setText(texts::kNo);
    box->setWindowModality(Qt::ApplicationModal);
    return box;
}

QMessageBox *makeSerialErrorBox(QWidget *parent, const QString &message)
{
    auto *box = new QMessageBox(QMessageBox::Critical, texts::kSerialErrorTitle, message,
                                QMessageBox::Ok, parent);
    box->button(QMessageBox::Ok)->setText(texts::kOk);
    box->setWindowModality(Qt::ApplicationModal);
    return box;
}

void MessageBoxPrompter::storageWarning(QWidget *parent, const QString &message)
{
    QMessageBox *box = makeStorageWarningBox(parent, message);
    // Nothing waits for this box, so it deletes itself when closed; show returns at once.
    box->setAttribute(Qt::WA_DeleteOnClose);
    box->show();
}

QMessageBox *makeStorageWarningBox(QWidget *parent, const QString &message)
{
    auto *box = new QMessageBox(QMessageBox::Warning, texts::kStorageTitle, message,
                                QMessageBox::Ok, parent);
    box->button(QMessageBox::Ok)->setText(texts::kOk);
    box->setModal(false);
    return box;
}

namespace {
// Runs a modal box, then deletes it, unless its parent was closed and took
// the box with it while it ran.
int runOnce(QMessageBox *box)
{
    // The parent owns the box, so if it is destroyed during exec the guard turns null and the
    // delete does nothing, instead of freeing the box twice.
    const QPointer<QMessageBox> guard(box);
    const int answer = box->exec();
    delete guard.data();
    return answer;
}
} // namespace

bool MessageBoxPrompter::confirm(QWidget *parent, const QString &message)
{
    QMessageBox *box = makeConfirmBox(parent, message);
    m_question = box;
    // Escape or closing the box counts as No, so only Yes gives true.
    return runOnce(box) == QMessageBox::Yes;
}

void MessageBoxPrompter::cancelQuestion()
{
    // The click ends the exec running in confirm, which then returns false.
    if (m_question)
        m_question->button(QMessageBox::No)->click();
}

void MessageBoxPrompter::serialError(QWidget *parent, const QString &message)
{
    runOnce(makeSerialErrorBox(parent, message));
}

} // namespace ui
