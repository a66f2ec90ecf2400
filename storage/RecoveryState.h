// SPDX-License-Identifier: GPL-3.0-or-later
// SPDX-FileCopyrightText: 2026 The Tallywick developers

#pragma once

#include "board/TimerBoard.h"

#include <QByteArray>
#include <QDateTime>
#include <QList>
#include <QString>

#include <array>
#include <optional>

// What the recovery file holds: the board as a save at that moment would have written it,
// and the text of the note being edited.
struct RecoveryState
{
    struct Timer
    {
        QString title;
        QString hours;
        QString minutes;
        QString seconds;
        QString date;
        QString startTime;
        QString stopTime;
        bool running = false;
        // The run it was counting, so that a crash does not lose it from the history: when
        // it began (milliseconds since the epoch) and the seconds it had counted by when.
        bool ticking = false;
        qint64 runStartMs = 0;
        qint64 runSeconds = 0;

        bool operator==(const Timer& other) const
        {
            return title == other.title && hours == other.hours && minutes == other.minutes &&
                   seconds == other.seconds && date == other.date && startTime == other.startTime &&
                   stopTime == other.stopTime && running == other.running &&
                   ticking == other.ticking && runStartMs == other.runStartMs &&
                   runSeconds == other.runSeconds;
        }
    };

    // A run that was counting when the state was kept, ended at when.
    struct InterruptedRun
    {
        int slot = 0;
        TimerBoard::Run run;
    };

    QDateTime when;
    std::array<Timer, TimerBoard::SlotCount> timers;
    // The slot whose note is being edited, -1 for none.
    int noteSlot = -1;
    QString noteText;

    static RecoveryState fromBoard(const TimerBoard& board, int noteSlot = -1,
                                   const QString& noteText = {});

    // Fills a fresh board as loading the timers file saved at when would: every timer
    // stopped, one that was running with when as its stop time, a slot without a title free.
    // A timer whose line in the timers file would be longer than a load takes is left out,
    // as a load leaves it out; the slots left out are returned.
    QList<int> applyTo(TimerBoard& board) const;

    QList<InterruptedRun> interruptedRuns() const;
    // Whether the note being typed is one a load of its note file would take (4 MiB).
    bool noteFits() const;

    // The state in the recovery file of directory; nothing when there is none or it holds no
    // whole record (errorString says which, when given).
    static std::optional<RecoveryState> load(const QString& directory,
                                             QString* errorString = nullptr);

    // What a running board refreshes each second instead of the whole state: the wall clock
    // time and, per slot, the ticks counted since the state was kept.
    using Ticks = std::array<quint32, TimerBoard::SlotCount>;
    static QByteArray encodeTicks(qint64 whenMs, const Ticks& ticks);
    // The same into field, RecoveryFile::FieldSize bytes, with no allocation.
    static void encodeTicks(qint64 whenMs, const Ticks& ticks, char* field);
    // The state as the ticks carry it on: each counting slot's time by the tick's own rules,
    // its run's seconds, and when. False, and nothing changed, when the field is not ticks
    // that this state can have counted.
    bool addTicks(const QByteArray& field);
    // More ticks than this since the state was kept are a damaged field: a running writer
    // keeps the whole state again long before.
    static constexpr quint32 LargestTickCount = 3600;

    QByteArray encode() const;
    // Nothing when bytes are not exactly what encode() writes; *version (when given) is the
    // format version the bytes say they are, 0 when they say none.
    static std::optional<RecoveryState> decode(const QByteArray& bytes, quint64* version = nullptr);
};
