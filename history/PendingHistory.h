// SPDX-License-Identifier: GPL-3.0-or-later
// SPDX-FileCopyrightText: 2026 The Tallywick developers

#pragma once

#include "HistoryRecord.h"

#include <QList>
#include <QString>

#include <optional>

// The lines the history could not take yet, kept on disk beside it until it does, so that a
// kill, a power cut or an end with the history still unwritable loses none of them. A hidden
// file of the program's own, apart from the recovery file: that one holds the unsaved board
// and goes with a save, these go only once the history holds them. Private (0600), replaced
// whole (AtomicFile), a first line that says what it is, then the lines as the history has
// them.
class PendingHistory
{
public:
    explicit PendingHistory(const QString& dataDirectory);

    static constexpr qint64 LargestSize = qint64(64) << 20;

    QString path() const { return m_path; }

    // Replaces the file with records, on disk before it returns; with none the file goes.
    // False with the reason when that could not be done; the file before stays then.
    bool keep(const QList<HistoryRecord>& records, QString* errorString) const;
    // The records kept, none when there is no file. Nothing, with the reason, for a file this
    // program did not write: a link, not a regular file, another user's, larger than
    // LargestSize, or anything but whole records after the first line.
    std::optional<QList<HistoryRecord>> read(QString* errorString) const;
    // Moves a file read() refused aside, unread, to "Tallywick.unread.pending" (then "-2",
    // ...): the path it has now, or an empty one with the reason.
    QString keepAside(QString* errorString) const;

private:
    QString m_path;
};
