#pragma once

#include "ControlRequest.h"

#include <QString>

class NoteStore;
class TimerBoard;

// The board's side of the command line: the same rules as the buttons, found by title
// instead of by row.
namespace BoardCommands {

struct Result
{
    bool done = true;
    // The reason when not done.
    QString error;
};

// The first slot in use with exactly this title, or -1.
int slotTitled(const TimerBoard& board, const QString& title);

// Starts the timer with that title, adding it first when no slot has it. Fails only when
// it has to be added and the board is full.
Result start(TimerBoard& board, const QString& title);
// Stops the timer with that title; a stopped timer stays as it is.
Result stop(TimerBoard& board, const QString& title);
void stopAll(TimerBoard& board);

// The slots in use, in slot order, with their notes.
QString list(const TimerBoard& board, const NoteStore& notes, ControlRequest::Format format);

} // namespace BoardCommands
