#include "ui/prompter.h"

#include <QAbstractButton>
#include <QMessageBox>

#include "ui/texts.h"

namespace ui {

std::unique_ptr<QMessageBox> makeConfirmBox(QWidget *parent, const QString &message)
{
    auto box = std::make_unique<QMessageBox>(QMessageBox::Question, texts::kConfirmTitle, message,
                                             QMessageBox::Yes | QMessageBox::No, parent);
    box->setDefaultButton(QMessageBox::Yes);
    // Chinese whatever translations are installed.
    box->button(QMessageBox::Yes)->setText(texts::kYes);
    box->button(QMessageBox::No)->setText(texts::kNo);
    box->setWindowModality(Qt::ApplicationModal);
    return box;
}

std::unique_ptr<QMessageBox> makeSerialErrorBox(QWidget *parent, const QString &message)
{
    auto box = std::make_unique<QMessageBox>(QMessageBox::Critical, texts::kSerialErrorTitle,
                                             message, QMessageBox::Ok, parent);
    box->button(QMessageBox::Ok)->setText(texts::kOk);
    box->setWindowModality(Qt::ApplicationModal);
    return box;
}

bool MessageBoxPrompter::confirm(QWidget *parent, const QString &message)
{
    return makeConfirmBox(parent, message)->exec() == QMessageBox::Yes;
}

void MessageBoxPrompter::serialError(QWidget *parent, const QString &message)
{
    makeSerialErrorBox(parent, message)->exec();
}

} // namespace ui
