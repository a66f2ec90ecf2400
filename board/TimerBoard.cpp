#include "TimerBoard.h"

#include "LocaleTexts.h"
#include "TickNumbers.h"

#include <limits>

namespace {

const QString Zero = QStringLiteral("0");

qint64 saturatingAdd(qint64 a, qint64 b)
{
    constexpr qint64 max = std::numeric_limits<qint64>::max();
    return a > max - b ? max : a + b;
}

} // namespace

TimerBoard::TimerBoard(QObject* parent) : QObject(parent), m_clock(&QDateTime::currentDateTime) {}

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

int TimerBoard::count() const
{
    return m_count;
}

bool TimerBoard::canAdd() const
{
    return m_count < SlotCount - 1;
}

int TimerBoard::addTimer(const QString& titleText)
{
    if (!canAdd())
        return -1;

    int target = m_count + 1;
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
    setCount(m_count + 1);
    return target;
}

void TimerBoard::toggleRun(int i)
{
    TimerSlot& s = m_slots.at(i);
    if (s.nextPressStops) {
        s.ticking = false;
        s.runState = TimerSlot::RunState::Stopped;
        s.nextPressStops = false;
        s.stopTime = timeOfDayText(now());
    } else {
        s.ticking = true;
        s.runState = TimerSlot::RunState::Running;
        s.nextPressStops = true;
        if (s.startTime == Zero)
            s.startTime = timeOfDayText(now());
    }
    emit slotChanged(i);
}

void TimerBoard::resetTimer(int i)
{
    // The run state and button stay: a reset running timer still reads "Enabled" and
    // "Stop Timer", and the next press of its button stops it.
    TimerSlot& s = m_slots.at(i);
    s.ticking = false;
    s.seconds = Zero;
    s.hours = Zero;
    s.minutes = Zero;
    s.date = shortDateText(now());
    s.startTime = Zero;
    s.stopTime = Zero;
    emit slotChanged(i);
}

void TimerBoard::deleteTimer(int i)
{
    // date and the run button stay; the slot's note file is left alone.
    TimerSlot& s = m_slots.at(i);
    s.inUse = false;
    s.seconds = Zero;
    s.ticking = false;
    s.runState = TimerSlot::RunState::Deleted;
    s.minutes = Zero;
    m_reusable[i] = true;
    s.title.clear();
    s.hours = Zero;
    s.startTime = Zero;
    s.stopTime = Zero;
    emit slotChanged(i);
    setCount(m_count - 1);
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
    // A time field is whatever the user typed. Read it the way a person would: its leading
    // digits, in any script, else 0; write back in the digits it was typed in.
    const char32_t zero = zeroDigitOf({s.seconds, s.minutes, s.hours});
    qint64 m = leadingNumber(s.minutes);
    const qint64 h = leadingNumber(s.hours);

    const qint64 sec = saturatingAdd(leadingNumber(s.seconds), 1);
    s.seconds = text(sec, zero);
    if (sec >= 60) {
        m = saturatingAdd(m, sec / 60);
        s.seconds = text(0, zero);
    }
    s.minutes = text(m, zero, 2);
    if (m > 59) {
        s.hours = text(saturatingAdd(h, m / 60), zero, 2);
        s.minutes = text(0, zero);
    }
    emit ticked(i);
    emit slotChanged(i);
}

void TimerBoard::loadSlot(int i, const TimerSlot& fields)
{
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
    setCount(m_count + 1);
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
    target = text;
    emit slotChanged(i);
}

void TimerBoard::setCount(int count)
{
    m_count = count;
    emit countChanged(count);
}
