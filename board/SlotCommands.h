// SPDX-License-Identifier: GPL-3.0-or-later
// SPDX-FileCopyrightText: 2026 The Tallywick developers

#pragma once

#include "TimerSlot.h"

#include <QString>

// What a view of the board's slots reads, and the commands its controls give: a row's run
// and Delete buttons and its typed titles and times. The view knows no board: the one who
// owns the board decides how each command is carried out.
class SlotCommands
{
public:
    virtual ~SlotCommands() = default;

    // Slot i as it is now, its time texts made from the count.
    virtual const TimerSlot& slot(int i) const = 0;
    virtual void toggleRun(int slot) = 0;
    virtual void deleteTimer(int slot) = 0;
    // A typed title or time: the text of one field, e.g. &TimerSlot::minutes.
    virtual void setText(int slot, QString TimerSlot::*field, const QString& text) = 0;
    // The user has left the slot's time boxes.
    virtual void finishTimeEdit(int slot) = 0;
};
