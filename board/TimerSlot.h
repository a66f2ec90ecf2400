// SPDX-License-Identifier: GPL-3.0-or-later
// SPDX-FileCopyrightText: 2026 The Tallywick developers

#pragma once

#include <QString>
#include <QtGlobal>

// One row of the board, as shown, edited and saved: every time-related field is text. The
// board counts hours, minutes and seconds as numbers and writes them here when read.
struct TimerSlot
{
    // The slots of a board.
    static constexpr int Count = 10;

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

    // The words for the run state and on the run button: as the timers file and the command
    // line say them, and the source texts of what a row shows in the user's language.
    static const char* statusWord(RunState state)
    {
        switch (state) {
        case RunState::Running:
            return QT_TRANSLATE_NOOP("TimerRow", "Enabled");
        case RunState::Stopped:
            return QT_TRANSLATE_NOOP("TimerRow", "Disenabled");
        case RunState::Deleted:
            return "0";
        case RunState::NeverUsed:
            break;
        }
        return "";
    }
    static const char* runCaptionWord(bool stops)
    {
        return stops ? QT_TRANSLATE_NOOP("TimerRow", "Stop Timer")
                     : QT_TRANSLATE_NOOP("TimerRow", "Start Timer");
    }

    QString statusText() const { return QString::fromLatin1(statusWord(runState)); }
    QString runCaption() const { return QString::fromLatin1(runCaptionWord(nextPressStops)); }
};
