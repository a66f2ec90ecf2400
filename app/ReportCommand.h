#pragma once

#include "history/HistoryRecord.h"
#include "history/HistoryReport.h"

#include <QDate>
#include <QList>
#include <QString>

#include <functional>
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

// What the board running on the data directory said when asked for its runs in progress.
struct BoardAnswer
{
    enum class Status
    {
        NotRunning,
        Answered,
        Failed,
    };
    Status status = Status::NotRunning;
    // The runs, in the history's lines (RunsInProgress), or why the board did not answer.
    QByteArray lines;
    QString error;
};

// --report as the command line runs it: the period from today and the locale's first day of
// the week, the board asked for its runs in progress, the report on standard output. The
// exit code: 0 done; 1 not done, the reason on standard error (a history that cannot be
// read, a running board that does not answer: a report without its runs would be short);
// 2 a period that ends before it starts.
int run(const Request& request, const QString& dataDir,
        const std::function<BoardAnswer()>& askRunningBoard);

} // namespace ReportCommand
