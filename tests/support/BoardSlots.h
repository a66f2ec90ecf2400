// SPDX-License-Identifier: GPL-3.0-or-later
// SPDX-FileCopyrightText: 2026 The Tallywick developers

#pragma once

// The slot numbers of a board that are in use, and those a new timer may take.

#include "board/TimerBoard.h"

#include <QList>

inline QList<int> inUseSlots(const TimerBoard& board)
{
    QList<int> found;
    for (int i = 0; i < TimerBoard::SlotCount; ++i) {
        if (board.slot(i).inUse)
            found << i;
    }
    return found;
}

inline QList<int> reusableSlots(const TimerBoard& board)
{
    QList<int> found;
    for (int i = 0; i < TimerBoard::SlotCount; ++i) {
        if (board.isReusable(i))
            found << i;
    }
    return found;
}
