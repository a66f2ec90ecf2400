// SPDX-License-Identifier: GPL-3.0-or-later
// SPDX-FileCopyrightText: 2026 The Tallywick developers

#pragma once

#include <QDate>
#include <QDateTime>
#include <QString>

// One line of the history: a finished run of a timer, or a correction a user made by
// editing a timer's hours, minutes or seconds.
struct HistoryRecord
{
    enum class Kind
    {
        Run,
        Correction,
    };

    Kind kind = Kind::Run;
    // The local date the seconds count on: the day a run started, the day of a correction.
    QDate date;
    // Local times with their UTC offset. A correction starts and stops when it was made.
    QDateTime start;
    QDateTime stop;
    // Counted by the tick during a run; signed for a correction.
    qint64 seconds = 0;
    int slot = 0;
    QString title;

    static HistoryRecord run(int slot, const QString& title, const QDateTime& start,
                             const QDateTime& stop, qint64 seconds)
    {
        return {Kind::Run, start.date(), start, stop, seconds, slot, title};
    }
    static HistoryRecord correction(int slot, const QString& title, const QDateTime& when,
                                    qint64 seconds)
    {
        return {Kind::Correction, when.date(), when, when, seconds, slot, title};
    }

    // A run is one slot's counting from one start: no two runs of a slot start in the same
    // second with time between them.
    bool isSameRun(const HistoryRecord& other) const
    {
        return kind == Kind::Run && other.kind == Kind::Run && slot == other.slot &&
               start.toSecsSinceEpoch() == other.start.toSecsSinceEpoch();
    }

    // The same line of the history: the same run, or a correction of the same slot and title
    // by as many seconds, made in the same second and dated the same day.
    bool isSameRecord(const HistoryRecord& other) const
    {
        if (kind == Kind::Run)
            return isSameRun(other);
        return other.kind == Kind::Correction && slot == other.slot && date == other.date &&
               seconds == other.seconds && title == other.title &&
               start.toSecsSinceEpoch() == other.start.toSecsSinceEpoch();
    }

    bool operator==(const HistoryRecord& other) const
    {
        return kind == other.kind && date == other.date && start == other.start &&
               stop == other.stop && seconds == other.seconds && slot == other.slot &&
               title == other.title && start.offsetFromUtc() == other.start.offsetFromUtc() &&
               stop.offsetFromUtc() == other.stop.offsetFromUtc();
    }
};
