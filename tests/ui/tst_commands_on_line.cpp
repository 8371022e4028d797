// SPDX-FileCopyrightText: 2026 the alarm-tester authors
//
// SPDX-License-Identifier: MIT

// Every command button, from the click to the bytes on a real pseudo-terminal,
// and received bytes back into the receive text.
#include <QKeyEvent>
#include <QLineEdit>
#include <QRadioButton>
#include <QScrollBar>
#include <QSignalSpy>
#include <QTest>

#include "protocol/commandset.h"
#include "texts/texts.h"
#include "windowfixture.h"

using C = protocol::CommandId;

namespace {
// Looks the button up by its object name anywhere below the command frame and returns null when no
// button there has that name. Tests that hold the name in a local variable called button must
// write ::button, as the local hides this function.
QPushButton *button(ui::Controls &c, const QString &name)
{
    return c.Frm_Cmd_02->findChild<QPushButton *>(name);
}

// A button of the window and what one press of it put on the line.
struct Pressed {
    QString name, caption;
    QByteArray line;
};

// Every push button in the command frame pressed once by the mouse, with
// the fields as they start and every question answered Yes.
QList<Pressed> pressEveryButton()
{
    WindowFixture f;
    if (!f.open())
        return {};
    QList<Pressed> pressed;
    for (QPushButton *b : f.c().Frm_Cmd_02->findChildren<QPushButton *>()) {
        QTest::mouseClick(b, Qt::LeftButton);
        // Reading until the line falls quiet before the next click is what ties the bytes to this
        // button. Without it, one button's frame could be counted for the one after it. A button
        // that sends nothing gets an empty line.
        pressed.append({b->objectName(), b->text(), f.pty.readUntilQuiet()});
    }
    return pressed;
}

// A command's frame from the window's fields as they start: address 001,
// new address 002, every ID digit 1, 9600 (baud code 3) selected.
QByteArray frameAtStart(const protocol::CommandSpec &spec)
{
    protocol::CommandInput input;
    input.address = 1;
    // The digits are the numbers 1, not the characters. They turn into 31 hex on the line, as the
    // "V2_Cmd(5) ones" row below shows.
    input.id.fill(1);
    // A command without a value leaves input.value as it was constructed. The ID needs nothing
    // here because it is filled in for every command. A new argument kind needs its own case, as
    // there is no default.
    switch (spec.argument) {
    case protocol::ArgumentKind::None:
    case protocol::ArgumentKind::Id:
        break;
    case protocol::ArgumentKind::Address:
        input.value = 2;
        break;
    case protocol::ArgumentKind::BaudCode:
        input.value = 3;
        break;
    }
    const protocol::Bytes bytes = protocol::lineBytes(spec, input);
    // The length is passed along because frames contain zero bytes: 0110001A0001000FD8 would end
    // after two bytes if it were read as a C string. The array copies the data, so it outlives the
    // local bytes.
    return {reinterpret_cast<const char *>(bytes.data()), static_cast<qsizetype>(bytes.size())};
}
} // namespace

class TestCommandsOnLine : public QObject
{
    Q_OBJECT
private slots:
    // Qt Test runs the slot with the _data suffix first and then the slot of the same name once
    // for each row, so the two names must stay paired.
    void everyCommandHasOneButton_data();
    void everyCommandHasOneButton();
    void buttonPutsItsFrameOnTheLine_data();
    void buttonPutsItsFrameOnTheLine();
    void declinedConfirmationSendsNothing_data();
    void declinedConfirmationSendsNothing();
    void releaseWritesBeforeAnythingIsRedrawn_data();
    void releaseWritesBeforeAnythingIsRedrawn();
    void everyWayOfPressingSendsOnce_data();
    void everyWayOfPressingSendsOnce();
    void receivedBytesAppendInOrder_data();
    void receivedBytesAppendInOrder();
    void loneByteWaitsForTheNext();
    void loneByteBeforeCommandLeadsTheReply();
};

void TestCommandsOnLine::everyCommandHasOneButton_data()
{
    QTest::addColumn<int>("command"); // a protocol::CommandId
    for (const protocol::CommandSpec &spec : protocol::commandSet())
        QTest::newRow(protocol::commandWords(spec).c_str()) << int(spec.id);
}

