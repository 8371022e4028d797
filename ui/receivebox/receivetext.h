// SPDX-FileCopyrightText: 2026 the alarm-tester authors
//
// SPDX-License-Identifier: MIT

// The receive text: the bytes received, kept as themselves at one byte of
// storage each in a ReceiveStore (only the recent part in memory), and shown
// as their hex, two uppercase digits a byte, rendered for what is painted,
// copied or asked for. No widgets: the receive box shows it, the line
// geometry measures it.
//
// A character, once appended, never changes: a Snapshot of a range stays
// valid after the text grows or is cleared (the clipboard keeps one).
#pragma once

#include <QByteArray>
#include <QByteArrayView>
#include <QString>
#include <memory>
#include <utility>

#include "ui/receivebox/receivestore.h"

namespace ui {

// Received bytes as their hex text, one byte of storage a byte.
class ReceiveText
{
public:
    ReceiveText();

    // Received bytes, shown as their hex.
    void appendBytes(QByteArrayView bytes);
    // Drops the store: O(1) whatever its size.
    void clear();
    qsizetype length() const { return m_content.length(); }
    bool isEmpty() const { return length() == 0; }
    unsigned char at(qsizetype index) const { return m_content.at(index); }
    // length characters from start, which must lie inside the text.
    QByteArray slice(qsizetype start, qsizetype length) const;
    void read(qsizetype start, qsizetype length, char *out) const
    {
        m_content.render(start, length, out);
    }
    // The received bytes themselves: byteCount() of them, each two characters
    // of the text; count bytes from start, which must lie inside them.
    qsizetype byteCount() const { return m_content.store->size(); }
    unsigned char byteAt(qsizetype index) const { return m_content.store->at(index); }
    void readBytes(qsizetype start, qsizetype count, char *out) const
    {
        m_content.store->read(start, count, out);
    }
    // Bytes of storage held for the text.
    qint64 storageBytes() const { return m_content.store->storageBytes(); }
    bool spillFailed() const { return m_content.store->spillFailed(); }

    // What the text holds, shared: characters in [start, start + length).
    class Snapshot
    {
    public:
        qsizetype length() const { return m_length; }
        // Writes the characters to out, m_length of them.
        void render(char *out) const;
        // Lets go of the store off the window's thread; empty afterwards.
        void release();

    private:
        friend class ReceiveText;
        struct Content {
            std::shared_ptr<ReceiveStore> store;
            qsizetype length() const { return 2 * store->size(); }
            unsigned char at(qsizetype index) const;
            void render(qsizetype start, qsizetype length, char *out) const;
        };
        Content m_content;
        qsizetype m_start = 0;
        qsizetype m_length = 0;
    };
    Snapshot snapshot(qsizetype start, qsizetype length) const;

private:
    Snapshot::Content m_content;
};

// Words, as a double-click and Ctrl+arrow see them: runs of hex digits, so
// the whole text is one word.
// The word around position: [first, end).
std::pair<qsizetype, qsizetype> wordAt(const ReceiveText &text, qsizetype position);
qsizetype nextWordBoundary(const ReceiveText &text, qsizetype position);
qsizetype previousWordBoundary(const ReceiveText &text, qsizetype position);

} // namespace ui
