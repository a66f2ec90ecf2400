// SPDX-License-Identifier: GPL-3.0-or-later
// SPDX-FileCopyrightText: 2026 The Tallywick developers

#pragma once

#include "HistoryRecord.h"

#include <QList>
#include <QString>

#include <functional>

// The history file in the data directory. It is only ever appended to: each record is one
// line written by one write() on a descriptor opened with O_APPEND, and every append is
// flushed to disk before it returns, so a power cut loses at most the line being written.
// Reading skips what is not a whole record (a line cut short, a line a person broke), so
// one bad line never costs the others.
class HistoryFile
{
public:
    explicit HistoryFile(const QString& dataDirectory);

    QString path() const { return m_path; }

    // Appends the records in order, the header first when the file is new or empty. False
    // with the reason when a record could not be written whole; those before it stay.
    bool append(const QList<HistoryRecord>& records, QString* errorString) const;
    // Appends each of the runs (and corrections) the history does not hold yet: a run is one
    // slot's counting from one start (to the second), so a run written before a crash, or by
    // an earlier start that found the same recovery file or the same pending lines, is never
    // written again (HistoryRecord::isSameRecord).
    bool appendNewRuns(const QList<HistoryRecord>& runs, QString* errorString) const;

    // Gives visit every well-formed record dated from from to to, both included, in the
    // order of the file. Only the stretches of the file that hold days of the period are
    // read, as the index beside the file says; the index is made and extended as it goes. A missing
    // file is an empty history; false with the reason when the file is there but cannot be read.
    bool read(QDate from, QDate to, const std::function<void(const HistoryRecord&)>& visit,
              QString* errorString) const;

private:
    QString m_path;
    QString m_indexPath;
};
