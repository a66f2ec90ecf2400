// SPDX-License-Identifier: GPL-3.0-or-later
// SPDX-FileCopyrightText: 2026 The Tallywick developers

#include "AwayTracker.h"

#include "LocaleTexts.h"
#include "TickNumbers.h"

#include <algorithm>

namespace {

constexpr qint64 MsPerMinute = 60 * 1000;
// The desktop may tell of the idle time later than after the set minutes (a screen saver
// that starts after its own time): ticks are kept that much longer.
constexpr qint64 NoticeMarginMs = 30 * MsPerMinute;

// Writes seconds back into the three fields, in the digits they were typed in, with the
// widths the tick writes.
void setElapsed(TimerBoard& board, int slot, qint64 seconds)
{
    using namespace TickNumbers;
    const TimerSlot& s = board.slot(slot);
    const char32_t zero = zeroDigitOf({s.seconds, s.minutes, s.hours});
    const int hourDigits = std::clamp(int(s.hours.size()), 1, 2);
    board.setText(slot, &TimerSlot::hours, text(seconds / 3600, zero, hourDigits));
    board.setText(slot, &TimerSlot::minutes, text(seconds % 3600 / 60, zero, 2));
    board.setText(slot, &TimerSlot::seconds, text(seconds % 60, zero));
}

} // namespace

AwayTracker::AwayTracker(TimerBoard& board, QObject* parent)
    : QObject(parent), m_board(board), m_clock(&QDateTime::currentMSecsSinceEpoch)
{
    connect(&m_board, &TimerBoard::slotChanged, this, &AwayTracker::onSlotChanged);
    for (int i = 0; i < TimerBoard::SlotCount; ++i)
        m_lastElapsed[i] = m_board.countedSeconds(i);
}

void AwayTracker::setClock(Clock clock)
{
    m_clock = std::move(clock);
}

void AwayTracker::setMinutes(int minutes)
{
    // Switched off, the slots' changes are not followed (a tick is most of them): switched on,
    // the tracker starts from what the slots show now.
    if (m_minutes == 0 && minutes > 0) {
        for (int i = 0; i < TimerBoard::SlotCount; ++i)
            m_lastElapsed[i] = m_board.countedSeconds(i);
    }
    m_minutes = std::max(0, minutes);
    if (m_minutes == 0) {
        m_away = false;
        for (int i = 0; i < TimerBoard::SlotCount; ++i) {
            m_recentTicks[i].clear();
            m_awayTicks[i] = 0;
        }
    }
    followTicks();
}

int AwayTracker::minutes() const
{
    return m_minutes;
}

bool AwayTracker::isAway() const
{
    return m_away;
}

bool AwayTracker::hasQuestion() const
{
    return !m_periods.isEmpty();
}

AwayTracker::Question AwayTracker::question() const
{
    Question q;
    if (!hasQuestion())
        return q;
    q.periods = m_periods;
    for (const Period& p : m_periods)
        q.awaySeconds += p.from.secsTo(p.to);
    for (int i = 0; i < TimerBoard::SlotCount; ++i) {
        if (m_pending[i] > 0)
            q.shares.append({i, m_board.slot(i).title, m_pending[i]});
    }
    return q;
}

QList<AwayTracker::Share> AwayTracker::answer(Answer answer)
{
    QList<Share> removed;
    if (!hasQuestion())
        return removed;
    const QDateTime left = m_periods.constLast().from;
    const Question asked = question();
    forgetQuestion();
    if (answer != Answer::Keep) {
        m_applying = true;
        for (Share share : asked.shares) {
            const int i = share.slot;
            if (answer == Answer::RemoveAndStop) {
                // Stopped when the user left: what it counted since is not kept either, a
                // time away still going on included.
                share.seconds += m_sinceReturn[i];
                m_awayTicks[i] = 0;
                if (m_board.slot(i).nextPressStops)
                    m_board.toggleRun(i);
                m_board.setText(i, &TimerSlot::stopTime, timeOfDayText(left));
            }
            const qint64 shown = m_board.countedSeconds(i);
            share.seconds = std::min(share.seconds, shown);
            setElapsed(m_board, i, shown - share.seconds);
            // Written as an edit of the time, and ended as one: the board announces the
            // correction, which the history records.
            m_board.finishTimeEdit(i);
            m_lastElapsed[i] = m_board.countedSeconds(i);
            removed.append(share);
        }
        m_applying = false;
    }
    m_sinceReturn.fill(0);
    emit questionChanged();
    emit answered(answer, asked, removed);
    return removed;
}