// Each command of the command set has exactly one button in the window,
// which bears the command's caption and sends its frame, and which the
// window finds by the command.
void TestCommandsOnLine::everyCommandHasOneButton()
{
    QFETCH(int, command);
    // Static, so the first row presses all the buttons and the later rows reuse the result. A
    // failed open is kept as well, and then every row stops at the check below.
    static const QList<Pressed> pressed = pressEveryButton();
    QVERIFY(!pressed.isEmpty());
    const protocol::CommandSpec &spec = protocol::command(C(command));
    const QByteArray frame = frameAtStart(spec);
    QStringList sending;
    for (const Pressed &p : pressed) {
        // Buttons are matched by the bytes they sent, not by name, so a button wired to the wrong
        // command counts for the command it really sends. Its caption must then be that command's
        // caption too.
        if (p.line == frame) {
            sending << p.name;
            QCOMPARE(p.caption, QString::fromUtf8(spec.caption));
        }
    }
    // No match and a double match both fail. The message lists the names found, so [] means that
    // no button sends this frame.
    QVERIFY2(
        sending.size() == 1,
        qPrintable(QString("buttons that send %1 (%2): [%3]")
                       .arg(QString::fromStdString(protocol::commandWords(spec)),
                            QString::fromLatin1(frame.toHex().toUpper()), sending.join(", "))));
    // The lookup by command needs no open port, so this second window is never opened.
    WindowFixture f;
    const QPushButton *found = f.c().commandButton(spec.id);
    QVERIFY(found);
    QCOMPARE(found->objectName(), sending.first());
}

void TestCommandsOnLine::buttonPutsItsFrameOnTheLine_data()
{
    QTest::addColumn<QString>("button");
    QTest::addColumn<int>("address");      // VScroll_01
    QTest::addColumn<int>("newAddress");   // VScroll_02, 0 = untouched
    QTest::addColumn<QString>("id");       // digits for VS_ID(1..15), empty = untouched
    QTest::addColumn<int>("baudOption");   // Txt_Opt index, -1 = untouched
    // Compared as a whole, including the two leading spaces.
    QTest::addColumn<QString>("question"); // expected confirmation, empty = none
    QTest::addColumn<QString>("line");

    QTest::newRow("SG_Cmd(0)") << "SG_Cmd(0)" << 1 << 0 << "" << -1 << ""
                               << "0110001A0001000FD8";
    QTest::newRow("SG_Cmd(1)") << "SG_Cmd(1)" << 1 << 0 << "" << -1 << ""
                               << "0110001A000101CE18";
    QTest::newRow("SG_Cmd(2)") << "SG_Cmd(2)" << 1 << 0 << "" << -1 << ""
                               << "0110001A0001028E19";
    QTest::newRow("SG_Cmd(3)") << "SG_Cmd(3)" << 1 << 0 << "" << -1 << ""
                               << "0110001A0001034FD9";
    QTest::newRow("SG_Cmd(4)") << "SG_Cmd(4)" << 1 << 0 << "" << -1 << ""
                               << "0110001A0001040E1B";
    // The address is the first byte of the frame: 254 is FE, where the rows at address 1 begin
    // with 01.
    QTest::newRow("SG_Cmd(5) at 254") << "SG_Cmd(5)" << 254 << 0 << "" << -1 << ""
                                      << "FE10001A000105C0D4";
    QTest::newRow("V2_Cmd(1)") << "V2_Cmd(1)" << 1 << 0 << "" << -1 << ""
                               << "A00AAA0A";
    QTest::newRow("V2_Cmd(2)") << "V2_Cmd(2)" << 1 << 0 << "" << -1 << ""
                               << "A00ABB0A";
    QTest::newRow("V2_Cmd(3)") << "V2_Cmd(3)" << 1 << 0 << "" << -1 << ""
                               << "A00ACC0A";
    QTest::newRow("V2_Cmd(4)") << "V2_Cmd(4)" << 1 << 0 << "" << -1 << ""
                               << "01013000000F730E";
    QTest::newRow("V2_Cmd(5) ones")
        << "V2_Cmd(5)" << 1 << 0 << "" << -1 << "  是否设备ID设置成【111111111111111】"
        << "01023000000F313131313131313131313131313131A411";
    // Fifteen digits that are not all alike show up a swapped or reversed order, which the row of
    // ones cannot. They go out as characters: 1 is 31, 9 is 39, 0 is 30.
    QTest::newRow("V2_Cmd(5) counting") << "V2_Cmd(5)" << 1 << 0 << "123456789012345" << -1
                                        << "  是否设备ID设置成【123456789012345】"
                                        << "01023000000F313233343536373839303132333435C87A";
    QTest::newRow("V2_Cmd(6)") << "V2_Cmd(6)" << 1 << 0 << "" << -1 << ""
                               << "0109004000011DDF";
    // The new-address bar starts at 1 while its box shows 002.
    QTest::newRow("V2_Cmd(7) untouched new address")
        << "V2_Cmd(7)" << 1 << 0 << "" << -1 << "  是否设备地址【001】改成【002】"
        << "010800400001029F19";
    // Both addresses can be read in the frame: 25 is 37, the present address, and C8 is 200, the
    // new one.
    QTest::newRow("V2_Cmd(7) 037 to 200")
        << "V2_Cmd(7)" << 37 << 200 << "" << -1 << "  是否设备地址【037】改成【200】"
        << "250800400001C87B4C";
    QTest::newRow("V2_Cmd(8) 9600")
        << "V2_Cmd(8)" << 1 << 0 << "" << -1 << "  是否设备通信波特率改成【9600】"
        << "010800410001035F25";
    // The option's index is also the code sent: index 7 gives the 07 before the last two bytes, as
    // the 9600 row has 03 there.
    QTest::newRow("V2_Cmd(8) 115200")
        << "V2_Cmd(8)" << 1 << 0 << "" << 7 << "  是否设备通信波特率改成【115200】"
        << "010800410001075EE6";
}

