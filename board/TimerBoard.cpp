/*
 * Turns one-second timer expiries into the hours, minutes and seconds text of each slot, and keeps
 * the count that decides where a new timer goes. Starting and ending a count both go through
 * setTicking, which keeps a slot's QTimer, its ticking flag and its Run record in step and
 * announces a finished run. User edits come in through setText, which remembers the total before
 * the first one; tick moves that base along, and finishTimeEdit reports the difference.
 */
#include "TimerBoard.h"

#include "LocaleTexts.h"
#include "TickNumbers.h"

#include <limits>
#include <utility>

namespace {

const QString Zero = QStringLiteral("0");

// b must not be negative, or max - b would itself overflow. The callers pass parsed numbers,
// quotients of them or 1.
qint64 saturatingAdd(qint64 a, qint64 b)
{
    constexpr qint64 max = std::numeric_limits<qint64>::max();
    return a > max - b ? max : a + b;
}

} // namespace

TimerBoard::TimerBoard(QObject* parent) : QObject(parent), m_clock(&QDateTime::currentDateTime)
{
    for (int i = 0; i < SlotCount; ++i) {
        QTimer& timer = m_tickTimers[i];
        // The timers are array members, not heap objects. They are destroyed before the QObject
        // base and leave its child list then, so the parent does not delete them a second time.
        timer.setParent(this);
        timer.setObjectName(QStringLiteral("tickTimer_") + QString::number(i));
        timer.setInterval(1000);
        // A coarse timer may drift a quarter of a second; a precise one keeps to the clock.
        timer.setTimerType(Qt::PreciseTimer);
        connect(&timer, &QTimer::timeout, this, [this, i] { tick(i); });
    }
}

void TimerBoard::setClock(Clock clock)
{
    m_clock = std::move(clock);
}

QDateTime TimerBoard::now() const
{
    return m_clock();
}

const TimerSlot& TimerBoard::slot(int i) const
{
    return m_slots.at(i);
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

    // The count alone cannot name a free slot once one has been deleted. With slots 0 to 3 in use,
    // deleting slot 1 leaves m_lastIndex at 2, and 2 + 1 is slot 3, still in use; the loop finds
    // slot 1 instead. The lowest reusable slot wins.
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
    // The button's state decides, not ticking. After a reset of a running timer this branch still
    // runs: setTicking finds nothing to stop and announces no run, but the stop time is written.
    if (s.nextPressStops) {
        setTicking(i, false, at);
        s.runState = TimerSlot::RunState::Stopped;
        s.nextPressStops = false;
        s.stopTime = timeOfDayText(at);
    } else {
        setTicking(i, true, at);
        s.runState = TimerSlot::RunState::Running;
        s.nextPressStops = true;
        // Only the first start since a reset or delete is recorded; stopping and starting again
        // keeps it.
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
    s.seconds = Zero;
    s.hours = Zero;
    s.minutes = Zero;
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
    // Must come before the title is cleared, because setTicking copies the title into the finished
    // run.
    setTicking(i, false, now());
    s.inUse = false;
    s.seconds = Zero;
    s.runState = TimerSlot::RunState::Deleted;
    s.minutes = Zero;
    m_reusable[i] = true;
    s.title.clear();
    s.hours = Zero;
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
    using namespace TickNumbers;
    TimerSlot& s = m_slots.at(i);
    // A tick called directly on a stopped slot still advances its fields but belongs to no run.
    if (s.ticking)
        ++m_runs[i].seconds;
    const qint64 before = m_editBase[i] ? totalSeconds(s) : 0;
    // A time field is whatever the user typed. Read it the way a person would: its leading
    // digits, in any script, else 0; write back in the digits it was typed in.
    const char32_t zero = zeroDigitOf({s.seconds, s.minutes, s.hours});
    qint64 m = leadingNumber(s.minutes);
    const qint64 h = leadingNumber(s.hours);

    const qint64 sec = saturatingAdd(leadingNumber(s.seconds), 1);
    s.seconds = text(sec, zero);
    // From 0:59:59, sec is 60 and m becomes 60, which then carries on: hours "01", minutes "0",
    // seconds "0". Hours are rewritten only on such a carry, so until then they stay as typed.
    if (sec >= 60) {
        m = saturatingAdd(m, sec / 60);
        s.seconds = text(0, zero);
    }
    s.minutes = text(m, zero, 2);
    if (m > 59) {
        s.hours = text(saturatingAdd(h, m / 60), zero, 2);
        s.minutes = text(0, zero);
    }
    // The tick's change is not the user's.
    if (m_editBase[i])
        *m_editBase[i] += totalSeconds(s) - before;
    emit ticked(i);
    emit slotChanged(i);
}

void TimerBoard::loadSlot(int i, const TimerSlot& fields)
{
    m_editBase.at(i).reset();
    TimerSlot& s = m_slots.at(i);
    s.inUse = true;
    s.title = fields.title;
    s.hours = fields.hours;
    s.minutes = fields.minutes;
    s.seconds = fields.seconds;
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
    QString& target = m_slots.at(i).*field;
    if (target == text)
        return;
    const bool isTime =
        field == &TimerSlot::hours || field == &TimerSlot::minutes || field == &TimerSlot::seconds;
    // Taken before the new text goes in, and only for the first edit, so several edits in a row
    // are measured from one starting point.
    if (isTime && !m_editBase[i])
        m_editBase[i] = totalSeconds(m_slots[i]);
    target = text;
    emit slotChanged(i);
}

// If a slot shows 10 seconds and the user types 40, the base is 10. A tick then makes them 41 and
// 11, and the change announced is 30.
void TimerBoard::finishTimeEdit(int i)
{
    const std::optional<qint64> base = m_editBase.at(i);
    if (!base)
        return;
    // Cleared before the signal, so an edit made by a handler starts from a base of its own.
    m_editBase[i].reset();
    const qint64 change = totalSeconds(m_slots[i]) - *base;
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
        // Tests by division before multiplying, so neither n * unit nor the sum can overflow. "1",
        // "2", "3" gives 3600 + 120 + 3 = 3723.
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

// Does nothing when the state already matches, so runFinished comes once per run, however often a
// slot is stopped. Callers must have checked i, as the indexing here does not.
void TimerBoard::setTicking(int i, bool ticking, const QDateTime& now)
{
    TimerSlot& s = m_slots[i];
    if (s.ticking == ticking)
        return;
    s.ticking = ticking;
    if (ticking) {
        // The title stays empty until the run ends, so a timer renamed while counting is reported
        // under its latest title.
        m_runs[i] = Run{now, {}, 0, {}};
        m_tickTimers[i].start();
    } else {
        m_tickTimers[i].stop();
        Run& run = m_runs[i];
        run.stopped = now;
        run.title = s.title;
        emit runFinished(i, run);
    }
}

void TimerBoard::setLastIndex(int lastIndex)
{
    m_lastIndex = lastIndex;
    emit countChanged(lastIndex);
}
