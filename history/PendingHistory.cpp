// SPDX-License-Identifier: GPL-3.0-or-later
// SPDX-FileCopyrightText: 2026 The Tallywick developers

#include "PendingHistory.h"

#include "HistoryCsv.h"
#include "storage/AtomicFile.h"
#include "storage/ProgramNames.h"
#include "storage/SystemError.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>

#include <cerrno>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace {

// Stores history records that still wait to be written in one file of the data directory, and
// reads them back. keep() writes Magic and then the records as HistoryCsv lines; it replaces what
// was there, so a caller passes the full list each time, and an empty list removes the file.
// read() takes only that form and refuses the whole file at the first part that does not fit.
constexpr QByteArrayView Magic = "tallywick pending history 1\n";

} // namespace

PendingHistory::PendingHistory(const QString& dataDirectory)
    : m_path(QDir(dataDirectory).filePath(ProgramNames::pendingHistoryFileName()))
{
}

bool PendingHistory::keep(const QList<HistoryRecord>& records, QString* errorString) const
{
    if (!records.isEmpty()) {
        QByteArray bytes = Magic.toByteArray();
        for (const HistoryRecord& record : records)
            bytes += HistoryCsv::line(record);
        // Tested before anything is written: read() has the same limit, and the file on disk stays
        // as it was.
        if (bytes.size() > LargestSize) {
            *errorString = QStringLiteral("%1: the lines to keep are larger than it may be "
                                          "(%2 bytes).")
                               .arg(m_path)
                               .arg(LargestSize);
            return false;
        }
        if (AtomicFile::writeOwnFile(m_path, bytes, S_IRUSR | S_IWUSR, errorString))
            return true;
        *errorString = QStringLiteral("%1: %2").arg(m_path, *errorString);
        return false;
    }
    // Only a file of its own goes: what else has the name was kept aside at the start.
    const QByteArray name = QFile::encodeName(m_path);
    struct stat status = {};
    // lstat() does not follow a link, so a link fails the regular file test and is left alone.
    // With no file there is nothing to remove, which counts as done.
    if (::lstat(name.constData(), &status) != 0 || !S_ISREG(status.st_mode) ||
        status.st_uid != ::geteuid())
        return true;
    if (::unlink(name.constData()) != 0) {
        *errorString = QStringLiteral("%1: %2").arg(m_path, systemErrorText());
        return false;
    }
    // The removal is a change to the directory, so the directory is synced for it to outlast a
    // power cut. The file is already gone by then, so a failure here does not change the result.
    const int dir = ::open(QFile::encodeName(QFileInfo(m_path).absolutePath()).constData(),
                           O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (dir >= 0) {
        ::fsync(dir);
        ::close(dir);
    }
    return true;
}

std::optional<QList<HistoryRecord>> PendingHistory::read(QString* errorString) const
{
    bool missing = false;
    const std::optional<QByteArray> bytes =
        AtomicFile::readOwnFile(m_path, LargestSize, errorString, &missing);
    if (!bytes) {
        if (missing)
            return QList<HistoryRecord>();
        return std::nullopt;
    }
    const auto refuse = [errorString](const QString& why) {
        *errorString = why;
        return std::nullopt;
    };
    // This also proves that the bytes are at least as long as Magic, so p below starts no later
    // than end.
    if (!bytes->startsWith(Magic))
        return refuse(QStringLiteral("It is not a file of lines kept for the history."));
    QList<HistoryRecord> records;
    const char* p = bytes->constData() + Magic.size();
    const char* const end = bytes->constData() + bytes->size();
    while (p < end) {
        const char* recordEnd = HistoryCsv::recordEnd(p, end);
        // A record that reaches the end of the bytes has no line end after it and is taken as cut
        // short.
        const std::optional<HistoryRecord> record =
            recordEnd == end ? std::nullopt : HistoryCsv::record(QByteArrayView(p, recordEnd));
        if (!record)
            return refuse(QStringLiteral("Its line %1 is not a whole line of the history.")
                              .arg(records.size() + 2));
        records << *record;
        p = recordEnd + 1;
    }
    return records;
}

QString PendingHistory::keepAside(QString* errorString) const
{
    return AtomicFile::moveAside(m_path, ProgramNames::programName() + QStringLiteral(".unread"),
                                 QStringLiteral(".pending"), errorString);
}
