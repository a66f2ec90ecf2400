#pragma once

#include "TimerSlot.h"

#include <QDateTime>
#include <QObject>

#include <array>
#include <functional>

// The ten timer slots and the bookkeeping that decides where a new timer goes.
// The board owns all timer state; windows show it and write user edits back through
// setText(). Every change is announced: countChanged when the count moves, slotChanged
// once per operation that changed any field of a slot.
class TimerBoard : public QObject
{
    Q_OBJECT

public:
    static constexpr int SlotCount = 10;
    using Clock = std::function<QDateTime()>;

    explicit TimerBoard(QObject* parent = nullptr);

    // Every operation takes "now" from this clock, once.
    void setClock(Clock clock);
    QDateTime now() const;

    const TimerSlot& slot(int i) const;
    bool isReusable(int i) const;
    int count() const;

    // Returns the slot used, or -1 when the board is full.
    int addTimer(const QString& titleText);
    void toggleRun(int i);
    void resetTimer(int i);
    void deleteTimer(int i);
    bool canAdd() const;
    int runningCount() const;

    // One second of elapsed time for slot i, with carries into minutes and hours.
    void tick(int i);

    // For the timers file reader at start-up. loadSlot takes title, hours, minutes,
    // seconds, date, startTime and stopTime from fields.
    void loadSlot(int i, const TimerSlot& fields);
    void markReusable(int i);

    // A direct edit of one text field, e.g. setText(i, &TimerSlot::hours, "2").
    void setText(int i, QString TimerSlot::*field, const QString& text);

signals:
    void countChanged(int count);
    void slotChanged(int slot);
    // One second was counted for the slot; emitted before its slotChanged.
    void ticked(int slot);

private:
    void setCount(int count);

    std::array<TimerSlot, SlotCount> m_slots;
    std::array<bool, SlotCount> m_reusable{};
    int m_count = -1;
    Clock m_clock;
};
