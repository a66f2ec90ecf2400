/*
 * Passes every call to the board with its arguments unchanged and keeps no slot state, so a
 * command's effects and signals are the board's own.
 */
#include "BoardSlotCommands.h"

#include "TimerBoard.h"

const TimerSlot& BoardSlotCommands::slot(int i) const
{
    return m_board.slot(i);
}

void BoardSlotCommands::toggleRun(int slot)
{
    m_board.toggleRun(slot);
}

void BoardSlotCommands::deleteTimer(int slot)
{
    m_board.deleteTimer(slot);
}

void BoardSlotCommands::setText(int slot, QString TimerSlot::*field, const QString& text)
{
    m_board.setText(slot, field, text);
}

void BoardSlotCommands::finishTimeEdit(int slot)
{
    m_board.finishTimeEdit(slot);
}
