// SPDX-License-Identifier: GPL-3.0-or-later
// SPDX-FileCopyrightText: 2026 The Tallywick developers

#include "HistoryIndex.h"

#include "storage/AtomicFile.h"

#include <QCryptographicHash>
#include <QFile>

#include <cerrno>
#include <optional>

#include <fcntl.h>
#include <sys/stat.h>
#include <sys/sysmacros.h>
#include <unistd.h>

namespace {

constexpr QByteArrayView Magic = "tallywick history index 1";
constexpr qsizetype FingerprintBytes = 4096;
// A line per thousand records: a history of a hundred million lines needs 5 MB.
constexpr qint64 MaxSize = 64 * 1024 * 1024;

// The bytes at both ends of what the index covers: a rewritten or replaced file differs
// there. A hash that every process computes alike (qHash is seeded per process).
QByteArray fingerprint(QByteArrayView file, qint64 length)
{
    // With 10000 bytes covered this hashes bytes 0 to 4095 and 5904 to 9999; up to 4096 bytes,
    // both pieces are the whole covered part. length must not exceed the size of file.
    const qsizetype ends = qMin<qsizetype>(FingerprintBytes, length);
    QCryptographicHash hash(QCryptographicHash::Sha256);
    hash.addData(file.first(ends));
    hash.addData(file.sliced(length - ends, ends));
    return hash.result().toHex().left(32);
}

QByteArray dateOrDash(const QByteArray& date)
{
    return date.isEmpty() ? QByteArray("-") : date;
}

} // namespace

HistoryIndex::Identity HistoryIndex::Identity::of(int fd)
{
    struct statx status;
    if (::statx(fd, "", AT_EMPTY_PATH, STATX_INO | STATX_BTIME, &status) != 0)
        return {};
    Identity identity;
    identity.device = makedev(status.stx_dev_major, status.stx_dev_minor);
    identity.inode = status.stx_ino;
    // Where the file system gives no birth time the zeros stay, so text() still comes out alike
    // each time.
    if (status.stx_mask & STATX_BTIME) {
        identity.birthSeconds = status.stx_btime.tv_sec;
        identity.birthNanoseconds = status.stx_btime.tv_nsec;
    }
    return identity;
}

// load splits its line at spaces, so the two halves of the birth time are joined by a dot to stay
// one field.
QByteArray HistoryIndex::Identity::text() const
{
    return QByteArray::number(device) + ' ' + QByteArray::number(inode) + ' ' +
           QByteArray::number(birthSeconds) + '.' + QByteArray::number(birthNanoseconds);
}

bool HistoryIndex::load(QByteArrayView file, const Identity& identity)
{
    m_blocks.clear();
    // Anyone may have put something else under its name.
    QString ignored;
    const std::optional<QByteArray> text = AtomicFile::readOwnFile(m_path, MaxSize, &ignored);
    if (!text)
        return false;
    const QList<QByteArray> lines = text->split('\n');
    if (lines.size() < 2 || lines[0] != Magic)
        return false;
    // file DEVICE INODE BIRTH LENGTH FINGERPRINT
    const QList<QByteArray> made = lines[1].split(' ');
    if (made.size() != 6 || made[0] != "file" ||
        made[1] + ' ' + made[2] + ' ' + made[3] != identity.text())
        return false;
    bool ok = true;
    const qint64 length = made[4].toLongLong(&ok);
    if (!ok || length <= 0 || length > file.size() || made[5] != fingerprint(file, length))
        return false;

    // Every number is checked against the file: the blocks follow each other without a gap
    // from where its records begin to length, each ending with a line.
    QList<Block> blocks;
    qint64 at = recordsBegin(file);
    for (qsizetype i = 2; i < lines.size(); ++i) {
        if (lines[i].isEmpty())
            continue;
        const QList<QByteArray> f = lines[i].split(' ');
        if (f.size() != 4)
            return false;
        Block block;
        bool okBegin = false;
        bool okEnd = false;
        block.begin = f[0].toLongLong(&okBegin);
        block.end = f[1].toLongLong(&okEnd);
        if (!okBegin || !okEnd || block.begin != at || block.end <= block.begin ||
            block.end > length || file[block.end - 1] != '\n')
            return false;
        block.first = f[2] == "-" ? QByteArray() : f[2];
        block.last = f[3] == "-" ? QByteArray() : f[3];
        at = block.end;
        blocks << block;
    }
    if (blocks.isEmpty() || blocks.last().end != length)
        return false;
    m_blocks = blocks;
    return true;
}

qint64 HistoryIndex::recordsBegin(QByteArrayView file)
{
    return file.startsWith("\xEF\xBB\xBF") ? 3 : 0;
}

bool HistoryIndex::save(QByteArrayView file, const Identity& identity, mode_t mode,
                        QString* errorString) const
{
    QByteArray text = Magic.toByteArray() + '\n';
    text += "file " + identity.text() + ' ' + QByteArray::number(length()) + ' ' +
            fingerprint(file, length()) + '\n';
    for (const Block& block : m_blocks)
        text += QByteArray::number(block.begin) + ' ' + QByteArray::number(block.end) + ' ' +
                dateOrDash(block.first) + ' ' + dateOrDash(block.last) + '\n';
    return AtomicFile::writeOwnFile(m_path, text, mode, errorString);
}

// ISO dates compare as text in calendar order. A block from 2026-12-01 to 2026-12-20 misses a
// period starting on 2026-12-21, as its last date sorts before first.
bool HistoryIndex::overlaps(const Block& block, QByteArrayView first, QByteArrayView last)
{
    return !block.first.isEmpty() && QByteArrayView(block.first).compare(last) <= 0 &&
           QByteArrayView(block.last).compare(first) >= 0;
}
