// SPDX-License-Identifier: GPL-3.0-or-later
// SPDX-FileCopyrightText: 2026 The Tallywick developers

#pragma once

#include "TimerBoard.h"

#include <QDateTime>
#include <QList>
#include <QObject>
#include <QString>

#include <array>
#include <deque>
#include <functional>

// What a time away from the desk means for the board. The desktop says when input stopped
// and when it came back; the tracker counts the ticks each timer made in between and, once
// the user was away at least the set minutes while a timer counted, holds one question
// until it is answered. Further periods away before the answer add to the same question.
// Each timer loses only the ticks it made itself while the user was away.
class AwayTracker : public QObject
{
    Q_OBJECT

public:
    // Milliseconds since the epoch. Read at every tick, so not the board's clock: a local
    // QDateTime costs a time-zone lookup each time.
    using Clock = std::function<qint64()>;

    enum class Answer
    {
        Keep,
        Remove,
        RemoveAndStop,
    };

    struct Period
    {
        QDateTime from;
        QDateTime to;
    };

    // What one timer counted while the user was away.
    struct Share
    {
        int slot = -1;
        QString title;
        qint64 seconds = 0;
    };

    struct Question
    {
        QList<Period> periods;
        QList<Share> shares;
        // The periods' lengths added up.
        qint64 awaySeconds = 0;
    };

    explicit AwayTracker(TimerBoard& board, QObject* parent = nullptr);

    void setClock(Clock clock);

    // After how many minutes away to ask; 0 asks nothing and forgets what was being
    // watched. A question already waiting stays.
    void setMinutes(int minutes);
    int minutes() const;

    bool isAway() const;
    bool hasQuestion() const;
    Question question() const;

    // Applies the answer to the board and forgets the question. Returns what each timer
    // lost: nothing for Keep, or when no question waits. Each loss is also the board's
    // timeCorrected of that slot.
    QList<Share> answer(Answer answer);

public slots:
    // Input stopped at inputStopped, which the desktop's own idle time tells; it is usually
    // minutes before the call.
    void awayBegan(const QDateTime& inputStopped);
    // Input came back at back.
    void awayEnded(const QDateTime& back);

signals:
    // A question was asked, grew by another period, or went away (answered, or its timers
    // were reset or deleted).
    void questionChanged();
    // The answer to the question asked was applied; removed says what each timer lost.
    void answered(AwayTracker::Answer answer, const AwayTracker::Question& asked,
                  const QList<AwayTracker::Share>& removed);

private:
    void onTicked(int slot);
    void onSlotChanged(int slot);
    void forgetSlot(int slot);
    void forgetQuestion();
    // Hears the board's ticks only while they count for something: the option on, or a
    // question open. A board hidden all day with the option off does no work here per tick.
    void followTicks();
    qint64 nowMs() const;

    TimerBoard& m_board;
    Clock m_clock;
    int m_minutes = 0;

    // The ticks of the last minutes, while the user is here: when the desktop says input
    // stopped some minutes ago, the ticks since then are found here.
    std::array<std::deque<qint64>, TimerBoard::SlotCount> m_recentTicks;
    bool m_away = false;
    qint64 m_awayFromMs = 0;
    std::array<qint64, TimerBoard::SlotCount> m_awayTicks{};

    // The question: the periods away that were long enough and what each timer counted in
    // them; and the ticks since the last return, which Remove and Stop also takes off,
    // since it stops the timers at the moment the user left.
    QList<Period> m_periods;
    std::array<qint64, TimerBoard::SlotCount> m_pending{};
    std::array<qint64, TimerBoard::SlotCount> m_sinceReturn{};
    // The elapsed seconds each slot showed last: a drop means a reset, a delete or an edit
    // down, and the slot's share no longer applies.
    std::array<qint64, TimerBoard::SlotCount> m_lastElapsed{};
    bool m_applying = false;
    QMetaObject::Connection m_ticks;
};
