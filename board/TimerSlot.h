#pragma once

#include <QString>

// One row of the board. Every time-related field is text, exactly as shown and edited;
// only the tick reads hours, minutes and seconds as numbers.
struct TimerSlot
{
    // Whether the slot's timer is switched on. A reset keeps it Running (it still counts
    // as running, though it no longer ticks); a delete marks it Deleted.
    enum class RunState
    {
        NeverUsed,
        Running,
        Stopped,
        Deleted,
    };

    bool inUse = false;
    QString title;
    QString hours = QStringLiteral("0");
    QString minutes = QStringLiteral("0");
    QString seconds = QStringLiteral("0");
    RunState runState = RunState::NeverUsed;
    QString date;
    QString startTime = QStringLiteral("0");
    QString stopTime = QStringLiteral("0");
    bool ticking = false;
    // What the run button does next. It survives a reset and a delete: a timer deleted
    // while running comes back on the next add with a button that stops.
    bool nextPressStops = false;

    bool isRunning() const { return runState == RunState::Running; }

    // The words a row shows for the run state and on its run button.
    static QString statusText(RunState state)
    {
        switch (state) {
        case RunState::Running:
            return QStringLiteral("Enabled");
        case RunState::Stopped:
            return QStringLiteral("Disenabled");
        case RunState::Deleted:
            return QStringLiteral("0");
        case RunState::NeverUsed:
            break;
        }
        return {};
    }
    static QString runCaptionText(bool stops)
    {
        return stops ? QStringLiteral("Stop Timer") : QStringLiteral("Start Timer");
    }

    QString statusText() const { return statusText(runState); }
    QString runCaption() const { return runCaptionText(nextPressStops); }
};
