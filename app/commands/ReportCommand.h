// SPDX-License-Identifier: GPL-3.0-or-later
// SPDX-FileCopyrightText: 2026 The Tallywick developers

#pragma once

#include "app/control/ControlReply.h"
#include "app/control/ControlRequest.h"

#include "history/HistoryRecord.h"
#include "history/HistoryReport.h"

#include <QDate>
#include <QList>
#include <QString>

#include <optional>

class TimerBoard;

// --report: totals from the history file in the data directory, with the runs the board
// counts now when one runs there. Needs no application object.
namespace ReportCommand {

// The period asked for. Without dates, the week that holds today (the month, by month);
// with only --from, up to today; with only --to, from the start of its week (its month).
// Nothing, with the reason, when the period ends before it starts.
std::optional<HistoryReport::Period> period(const ControlRequest& request, QDate today,
                                            Qt::DayOfWeek firstDayOfWeek, QString* error);

// The report in the form asked for, from the history in dataDir and the runs in progress;
// false with the reason when the history cannot be read.
bool write(const HistoryReport::Period& period, ControlRequest::Format format,
           const QString& dataDir, const QList<HistoryRecord>& inProgress, QString* output,
           QString* error);

// The report a request asks for, from today and the locale's first day of the week, with
// the runs of board when a board runs on dataDir (nullptr when none does). For a board the
// reply is work to do later (ControlReply::later), off the board's thread.
ControlReply answer(const ControlRequest& request, const QString& dataDir, const TimerBoard* board);

} // namespace ReportCommand
