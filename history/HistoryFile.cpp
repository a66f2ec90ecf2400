// SPDX-License-Identifier: GPL-3.0-or-later
// SPDX-FileCopyrightText: 2026 The Tallywick developers

#include "HistoryFile.h"

#include "HistoryCsv.h"
#include "HistoryIndex.h"
#include "storage/AtomicFile.h"
#include "storage/ProgramNames.h"
#include "storage/SystemError.h"
#include "storage/WholeWrite.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>

#include <cerrno>
#include <cstring>

#include <fcntl.h>
#include <sys/mman.h>
#include <sys/stat.h>
#include <unistd.h>

namespace {

QString reasonFor(const QString& path, int error)
{
    return QStringLiteral("%1: %2").arg(path, systemErrorText(error));
}

// The permissions of a file made from the timers file's titles: none wider than that file's
// (0600 stays 0600, whatever the umask allows).
mode_t privateMode(const QString& path)
{
    const QString timers = QDir(QFileInfo(path).path()).filePath(ProgramNames::timersFileName());
    struct stat status;
    if (::stat(QFile::encodeName(timers).constData(), &status) != 0)
        return 0666;
    return status.st_mode & 0666;
}

// The bytes of a file, mapped for reading, or nothing for an empty one.
class MappedFile
{
public:
    MappedFile(int fd, qint64 size) : m_size(size)
    {
        if (size > 0) {
            void* data = ::mmap(nullptr, size, PROT_READ, MAP_PRIVATE, fd, 0);
            if (data != MAP_FAILED)
                m_data = static_cast<const char*>(data);
        }
    }
    ~MappedFile()
    {
        if (m_data)
            ::munmap(const_cast<char*>(m_data), m_size);
    }
    MappedFile(const MappedFile&) = delete;
    MappedFile& operator=(const MappedFile&) = delete;

    bool isValid() const { return m_size == 0 || m_data; }
    const char* data() const { return m_data; }
    qint64 size() const { return m_size; }

private:
    const char* m_data = nullptr;
    qint64 m_size = 0;
};

// The lines of a mapped history file: those of the period are given to visit.
struct Walk
{
    const char* base;
    const char* end;
    QByteArrayView first;
    QByteArrayView last;
    QDate from;
    QDate to;
    const std::function<void(const HistoryRecord&)>& visit;

    // Walks the records from begin to stop (offsets). After each record that ends with a
    // line end, tells counted where the next one begins and the record's date, if it looks
    // like one: a last line without its end may still grow and is counted by nobody.
    void records(qint64 begin, qint64 stop,
                 const std::function<void(qint64, QByteArrayView)>& counted = {}) const
    {
        const char* p = base + begin;
        const char* const limit = base + stop;
        while (p < limit) {
            const auto* lineEnd = static_cast<const char*>(std::memchr(p, '\n', limit - p));
            const bool ended = lineEnd != nullptr;
            if (!lineEnd)
                lineEnd = limit;
            // Most lines hold no quote, and a record ends at their end. A quoted field may
            // hold line breaks, so a record with quotes ends at the first line end outside
            // them.
            const bool quoted = std::memchr(p, '"', lineEnd - p) != nullptr;
            const char* recordStop = quoted ? HistoryCsv::recordEnd(p, limit) : lineEnd;
            const bool spansLines = recordStop != lineEnd;

            QByteArrayView body(p, recordStop - p);
            if (body.endsWith('\r'))
                body.chop(1);
            const QByteArrayView date = isDateShaped(body) ? body.first(10) : QByteArrayView();
            // ISO dates sort as text: most lines are passed over on their first ten bytes.
            const bool inPeriod =
                !date.isEmpty() && date.compare(first) >= 0 && date.compare(last) <= 0;
            const char* next = recordStop + 1;
            if (inPeriod || spansLines) {
                const std::optional<HistoryRecord> record = HistoryCsv::record(body);
                if (record && record->date >= from && record->date <= to)
                    visit(*record);
                // An unmatched quote (a line cut short) must not swallow the lines after
                // it: go on from its own line's end.
                if (!record && spansLines)
                    next = lineEnd + 1;
            }
            const bool whole = next <= limit && (ended || spansLines);
            if (counted && whole)
                counted(next - base, date);
            p = next;
        }
    }

    static bool isDateShaped(QByteArrayView body)
    {
        if (body.size() < 11 || body[4] != '-' || body[7] != '-' || body[10] != ',')
            return false;
        for (int i : {0, 1, 2, 3, 5, 6, 8, 9}) {
            if (body[i] < '0' || body[i] > '9')
                return false;
        }
        return true;
    }
};

} // namespace

HistoryFile::HistoryFile(const QString& dataDirectory)
    : m_path(QDir(dataDirectory).filePath(ProgramNames::historyFileName())),
      m_indexPath(QDir(dataDirectory).filePath(ProgramNames::historyIndexFileName()))
{
}

