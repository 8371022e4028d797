// SPDX-FileCopyrightText: 2026 the alarm-tester authors
//
// SPDX-License-Identifier: MIT

#include "ui/receivebox/receivetext.h"

#include <algorithm>
#include <cstdint>

#include "protocol/hex.h"

namespace ui {
namespace {

// Bytes rendered at a time when a range is written out.
constexpr qsizetype kRenderBlock = 64 * 1024;

} // namespace

// Two characters share a byte, high digit first: for a byte 0x3A at index 2, character 4 is '3'
// and character 5 is 'A'.
unsigned char ReceiveText::Snapshot::Content::at(qsizetype index) const
{
    const unsigned char byte = store->at(index >> 1);
    return static_cast<unsigned char>(protocol::kHexDigits[(index & 1) ? byte & 15 : byte >> 4]);
}

// Splits the range into an odd first digit, whole bytes, and a last half byte. Start 3, length 4
// writes character 3 alone, characters 4 and 5 from byte 2, then character 6 alone.
void ReceiveText::Snapshot::Content::render(qsizetype start, qsizetype length, char *out) const
{
    const qsizetype end = start + length;
    if (start < end && (start & 1))
        *out++ = static_cast<char>(at(start++));
    const qsizetype wholeEnd = end & ~qsizetype(1);
    char bytes[kRenderBlock];
    for (qsizetype at = start; at < wholeEnd;) {
        const qsizetype take = std::min(kRenderBlock, (wholeEnd - at) / 2);
        store->read(at / 2, take, bytes);
        out = protocol::writeHexBytes(reinterpret_cast<const std::uint8_t *>(bytes),
                                      static_cast<std::size_t>(take), out);
        at += 2 * take;
    }
    // The max matters for an empty range at an odd start: with start and end 3, wholeEnd is 2, and
    // comparing it alone would write a character.
    if (std::max(start, wholeEnd) < end)
        *out = static_cast<char>(this->at(end - 1));
}

void ReceiveText::Snapshot::render(char *out) const
{
    m_content.render(m_start, m_length, out);
}

// The zero length also keeps a later render() from reaching the store, which is null by then.
void ReceiveText::Snapshot::release()
{
    if (m_content.store)
        ReceiveStore::dispose(std::move(m_content.store));
    m_length = 0;
}

// The other methods use the store without a null check, so one must exist from the start.
ReceiveText::ReceiveText()
{
    clear();
}

void ReceiveText::appendBytes(QByteArrayView bytes)
{
    if (!bytes.isEmpty())
        m_content.store->append(bytes.data(), bytes.size());
}

void ReceiveText::clear()
{
    if (m_content.store)
        ReceiveStore::dispose(std::move(m_content.store));
    m_content = Snapshot::Content{std::make_shared<ReceiveStore>()};
}

QByteArray ReceiveText::slice(qsizetype start, qsizetype length) const
{
    // Can stay uninitialized because render() writes all length characters.
    QByteArray out(length, Qt::Uninitialized);
    m_content.render(start, length, out.data());
    return out;
}

ReceiveText::Snapshot ReceiveText::snapshot(qsizetype start, qsizetype length) const
{
    Snapshot s;
    // Shares the store rather than copying bytes, so clear() only drops the text's own reference.
    s.m_content = m_content;
    s.m_start = start;
    s.m_length = length;
    return s;
}

std::pair<qsizetype, qsizetype> wordAt(const ReceiveText &text, qsizetype /*position*/)
{
    return {0, text.length()};
}

qsizetype nextWordBoundary(const ReceiveText &text, qsizetype /*position*/)
{
    return text.length();
}

qsizetype previousWordBoundary(const ReceiveText & /*text*/, qsizetype /*position*/)
{
    return 0;
}

} // namespace ui
