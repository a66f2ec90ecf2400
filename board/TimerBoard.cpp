// SPDX-License-Identifier: GPL-3.0-or-later
// SPDX-FileCopyrightText: 2026 The Tallywick developers

#include "TimerBoard.h"

#include "LocaleTexts.h"
#include "TickNumbers.h"

#include <QMetaMethod>

#include <limits>
#include <utility>

namespace {

// Holds the slots' state and counts their time: each slot's one-second timer drives tick(), which
// steps the numeric count and only marks the time texts as due, and slot() writes those texts when
// someone reads them. Starting and stopping go through setTicking(), which opens a run or closes
// it and hands it out by runFinished. The first edit of a time remembers the count it began from,
// until finishTimeEdit() announces the difference. A slot freed by a delete is refilled before a
// new index is taken.
const QString Zero = QStringLiteral("0");

} // namespace

TimerBoard::TimerBoard(QObject* parent) : QObject(parent), m_clock(&QDateTime::currentDateTime)
{
    for (int i = 0; i < SlotCount; ++i) {
        QTimer& timer = m_tickTimers[i];
        // The timers are members, destroyed before the QObject base, so each has left the list of
        // children by the time the base deletes what remains in it.
        timer.setParent(this);
        timer.setObjectName(QStringLiteral("tickTimer_") + QString::number(i));
        timer.setInterval(1000);
        // A coarse timer may drift a quarter of a second; a precise one keeps to the clock.
        timer.setTimerType(Qt::PreciseTimer);
        connect(&timer, &QTimer::timeout, this, [this, i] { tick(i); });
    }
}

// The clock must hold a callable: now() calls it unchecked, and an empty std::function throws.
void TimerBoard::setClock(Clock clock)
{
    m_clock = std::move(clock);
}

QDateTime TimerBoard::now() const
{
    return m_clock();
}

// The time texts behind the returned reference do not follow later ticks: call again to have them
// written.
const TimerSlot& TimerBoard::slot(int i) const
{
    TimerSlot& s = m_slots.at(i);
    if (m_timeTextsDue[i]) {
        m_timeTextsDue[i] = false;
        m_times[i].writeTexts(s.hours, s.minutes, s.seconds);
    }
    return s;
}

qint64 TimerBoard::countedSeconds(int i) const
{
    return m_times.at(i).totalSeconds();
}

bool TimerBoard::isReusable(int i) const
{
    return m_reusable.at(i);
}

int TimerBoard::lastIndex() const
{
    return m_lastIndex;
}

bool TimerBoard::canAdd() const
{
    return m_lastIndex < SlotCount - 1;
}

int TimerBoard::addTimer(const QString& titleText)
{
    if (!canAdd())
        return -1;

    // With slots 0 to 3 in use, deleting slot 1 lowers m_lastIndex from 3 to 2. Index 3 is then
    // still taken, so the scan has to find slot 1 before this default is used.
    int target = m_lastIndex + 1;
    for (int i = 0; i < SlotCount; ++i) {
        if (m_reusable[i]) {
            target = i;
            break;
        }
    }

    TimerSlot& s = m_slots[target];
    s.title = titleText;
    s.inUse = true;
    s.runState = TimerSlot::RunState::Stopped;
    m_reusable[target] = false;
    s.date = shortDateText(now());
    // Time fields and the run button stay as they are: after a delete of a running timer the
    // button still reads "Stop Timer".
    emit slotChanged(target);
    setLastIndex(m_lastIndex + 1);
    return target;
}

void TimerBoard::toggleRun(int i)
{
    TimerSlot& s = m_slots.at(i);
    const QDateTime at = now();
    // Goes by nextPressStops, not by ticking: after a reset of a running timer, the first press
    // only marks it stopped, with no second runFinished, and the next one starts it.
    if (s.nextPressStops) {
        setTicking(i, false, at);
        s.runState = TimerSlot::RunState::Stopped;
        s.nextPressStops = false;
        s.stopTime = timeOfDayText(at);
    } else {
        setTicking(i, true, at);
        s.runState = TimerSlot::RunState::Running;
        s.nextPressStops = true;
        // A start time already there is kept through later stops and starts, until a reset or
        // delete puts Zero back.
        if (s.startTime == Zero)
            s.startTime = timeOfDayText(at);
    }
    emit slotChanged(i);
}

void TimerBoard::resetTimer(int i)
{
    m_editBase.at(i).reset();
    // The run state and button stay: a reset running timer still reads "Enabled" and
    // "Stop Timer", and the next press of its button stops it.
    TimerSlot& s = m_slots.at(i);
    const QDateTime at = now();
    setTicking(i, false, at);
    setTimeTexts(i, Zero, Zero, Zero);
    s.date = shortDateText(at);
    s.startTime = Zero;
    s.stopTime = Zero;
    emit slotChanged(i);
}

void TimerBoard::deleteTimer(int i)
{
    m_editBase.at(i).reset();
    // date and the run button stay; the slot's note file is left alone.
    TimerSlot& s = m_slots.at(i);
    // Comes before the title is cleared, because setTicking() copies the title into the finished
    // run.
    setTicking(i, false, now());
    s.inUse = false;
    setTimeTexts(i, Zero, Zero, Zero);
    s.runState = TimerSlot::RunState::Deleted;
    m_reusable[i] = true;
    s.title.clear();
    s.startTime = Zero;
    s.stopTime = Zero;
    emit slotChanged(i);
    setLastIndex(m_lastIndex - 1);
}

int TimerBoard::runningCount() const
{
    int n = 0;
    for (const TimerSlot& s : m_slots) {
        if (s.isRunning())
            ++n;
    }
    return n;
}

