/*
 * Keeps a growing text in chunks of 1,048,576 bytes and finds word edges in it. Appending fills
 * the last chunk before opening another, so every chunk but the last is full, and a shift and a
 * mask turn an index into chunk and offset. The word functions see the text only through its
 * length and single characters, so they don't depend on the chunks.
 */
#include "ui/receivetext.h"

#include <algorithm>

namespace ui {

void ReceiveText::append(QByteArrayView ascii)
{
    qsizetype done = 0;
    while (done < ascii.size()) {
        if (m_chunks.empty() || m_chunks.back().size() == kChunk) {
            m_chunks.emplace_back();
            m_chunks.back().reserve(kChunk);
        }
        QByteArray &chunk = m_chunks.back();
        // With 1,048,570 bytes in the chunk and 10 arriving, 6 go here and the next pass puts 4 in
        // a new chunk.
        const qsizetype take = std::min(kChunk - chunk.size(), ascii.size() - done);
        chunk.append(ascii.data() + done, take);
        done += take;
    }
    m_length += ascii.size();
}

void ReceiveText::clear()
{
    m_chunks.clear();
    m_length = 0;
}

QByteArray ReceiveText::slice(qsizetype start, qsizetype length) const
{
    QByteArray out;
    out.reserve(length);
    while (length > 0) {
        const QByteArray &chunk = m_chunks[static_cast<std::size_t>(start >> kChunkBits)];
        const qsizetype offset = start & (kChunk - 1);
        const qsizetype take = std::min(length, chunk.size() - offset);
        out.append(chunk.constData() + offset, take);
        start += take;
        length -= take;
    }
    return out;
}

QString ReceiveText::toString() const
{
    QString text(m_length, Qt::Uninitialized);
    char16_t *out = reinterpret_cast<char16_t *>(text.data());
    for (const QByteArray &chunk : m_chunks) {
        for (char c : chunk)
            *out++ = static_cast<unsigned char>(c);
    }
    return text;
}

bool isWordCharacter(unsigned char c)
{
    return (c >= '0' && c <= '9') || (c >= 'A' && c <= 'F') || (c >= 'a' && c <= 'f');
}

std::pair<qsizetype, qsizetype> wordAt(const ReceiveText &text, qsizetype position)
{
    const qsizetype n = text.length();
    if (n == 0)
        return {0, 0};
    // A position at or past the end counts as the last character.
    const qsizetype i = std::clamp<qsizetype>(position, 0, n - 1);
    if (!isWordCharacter(text.at(i)))
        return {i, i + 1};
    qsizetype start = i;
    qsizetype end = i + 1;
    while (start > 0 && isWordCharacter(text.at(start - 1)))
        --start;
    while (end < n && isWordCharacter(text.at(end)))
        ++end;
    return {start, end};
}

qsizetype nextWordBoundary(const ReceiveText &text, qsizetype position)
{
    const qsizetype n = text.length();
    if (position >= n)
        return n;
    // Crosses one run of the same kind, hex or not: in "AB--CD", 0 leads to 2 and 2 to 4.
    const bool word = isWordCharacter(text.at(position));
    while (position < n && isWordCharacter(text.at(position)) == word)
        ++position;
    return position;
}

qsizetype previousWordBoundary(const ReceiveText &text, qsizetype position)
{
    if (position <= 0)
        return 0;
    // Judges by the character before position, so in "AB--CD" 4 leads back to 2. Position must not
    // exceed the length.
    const bool word = isWordCharacter(text.at(position - 1));
    while (position > 0 && isWordCharacter(text.at(position - 1)) == word)
        --position;
    return position;
}

} // namespace ui
