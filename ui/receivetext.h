// The receive text's characters, one byte each (the hex digits are ASCII),
// held in fixed-size chunks that are never moved once filled, so an append
// never copies the megabytes received before it. No widgets: the receive
// box shows it, the line geometry measures it.
#pragma once

#include <QByteArray>
#include <QByteArrayView>
#include <QString>
#include <utility>
#include <vector>

namespace ui {

class ReceiveText
{
public:
    void append(QByteArrayView ascii);
    void clear();
    qsizetype length() const { return m_length; }
    bool isEmpty() const { return m_length == 0; }
    unsigned char at(qsizetype index) const
    {
        return static_cast<unsigned char>(m_chunks[static_cast<std::size_t>(index >> kChunkBits)]
                                              .constData()[index & (kChunk - 1)]);
    }
    // length characters from start, which must lie inside the text.
    QByteArray slice(qsizetype start, qsizetype length) const;
    // The whole text, one character per byte (Latin-1).
    QString toString() const;

private:
    static constexpr int kChunkBits = 20;
    static constexpr qsizetype kChunk = qsizetype(1) << kChunkBits;

    std::vector<QByteArray> m_chunks; // each reserved to kChunk, filled in order
    qsizetype m_length = 0;
};

// Words, as a double-click and Ctrl+arrow see them: runs of hex digits; any
// other character is a word of its own.
bool isWordCharacter(unsigned char c);
// The word around position: [first, end).
std::pair<qsizetype, qsizetype> wordAt(const ReceiveText &text, qsizetype position);
qsizetype nextWordBoundary(const ReceiveText &text, qsizetype position);
qsizetype previousWordBoundary(const ReceiveText &text, qsizetype position);

} // namespace ui