void TimerBoard::tick(int i)
{
    if (m_slots.at(i).ticking)
        ++m_runs[i].seconds;
    SlotTime& time = m_times[i];
    // If the slot held 100 seconds and the user typed 160, the base is 100; a tick makes them 161
    // and 101, so finishTimeEdit() still reports 60.
    if (m_editBase[i]) {
        // The tick's change is not the user's.
        const qint64 before = time.totalSeconds();
        time.tick();
        *m_editBase[i] += time.totalSeconds() - before;
    } else {
        time.tick();
    }
    // Set before the observer and the signal, so that a receiver that calls slot() gets the new
    // second.
    m_timeTextsDue[i] = true;
    if (m_tickObserver)
        m_tickObserver(i);
    if (m_tickReceivers > 0)
        emit ticked(i);
}

void TimerBoard::connectNotify(const QMetaMethod& signal)
{
    if (signal == QMetaMethod::fromSignal(&TimerBoard::ticked))
        ++m_tickReceivers;
}

void TimerBoard::disconnectNotify(const QMetaMethod& signal)
{
    if (signal == QMetaMethod::fromSignal(&TimerBoard::ticked))
        --m_tickReceivers;
}

void TimerBoard::setTickObserver(std::function<void(int)> observer)
{
    m_tickObserver = std::move(observer);
}

void TimerBoard::loadSlot(int i, const TimerSlot& fields)
{
    m_editBase.at(i).reset();
    TimerSlot& s = m_slots.at(i);
    s.inUse = true;
    s.title = fields.title;
    setTimeTexts(i, fields.hours, fields.minutes, fields.seconds);
    s.date = fields.date;
    s.startTime = fields.startTime;
    s.stopTime = fields.stopTime;
    s.runState = TimerSlot::RunState::Stopped;
    m_reusable[i] = false;
    emit slotChanged(i);
    setLastIndex(m_lastIndex + 1);
}

void TimerBoard::markReusable(int i)
{
    m_reusable.at(i) = true;
}

void TimerBoard::setText(int i, QString TimerSlot::*field, const QString& text)
{
    // The texts of the last tick first: an edit of one time field keeps the others as shown.
    TimerSlot& s = m_slots.at(i);
    slot(i);
    QString& target = s.*field;
    if (target == text)
        return;
    target = text;
    const bool isTime =
        field == &TimerSlot::hours || field == &TimerSlot::minutes || field == &TimerSlot::seconds;
    if (isTime) {
        // Only the first edit sets the base; if later keystrokes moved it, the earlier part of the
        // change would be lost.
        if (!m_editBase[i])
            m_editBase[i] = m_times[i].totalSeconds();
        m_times[i].set(s.hours, s.minutes, s.seconds);
    }
    emit slotChanged(i);
}

void TimerBoard::finishTimeEdit(int i)
{
    const std::optional<qint64> base = m_editBase.at(i);
    if (!base)
        return;
    // Cleared before the signal, so a repeated call finds no edit and announces nothing twice.
    m_editBase[i].reset();
    const qint64 change = m_times[i].totalSeconds() - *base;
    if (change != 0)
        emit timeCorrected(i, change);
}

qint64 TimerBoard::totalSeconds(const QString& hours, const QString& minutes,
                                const QString& seconds)
{
    using TickNumbers::leadingNumber;
    qint64 total = 0;
    for (const auto& [part, unit] :
         {std::pair<const QString&, qint64>{hours, 3600}, {minutes, 60}, {seconds, 1}}) {
        const qint64 n = leadingNumber(part);
        // Tested by dividing, since n * unit could itself overflow. The fields 1, 30 and 5 give
        // 3600 + 1800 + 5 = 5405.
        if (n > (std::numeric_limits<qint64>::max() - total) / unit)
            return std::numeric_limits<qint64>::max();
        total += n * unit;
    }
    return total;
}

std::optional<TimerBoard::Run> TimerBoard::runInProgress(int i) const
{
    if (!m_slots.at(i).ticking)
        return std::nullopt;
    Run run = m_runs[i];
    run.stopped = now();
    run.title = m_slots[i].title;
    return run;
}

const QTimer& TimerBoard::tickTimer(int i) const
{
    return m_tickTimers.at(i);
}

void TimerBoard::endRuns()
{
    const QDateTime at = now();
    for (int i = 0; i < SlotCount; ++i)
        setTicking(i, false, at);
}

void TimerBoard::setTicking(int i, bool ticking, const QDateTime& now)
{
    TimerSlot& s = m_slots[i];
    // A slot already in the wanted state is left alone, so resetting an idle slot, or endRuns()
    // going over all of them, finishes no run twice.
    if (s.ticking == ticking)
        return;
    s.ticking = ticking;
    if (ticking) {
        m_runs[i] = Run{now, {}, 0, {}};
        // Starts a full second, so the part of a second cut off by the last stop is not counted.
        m_tickTimers[i].start();
    } else {
        m_tickTimers[i].stop();
        Run& run = m_runs[i];
        run.stopped = now;
        run.title = s.title;
        emit runFinished(i, run);
    }
}

void TimerBoard::setTimeTexts(int i, const QString& hours, const QString& minutes,
                              const QString& seconds)
{
    TimerSlot& s = m_slots[i];
    s.hours = hours;
    s.minutes = minutes;
    s.seconds = seconds;
    m_times[i].set(hours, minutes, seconds);
    // Otherwise the next slot() would write the count over the texts just set.
    m_timeTextsDue[i] = false;
}

void TimerBoard::setLastIndex(int lastIndex)
{
    m_lastIndex = lastIndex;
    emit countChanged(lastIndex);
}
