// SPDX-FileCopyrightText: 2026 the alarm-tester authors
//
// SPDX-License-Identifier: MIT

// The three questions (询问): a field that would stop the command stops it
// before the question is asked; and the port lost while a question is open,
// with the real message boxes, closes it as if 否 had been answered: neither
// text gains anything, nothing is written and one box says the port was lost.
#include <QAbstractButton>
#include <QApplication>
#include <QGroupBox>
#include <QMessageBox>
#include <QPointer>
#include <QPushButton>
#include <QSignalSpy>
#include <QTest>
#include <QTimer>

#include "serial/errornumbers.h"
#include "support/pty.h"
#include "ui/mainwindow.h"
#include "ui/prompter.h"
#include "ui/receivebox/receivebox.h"
#include "ui/textbox.h"
#include "texts/texts.h"
#include "windowfixture.h"

using C = protocol::CommandId;

namespace {

QMessageBox *activeBoxTitled(const QString &title)
{
    auto *box = qobject_cast<QMessageBox *>(QApplication::activeModalWidget());
    return box && box->isVisible() && box->windowTitle() == title ? box : nullptr;
}

// Counts the boxes titled title that are shown, however they are shown.
class BoxCounter : public QObject
{
public:
    explicit BoxCounter(QString title) : m_title(std::move(title))
    {
        qApp->installEventFilter(this);
    }
    int shown = 0;

protected:
    bool eventFilter(QObject *watched, QEvent *event) override
    {
        auto *box = qobject_cast<QMessageBox *>(watched);
        if (event->type() == QEvent::Show && box && box->windowTitle() == m_title)
            ++shown;
        return false;
    }

private:
    QString m_title;
};

// Answers Yes after the port has been lost under the question, as a
// prompter that cannot close its question would.
class LateYesPrompter : public ui::Prompter
{
public:
    testsupport::Pty *pty = nullptr; // the far end, hung up under the question
    int errors = 0;
    bool confirm(QWidget *, const QString &) override
    {
        pty->hangUp();
        return QTest::qWaitFor([this] { return errors > 0; }, 3000);
    }
    void serialError(QWidget *, const QString &) override { ++errors; }
    void storageWarning(QWidget *, const QString &) override {}
};

struct Line {
    testsupport::PortLinks links;
    testsupport::Pty pty;
    std::unique_ptr<ui::MainWindow> window;

    explicit Line(std::unique_ptr<ui::Prompter> prompter = nullptr)
    {
        links.link(1, pty.slavePath());
        window = std::make_unique<ui::MainWindow>(std::move(prompter));
        window->setEndProgram([] {});
        window->show();
    }
    ui::Controls &c() { return window->controls(); }
};

} // namespace

class TestQuestions : public QObject
{
    Q_OBJECT
private slots:
    void unusableFieldStopsBeforeTheQuestion_data();
    void unusableFieldStopsBeforeTheQuestion();
    void questionClosesAsNo_data();
    void questionClosesAsNo();
    void yesAfterTheLossSendsNothing_data();
    void yesAfterTheLossSendsNothing();
    void enterAsksAndEnterAnswersYes_data();
    void enterAsksAndEnterAnswersYes();
};

void TestQuestions::unusableFieldStopsBeforeTheQuestion_data()
{
    QTest::addColumn<int>("command"); // a protocol::CommandId
    QTest::addColumn<QString>("field");
    QTest::addColumn<QString>("text");
    QTest::newRow("设置设备ID, ID digit") << int(C::WriteId) << "Txt_ID(3)"
                                          << "x";
    QTest::newRow("设置设备ID, address") << int(C::WriteId) << "Txt_Adr_01"
                                         << "999";
    QTest::newRow("设置设备地址, address") << int(C::WriteAddress) << "Txt_Adr_01"
                                           << "999";
    QTest::newRow("设置设备地址, new address") << int(C::WriteAddress) << "Txt_Adr_02"
                                               << "abc";
    QTest::newRow("设置波特率, address") << int(C::WriteBaud) << "Txt_Adr_01"
                                         << "999";
}

void TestQuestions::unusableFieldStopsBeforeTheQuestion()
{
    QFETCH(int, command);
    QFETCH(QString, field);
    QFETCH(QString, text);
    WindowFixture f;
    QVERIFY(f.open());
    // The spinners never write such a text; the box is set directly.
    f.window->findChild<ui::TextBox *>(field)->setText(text);
    QSignalSpy written(&f.window->MSComm1(), &serial::SerialControl::outputQueued);

    f.c().commandButton(C(command))->click();

    QCOMPARE(f.log.confirmations, QStringList());
    QVERIFY(f.sendText().isEmpty());
    QCOMPARE(written.size(), 0);
}

void TestQuestions::questionClosesAsNo_data()
{
    QTest::addColumn<int>("command"); // a protocol::CommandId
    QTest::newRow("设置设备ID") << int(C::WriteId);
    QTest::newRow("设置设备地址") << int(C::WriteAddress);
    QTest::newRow("设置波特率") << int(C::WriteBaud);
}

