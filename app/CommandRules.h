#pragma once

#include "ControlRequest.h"

#include <QString>

class TimerBoard;

// Which timer a command from the command line acts on, and how: the same rules as the
// buttons, with the timer found by its title or its row. Two timers may share a title, so
// the one chosen is the one the command makes sense for.
namespace CommandRules {

struct Result
{
    bool done = true;
    // What was done, naming the slot, or why it was not done.
    QString text;
};

// --start: with a title, a timer of that title that counts already stays as it is; else
// the first one that does not count starts; else a timer of that title is added and
// started, unless the board is full. With a slot, that row's timer starts.
Result start(TimerBoard& board, const ControlRequest& request);
// --stop: with a title, every timer of that title that counts stops; with a slot, that
// row's timer. A timer that does not count stays as it is.
Result stop(TimerBoard& board, const ControlRequest& request);
void stopAll(TimerBoard& board);

} // namespace CommandRules
