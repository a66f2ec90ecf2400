#include "RecoveryFile.h"

#include "AtomicFile.h"
#include "ProgramNames.h"
#include "SystemError.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QtEndian>

#include <cerrno>
#include <csetjmp>
#include <csignal>
#include <cstring>
#include <fcntl.h>
#include <sys/mman.h>
#include <sys/stat.h>
#include <unistd.h>

namespace {

constexpr char Magic[8] = {'T', 'W', 'R', 'E', 'C', 'O', 'V', '1'};
// Header: magic, record size (u32), payload length (u32), sequence (u64), CRC-32 of the
// header's first 24 bytes and the payload (u32), four bytes of zeros. Little-endian.
constexpr qint64 CrcOffset = 24;
// A record as large as this is no longer a note being typed but a file gone wrong.
constexpr qint64 MaximumRecordSize = qint64(1) << 30;

quint32 crc32(const char* data, qint64 size, quint32 crc = 0)
{
    static const auto table = [] {
        std::array<quint32, 256> t{};
        for (quint32 n = 0; n < 256; ++n) {
            quint32 c = n;
            for (int k = 0; k < 8; ++k)
                c = (c & 1) ? 0xEDB88320u ^ (c >> 1) : c >> 1;
            t[n] = c;
        }
        return t;
    }();
    crc = ~crc;
    for (qint64 i = 0; i < size; ++i)
        crc = table[(crc ^ static_cast<quint8>(data[i])) & 0xFF] ^ (crc >> 8);
    return ~crc;
}

// A write into the mapped file faults when the file system cannot give the page a block (a
// full copy-on-write file system): the copy is abandoned, not the program.
thread_local sigjmp_buf* t_copyFault = nullptr;
struct sigaction g_previousBusAction = {};

void onBusError(int, siginfo_t*, void*)
{
    if (t_copyFault)
        siglongjmp(*t_copyFault, 1);
    // Not a copy of ours: the fault happens again, under the handler there was before.
    sigaction(SIGBUS, &g_previousBusAction, nullptr);
}

bool copyIntoMapping(char* to, const char* from, size_t size)
{
    static const bool installed = [] {
        struct sigaction action = {};
        action.sa_sigaction = onBusError;
        // Not blocked in the handler, so the jump out of it needs no signal mask restored.
        action.sa_flags = SA_SIGINFO | SA_NODEFER;
        sigemptyset(&action.sa_mask);
        return sigaction(SIGBUS, &action, &g_previousBusAction) == 0;
    }();
    if (!installed)
        return false;
    sigjmp_buf fault;
    if (sigsetjmp(fault, 0) != 0) {
        t_copyFault = nullptr;
        return false;
    }
    t_copyFault = &fault;
    std::memcpy(to, from, size);
    t_copyFault = nullptr;
    return true;
}

qint64 recordSizeFor(qint64 payloadSize)
{
    qint64 size = RecoveryFile::MinimumRecordSize;
    while (size < RecoveryFile::HeaderSize + payloadSize)
        size *= 2;
    return size;
}

bool syncDirectoryOf(const QString& path)
{
    const int dir = ::open(QFile::encodeName(QFileInfo(path).absolutePath()).constData(),
                           O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (dir < 0)
        return false;
    const bool synced = ::fsync(dir) == 0;
    ::close(dir);
    return synced;
}

} // namespace

RecoveryFile::RecoveryFile(const QString& directory)
    : m_path(QDir(directory).filePath(ProgramNames::recoveryFileName()))
{
}

RecoveryFile::~RecoveryFile()
{
    closeFile();
}

bool RecoveryFile::exists() const
{
    return QFileInfo::exists(m_path);
}

QByteArray RecoveryFile::record(const QByteArray& payload, quint64 sequence,
                                qint64 recordSize) const
{
    QByteArray bytes(HeaderSize + payload.size(), '\0');
    char* p = bytes.data();
    std::memcpy(p, Magic, sizeof Magic);
    qToLittleEndian<quint32>(quint32(recordSize), p + 8);
    qToLittleEndian<quint32>(quint32(payload.size()), p + 12);
    qToLittleEndian<quint64>(sequence, p + 16);
    std::memcpy(p + HeaderSize, payload.constData(), size_t(payload.size()));
    const quint32 crc = crc32(p + HeaderSize, payload.size(), crc32(p, CrcOffset));
    qToLittleEndian<quint32>(crc, p + CrcOffset);
    return bytes;
}

// The oldest record that is neither the one written last nor the one last put on disk.
int RecoveryFile::nextRecord() const
{
    int next = -1;
    for (int i = 0; i < RecordCount; ++i) {
        if (i == m_lastWritten || i == m_lastFlushed)
            continue;
        if (next < 0 || m_sequences[i] < m_sequences[next])
            next = i;
    }
    return next;
}

bool RecoveryFile::create(const QByteArray& payload, qint64 recordSize)
{
    if (recordSize > MaximumRecordSize) {
        m_errorString = QStringLiteral("The state to keep is too large.");
        return false;
    }
    closeFile();
    QByteArray image = record(payload, ++m_sequence, recordSize);
    image.resize(RecordCount * recordSize, '\0');
    if (!AtomicFile::writeBytes(m_path, image, &m_errorString))
        return false;
    m_fd = ::open(QFile::encodeName(m_path).constData(), O_RDWR | O_CLOEXEC);
    if (m_fd < 0) {
        m_errorString = systemErrorText();
        return false;
    }
    // Written through a mapping: a copy into a page that is already dirty costs no system
    // call and no time stamp update, where a pwrite a second costs both. Without a mapping
    // pwrite does the same.
    void* map = ::mmap(nullptr, size_t(RecordCount * recordSize), PROT_READ | PROT_WRITE,
                       MAP_SHARED, m_fd, 0);
    m_map = map == MAP_FAILED ? nullptr : static_cast<char*>(map);
    m_recordSize = recordSize;
    m_sequences = {m_sequence, 0, 0};
    m_lastWritten = 0;
    flushed();
    return true;
}

bool RecoveryFile::write(const QByteArray& payload)
{
    if (m_writingHook)
        m_writingHook(true);
    const bool written = writeRecord(payload);
    if (m_writingHook)
        m_writingHook(false);
    return written;
}

bool RecoveryFile::writeRecord(const QByteArray& payload)
{
    if (m_fd < 0 || HeaderSize + payload.size() > m_recordSize)
        return create(payload, recordSizeFor(payload.size()));

    const int target = nextRecord();
    const QByteArray bytes = record(payload, m_sequence + 1, m_recordSize);
    const char* data = bytes.constData();
    qint64 left = bytes.size();
    qint64 offset = target * m_recordSize;
    // The target is no longer a record to fall back on, whatever happens below.
    m_sequences[target] = 0;
    if (m_map && !copyIntoMapping(m_map + offset, data, size_t(left))) {
        // No block for the page: pwrite says why, or finds room the mapping did not.
        unmap();
    }
    if (m_map)
        left = 0;
    while (left > 0) {
        const ssize_t n = ::pwrite(m_fd, data, size_t(left), off_t(offset));
        if (n < 0 && errno == EINTR)
            continue;
        if (n <= 0) {
            m_errorString = systemErrorText(n < 0 ? errno : ENOSPC);
            return false;
        }
        data += n;
        left -= n;
        offset += n;
    }
    m_sequences[target] = ++m_sequence;
    m_lastWritten = target;
    return true;
}

bool RecoveryFile::flush()
{
    if (m_fd < 0 || !hasUnflushedWrite())
        return true;
    if (::fdatasync(m_fd) != 0) {
        m_errorString = systemErrorText();
        return false;
    }
    flushed();
    return true;
}

void RecoveryFile::flushed()
{
    m_lastFlushed = m_lastWritten;
    if (m_flushedHook)
        m_flushedHook();
}

void RecoveryFile::unmap()
{
    if (m_map)
        ::munmap(m_map, size_t(RecordCount * m_recordSize));
    m_map = nullptr;
}

void RecoveryFile::closeFile()
{
    unmap();
    if (m_fd >= 0)
        ::close(m_fd);
    m_fd = -1;
    m_recordSize = 0;
    m_sequences = {};
    m_lastWritten = -1;
    m_lastFlushed = -1;
}

void RecoveryFile::remove()
{
    closeFile();
    if (::unlink(QFile::encodeName(m_path).constData()) == 0)
        syncDirectoryOf(m_path);
}

QString RecoveryFile::keepAside()
{
    closeFile();
    const QString stem = QFileInfo(m_path).absoluteDir().filePath(ProgramNames::programName() +
                                                                  QStringLiteral(".unrestored"));
    const QString suffix = QStringLiteral(".recovery");
    QString candidate = stem + suffix;
    for (int n = 2; QFileInfo::exists(candidate); ++n)
        candidate = stem + QStringLiteral("-%1").arg(n) + suffix;
    // A link, not a rename, so a file that appeared in between is never replaced.
    const QByteArray from = QFile::encodeName(m_path);
    const QByteArray to = QFile::encodeName(candidate);
    if (::link(from.constData(), to.constData()) != 0 || ::unlink(from.constData()) != 0) {
        m_errorString = systemErrorText();
        return {};
    }
    syncDirectoryOf(m_path);
    return candidate;
}

std::optional<QByteArray> RecoveryFile::read(const QString& path, QString* errorString)
{
    QString reason;
    bool missing = false;
    const int fd = AtomicFile::openRegularFile(path, &reason, &missing);
    const auto fail = [&](const QString& why) -> std::optional<QByteArray> {
        if (errorString)
            *errorString = why;
        return std::nullopt;
    };
    if (fd < 0)
        return fail(missing ? QString() : reason);
    QFile file;
    if (!file.open(fd, QIODevice::ReadOnly, QFileDevice::AutoCloseHandle)) {
        ::close(fd);
        return fail(file.errorString());
    }
    const qint64 size = file.size();
    const qint64 recordSize = size / RecordCount;
    if (size % RecordCount != 0 || recordSize < MinimumRecordSize ||
        recordSize > MaximumRecordSize || (recordSize & (recordSize - 1)) != 0)
        return fail(QStringLiteral("It is not a recovery file."));

    std::optional<QByteArray> newest;
    quint64 newestSequence = 0;
    for (int i = 0; i < RecordCount; ++i) {
        if (!file.seek(i * recordSize))
            return fail(file.errorString());
        const QByteArray header = file.read(HeaderSize);
        if (header.size() != HeaderSize ||
            std::memcmp(header.constData(), Magic, sizeof Magic) != 0)
            continue;
        const char* h = header.constData();
        const quint32 length = qFromLittleEndian<quint32>(h + 12);
        const quint64 sequence = qFromLittleEndian<quint64>(h + 16);
        if (qFromLittleEndian<quint32>(h + 8) != recordSize || length > recordSize - HeaderSize ||
            sequence <= newestSequence)
            continue;
        const QByteArray payload = file.read(length);
        if (payload.size() != qsizetype(length) ||
            crc32(payload.constData(), length, crc32(h, CrcOffset)) !=
                qFromLittleEndian<quint32>(h + CrcOffset))
            continue;
        newest = payload;
        newestSequence = sequence;
    }
    if (!newest)
        return fail(QStringLiteral("It holds no whole record."));
    return newest;
}
