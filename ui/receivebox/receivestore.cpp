// SPDX-FileCopyrightText: 2026 the alarm-tester authors
//
// SPDX-License-Identifier: MIT

#include "ui/receivebox/receivestore.h"

#include <QDir>
#include <QFile>
#include <QThreadPool>
#include <algorithm>
#include <cerrno>
#include <cstring>

#ifdef Q_OS_UNIX
#include <fcntl.h>
#include <sys/mman.h>
#include <unistd.h>
#endif

namespace ui {
namespace {

QString &directory()
{
    static QString d;
    return d;
}

qint64 &fileLimit()
{
    static qint64 limit = -1;
    return limit;
}

#ifdef Q_OS_UNIX
// A file with no name in dir, so nothing is left behind whatever ends the
// program: O_TMPFILE where the system has it, else a named one unlinked at once.
int openUnlinked(const QString &dir)
{
    const QByteArray path = QFile::encodeName(dir);
#ifdef O_TMPFILE
    const int fd = ::open(path.constData(), O_TMPFILE | O_RDWR | O_CLOEXEC, 0600);
    if (fd >= 0)
        return fd;
#endif
    QByteArray name = path + "/alarm-tester-receive-XXXXXX";
    const int named = ::mkstemp(name.data());
    if (named >= 0) {
        ::unlink(name.constData());
        ::fcntl(named, F_SETFD, FD_CLOEXEC);
    }
    return named;
}
#endif

// A chunk's buffer, not zeroed: its pages are touched only as bytes arrive.
std::unique_ptr<char[]> newChunk()
{
    return std::unique_ptr<char[]>(new char[ReceiveStore::kChunk]); // NOLINT(modernize-make-unique)
}

} // namespace

ReceiveStore::ReceiveStore() = default;

ReceiveStore::~ReceiveStore()
{
    unmapAll();
#ifdef Q_OS_UNIX
    if (m_fd >= 0)
        ::close(m_fd);
#endif
}

void ReceiveStore::dispose(std::shared_ptr<ReceiveStore> store)
{
    // Unmapping, freeing the chunks in memory and the last close of the
    // unlinked file (which frees its blocks) take time in proportion to the
    // store: not on the window's thread. Whoever else holds the store (the
    // clipboard) keeps it.
    // At exit, once the pool is gone, the store goes where it is.
    if (QThreadPool *pool = QThreadPool::globalInstance())
        pool->start([store = std::move(store)]() mutable { store.reset(); });
}

void ReceiveStore::setDirectory(const QString &dir)
{
    directory() = dir;
}

void ReceiveStore::setFileLimitForTests(qint64 limit)
{
    fileLimit() = limit;
}

void ReceiveStore::append(const char *data, qsizetype count)
{
    while (count > 0) {
        const qsizetype offset = m_size & (kChunk - 1);
        if (offset == 0) {
            m_chunks.push_back(m_spare ? std::move(m_spare) : newChunk());
            if (m_lastChunk == qsizetype(m_chunks.size()) - 1)
                m_lastChunk = -1;
        }
        const qsizetype take = std::min(kChunk - offset, count);
        std::memcpy(m_chunks.back().get() + offset, data, static_cast<std::size_t>(take));
        m_size += take;
        data += take;
        count -= take;
        if ((m_size & (kChunk - 1)) == 0)
            spill(qsizetype(m_chunks.size()) - 1);
    }
}

void ReceiveStore::read(qsizetype start, qsizetype count, char *out) const
{
    while (count > 0) {
        const qsizetype chunk = start >> kChunkBits;
        const qsizetype offset = start & (kChunk - 1);
        const qsizetype take = std::min(count, kChunk - offset);
        touch(chunk);
        std::memcpy(out, m_lastData + offset, static_cast<std::size_t>(take));
        out += take;
        start += take;
        count -= take;
    }
}

qint64 ReceiveStore::storageBytes() const
{
    qint64 inMemory = 0;
    for (const auto &chunk : m_chunks)
        inMemory += chunk ? kChunk : 0;
    return m_fileBytes + inMemory;
}

void ReceiveStore::touch(qsizetype chunk) const
{
    const auto &memory = m_chunks[static_cast<std::size_t>(chunk)];
    m_lastData = memory ? memory.get() : mapped(chunk);
    m_lastChunk = chunk;
}

const char *ReceiveStore::mapped(qsizetype chunk) const
{
#ifdef Q_OS_UNIX
    // A few chunks stay mapped, the least recently used one is let go.
    Mapping *slot = &m_mappings[0];
    for (Mapping &m : m_mappings) {
        if (m.chunk == chunk) {
            m.used = ++m_uses;
            return m.data;
        }
        if (m.used < slot->used)
            slot = &m;
    }
    if (slot->data)
        ::munmap(const_cast<char *>(slot->data), static_cast<std::size_t>(kChunk));
    void *p = ::mmap(nullptr, static_cast<std::size_t>(kChunk), PROT_READ, MAP_SHARED, m_fd,
                     static_cast<off_t>(chunk) * kChunk);
    if (p == MAP_FAILED)
        qFatal("receive store: cannot map what was written: %s", std::strerror(errno));
    *slot = Mapping{chunk, static_cast<const char *>(p), ++m_uses};
    return slot->data;
#else
    Q_UNUSED(chunk);
    return nullptr; // chunks are never spilled here
#endif
}

void ReceiveStore::unmapAll() const
{
#ifdef Q_OS_UNIX
    for (Mapping &m : m_mappings) {
        if (m.data)
            ::munmap(const_cast<char *>(m.data), static_cast<std::size_t>(kChunk));
        m = Mapping{};
    }
#endif
    m_lastChunk = -1;
}

void ReceiveStore::spill(qsizetype chunk)
{
#ifdef Q_OS_UNIX
    auto &memory = m_chunks[static_cast<std::size_t>(chunk)];
    if (!openFile() || !writeChunk(chunk, memory.get())) {
        m_spillFailed = true;
        return;
    }
    if (m_lastChunk == chunk)
        m_lastChunk = -1;
    m_spare = std::move(memory);
#else
    Q_UNUSED(chunk);
#endif
}

bool ReceiveStore::openFile()
{
#ifdef Q_OS_UNIX
    if (m_fd < 0)
        m_fd = openUnlinked(directory().isEmpty() ? QDir::tempPath() : directory());
    return m_fd >= 0;
#else
    return false;
#endif
}

bool ReceiveStore::writeChunk(qsizetype chunk, const char *data)
{
#ifdef Q_OS_UNIX
    const qint64 offset = qint64(chunk) * kChunk;
    if (fileLimit() >= 0 && offset + kChunk > fileLimit())
        return false;
    qsizetype done = 0;
    while (done < kChunk) {
        const ssize_t n = ::pwrite(m_fd, data + done, static_cast<std::size_t>(kChunk - done),
                                   static_cast<off_t>(offset + done));
        if (n < 0 && errno == EINTR)
            continue;
        if (n <= 0)
            return false;
        done += n;
    }
    m_fileBytes += kChunk;
    return true;
#else
    Q_UNUSED(chunk);
    Q_UNUSED(data);
    return false;
#endif
}

} // namespace ui