void TestCommandsOnLine::buttonPutsItsFrameOnTheLine()
{
    QFETCH(QString, button);
    QFETCH(int, address);
    QFETCH(int, newAddress);
    QFETCH(QString, id);
    QFETCH(int, baudOption);
    QFETCH(QString, question);
    QFETCH(QString, line);

    WindowFixture f;
    QVERIFY(f.pty.isValid());
    QVERIFY(f.open());
    ui::Controls &c = f.c();
    c.VScroll_01->setValue(address);
    if (newAddress)
        c.VScroll_02->setValue(newAddress);
    // VS_ID counts from 1 and the string from 0, so the first character goes to VS_ID(1). An empty
    // string leaves all the digits alone.
    for (int k = 0; k < id.size(); ++k)
        c.VS_ID(k + 1)->setValue(id[k].digitValue());
    // Index 0 is a real option, so only a negative number can stand for untouched.
    if (baudOption >= 0)
        c.Txt_Opt[baudOption]->click();

    // Created after the fields are set, so that it counts only what the click causes.
    QSignalSpy writes(&f.window->MSComm1(), &serial::SerialControl::outputQueued);
    QTest::mouseClick(::button(c, button), Qt::LeftButton);

    QCOMPARE(f.sendText(), line);
    QCOMPARE(f.log.confirmations, question.isEmpty() ? QStringList() : QStringList{question});
    const QByteArray expected = QByteArray::fromHex(line.toLatin1());
    // The whole frame must be handed over in a single write, not in pieces. The count is checked
    // first because at(0) needs an entry.
    QCOMPARE(writes.count(), 1);
    QCOMPARE(writes.at(0).at(0).toByteArray(), expected);
    // The spy shows what was queued, this what reached the other end of the line. Reading until
    // quiet also catches extra bytes behind the frame.
    QCOMPARE(f.pty.readUntilQuiet(), expected);
    QVERIFY(f.receiveText().isEmpty());
}

void TestCommandsOnLine::declinedConfirmationSendsNothing_data()
{
    // These are the commands that ask a question first. The others send at once and have nothing
    // to decline.
    QTest::addColumn<QString>("button");
    QTest::newRow("set ID") << "V2_Cmd(5)";
    QTest::newRow("set address") << "V2_Cmd(7)";
    QTest::newRow("set baud rate") << "V2_Cmd(8)";
}

