// SPDX-License-Identifier: GPL-3.0-or-later
// SPDX-FileCopyrightText: 2026 The Tallywick developers

#pragma once

#include "HistoryRecord.h"

#include <QList>

class TimerBoard;

// The runs a board is counting now, each as the record it would write if it ended now, so
// that a report counts them as it counts the history's lines.
namespace RunsInProgress {

QList<HistoryRecord> records(const TimerBoard& board);

} // namespace RunsInProgress
