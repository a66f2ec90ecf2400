#pragma once

#include "board/TimerBoard.h"

#include <QByteArray>
#include <QDateTime>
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

        bool operator==(const Timer& other) const
        {
            return title == other.title && hours == other.hours && minutes == other.minutes &&
                   seconds == other.seconds && date == other.date && startTime == other.startTime &&
                   stopTime == other.stopTime && running == other.running;
        }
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
    void applyTo(TimerBoard& board) const;

    // The state in the recovery file of directory; nothing when there is none or it holds no
    // whole record (errorString says which, when given).
    static std::optional<RecoveryState> load(const QString& directory,
                                             QString* errorString = nullptr);

    QByteArray encode() const;
    // Nothing when bytes are not an encoded state.
    static std::optional<RecoveryState> decode(const QByteArray& bytes);
};