void TestCommandsOnLine::declinedConfirmationSendsNothing()
{
    QFETCH(QString, button);
    WindowFixture f;
    QVERIFY(f.open());
    // Leave something in both texts first: declining must clear them.
    QTest::mouseClick(f.c().commandButton(C::ReadParameters), Qt::LeftButton);
    // Takes the first command's frame off the line, so that the check at the end sees only what
    // the declined command adds.
    f.pty.readUntilQuiet();
    // Two bytes, because a single one would wait in the input buffer and never show.
    f.pty.write(QByteArray::fromHex("0102"));
    QTRY_COMPARE(f.receiveText(), QString("0102"));
    QVERIFY(!f.sendText().isEmpty());

    f.log.answer = false;
    QStringList textsWhileAsked;
    // Takes both texts while the question is open, which proves that they are cleared before the
    // user answers and not as a result of the answer. One question gives two entries, so asking
    // twice would fail the comparison too.
    f.log.whileAsked = [&] { textsWhileAsked << f.sendText() << f.receiveText(); };
    QSignalSpy writes(&f.window->MSComm1(), &serial::SerialControl::outputQueued);
    QTest::mouseClick(::button(f.c(), button), Qt::LeftButton);

    QCOMPARE(f.log.confirmations.size(), 1);
    QCOMPARE(textsWhileAsked, QStringList({QString(), QString()}));
    QVERIFY(f.sendText().isEmpty());
    QVERIFY(f.receiveText().isEmpty());
    QCOMPARE(writes.count(), 0);
    // Nothing was queued, so what the line holds now is all it gets.
    QCOMPARE(f.pty.readSentSoFar(), QByteArray());
}

namespace {
// What happens, in order, while one release (of the mouse button or of
// Space) is handled: the frame handed to the line, the send text changed, the
// button painted.
struct ReleaseRecorder : QObject {
    QStringList seen;
    bool eventFilter(QObject *, QEvent *event) override
    {
        if (event->type() == QEvent::Paint)
            seen << "painted";
        // False passes the event on, so the button still handles it as usual.
        return false;
    }
};
} // namespace

void TestCommandsOnLine::releaseWritesBeforeAnythingIsRedrawn_data()
{
    QTest::addColumn<QString>("button");
    QTest::addColumn<QString>("how"); // the mouse button or Space
    QTest::addColumn<QString>("line");
    for (const char *how : {"mouse", "space"}) {
        QTest::addRow("SG_Cmd(0), %s", how) << "SG_Cmd(0)" << how << "0110001A0001000FD8";
        QTest::addRow("V2_Cmd(1), %s", how) << "V2_Cmd(1)" << how << "A00AAA0A";
        QTest::addRow("V2_Cmd(6), %s", how) << "V2_Cmd(6)" << how << "0109004000011DDF";
    }
}

void TestCommandsOnLine::releaseWritesBeforeAnythingIsRedrawn()
{
    QFETCH(QString, button);
    QFETCH(QString, how);
    QFETCH(QString, line);
    WindowFixture f;
    QVERIFY(f.open());
    // A window that is not yet exposed may get no paint events, and the test would wait for a
    // "painted" that never comes.
    QVERIFY(QTest::qWaitForWindowExposed(f.window.get()));
    // Another frame in the send text first, so the press has one to clear.
    QTest::mouseClick(f.c().commandButton(C::Reset), Qt::LeftButton);
    f.pty.readUntilQuiet();
    QPushButton *pressed = ::button(f.c(), button);
    const bool mouse = how == "mouse";
    if (mouse) {
        QTest::mousePress(pressed, Qt::LeftButton);
    } else {
        pressed->setFocus();
        QTest::keyPress(pressed, Qt::Key_Space);
    }
    // Lets the painting caused by the press finish before the recorder is installed. Otherwise it
    // could be taken for the painting of the release.
    QCoreApplication::processEvents();
    QVERIFY(pressed->isDown());

    // Declared after the fixture, so it is destroyed first, and its connections end with it while
    // the window still exists.
    ReleaseRecorder record;
    pressed->installEventFilter(&record);
    connect(&f.window->MSComm1(), &serial::SerialControl::outputQueued, &record,
            [&](const QByteArray &bytes) { record.seen << "written " + bytes.toHex().toUpper(); });
    connect(f.c().Txt_Send, &QLineEdit::textChanged, &record,
            [&](const QString &text) { record.seen << "shown " + text; });
    if (mouse)
        QTest::mouseRelease(pressed, Qt::LeftButton);
    else
        QTest::keyRelease(pressed, Qt::Key_Space);
    // Removed as soon as the release call returns, so "painted" can only come from painting done
    // within the release, not from a later turn of the event loop.
    pressed->removeEventFilter(&record);

    // The button is redrawn released, after the frame has gone; the send text
    // goes from the old frame to the new one in one step.
    QCOMPARE(record.seen.value(0), "written " + line);
    // Clearing the text before setting it would leave two entries here, "shown " and then "shown "
    // with the frame.
    QCOMPARE(record.seen.filter("shown"), QStringList{"shown " + line});
    QVERIFY(record.seen.contains("painted"));
    QCOMPARE(f.pty.readUntilQuiet(), QByteArray::fromHex(line.toLatin1()));
}

