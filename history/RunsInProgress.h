#pragma once

#include "HistoryRecord.h"

#include <QByteArray>
#include <QList>

class TimerBoard;

// The runs a board is counting now, up to now, as the running board tells a report through
// the control channel: lines of the history's own form, so that they read as its lines do.
namespace RunsInProgress {

QByteArray lines(const TimerBoard& board);
// The records in what lines() gave; nothing for a line that is not one.
QList<HistoryRecord> records(const QByteArray& lines);

} // namespace RunsInProgress
