#pragma once

#include "history/HistoryRecord.h"
#include "history/HistoryReport.h"

#include <QDate>
#include <QList>
#include <QString>

#include <optional>

// --report: totals from the history file in the data directory, with the runs a running
// board is counting now. Needs no application object and no board.
namespace ReportCommand {

enum class Format
{
    Text,
    Csv,
    Json,
    Svg,
};

struct Request
{
    std::optional<QDate> from;
    std::optional<QDate> to;
    HistoryReport::Grouping by = HistoryReport::Grouping::Day;
    Format format = Format::Text;
};

std::optional<Format> formatNamed(const QString& name);
// A date as the command line gives it, 2026-12-21; nothing when it is not one.
std::optional<QDate> dateFrom(const QString& text);

// The period asked for. Without dates, the week that holds today (the month, by month);
// with only --from, up to today; with only --to, from the start of its week (its month).
// Nothing, with the reason, when the period ends before it starts.
std::optional<HistoryReport::Period> period(const Request& request, QDate today,
                                            Qt::DayOfWeek firstDayOfWeek, QString* error);

// The report in the form asked for, from the history in dataDir and the runs in progress;
// false with the reason when the history cannot be read.
bool write(const HistoryReport::Period& period, Format format, const QString& dataDir,
           const QList<HistoryRecord>& inProgress, QString* output, QString* error);

} // namespace ReportCommand