void TestCommandsOnLine::everyWayOfPressingSendsOnce_data()
{
    QTest::addColumn<QString>("button");
    QTest::addColumn<QString>("how");
    // 1 when the press must send, 0 when it must do nothing.
    QTest::addColumn<int>("writes");
    QTest::newRow("SG_Cmd(2), mouse") << "SG_Cmd(2)"
                                      << "mouse" << 1;
    QTest::newRow("SG_Cmd(2), Space") << "SG_Cmd(2)"
                                      << "space" << 1;
    QTest::newRow("SG_Cmd(2), released off the button") << "SG_Cmd(2)"
                                                        << "off" << 0;
    QTest::newRow("SG_Cmd(2), right button") << "SG_Cmd(2)"
                                             << "right" << 0;
    QTest::newRow("V2_Cmd(4), Space") << "V2_Cmd(4)"
                                      << "space" << 1;
    // Held down, the key repeats as releases and presses marked as repeats.
    QTest::newRow("SG_Cmd(1), Space held") << "SG_Cmd(1)"
                                           << "held space" << 1;
    QTest::newRow("V2_Cmd(5), mouse") << "V2_Cmd(5)"
                                      << "mouse" << 1;
    QTest::newRow("V2_Cmd(8), Space") << "V2_Cmd(8)"
                                      << "space" << 1;
    // Enter presses a focused button in the window, as it does in a dialog.
    QTest::newRow("SG_Cmd(2), Enter") << "SG_Cmd(2)"
                                      << "enter" << 1;
    QTest::newRow("SG_Cmd(2), keypad Enter") << "SG_Cmd(2)"
                                             << "keypad enter" << 1;
    QTest::newRow("SG_Cmd(2), Ctrl+Enter") << "SG_Cmd(2)"
                                           << "ctrl enter" << 0;
    QTest::newRow("V2_Cmd(1), keypad Enter") << "V2_Cmd(1)"
                                             << "keypad enter" << 1;
    QTest::newRow("V2_Cmd(6), Enter") << "V2_Cmd(6)"
                                      << "enter" << 1;
    QTest::newRow("V2_Cmd(7), Enter") << "V2_Cmd(7)"
                                      << "enter" << 1;
}

void TestCommandsOnLine::everyWayOfPressingSendsOnce()
{
    QFETCH(QString, button);
    QFETCH(QString, how);
    QFETCH(int, writes);
    WindowFixture f;
    QVERIFY(f.open());
    QPushButton *target = ::button(f.c(), button);
    QSignalSpy written(&f.window->MSComm1(), &serial::SerialControl::outputQueued);
    if (how == "mouse") {
        QTest::mouseClick(target, Qt::LeftButton);
    } else if (how == "right") {
        QTest::mouseClick(target, Qt::RightButton);
    } else if (how == "off") {
        QTest::mousePress(target, Qt::LeftButton);
        // The position is relative to the button's top left corner, so this one lies outside it,
        // and the release there cancels the press.
        QTest::mouseRelease(target, Qt::LeftButton, {}, QPoint(-5, -5));
    } else {
        target->setFocus();
        // The last branch takes any word not named before it as Ctrl+Enter, so a new way of
        // pressing needs a branch of its own.
        if (how == "space") {
            QTest::keyClick(target, Qt::Key_Space);
        } else if (how == "held space") {
            // Built by hand because QTest::keyClick cannot mark an event as a repeat. sendEvent
            // delivers before it returns, so the event may live on the stack.
            const auto key = [target](QEvent::Type type, bool repeat) {
                QKeyEvent event(type, Qt::Key_Space, Qt::NoModifier, QStringLiteral(" "), repeat);
                QCoreApplication::sendEvent(target, &event);
            };
            key(QEvent::KeyPress, false);
            // With the first press and the last release this makes twelve events, of which only
            // those two are unmarked. They must add up to one write.
            for (int i = 0; i < 5; ++i) {
                key(QEvent::KeyRelease, true);
                key(QEvent::KeyPress, true);
            }
            key(QEvent::KeyRelease, false);
        } else if (how == "enter")
            QTest::keyClick(target, Qt::Key_Return);
        else if (how == "keypad enter")
            QTest::keyClick(target, Qt::Key_Enter, Qt::KeypadModifier);
        else
            QTest::keyClick(target, Qt::Key_Return, Qt::ControlModifier);
    }
    // Gives anything still queued its chance to run, so that a late second write is counted.
    QCoreApplication::processEvents();
    QCOMPARE(written.count(), writes);
    if (writes)
        QCOMPARE(written.at(0).at(0).toByteArray().toHex().toUpper(), f.sendText().toLatin1());
    else
        QVERIFY(f.sendText().isEmpty());
    // The send text has two hex digits for each byte: the 18 digits of SG_Cmd(2) make 9 bytes.
    // With no write expected, the line must stay empty.
    QCOMPARE(f.pty.readUntilQuiet().size(), writes ? f.sendText().size() / 2 : 0);
}