bool HistoryFile::append(const QList<HistoryRecord>& records, QString* errorString) const
{
    const QByteArray name = QFile::encodeName(m_path);
    const int fd = ::open(name.constData(), O_RDWR | O_APPEND | O_CREAT | O_CLOEXEC | O_NONBLOCK,
                          privateMode(m_path));
    if (fd < 0) {
        *errorString = reasonFor(m_path, errno);
        return false;
    }
    const auto fail = [&](int error) {
        ::close(fd);
        *errorString = reasonFor(m_path, error);
        return false;
    };
    struct stat status;
    if (::fstat(fd, &status) != 0)
        return fail(errno);
    if (!S_ISREG(status.st_mode)) {
        ::close(fd);
        *errorString = QStringLiteral("%1: not a regular file").arg(m_path);
        return false;
    }

    // 1. A new file starts with its header; a line an earlier write left without its end
    //    (a power cut, a full disk) is ended first, so that it stays a line of its own.
    QByteArray before;
    if (status.st_size == 0) {
        before = HistoryCsv::header();
    } else {
        char last = '\n';
        if (::pread(fd, &last, 1, status.st_size - 1) != 1)
            return fail(errno);
        if (last != '\n')
            before = "\n";
    }
    // 2. One write per record.
    for (const HistoryRecord& record : records) {
        if (!writeWhole(fd, before + HistoryCsv::line(record)))
            return fail(errno);
        before.clear();
    }
    // 3. On disk before the caller goes on; a new file's name too.
    if (::fdatasync(fd) != 0)
        return fail(errno);
    if (::close(fd) != 0) {
        *errorString = reasonFor(m_path, errno);
        return false;
    }
    if (status.st_size == 0) {
        const QByteArray directory = QFile::encodeName(QFileInfo(m_path).absolutePath());
        const int dirFd = ::open(directory.constData(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
        if (dirFd >= 0) {
            ::fsync(dirFd);
            ::close(dirFd);
        }
    }
    return true;
}

bool HistoryFile::appendNewRuns(const QList<HistoryRecord>& runs, QString* errorString) const
{
    QList<HistoryRecord> missing;
    for (const HistoryRecord& run : runs) {
        bool held = false;
        // A run's line carries its start's date: only that day is read.
        if (!read(
                run.date, run.date,
                [&](const HistoryRecord& line) { held = held || line.isSameRecord(run); },
                errorString))
            return false;
        if (!held)
            missing << run;
    }
    return missing.isEmpty() || append(missing, errorString);
}

bool HistoryFile::read(QDate from, QDate to, const std::function<void(const HistoryRecord&)>& visit,
                       QString* errorString) const
{
    bool missing = false;
    QString reason;
    const int fd = AtomicFile::openRegularFile(m_path, &reason, &missing);
    if (fd < 0) {
        if (!missing)
            *errorString = QStringLiteral("%1: %2").arg(m_path, reason);
        return missing;
    }
    struct stat status;
    if (::fstat(fd, &status) != 0) {
        *errorString = reasonFor(m_path, errno);
        ::close(fd);
        return false;
    }
    const MappedFile file(fd, status.st_size);
    const int mapError = errno;
    const HistoryIndex::Identity identity = HistoryIndex::Identity::of(fd);
    ::close(fd);
    if (!file.isValid()) {
        *errorString = reasonFor(m_path, mapError);
        return false;
    }

    const QByteArray first = from.toString(Qt::ISODate).toLatin1();
    const QByteArray last = to.toString(Qt::ISODate).toLatin1();
    const QByteArrayView bytes(file.data(), file.size());
    const Walk walk{bytes.data(), bytes.data() + bytes.size(), first, last, from, to, visit};

    // 1. The stretches the index covers, only those that hold days of the period.
    HistoryIndex index(m_indexPath);
    const bool indexed = index.load(bytes, identity);
    for (const HistoryIndex::Block& block : index.blocks()) {
        if (HistoryIndex::overlaps(block, first, last))
            walk.records(block.begin, block.end);
    }
    // 2. The rest of the file, line by line, made into new blocks of the index as it goes.
    const qint64 blockBegin = indexed ? index.length() : HistoryIndex::recordsBegin(bytes);
    HistoryIndex::Block block{blockBegin, blockBegin, {}, {}};
    int count = 0;
    bool grown = false;
    walk.records(blockBegin, bytes.size(), [&](qint64 next, QByteArrayView date) {
        if (!date.isEmpty()) {
            if (block.first.isEmpty() || date.compare(block.first) < 0)
                block.first = date.toByteArray();
            if (block.last.isEmpty() || date.compare(block.last) > 0)
                block.last = date.toByteArray();
        }
        if (++count < HistoryIndex::RecordsPerBlock)
            return;
        block.end = next;
        index.append(block);
        block = {next, next, {}, {}};
        count = 0;
        grown = true;
    });
    if (grown) {
        QString ignored;
        index.save(bytes, identity, status.st_mode & privateMode(m_path), &ignored);
    }
    return true;
}
