// SPDX-FileCopyrightText: 2026 the alarm-tester authors
//
// SPDX-License-Identifier: MIT

#include "ui/spokennotice.h"

#include <QAccessible>

#include "texts/texts.h"
#include "ui/receivebox/receivebox.h"
#include "ui/receivebox/receiveboxaccessible.h"

namespace ui {

SpokenNotice::SpokenNotice(QWidget *window) : QWidget(window)
{
    setFocusPolicy(Qt::NoFocus);
    setAttribute(Qt::WA_TransparentForMouseEvents);
    setAttribute(Qt::WA_NoSystemBackground);
    setGeometry(0, 0, 0, 0);
    hide();
    m_turn.setSingleShot(true);
    m_turn.setInterval(0);
    connect(&m_turn, &QTimer::timeout, this, &SpokenNotice::tell);
}

void SpokenNotice::say(const QString &text)
{
    if (!accessibilityListening())
        return;
    // A reader asks for the name when it takes the event: two shown in one
    // turn would both be heard as the second.
    m_next = text;
    m_turn.start();
}

void SpokenNotice::tell()
{
    setAccessibleName(m_next);
    // Showing it again is what is heard; Qt's bridge tells the reader it
    // became showing. Without a bridge (offscreen) the tool in the process
    // is told directly.
    hide();
    show();
    if (!QAccessible::isActive()) {
        QAccessibleEvent shown(this, QAccessible::ObjectShow);
        announce(shown);
    }
}

void SpokenNotice::paintEvent(QPaintEvent * /*event*/) {}

ReplyNotice::ReplyNotice(ReceiveBox *received, SpokenNotice *notice)
    : QObject(notice),
      m_received(received),
      m_notice(notice)
{
    m_quiet.setSingleShot(true);
    m_quiet.setInterval(kQuietMs);
    connect(&m_quiet, &QTimer::timeout, this, &ReplyNotice::sayWhatCameBack);
}

void ReplyNotice::received()
{
    if (accessibilityListening())
        m_quiet.start();
}

void ReplyNotice::sayWhatCameBack()
{
    constexpr qsizetype kPrefixBytes = 8;
    const qsizetype bytes = m_received->length() / 2;
    if (bytes == 0)
        return;
    m_notice->say(texts::receivedNotice(bytes, m_received->textSlice(0, 2 * kPrefixBytes)));
}

} // namespace ui
