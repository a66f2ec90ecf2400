// SPDX-License-Identifier: GPL-3.0-or-later
// SPDX-FileCopyrightText: 2026 The Tallywick developers

#include "RecoveryFile.h"

#include "AtomicFile.h"
#include "ProgramNames.h"
#include "SystemError.h"
#include "WholeWrite.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QScopeGuard>
#include <QtEndian>

#include <algorithm>
#include <array>
#include <cerrno>
#include <cstdio>
#include <cstring>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>
#include <vector>

namespace {

// The magic's last byte is the file's format version.
constexpr char Magic[8] = {'T', 'W', 'R', 'E', 'C', 'O', 'V', '2'};
constexpr qsizetype MagicStem = 7;
// Header: magic, record size (u32), payload length (u32), sequence (u64), CRC-32 of the
// header's first 24 bytes and the payload (u32), four bytes of zeros. Then the field's copies,
// then the payload. Little-endian.
constexpr qint64 CrcOffset = 24;
constexpr mode_t PrivateMode = 0600;

// CRC-32 as zlib and PNG have it (reflected, polynomial 0xEDB88320), eight bytes a step: a
// field's copy is sealed once a second, and a byte a step was most of that write's work.
// Table k gives the CRC of a byte followed by k zero bytes; the compiler makes them.
using CrcTables = std::array<std::array<quint32, 256>, 8>;

constexpr CrcTables makeCrcTables()
{
    CrcTables tables{};
    for (quint32 n = 0; n < 256; ++n) {
        quint32 c = n;
        for (int k = 0; k < 8; ++k)
            c = (c & 1) ? 0xEDB88320u ^ (c >> 1) : c >> 1;
        tables[0][n] = c;
    }
    for (size_t k = 1; k < tables.size(); ++k) {
        for (quint32 n = 0; n < 256; ++n)
            tables[k][n] = (tables[k - 1][n] >> 8) ^ tables[0][tables[k - 1][n] & 0xFF];
    }
    return tables;
}

constexpr CrcTables Crc = makeCrcTables();

quint32 crc32(const char* data, qint64 size, quint32 crc = 0)
{
    const auto* p = reinterpret_cast<const uchar*>(data);
    crc = ~crc;
    for (; size >= 8; size -= 8, p += 8) {
        const quint32 low = crc ^ qFromLittleEndian<quint32>(p);
        const quint32 high = qFromLittleEndian<quint32>(p + 4);
        crc = Crc[7][low & 0xFF] ^ Crc[6][(low >> 8) & 0xFF] ^ Crc[5][(low >> 16) & 0xFF] ^
              Crc[4][low >> 24] ^ Crc[3][high & 0xFF] ^ Crc[2][(high >> 8) & 0xFF] ^
              Crc[1][(high >> 16) & 0xFF] ^ Crc[0][high >> 24];
    }
    for (; size > 0; --size, ++p)
        crc = Crc[0][(crc ^ *p) & 0xFF] ^ (crc >> 8);
    return ~crc;
}

// The CRC of a field copy: its first 12 bytes and the field.
quint32 fieldCrc(const char* copy)
{
    return crc32(copy + 16, RecoveryFile::FieldSize, crc32(copy, 12));
}

qint64 recordSizeFor(qint64 payloadSize)
{
    qint64 size = RecoveryFile::MinimumRecordSize;
    while (size < RecoveryFile::PayloadOffset + payloadSize)
        size *= 2;
    return size;
}

bool isRecordSize(qint64 size)
{
    return size >= RecoveryFile::MinimumRecordSize && size <= RecoveryFile::LargestRecordSize &&
           (size & (size - 1)) == 0;
}

// Up to size bytes from offset; fewer at the end of the file or on an error.
QByteArray readAt(int fd, qint64 offset, qint64 size)
{
    QByteArray bytes(size, Qt::Uninitialized);
    qint64 got = 0;
    while (got < size) {
        const ssize_t n = ::pread(fd, bytes.data() + got, size_t(size - got), off_t(offset + got));
        if (n < 0 && errno == EINTR)
            continue;
        if (n <= 0)
            break;
        got += n;
    }
    bytes.truncate(got);
    return bytes;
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

// Moves the file at path to the first free "Tallywick.unrestored[-N].recovery" beside it.
QString moveAside(const QString& path, QString* errorString)
{
    return AtomicFile::moveAside(path, ProgramNames::programName() + QStringLiteral(".unrestored"),
                                 QStringLiteral(".recovery"), errorString);
}

// Of the copies, the valid one of that record written last; empty when none is.
QByteArray newestField(const QByteArray& copies, quint64 recordSequence)
{
    QByteArray newest;
    quint32 newestSequence = 0;
    for (int i = 0; i < RecoveryFile::FieldCopies; ++i) {
        const qint64 at = i * RecoveryFile::FieldCopySize;
        if (copies.size() < at + RecoveryFile::FieldCopySize)
            break;
        const char* copy = copies.constData() + at;
        const quint32 sequence = qFromLittleEndian<quint32>(copy + 8);
        if (qFromLittleEndian<quint64>(copy) != recordSequence || sequence <= newestSequence ||
            qFromLittleEndian<quint32>(copy + 12) != fieldCrc(copy))
            continue;
        newest = QByteArray(copy + 16, RecoveryFile::FieldSize);
        newestSequence = sequence;
    }
    return newest;
}

} // namespace

RecoveryFile::RecoveryFile(const QString& directory)
    : m_path(QDir(directory).filePath(ProgramNames::recoveryFileName())),
      m_encodedPath(QFile::encodeName(m_path))
{
}

RecoveryFile::~RecoveryFile()
{
    closeFile();
    flushRemoval();
}

bool RecoveryFile::exists() const
{
    struct stat st = {};
    return ::lstat(QFile::encodeName(m_path).constData(), &st) == 0;
}

QByteArray RecoveryFile::record(const QByteArray& payload, quint64 sequence,
                                qint64 recordSize) const
{
    // The field's copies are zeros: none is valid until the first writeField().
    QByteArray bytes(PayloadOffset + payload.size(), '\0');
    char* p = bytes.data();
    std::memcpy(p, Magic, sizeof Magic);
    qToLittleEndian<quint32>(quint32(recordSize), p + 8);
    qToLittleEndian<quint32>(quint32(payload.size()), p + 12);
    qToLittleEndian<quint64>(sequence, p + 16);
    std::memcpy(p + PayloadOffset, payload.constData(), size_t(payload.size()));
    const quint32 crc = crc32(p + PayloadOffset, payload.size(), crc32(p, CrcOffset));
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

// A file cut short, replaced, deleted or moved under the writer is made anew rather than
// written where nobody will read it.
bool RecoveryFile::isWhole() const
{
    struct stat opened = {};
    struct stat named = {};
    return ::fstat(m_fd, &opened) == 0 && opened.st_size >= RecordCount * m_recordSize &&
           ::stat(m_encodedPath.constData(), &named) == 0 &&
           Identity{opened.st_dev, opened.st_ino} == Identity{named.st_dev, named.st_ino};
}

// Another file at the name (one put there since the start) is kept, under its own name.
bool RecoveryFile::moveAsideUnlessOurs()
{
    struct stat st = {};
    if (::lstat(QFile::encodeName(m_path).constData(), &st) != 0) {
        m_errorString = systemErrorText();
        return errno == ENOENT;
    }
    if (m_ours && Identity{st.st_dev, st.st_ino} == *m_ours)
        return true;
    const QString kept = moveAside(m_path, &m_errorString);
    if (kept.isEmpty())
        return false;
    std::fprintf(stderr, "%s\n",
                 qPrintable(QStringLiteral("Tallywick found another file at %1; kept it as %2.")
                                .arg(m_path, kept)));
    return true;
}

bool RecoveryFile::create(const QByteArray& payload, qint64 recordSize)
{
    if (payload.size() > LargestPayload || recordSize > LargestRecordSize) {
        m_errorString = QStringLiteral("The state to keep is too large.");
        return false;
    }
    closeFile();
    if (!moveAsideUnlessOurs())
        return false;
    QByteArray image = record(payload, ++m_sequence, recordSize);
    image.resize(RecordCount * recordSize, '\0');

    // Made beside under a name of its own, private from the first byte, then renamed over.
    QByteArray temporary = QFile::encodeName(m_path + QStringLiteral(".XXXXXX"));
    const int fd = ::mkostemp(temporary.data(), O_CLOEXEC);
    if (fd < 0) {
        m_errorString = systemErrorText();
        return false;
    }
    const bool made = ::fchmod(fd, PrivateMode) == 0 && writeWhole(fd, image, 0) &&
                      ::fdatasync(fd) == 0 &&
                      ::rename(temporary.constData(), QFile::encodeName(m_path).constData()) == 0;
    if (!made) {
        m_errorString = systemErrorText();
        ::unlink(temporary.constData());
        ::close(fd);
        return false;
    }
    syncDirectoryOf(m_path);
    struct stat st = {};
    ::fstat(fd, &st);
    m_fd = fd;
    m_ours = Identity{st.st_dev, st.st_ino};
    m_recordSize = recordSize;
    m_sequences = {m_sequence, 0, 0};
    m_lastWritten = 0;
    newRecordField();
    flushed();
    return true;
}

void RecoveryFile::newRecordField()
{
    m_fieldSequences = {};
    m_fieldWritten = -1;
    m_fieldFlushed = -1;
}

bool RecoveryFile::writeField(const QByteArray& field)
{
    if (m_writingHook)
        m_writingHook(true);
    const bool written = writeFieldCopy(field);
    if (m_writingHook)
        m_writingHook(false);
    return written;
}

bool RecoveryFile::writeFieldCopy(const QByteArray& field)
{
    if (m_fd < 0 || field.size() != FieldSize || !isWhole()) {
        m_errorString = QStringLiteral("The file is not there as it was written.");
        return false;
    }
    int target = -1;
    for (int i = 0; i < FieldCopies; ++i) {
        if (i == m_fieldWritten || i == m_fieldFlushed)
            continue;
        if (target < 0 || m_fieldSequences[i] < m_fieldSequences[target])
            target = i;
    }
    char copy[FieldCopySize];
    qToLittleEndian<quint64>(m_sequences[m_lastWritten], copy);
    qToLittleEndian<quint32>(++m_fieldSequence, copy + 8);
    std::memcpy(copy + 16, field.constData(), size_t(FieldSize));
    qToLittleEndian<quint32>(fieldCrc(copy), copy + 12);
    m_fieldSequences[target] = 0;
    if (!writeWhole(m_fd, QByteArrayView(copy, FieldCopySize),
                    m_lastWritten * m_recordSize + HeaderSize + target * FieldCopySize)) {
        m_errorString = systemErrorText();
        return false;
    }
    m_fieldSequences[target] = m_fieldSequence;
    m_fieldWritten = target;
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
    if (m_fd < 0 || PayloadOffset + payload.size() > m_recordSize || !isWhole())
        return create(payload, recordSizeFor(payload.size()));

    const int target = nextRecord();
    const QByteArray bytes = record(payload, m_sequence + 1, m_recordSize);
    // The target is no longer a record to fall back on, whatever happens below.
    m_sequences[target] = 0;
    if (!writeWhole(m_fd, bytes, target * m_recordSize)) {
        m_errorString = systemErrorText();
        return false;
    }
    m_sequences[target] = ++m_sequence;
    m_lastWritten = target;
    newRecordField();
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
    m_fieldFlushed = m_fieldWritten;
    if (m_flushedHook)
        m_flushedHook();
}

void RecoveryFile::adopt()
{
    struct stat st = {};
    if (::lstat(QFile::encodeName(m_path).constData(), &st) == 0 && S_ISREG(st.st_mode))
        m_ours = Identity{st.st_dev, st.st_ino};
}

void RecoveryFile::closeFile()
{
    if (m_fd >= 0)
        ::close(m_fd);
    m_fd = -1;
    m_recordSize = 0;
    m_sequences = {};
    m_lastWritten = -1;
    m_lastFlushed = -1;
    newRecordField();
}

void RecoveryFile::remove(OnDisk onDisk)
{
    closeFile();
    const QByteArray name = QFile::encodeName(m_path);
    struct stat st = {};
    // Only this run's: a file it could not read, or one put there since, stays.
    if (!m_ours || ::lstat(name.constData(), &st) != 0 ||
        !(Identity{st.st_dev, st.st_ino} == *m_ours))
        return;
    if (::unlink(name.constData()) == 0) {
        m_removalUnflushed = true;
        if (onDisk == OnDisk::Now)
            flushRemoval();
    }
    m_ours.reset();
}

void RecoveryFile::flushRemoval()
{
    if (m_removalUnflushed)
        syncDirectoryOf(m_path);
    m_removalUnflushed = false;
}

QString RecoveryFile::keepAside()
{
    closeFile();
    const QString kept = moveAside(m_path, &m_errorString);
    if (!kept.isEmpty())
        m_ours.reset();
    return kept;
}

std::optional<QByteArray> RecoveryFile::read(const QString& path, QString* errorString,
                                             QByteArray* field)
{
    if (field)
        field->clear();
    const auto fail = [&](const QString& why) -> std::optional<QByteArray> {
        if (errorString)
            *errorString = why;
        return std::nullopt;
    };
    QString reason;
    bool missing = false;
    const int fd = AtomicFile::openRegularFile(path, &reason, &missing);
    if (fd < 0)
        return fail(missing ? QString() : reason);
    const auto closeAtEnd = qScopeGuard([fd] { ::close(fd); });
    struct stat st = {};
    if (::fstat(fd, &st) != 0)
        return fail(systemErrorText());
    const qint64 size = st.st_size;

    // The first header gives the record size, so a file cut short after a whole record is
    // still read; without one, the size of three records does.
    const QByteArray first = readAt(fd, 0, HeaderSize);
    qint64 recordSize = size % RecordCount == 0 ? size / RecordCount : 0;
    if (first.size() == HeaderSize &&
        std::memcmp(first.constData(), Magic, size_t(MagicStem)) == 0) {
        const char version = first.at(MagicStem);
        if (version != Magic[MagicStem])
            return fail(QStringLiteral("It is a recovery file of format version %1, which this "
                                       "Tallywick does not read (it reads version %2).")
                            .arg(QChar::fromLatin1(version), QChar::fromLatin1(Magic[MagicStem])));
        recordSize = qFromLittleEndian<quint32>(first.constData() + 8);
    }
    if (!isRecordSize(recordSize) || size > RecordCount * recordSize)
        return fail(QStringLiteral("It is not a recovery file."));

    struct Candidate
    {
        quint64 sequence;
        qint64 offset;
        quint32 length;
        QByteArray header;
    };
    std::vector<Candidate> candidates;
    for (int i = 0; i < RecordCount; ++i) {
        const qint64 offset = i * recordSize;
        const QByteArray header = readAt(fd, offset, HeaderSize);
        if (header.size() != HeaderSize ||
            std::memcmp(header.constData(), Magic, sizeof Magic) != 0)
            continue;
        const char* h = header.constData();
        const quint32 length = qFromLittleEndian<quint32>(h + 12);
        if (qFromLittleEndian<quint32>(h + 8) != recordSize ||
            length > recordSize - PayloadOffset || length > LargestPayload ||
            offset + PayloadOffset + length > size ||
            qFromLittleEndian<quint32>(h + CrcOffset + 4) != 0)
            continue;
        candidates.push_back({qFromLittleEndian<quint64>(h + 16), offset, length, header});
    }
    // Newest first: the payloads behind it are read only when it is damaged.
    std::sort(candidates.begin(), candidates.end(),
              [](const Candidate& a, const Candidate& b) { return a.sequence > b.sequence; });
    for (const Candidate& c : candidates) {
        const QByteArray payload = readAt(fd, c.offset + PayloadOffset, c.length);
        if (payload.size() != qsizetype(c.length) ||
            crc32(payload.constData(), c.length, crc32(c.header.constData(), CrcOffset)) !=
                qFromLittleEndian<quint32>(c.header.constData() + CrcOffset))
            continue;
        if (field)
            *field = newestField(readAt(fd, c.offset + HeaderSize, PayloadOffset - HeaderSize),
                                 c.sequence);
        return payload;
    }
    return fail(QStringLiteral("It holds no whole record."));
}
