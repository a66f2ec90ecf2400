// SPDX-License-Identifier: GPL-3.0-or-later
// SPDX-FileCopyrightText: 2026 The Tallywick developers

#include "RunsInProgress.h"

#include "board/TimerBoard.h"

namespace RunsInProgress {

// Asks each board slot in turn for its run in progress. Slots without one are skipped, so the list
// is in slot order and may be empty.
QList<HistoryRecord> records(const TimerBoard& board)
{
    QList<HistoryRecord> list;
    for (int i = 0; i < TimerBoard::SlotCount; ++i) {
        if (const std::optional<TimerBoard::Run> run = board.runInProgress(i))
            list << HistoryRecord::run(i, run->title, run->started, run->stopped, run->seconds);
    }
    return list;
}

} // namespace RunsInProgress
