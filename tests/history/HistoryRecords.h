#pragma once

// Records for the history's tests, written the short way.

#include "history/HistoryRecord.h"

#include <QDateTime>

namespace HistoryRecords {

// A moment at a fixed offset: "2026-12-21 23:30:05", offsetMinutes east of UTC.
inline QDateTime at(const QString& text, int offsetMinutes = 60)
{
    const QDateTime local = QDateTime::fromString(text, QStringLiteral("yyyy-MM-dd HH:mm:ss"));
    return QDateTime(local.date(), local.time(), Qt::OffsetFromUTC, offsetMinutes * 60);
}

inline HistoryRecord run(const QString& start, qint64 seconds, const QString& title, int slot = 0)
{
    const QDateTime begin = at(start);
    return HistoryRecord::run(slot, title, begin, begin.addSecs(seconds), seconds);
}

inline HistoryRecord correction(const QString& when, qint64 seconds, const QString& title,
                                int slot = 0)
{
    return HistoryRecord::correction(slot, title, at(when), seconds);
}

} // namespace HistoryRecords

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
