/*
 * Turns a --report request into printed totals: the dates asked for are completed into a period,
 * the running board is asked for its runs, the history is read and added up, and the result takes
 * one of four forms. run() drives these steps and maps each failure to an exit code, while
 * period() and write() hand their reasons back through error and print nothing themselves. The
 * board is asked only once the period is known to be valid, and standard output is touched only
 * after the whole report is built.
 */
#include "ReportCommand.h"

#include "history/HistoryFile.h"
#include "history/ReportChart.h"
#include "history/ReportOutput.h"
#include "history/RunsInProgress.h"

#include <QLocale>

#include <array>
#include <cstdio>
#include <utility>

namespace {

using Grouping = HistoryReport::Grouping;

const std::array<std::pair<ReportCommand::Format, QLatin1String>, 4> FormatNames{{
    {ReportCommand::Format::Text, QLatin1String("text")},
    {ReportCommand::Format::Csv, QLatin1String("csv")},
    {ReportCommand::Format::Json, QLatin1String("json")},
    {ReportCommand::Format::Svg, QLatin1String("svg")},
}};

// Every grouping but month starts at its week: the copy keeps firstDayOfWeek and changes only by,
// so a report by day or by title also begins on the first weekday.
QDate firstOfGroup(const HistoryReport::Period& shape, QDate date)
{
    if (shape.by == Grouping::Month)
        return shape.groupStart(date);
    HistoryReport::Period week = shape;
    week.by = Grouping::Week;
    return week.groupStart(date);
}

} // namespace

namespace ReportCommand {

std::optional<Format> formatNamed(const QString& name)
{
    for (const auto& [value, text] : FormatNames) {
        if (name == text)
            return value;
    }
    return std::nullopt;
}

std::optional<QDate> dateFrom(const QString& text)
{
    // Only the calendar date of ISO 8601, all ten characters of it.
    if (text.size() != 10)
        return std::nullopt;
    const QDate date = QDate::fromString(text, Qt::ISODate);
    // The length check alone is not enough: 2026-02-30 has ten characters too, and is turned away
    // here as no real day.
    if (!date.isValid())
        return std::nullopt;
    return date;
}

std::optional<HistoryReport::Period> period(const Request& request, QDate today,
                                            Qt::DayOfWeek firstDayOfWeek, QString* error)
{
    HistoryReport::Period p;
    p.by = request.by;
    p.firstDayOfWeek = firstDayOfWeek;
    if (request.from && request.to) {
        p.from = *request.from;
        p.to = *request.to;
    } else if (request.from) {
        p.from = *request.from;
        // A start later than today gives a period of one day, the start itself, and not one that
        // ends before it begins.
        p.to = std::max(today, p.from);
    } else {
        const QDate end = request.to.value_or(today);
        // With no dates on Monday 2026-12-21 and weeks from Monday, this gives 21 to 27 December;
        // by month, 1 to 31 December. With only --to, the period stops at that date.
        p.from = firstOfGroup(p, end);
        if (request.to)
            p.to = end;
        else
            p.to = p.by == Grouping::Month ? p.from.addMonths(1).addDays(-1) : p.from.addDays(6);
    }
    if (p.to < p.from) {
        *error = QStringLiteral("The period ends (%1) before it starts (%2).")
                     .arg(p.to.toString(Qt::ISODate), p.from.toString(Qt::ISODate));
        return std::nullopt;
    }
    return p;
}

bool write(const HistoryReport::Period& period, Format format, const QString& dataDir,
           const QList<HistoryRecord>& inProgress, QString* output, QString* error)
{
    HistoryReport report(period);
    QString reason;
    // Records enter the report while the file is still being read, so after a failed read it may
    // be half filled; it is then dropped and output stays unchanged.
    const bool read = HistoryFile(dataDir).read(
        period.from, period.to, [&report](const HistoryRecord& record) { report.add(record); },
        &reason);
    if (!read) {
        *error = QStringLiteral("The history cannot be read: %1").arg(reason);
        return false;
    }
    for (const HistoryRecord& record : inProgress)
        report.add(record);
    switch (format) {
    case Format::Text:
        *output = ReportOutput::text(report);
        break;
    case Format::Csv:
        *output = ReportOutput::csv(report);
        break;
    case Format::Json:
        *output = ReportOutput::json(report);
        break;
    case Format::Svg:
        *output = ReportChart::svg(report);
        break;
    }
    return true;
}

int run(const Request& request, const QString& dataDir,
        const std::function<BoardAnswer()>& askRunningBoard)
{
    const auto say = [](std::FILE* stream, const QString& text) {
        const QByteArray bytes = text.toUtf8();
        std::fwrite(bytes.constData(), 1, size_t(bytes.size()), stream);
        std::fflush(stream);
    };
    QString error;
    const std::optional<HistoryReport::Period> covered =
        period(request, QDate::currentDate(), QLocale::system().firstDayOfWeek(), &error);
    if (!covered) {
        say(stderr, QStringLiteral("tallywick: %1\nTry 'tallywick --help'.\n").arg(error));
        return 2;
    }
    const BoardAnswer answer = askRunningBoard();
    // Only Failed ends the command. NotRunning goes on like Answered, with the lines the answer
    // carries, which are empty by default.
    if (answer.status == BoardAnswer::Status::Failed) {
        say(stderr, QStringLiteral("tallywick: The board running on %1 did not tell its runs in "
                                   "progress: %2\n")
                        .arg(dataDir, answer.error));
        return 1;
    }
    QString output;
    if (!write(*covered, request.format, dataDir, RunsInProgress::records(answer.lines), &output,
               &error)) {
        say(stderr, QStringLiteral("tallywick: %1\n").arg(error));
        return 1;
    }
    say(stdout, output);
    return 0;
}

} // namespace ReportCommand
