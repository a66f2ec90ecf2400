// SPDX-License-Identifier: GPL-3.0-or-later
// SPDX-FileCopyrightText: 2026 The Tallywick developers

#pragma once

#include <QByteArray>
#include <QString>

#include <array>
#include <functional>
#include <optional>

#include <sys/types.h>

// The recovery file: three records of one fixed size, each a header (sequence number, length,
// CRC-32), three copies of a small field, and a payload, rewritten in place with pwrite. The
// reader takes the valid record with the highest sequence number, so a write cut short leaves
// the one before it, and of that record's field the valid copy written last.
//
// The field is what changes often (a running timer's seconds): it is written on its own, a
// few dozen bytes, and a new record starts with none.
//
// A write never touches the record written last, so a kill loses at most one write. Nor does
// it touch the record last put on disk by flush(), so after a power cut, when the writes since
// then may reach the disk in any order or in part, that record is still whole. The field's
// copies follow the same two rules within their record.
//
// The file is private to its owner (mode 0600): it holds titles and a note being typed. Only
// a file this run made, or one it took over with adopt(), is ever replaced or deleted; any
// other file found at its name is moved aside first, never lost.
class RecoveryFile
{
public:
    explicit RecoveryFile(const QString& directory);
    ~RecoveryFile();
    RecoveryFile(const RecoveryFile&) = delete;
    RecoveryFile& operator=(const RecoveryFile&) = delete;

    static constexpr qint64 HeaderSize = 32;
    static constexpr qint64 MinimumRecordSize = 4096;
    static constexpr int RecordCount = 3;
    static constexpr qint64 FieldSize = 48;
    static constexpr int FieldCopies = 3;
    // A copy: the record's sequence (u64), its own sequence (u32), its CRC-32 (u32), the field.
    static constexpr qint64 FieldCopySize = 16 + FieldSize;
    static constexpr qint64 PayloadOffset = HeaderSize + FieldCopies * FieldCopySize;
    // The largest payload a board can give: ten timers and a note, each at most as many
    // UTF-16 units as LineReader::LargestShownText (4 MiB) bytes, two bytes a unit, and the
    // numbers around them. Nothing larger is written, nor read.
    static constexpr qint64 LargestPayload = 11 * 2 * (qint64(4) << 20) + 4096;
    static constexpr qint64 LargestRecordSize = qint64(128) << 20;
    static_assert(LargestRecordSize >= PayloadOffset + LargestPayload);

    QString path() const { return m_path; }
    bool exists() const;

    // Writes payload as the newest record. The first write, one that needs larger records,
    // and one that finds the file cut short, replaced or gone makes the file anew, on disk.
    // Returns false, with errorString(), when writing failed; the records written before stay.
    bool write(const QByteArray& payload);
    // Writes the field (FieldSize bytes) of the newest record. False, with errorString(), when
    // there is no record to write it to or the file is no longer whole: write() a record then.
    bool writeField(const QByteArray& field);
    // Puts what was written on disk (fdatasync). Returns false when that failed.
    bool flush();
    // Whether a write since the last flush is not known to be on disk yet.
    bool hasUnflushedWrite() const
    {
        return m_lastWritten != m_lastFlushed || m_fieldWritten != m_fieldFlushed;
    }

    // The file now at path (one that was just restored) is this run's to replace and delete.
    void adopt();
    // Closes the file and deletes it, when it is this run's, and the deletion is put on disk;
    // with OnDisk::Later only once flushRemoval() is called.
    enum class OnDisk
    {
        Now,
        Later,
    };
    void remove(OnDisk onDisk = OnDisk::Now);
    // Puts a deletion by remove(OnDisk::Later) on disk.
    void flushRemoval();
    // Moves the file aside, to a name no other file has ("Tallywick.unrestored.recovery",
    // then "-2", ...), and returns that path; empty with errorString() when it could not.
    QString keepAside();

    QString errorString() const { return m_errorString; }

    // Called each time the file's content is on disk: after the first write, a flush, or a
    // write that made the file anew. Tests copy the file there to see what a power cut leaves.
    void setFlushedHook(std::function<void()> hook) { m_flushedHook = std::move(hook); }
    // Called with true as a write begins and false as it ends, for tests that kill a writer.
    void setWritingHook(std::function<void(bool)> hook) { m_writingHook = std::move(hook); }

    // The payload of the newest valid record of the file at path, or nothing when there is no
    // file or no valid record (errorString says which, when given). *field, when given, is
    // that record's field, empty when it has none.
    static std::optional<QByteArray> read(const QString& path, QString* errorString = nullptr,
                                          QByteArray* field = nullptr);

private:
    struct Identity
    {
        dev_t device = 0;
        ino_t inode = 0;
        bool operator==(const Identity& other) const
        {
            return device == other.device && inode == other.inode;
        }
    };

    bool writeRecord(const QByteArray& payload);
    bool writeFieldCopy(const QByteArray& field);
    bool isWhole() const;
    bool create(const QByteArray& payload, qint64 recordSize);
    bool moveAsideUnlessOurs();
    QByteArray record(const QByteArray& payload, quint64 sequence, qint64 recordSize) const;
    int nextRecord() const;
    void newRecordField();
    void closeFile();
    void flushed();

    QString m_path;
    QByteArray m_encodedPath;
    QString m_errorString;
    int m_fd = -1;
    std::optional<Identity> m_ours;
    qint64 m_recordSize = 0;
    quint64 m_sequence = 0;
    std::array<quint64, RecordCount> m_sequences{};
    int m_lastWritten = -1;
    int m_lastFlushed = -1;
    // The newest record's field copies: their sequences, the copy written last and the one
    // last put on disk (-1: none).
    std::array<quint32, FieldCopies> m_fieldSequences{};
    quint32 m_fieldSequence = 0;
    int m_fieldWritten = -1;
    int m_fieldFlushed = -1;
    bool m_removalUnflushed = false;
    std::function<void()> m_flushedHook;
    std::function<void(bool)> m_writingHook;
};
