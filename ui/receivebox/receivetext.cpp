// SPDX-FileCopyrightText: 2026 the alarm-tester authors
//
// SPDX-License-Identifier: MIT

#include "ui/receivebox/receivetext.h"

#include <algorithm>
#include <array>

#include "protocol/hex.h"

namespace ui {
namespace {

using protocol::kHexDigits;
constexpr const auto &kUpperHex = protocol::kUpperHexValue;

bool allUpperHex(QByteArrayView characters)
{
    return std::all_of(characters.begin(), characters.end(),
                       [](char c) { return kUpperHex[static_cast<unsigned char>(c)] >= 0; });
}

// Bytes rendered at a time when a range is written out.
constexpr qsizetype kRenderBlock = 64 * 1024;

} // namespace

unsigned char ReceiveText::Snapshot::Content::at(qsizetype index) const
{
    if (!hex)
        return store->at(index);
    const qsizetype byte = index >> 1;
    const int value = byte < store->size() ? store->at(byte) : pending << 4;
    return static_cast<unsigned char>(kHexDigits[(index & 1) ? value & 15 : value >> 4]);
}

void ReceiveText::Snapshot::Content::render(qsizetype start, qsizetype length, char *out) const
{
    if (!hex) {
        store->read(start, length, out);
        return;
    }
    const qsizetype end = start + length;
    if (start < end && (start & 1))
        *out++ = static_cast<char>(at(start++));
    const qsizetype wholeEnd = std::min(end & ~qsizetype(1), 2 * store->size());
    char bytes[kRenderBlock];
    for (qsizetype at = start; at < wholeEnd;) {
        const qsizetype take = std::min(kRenderBlock, (wholeEnd - at) / 2);
        store->read(at / 2, take, bytes);
        for (qsizetype i = 0; i < take; ++i) {
            const auto b = static_cast<unsigned char>(bytes[i]);
            *out++ = kHexDigits[b >> 4];
            *out++ = kHexDigits[b & 15];
        }
        at += 2 * take;
    }
    for (qsizetype i = std::max(start, wholeEnd); i < end; ++i)
        *out++ = static_cast<char>(this->at(i));
}

void ReceiveText::Snapshot::render(char *out) const
{
    m_content.render(m_start, m_length, out);
}

void ReceiveText::Snapshot::release()
{
    if (m_content.store)
        ReceiveStore::dispose(std::move(m_content.store));
    m_length = 0;
}

ReceiveText::ReceiveText()
{
    clear();
}

void ReceiveText::appendBytes(QByteArrayView bytes)
{
    if (bytes.isEmpty())
        return;
    if (m_content.hex && m_content.pending < 0) {
        m_content.store->append(bytes.data(), bytes.size());
        return;
    }
    // After a lone digit or plain characters: as characters.
    QByteArray digits(2 * bytes.size(), Qt::Uninitialized);
    for (qsizetype i = 0; i < bytes.size(); ++i) {
        const auto b = static_cast<unsigned char>(bytes[i]);
        digits[2 * i] = kHexDigits[b >> 4];
        digits[2 * i + 1] = kHexDigits[b & 15];
    }
    append(digits);
}

void ReceiveText::append(QByteArrayView characters)
{
    if (characters.isEmpty())
        return;
    if (m_content.hex && !allUpperHex(characters))
        becomeCharacters();
    if (m_content.hex)
        appendHexCharacters(characters);
    else
        m_content.store->append(characters.data(), characters.size());
}

void ReceiveText::appendHexCharacters(QByteArrayView digits)
{
    qsizetype i = 0;
    QByteArray bytes;
    bytes.reserve(digits.size() / 2 + 1);
    auto digit = [&](qsizetype k) { return kUpperHex[static_cast<unsigned char>(digits[k])]; };
    if (m_content.pending >= 0) {
        bytes.append(static_cast<char>(m_content.pending << 4 | digit(i++)));
        m_content.pending = -1;
    }
    for (; i + 1 < digits.size(); i += 2)
        bytes.append(static_cast<char>(digit(i) << 4 | digit(i + 1)));
    m_content.store->append(bytes.constData(), bytes.size());
    if (i < digits.size())
        m_content.pending = digit(i);
}

void ReceiveText::becomeCharacters()
{
    // Once per text, and only for text that did not come from the line.
    Content plain{std::make_shared<ReceiveStore>(), false, -1};
    QByteArray block;
    for (qsizetype at = 0; at < length(); at += kRenderBlock) {
        const qsizetype take = std::min(kRenderBlock, length() - at);
        block.resize(take);
        m_content.render(at, take, block.data());
        plain.store->append(block.constData(), take);
    }
    m_content = std::move(plain);
}

void ReceiveText::clear()
{
    if (m_content.store)
        ReceiveStore::dispose(std::move(m_content.store));
    m_content = Content{std::make_shared<ReceiveStore>(), true, -1};
}

QByteArray ReceiveText::slice(qsizetype start, qsizetype length) const
{
    QByteArray out(length, Qt::Uninitialized);
    m_content.render(start, length, out.data());
    return out;
}

QString ReceiveText::toString() const
{
    return QString::fromLatin1(slice(0, length()));
}

ReceiveText::Snapshot ReceiveText::snapshot(qsizetype start, qsizetype length) const
{
    Snapshot s;
    s.m_content = m_content;
    s.m_start = start;
    s.m_length = length;
    return s;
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
    if (text.isHex())
        return {0, n}; // all hex digits: one word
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
    if (position >= n || text.isHex())
        return n;
    const bool word = isWordCharacter(text.at(position));
    while (position < n && isWordCharacter(text.at(position)) == word)
        ++position;
    return position;
}

qsizetype previousWordBoundary(const ReceiveText &text, qsizetype position)
{
    if (position <= 0 || text.isHex())
        return 0;
    const bool word = isWordCharacter(text.at(position - 1));
    while (position > 0 && isWordCharacter(text.at(position - 1)) == word)
        --position;
    return position;
}

} // namespace ui
