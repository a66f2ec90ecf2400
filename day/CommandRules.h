// SPDX-License-Identifier: GPL-3.0-or-later
// SPDX-FileCopyrightText: 2026 The Tallywick developers

#pragma once

#include <QString>

class WorkingDay;

// Which timer a command from the command line acts on, and how: the day's own functions,
// the ones the buttons call, with the timer found by its title or its row. Two timers may
// share a title, so the one chosen is the one the command makes sense for.
namespace CommandRules {

struct Result
{
    bool done = true;
    // What was done, naming the slot, or why it was not done.
    QString text;
};

// --start: with a title, a timer of that title that counts already stays as it is; else
// the first one that does not count starts; else a timer of that title is added and
// started, unless the board is full. With a slot (0 to 9; -1 for none), that row's timer
// starts.
Result start(WorkingDay& day, int slot, const QString& title);
// --stop: with a title, every timer of that title that counts stops; with a slot, that
// row's timer. A timer that does not count stays as it is.
Result stop(WorkingDay& day, int slot, const QString& title);
void stopAll(WorkingDay& day);

} // namespace CommandRules
