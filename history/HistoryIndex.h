// SPDX-License-Identifier: GPL-3.0-or-later
// SPDX-FileCopyrightText: 2026 The Tallywick developers

#pragma once

#include <QByteArray>
#include <QByteArrayView>
#include <QList>
#include <QString>

#include <sys/types.h>

// Where each stretch of about a thousand records of the history file begins and ends, and
// the first and last date in it, so that a report reads only the stretches that hold days
// of its period. It covers the file up to length() and belongs to the one file it was made
// from: its device, inode and birth time, and the bytes at both ends of what it covers. Anything
// else (a file rewritten, cut short or replaced) makes it empty, and it is made again as the file
// is read. Only a speed-up: when it cannot be written, reading goes on without it. It is
// the program's own file: only a regular file of this user's is read, every number in it is
// checked against the history, and it is made anew rather than written through whatever has
// its name.
class HistoryIndex
{
public:
    struct Block
    {
        qint64 begin = 0;
        qint64 end = 0;
        // The earliest and latest dates, as the file writes them (2026-12-21); empty when
        // the stretch has no dated record.
        QByteArray first;
        QByteArray last;
    };
    static constexpr int RecordsPerBlock = 1000;

    explicit HistoryIndex(const QString& path) : m_path(path) {}

    QString path() const { return m_path; }
    // Which file: its device, inode and birth time (where the file system keeps one), which
    // appending leaves alone.
    struct Identity
    {
        quint64 device = 0;
        quint64 inode = 0;
        qint64 birthSeconds = 0;
        qint64 birthNanoseconds = 0;
        // The identity of the open file fd, or nothing.
        static Identity of(int fd);
        QByteArray text() const;
    };

    // Reads the index and keeps it when it belongs to file (the bytes of the history and its
    // identity); else the index is empty. Returns whether it was kept.
    bool load(QByteArrayView file, const Identity& identity);
    // Writes the index anew with the permissions mode.
    bool save(QByteArrayView file, const Identity& identity, mode_t mode,
              QString* errorString) const;
    // Where the records of file begin: after its byte order mark, if any.
    static qint64 recordsBegin(QByteArrayView file);

    // The bytes of the history the blocks cover, from its start.
    qint64 length() const { return m_blocks.isEmpty() ? 0 : m_blocks.last().end; }
    const QList<Block>& blocks() const { return m_blocks; }
    void append(const Block& block) { m_blocks << block; }
    // Whether the block may hold a record dated first to last (ISO dates, as text).
    static bool overlaps(const Block& block, QByteArrayView first, QByteArrayView last);

private:
    QString m_path;
    QList<Block> m_blocks;
};
