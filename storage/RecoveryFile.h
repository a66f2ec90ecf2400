#pragma once

#include <QByteArray>
#include <QString>

#include <array>
#include <functional>
#include <optional>

// The recovery file: three records of one fixed size, each a header (sequence number, length,
// CRC-32) and a payload, rewritten in place (through a shared mapping of the file). The reader
// takes the valid record with the highest sequence number, so a write cut short leaves the one
// before it.
//
// A write never touches the record written last, so a kill loses at most one write. Nor does
// it touch the record last put on disk by flush(), so after a power cut, when the writes since
// then may reach the disk in any order or in part, that record is still whole.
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

    QString path() const { return m_path; }
    bool exists() const;

    // Writes payload as the newest record. The first write, and one that needs larger records,
    // makes the file anew through the atomic save path, which puts it on disk. Returns false,
    // with errorString(), when writing failed; the records written before stay.
    bool write(const QByteArray& payload);
    // Puts what was written on disk (fdatasync). Returns false when that failed.
    bool flush();
    // Whether a write since the last flush is not known to be on disk yet.
    bool hasUnflushedWrite() const { return m_lastWritten != m_lastFlushed; }

    // Closes and deletes the file, and the deletion is put on disk.
    void remove();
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
    // file or no valid record (errorString says which, when given).
    static std::optional<QByteArray> read(const QString& path, QString* errorString = nullptr);

private:
    bool writeRecord(const QByteArray& payload);
    bool create(const QByteArray& payload, qint64 recordSize);
    QByteArray record(const QByteArray& payload, quint64 sequence, qint64 recordSize) const;
    int nextRecord() const;
    void unmap();
    void closeFile();
    void flushed();

    QString m_path;
    QString m_errorString;
    int m_fd = -1;
    char* m_map = nullptr;
    qint64 m_recordSize = 0;
    quint64 m_sequence = 0;
    std::array<quint64, RecordCount> m_sequences{};
    int m_lastWritten = -1;
    int m_lastFlushed = -1;
    std::function<void()> m_flushedHook;
    std::function<void(bool)> m_writingHook;
};