void TestCommandsOnLine::receivedBytesAppendInOrder_data()
{
    QTest::addColumn<QStringList>("bursts"); // written one after the other
    QTest::addColumn<QString>("text");
    QTest::newRow("one burst") << QStringList{"0110FF"} << "0110FF";
    QTest::newRow("edge values") << QStringList{"000F10FF"} << "000F10FF";
    QTest::newRow("two bursts of two") << QStringList{"A1B2", "C3D4"} << "A1B2C3D4";
    QByteArray all;
    for (int i = 0; i < 256; ++i)
        all.append(char(i));
    // toHex gives lower case and fromHex reads either, so the upper case expected here has to come
    // from the window.
    QTest::newRow("every value, lower case in") << QStringList{QString::fromLatin1(all.toHex())}
                                                << QString::fromLatin1(all.toHex().toUpper());
}

void TestCommandsOnLine::receivedBytesAppendInOrder()
{
    QFETCH(QStringList, bursts);
    QFETCH(QString, text);
    WindowFixture f;
    QVERIFY(f.open());
    QString sent;
    for (const QString &burst : bursts) {
        f.pty.write(QByteArray::fromHex(burst.toLatin1()));
        sent += burst.toUpper();
        // Waiting for each burst to show keeps the next from merging with it on the line, so the
        // second one is really appended to text already there.
        QTRY_COMPARE(f.receiveText(), sent);
    }
    QCOMPARE(f.receiveText(), text);
}

void TestCommandsOnLine::loneByteWaitsForTheNext()
{
    WindowFixture f;
    QVERIFY(f.open());
    f.pty.write(QByteArray::fromHex("7E"));
    // Makes sure the byte has arrived before the pause. Without this, an empty receive text could
    // just mean that it was still on its way.
    QTRY_COMPARE(f.window->MSComm1().inBufferCount(), qint64(1));
    testsupport::spin(100);
    QVERIFY(f.receiveText().isEmpty());
    QCOMPARE(f.window->MSComm1().inBufferCount(), qint64(1));

    f.pty.write(QByteArray::fromHex("81"));
    QTRY_COMPARE(f.receiveText(), QString("7E81"));
    // Both bytes left the buffer together, so the waiting one is neither lost nor shown twice.
    QCOMPARE(f.window->MSComm1().inBufferCount(), qint64(0));
}

void TestCommandsOnLine::loneByteBeforeCommandLeadsTheReply()
{
    WindowFixture f;
    QVERIFY(f.open());
    QList<int> events;
    serial::SerialControl &comm = f.window->MSComm1();
    connect(&comm, &serial::SerialControl::commEvent, &comm,
            [&](serial::CommEvent event) { events << event; });

    // Must be in the buffer before the click, so that it is there when the command is sent and the
    // test can see whether sending discards it.
    f.pty.write(QByteArray::fromHex("AA"));
    QTRY_COMPARE(comm.inBufferCount(), qint64(1));

    QTest::mouseClick(f.c().commandButton(C::Off), Qt::LeftButton);
    QCOMPARE(f.pty.readUntilQuiet(), QByteArray::fromHex("0110001A0001000FD8"));
    // The end of the write is an event too, and it takes nothing.
    QVERIFY(events.contains(serial::kEvSend));
    QCOMPARE(comm.inBufferCount(), qint64(1));
    QVERIFY(f.receiveText().isEmpty());

    // Three bytes are now waiting, AA from before the command and the two of the reply, and they
    // show in the order they arrived.
    f.pty.write(QByteArray::fromHex("0110"));
    QTRY_COMPARE(f.receiveText(), QString("AA0110"));
}

// The test class is declared in a .cpp, so the output of moc has to be included after it, as the
// next line does.
QTEST_MAIN(TestCommandsOnLine)
#include "tst_commands_on_line.moc"
