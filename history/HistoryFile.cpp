#include "HistoryFile.h"

#include "HistoryCsv.h"
#include "storage/AtomicFile.h"
#include "storage/ProgramNames.h"
#include "storage/SystemError.h"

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

bool writeAll(int fd, QByteArrayView bytes)
{
    qsizetype done = 0;
    while (done < bytes.size()) {
        const ssize_t n = ::write(fd, bytes.data() + done, bytes.size() - done);
        if (n < 0 && errno == EINTR)
            continue;
        if (n <= 0) {
            if (n == 0)
                errno = ENOSPC;
            return false;
        }
        done += n;
    }
    return true;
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

} // namespace

HistoryFile::HistoryFile(const QString& dataDirectory)
    : m_path(QDir(dataDirectory).filePath(ProgramNames::historyFileName()))
{
}

bool HistoryFile::append(const QList<HistoryRecord>& records, QString* errorString) const
{
    const QByteArray name = QFile::encodeName(m_path);
    const int fd =
        ::open(name.constData(), O_RDWR | O_APPEND | O_CREAT | O_CLOEXEC | O_NONBLOCK, 0666);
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
        if (!writeAll(fd, before + HistoryCsv::line(record)))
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

bool HistoryFile::read(QDate from, QDate to, const std::function<void(const HistoryRecord&)>& visit,
                       QString* errorString) const
{
    bool missing = false;
    QString reason;
    const int fd = AtomicFile::openRegularFile(m_path, &reason, &missing);
    if (fd < 0) {
        if (!missing)
            *errorString = reason;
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
    ::close(fd);
    if (!file.isValid()) {
        *errorString = reasonFor(m_path, mapError);
        return false;
    }

    const QByteArray first = from.toString(Qt::ISODate).toLatin1();
    const QByteArray last = to.toString(Qt::ISODate).toLatin1();
    const char* const end = file.data() + file.size();
    const char* p = file.data();
    if (file.size() >= 3 && std::memcmp(p, "\xEF\xBB\xBF", 3) == 0)
        p += 3;
    while (p < end) {
        const auto* lineEnd = static_cast<const char*>(std::memchr(p, '\n', end - p));
        if (!lineEnd)
            lineEnd = end;
        // Most lines hold no quote, and a record ends at their end. A quoted field may hold
        // line breaks, so a record with quotes ends at the first line end outside them.
        const bool quoted = std::memchr(p, '"', lineEnd - p) != nullptr;
        const char* recordStop = quoted ? HistoryCsv::recordEnd(p, end) : lineEnd;
        const bool spansLines = recordStop != lineEnd;

        QByteArrayView body(p, recordStop - p);
        if (body.endsWith('\r'))
            body.chop(1);
        // The date comes first, and ISO dates sort as text: most lines of a long history
        // are passed over on their first ten bytes.
        const bool inPeriod = body.size() >= 10 &&
                              std::memcmp(body.data(), first.data(), 10) >= 0 &&
                              std::memcmp(body.data(), last.data(), 10) <= 0;
        if (inPeriod || spansLines) {
            const std::optional<HistoryRecord> record = HistoryCsv::record(body);
            if (!record && spansLines) {
                // An unmatched quote (a line cut short) must not swallow the lines after
                // it: go on from its own line's end.
                p = lineEnd + 1;
                continue;
            }
            if (record && record->date >= from && record->date <= to)
                visit(*record);
        }
        p = recordStop + 1;
    }
    return true;
}
