// SPDX-FileCopyrightText: 2026 the alarm-tester authors
//
// SPDX-License-Identifier: MIT

// What a screen reader says without the operator moving: what came back
// after a command's reply has gone quiet, and the port opened, closed or
// lost. Qt has no announcement call; a notification that becomes showing is
// what readers speak (Orca by its name), so each notice is an invisible,
// empty notification in the window, named by the text and shown anew.
#pragma once

#include <QByteArray>
#include <QTimer>
#include <QWidget>

namespace ui {

class ReceiveBox;

class SpokenNotice : public QWidget
{
    Q_OBJECT
public:
    explicit SpokenNotice(QWidget *window);

    // Tells a listening reader text, once the event loop turns: of texts
    // said in one turn the last is told. Nothing is done while none listens.
    void say(const QString &text);
    // The last text told (for tests).
    QString lastSaid() const { return accessibleName(); }

protected:
    void paintEvent(QPaintEvent *event) override;

private:
    void tell();

    QString m_next;
    QTimer m_turn;
};

// Tells what came back once the receive text has been still for a moment:
// its size and its first bytes, never more than a short prefix.
class ReplyNotice : public QObject
{
    Q_OBJECT
public:
    // The stillness that ends a reply.
    static constexpr int kQuietMs = 300;

    ReplyNotice(ReceiveBox *received, SpokenNotice *notice);
    // Bytes have been appended to the receive text.
    void received();

private:
    void sayWhatCameBack();

    ReceiveBox *m_received;
    SpokenNotice *m_notice;
    QTimer m_quiet;
};

} // namespace ui