void TestQuestions::questionClosesAsNo()
{
    QFETCH(int, command);
    Line line; // the window's own message boxes
    QVERIFY(QTest::qWaitForWindowExposed(line.window.get()));
    line.c().Com_Open->click();
    QVERIFY(line.window->MSComm1().portOpen());
    QSignalSpy written(&line.window->MSComm1(), &serial::SerialControl::outputQueued);
    BoxCounter lostBoxes(texts::kSerialErrorTitle);

    // The operator's side, a step at each tick of a timer that runs inside
    // whichever box's event loop is innermost.
    QPointer<QMessageBox> question;
    bool questionGoneUnderLostBox = false, questionLeftOpen = false;
    int step = 0, ticksAfterLoss = 0;
    QTimer operatorSide;
    operatorSide.setInterval(10);
    connect(&operatorSide, &QTimer::timeout, this, [&] {
        if (step == 0 && (question = activeBoxTitled(texts::kConfirmTitle))) {
            line.pty.hangUp();
            step = 1;
        } else if (QMessageBox *lost = activeBoxTitled(texts::kSerialErrorTitle)) {
            questionGoneUnderLostBox = !question || !question->isVisible();
            lost->button(QMessageBox::Ok)->click();
            step = 2;
        } else if (step == 2 && ++ticksAfterLoss == 5) {
            // Had the question stayed, the operator would now answer 是.
            if (question && question->isVisible()) {
                questionLeftOpen = true;
                question->button(QMessageBox::Yes)->click();
            }
            operatorSide.stop();
        }
    });
    operatorSide.start();
    line.c().commandButton(C(command))->click();

    QCOMPARE(step, 2);
    QVERIFY(questionGoneUnderLostBox);
    QVERIFY(!questionLeftOpen);
    QCOMPARE(line.c().Txt_Send->text(), QString());
    QCOMPARE(line.c().Rev_Data->length(), 0);
    QCOMPARE(written.size(), 0);
    QVERIFY(!line.window->MSComm1().portOpen());
    QVERIFY(!line.c().Frm_Cmd_02->isVisible());
    const int wakeUps = testsupport::wakeUpsWhileIdle(300);
    QCOMPARE(lostBoxes.shown, 1);
    QVERIFY2(wakeUps < testsupport::kRestingWakeUps,
             qPrintable(QString("%1 wake-ups after the loss").arg(wakeUps)));
    QVERIFY(!QApplication::activeModalWidget());
}

void TestQuestions::yesAfterTheLossSendsNothing_data()
{
    questionClosesAsNo_data();
}

void TestQuestions::yesAfterTheLossSendsNothing()
{
    QFETCH(int, command);
    auto owned = std::make_unique<LateYesPrompter>();
    LateYesPrompter *prompter = owned.get();
    Line line(std::move(owned));
    prompter->pty = &line.pty;
    line.c().Com_Open->click();
    QVERIFY(line.window->MSComm1().portOpen());
    QSignalSpy written(&line.window->MSComm1(), &serial::SerialControl::outputQueued);

    line.c().commandButton(C(command))->click();

    QCOMPARE(prompter->errors, 1);
    QCOMPARE(line.c().Txt_Send->text(), QString());
    QCOMPARE(written.size(), 0);
    QVERIFY(!line.window->MSComm1().portOpen());
}

void TestQuestions::enterAsksAndEnterAnswersYes_data()
{
    questionClosesAsNo_data();
}

// Enter on the focused button asks first, as a click does, and Enter in the
// question answers 是: the frame goes once, and the send text is what went.
void TestQuestions::enterAsksAndEnterAnswersYes()
{
    QFETCH(int, command);
    Line line; // the window's own message boxes
    QVERIFY(QTest::qWaitForWindowActive(line.window.get()));
    line.c().Com_Open->click();
    QVERIFY(line.window->MSComm1().portOpen());
    QSignalSpy written(&line.window->MSComm1(), &serial::SerialControl::outputQueued);
    int asked = 0;
    QTimer operatorSide;
    operatorSide.setInterval(10);
    connect(&operatorSide, &QTimer::timeout, this, [&] {
        if (QMessageBox *question = activeBoxTitled(texts::kConfirmTitle)) {
            ++asked;
            QCOMPARE(written.size(), 0); // asked before anything is sent
            QTest::keyClick(question, Qt::Key_Return);
        }
    });
    operatorSide.start();
    QPushButton *button = line.c().commandButton(C(command));
    button->setFocus();
    QTest::keyClick(button, Qt::Key_Return);
    operatorSide.stop();

    QCOMPARE(asked, 1);
    QCOMPARE(written.size(), 1);
    const QByteArray sent = written.at(0).at(0).toByteArray();
    QCOMPARE(line.c().Txt_Send->text(), QString::fromLatin1(sent.toHex().toUpper()));
    QCOMPARE(line.pty.readUntilQuiet(), sent);
}

QTEST_MAIN(TestQuestions)
#include "tst_questions.moc"
