#pragma once

#include "SlotCommands.h"

class TimerBoard;

// The rows' commands carried out on the board itself, one call each. Meant to be replaced
// by the day's own commands, so that a row's buttons take the same way in as the command
// line's.
class BoardSlotCommands : public SlotCommands
{
public:
    // board must outlive this.
    explicit BoardSlotCommands(TimerBoard& board) : m_board(board) {}

    const TimerSlot& slot(int i) const override;
    void toggleRun(int slot) override;
    void deleteTimer(int slot) override;
    void setText(int slot, QString TimerSlot::*field, const QString& text) override;
    void finishTimeEdit(int slot) override;

private:
    TimerBoard& m_board;
};