void AwayTracker::awayBegan(const QDateTime& inputStopped)
{
    if (m_minutes == 0 || m_away)
        return;
    const qint64 now = nowMs();
    m_awayFromMs = std::min(inputStopped.toMSecsSinceEpoch(), now);
    m_away = true;
    // The ticks after input stopped were made while the user was already gone; a tick
    // counts the second before it.
    for (int i = 0; i < TimerBoard::SlotCount; ++i) {
        std::deque<qint64>& ticks = m_recentTicks[i];
        m_awayTicks[i] = std::count_if(ticks.begin(), ticks.end(),
                                       [this](qint64 t) { return t > m_awayFromMs; });
        ticks.clear();
    }
}

void AwayTracker::awayEnded(const QDateTime& back)
{
    if (!m_away)
        return;
    m_away = false;
    const qint64 backMs = std::max(back.toMSecsSinceEpoch(), m_awayFromMs);
    std::array<qint64, TimerBoard::SlotCount> ticks = m_awayTicks;
    m_awayTicks.fill(0);
    const bool longEnough = backMs - m_awayFromMs >= m_minutes * MsPerMinute;
    const bool counted = std::any_of(ticks.begin(), ticks.end(), [](qint64 n) { return n > 0; });
    if (!longEnough || !counted)
        return;
    m_periods.append(
        {QDateTime::fromMSecsSinceEpoch(m_awayFromMs), QDateTime::fromMSecsSinceEpoch(backMs)});
    for (int i = 0; i < TimerBoard::SlotCount; ++i)
        m_pending[i] += ticks[i];
    // What was counted before this period was counted while the user was here.
    m_sinceReturn.fill(0);
    emit questionChanged();
}

void AwayTracker::onTicked(int slot)
{
    m_lastElapsed[slot] = m_board.countedSeconds(slot);
    if (hasQuestion())
        ++m_sinceReturn[slot];
    if (m_minutes == 0)
        return;
    if (m_away) {
        ++m_awayTicks[slot];
        return;
    }
    const qint64 now = nowMs();
    std::deque<qint64>& ticks = m_recentTicks[slot];
    ticks.push_back(now);
    const qint64 oldest = now - m_minutes * MsPerMinute - NoticeMarginMs;
    while (!ticks.empty() && ticks.front() < oldest)
        ticks.pop_front();
}

void AwayTracker::onSlotChanged(int slot)
{
    if (m_applying || (m_minutes == 0 && !hasQuestion()))
        return;
    const qint64 elapsed = m_board.countedSeconds(slot);
    const qint64 last = m_lastElapsed[slot];
    m_lastElapsed[slot] = elapsed;
    if (elapsed >= last && m_board.slot(slot).inUse)
        return;
    // Reset, deleted or edited down: what the slot counted before is no longer on it.
    forgetSlot(slot);
}

void AwayTracker::forgetSlot(int slot)
{
    m_recentTicks[slot].clear();
    m_awayTicks[slot] = 0;
    m_sinceReturn[slot] = 0;
    if (m_pending[slot] == 0)
        return;
    m_pending[slot] = 0;
    if (std::all_of(m_pending.begin(), m_pending.end(), [](qint64 n) { return n == 0; }))
        forgetQuestion();
    emit questionChanged();
}

void AwayTracker::forgetQuestion()
{
    m_periods.clear();
    m_pending.fill(0);
    followTicks();
}

void AwayTracker::followTicks()
{
    const bool needed = m_minutes > 0 || hasQuestion();
    if (needed && !m_ticks)
        m_ticks = connect(&m_board, &TimerBoard::ticked, this, &AwayTracker::onTicked);
    else if (!needed)
        disconnect(m_ticks);
}

qint64 AwayTracker::nowMs() const
{
    return m_clock();
}
