// SPDX-License-Identifier: GPL-3.0-or-later
// SPDX-FileCopyrightText: 2026 The Tallywick developers

#pragma once

// Records for the history's tests, written the short way.

#include "history/HistoryFile.h"
#include "history/HistoryRecord.h"

#include <QDateTime>
#include <QStringList>

namespace HistoryRecords {

// A moment at a fixed offset: "2026-12-21 23:30:05", offsetMinutes east of UTC.
inline QDateTime at(const QString& text, int offsetMinutes = 60)
{
    const QDateTime local = QDateTime::fromString(text, QStringLiteral("yyyy-MM-dd HH:mm:ss"));
    // The parsed date and clock time are kept as written and only the offset is attached, which Qt
    // takes in seconds: 60 becomes 3600, so "2026-12-21 23:30:05" is 22:30:05 UTC.
    return QDateTime(local.date(), local.time(), Qt::OffsetFromUTC, offsetMinutes * 60);
}

// The stop is worked out from the start, so the span and the counted seconds agree: 3600 from
// 09:00:00 stops at 10:00:00, both at the default offset of at().
inline HistoryRecord run(const QString& start, qint64 seconds, const QString& title, int slot = 0)
{
    const QDateTime begin = at(start);
    return HistoryRecord::run(slot, title, begin, begin.addSecs(seconds), seconds);
}

// Takes a single moment, so no stop is derived from the seconds, which may be negative.
inline HistoryRecord correction(const QString& when, qint64 seconds, const QString& title,
                                int slot = 0)
{
    return HistoryRecord::correction(slot, title, at(when), seconds);
}

// "run 0 A 5" or "correction 0 A -60" for each record of the file, in its order.
inline QStringList describedHistory(const HistoryFile& file)
{
    QStringList lines;
    QString error;
    // Only dates from 2000 to 2100 are asked for, so a test's records must lie within them to be
    // listed.
    const bool read = file.read(
        QDate(2000, 1, 1), QDate(2100, 1, 1),
        [&lines](const HistoryRecord& r) {
            lines << QStringLiteral("%1 %2 %3 %4")
                         .arg(r.kind == HistoryRecord::Kind::Run ? QStringLiteral("run")
                                                                 : QStringLiteral("correction"))
                         .arg(r.slot)
                         .arg(r.title)
                         .arg(r.seconds);
        },
        &error);
    // A failed read adds a last line to whatever was collected, so a comparison with the expected
    // lines fails and shows the reason.
    if (!read)
        lines << QStringLiteral("read failed: ") + error;
    return lines;
}

} // namespace HistoryRecords

// QCOMPARE calls this to print records that differ. The text is a heap copy, as the UTF-8 bytes
// are a temporary; Qt Test frees it with delete[].
inline char* toString(const HistoryRecord& r)
{
    return qstrdup(QStringLiteral("%1 %2 %3..%4 %5s slot %6 \"%7\"")
                       .arg(r.kind == HistoryRecord::Kind::Run ? QStringLiteral("run")
                                                               : QStringLiteral("correction"),
                            r.date.toString(Qt::ISODate), r.start.toString(Qt::ISODate),
                            r.stop.toString(Qt::ISODate))
                       .arg(r.seconds)
                       .arg(r.slot)
                       .arg(r.title)
                       .toUtf8()
                       .constData());
}
