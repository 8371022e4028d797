// SPDX-FileCopyrightText: 2026 the alarm-tester authors
//
// SPDX-License-Identifier: MIT

// Bytes kept in arrival order at one byte of storage each, with only the
// recent part in memory: every filled chunk goes to an unlinked temporary
// file and is read back through a read-only mapping when it is asked for,
// so resident memory stays flat however much arrives. Bytes already stored
// never change; a store is only ever appended to and then dropped whole.
//
// If a chunk cannot be written (the disk is full), it stays in memory, so
// nothing is lost; later chunks try the file again.
#pragma once

#include <QString>
#include <QtGlobal>
#include <array>
#include <cstdint>
#include <memory>
#include <vector>

namespace ui {

// Received bytes in arrival order, filled chunks in an unlinked temporary file.
class ReceiveStore
{
public:
    static constexpr int kChunkBits = 20;
    static constexpr qsizetype kChunk = qsizetype(1) << kChunkBits;

    ReceiveStore();
    ~ReceiveStore();
    ReceiveStore(const ReceiveStore &) = delete;
    ReceiveStore &operator=(const ReceiveStore &) = delete;

    // Drops a store off the window's thread.
    static void dispose(std::shared_ptr<ReceiveStore> store);

    void append(const char *data, qsizetype count);
    qsizetype size() const { return m_size; }
    unsigned char at(qsizetype index) const
    {
        const qsizetype chunk = index >> kChunkBits;
        if (chunk != m_lastChunk)
            touch(chunk);
        return static_cast<unsigned char>(m_lastData[index & (kChunk - 1)]);
    }
    // count bytes from start, which must lie inside the store.
    void read(qsizetype start, qsizetype count, char *out) const;

    // Bytes held in the file and in memory for what was appended.
    qint64 storageBytes() const;
    // Whether some chunk could not be written to the file and is held in memory.
    bool spillFailed() const { return m_spillFailed; }

    // Where the temporary files go; the system's temporary directory when empty.
    static void setDirectory(const QString &directory);
    // Test seam: writes that would take a file past limit bytes fail as on a
    // full disk; -1 lifts the limit.
    static void setFileLimitForTests(qint64 limit);

private:
    struct Mapping {
        qsizetype chunk = -1;
        const char *data = nullptr;
        std::uint64_t used = 0;
    };

    void touch(qsizetype chunk) const;
    const char *mapped(qsizetype chunk) const;
    void spill(qsizetype chunk);
    bool openFile();
    bool writeChunk(qsizetype chunk, const char *data);
    void unmapAll() const;

    // A chunk's bytes in memory; null once they are in the file.
    std::vector<std::unique_ptr<char[]>> m_chunks;
    qsizetype m_size = 0;
    int m_fd = -1;
    qint64 m_fileBytes = 0;
    bool m_spillFailed = false;
    std::unique_ptr<char[]> m_spare; // the last spilled chunk's buffer, for the next

    mutable qsizetype m_lastChunk = -1;
    mutable const char *m_lastData = nullptr;
    mutable std::array<Mapping, 8> m_mappings;
    mutable std::uint64_t m_uses = 0;
};

} // namespace ui
