// SPDX-License-Identifier: GPL-3.0-or-later
// SPDX-FileCopyrightText: 2026 The Tallywick developers

#pragma once

#include "SlotTime.h"
#include "TimerSlot.h"

#include <QDateTime>
#include <QObject>
#include <QTimer>

#include <array>
#include <functional>
#include <optional>

// The ten timer slots, the bookkeeping that decides where a new timer goes, and the clock
// that counts their time. The board owns all timer state; windows show it and write user
// edits back through setText(). Every change is announced: countChanged when the count
// moves, ticked for each second counted, slotChanged once per other operation that changed
// any field of a slot.
//
// A slot counts its time as numbers (SlotTime); its three time texts are made from them
// when the slot is read, so a tick formats nothing that nobody reads.
//
// Each slot has a one-second timer of its own ("tickTimer_<i>") that runs exactly while
// the slot is ticking: the time counted is the number of its expiries, never a clock
// difference.
class TimerBoard : public QObject
{
    Q_OBJECT

public:
    static constexpr int SlotCount = TimerSlot::Count;
    using Clock = std::function<QDateTime()>;

    // One stretch of counting of a slot, from Start Timer to Stop Timer, Reset, Delete or
    // the end of the program.
    struct Run
    {
        QDateTime started;
        QDateTime stopped;
        // The ticks counted during the run.
        qint64 seconds = 0;
        QString title;
    };

    explicit TimerBoard(QObject* parent = nullptr);

    // Every operation takes "now" from this clock, once.
    void setClock(Clock clock);
    QDateTime now() const;

    // The slot as shown and saved, its time texts made from the count.
    const TimerSlot& slot(int i) const;
    // The seconds slot i holds, as the tick counts them; the largest number when they do
    // not fit.
    qint64 countedSeconds(int i) const;
    bool isReusable(int i) const;
    // One less than the number of timers in use, -1 when empty: the slot a new timer takes
    // when no slot is reusable.
    int lastIndex() const;

    // Returns the slot used, or -1 when the board is full.
    int addTimer(const QString& titleText);
    void toggleRun(int i);
    void resetTimer(int i);
    void deleteTimer(int i);
    bool canAdd() const;
    int runningCount() const;

    // One second of elapsed time for slot i, with carries into minutes and hours.
    void tick(int i);
    // Called with the slot at every tick, before ticked: for the one receiver every tick
    // reaches all day, shown or hidden (day/WorkingDay, the recovery file). A plain call:
    // a signal's dispatch would cost more than the tick and everything it does.
    void setTickObserver(std::function<void(int)> observer);
    const QTimer& tickTimer(int i) const;

    // The day is over: every slot stops counting now, each run in progress announced by
    // runFinished. What a slot shows (its status, its run button) stays as it is.
    void endRuns();

    // For the timers file reader at start-up. loadSlot takes title, hours, minutes,
    // seconds, date, startTime and stopTime from fields.
    void loadSlot(int i, const TimerSlot& fields);
    void markReusable(int i);

    // A direct edit of one text field, e.g. setText(i, &TimerSlot::hours, "2").
    void setText(int i, QString TimerSlot::*field, const QString& text);

    // The user has left the hours, minutes or seconds of slot i: what their edits changed
    // in the seconds the slot holds (countedSeconds) since the first of them, the tick's
    // own seconds not counted, is announced by timeCorrected. Reset, Delete and loading
    // drop an edit in progress.
    void finishTimeEdit(int i);
    // A time in seconds, each field's leading digits taken at face value (150 minutes are
    // 9000 seconds, where the tick carries them to two hours); the largest number when it
    // would not fit.
    static qint64 totalSeconds(const QString& hours, const QString& minutes,
                               const QString& seconds);
    static qint64 totalSeconds(const TimerSlot& slot)
    {
        return totalSeconds(slot.hours, slot.minutes, slot.seconds);
    }
    // The run slot i is counting now, up to now; nothing when it is not ticking.
    std::optional<Run> runInProgress(int i) const;

    // Receivers in other folders are named with each signal.
signals:
    // day/WorkingDay (what is unsaved), windows/MainWindow (the Add button).
    void countChanged(int lastIndex);
    // Any change of a slot but its ticks: title, state, typed time, reset, delete, load.
    // day/WorkingDay (what is unsaved, the announcements), windows/MainWindow (the rows'
    // fields and names, the tray's running count).
    void slotChanged(int slot);
    // day/WorkingDay (the history).
    void runFinished(int slot, const TimerBoard::Run& run);
    // day/WorkingDay (the history).
    void timeCorrected(int slot, qint64 seconds);
    // One second was counted for the slot, and nothing else changed.
    // windows/MainWindow (the time boxes of the slot's row, while the window is shown),
    // board/AwayTracker (while the away option is on).
    void ticked(int slot);

protected:
    // They count the receivers of ticked.
    void connectNotify(const QMetaMethod& signal) override;
    void disconnectNotify(const QMetaMethod& signal) override;

private:
    void setLastIndex(int lastIndex);
    void setTicking(int i, bool ticking, const QDateTime& now);
    void setTimeTexts(int i, const QString& hours, const QString& minutes, const QString& seconds);

    // The time texts in here are made from m_times when read, those of a tick only then.
    mutable std::array<TimerSlot, SlotCount> m_slots;
    std::array<SlotTime, SlotCount> m_times;
    mutable std::array<bool, SlotCount> m_timeTextsDue{};
    std::array<bool, SlotCount> m_reusable{};
    std::array<QTimer, SlotCount> m_tickTimers;
    std::array<Run, SlotCount> m_runs;
    int m_lastIndex = -1;
    Clock m_clock;
    // Per slot, while the user edits its time: the seconds it would hold without the edits.
    std::array<std::optional<qint64>, SlotCount> m_editBase;
    std::function<void(int)> m_tickObserver;
    // A tick that nobody follows (a hidden window, the away option off) emits nothing: even
    // an emit to nobody costs more than the tick's own work. Too many is only slower; a
    // disconnect of every signal at once does not say which it took, and is not counted.
    int m_tickReceivers = 0;
};
