// SPDX-License-Identifier: GPL-3.0-or-later
// SPDX-FileCopyrightText: 2026 The Tallywick developers

#include "ReportCommand.h"

#include "history/HistoryFile.h"
#include "history/ReportChart.h"
#include "history/ReportOutput.h"
#include "history/RunsInProgress.h"

#include <QLocale>

namespace {

using Grouping = HistoryReport::Grouping;

// Grouping by month starts at the month; every other grouping starts at the week, so a report by
// day with no dates covers a week of days and not a single one. The copy keeps firstDayOfWeek and
// changes only the grouping.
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

std::optional<HistoryReport::Period> period(const ControlRequest& request, QDate today,
                                            Qt::DayOfWeek firstDayOfWeek, QString* error)
{
    // by and firstDayOfWeek must be set before firstOfGroup is called below, which works from them
    // while from and to are still unset.
    HistoryReport::Period p;
    p.by = request.by;
    p.firstDayOfWeek = firstDayOfWeek;
    if (request.from && request.to) {
        p.from = *request.from;
        p.to = *request.to;
    } else if (request.from) {
        p.from = *request.from;
        // A start after today gives a period of that one day instead of an error.
        p.to = std::max(today, p.from);
    } else {
        const QDate end = request.to.value_or(today);
        // from is worked out from the end date, so --to on a Wednesday, with weeks starting on
        // Monday, covers Monday to Wednesday.
        p.from = firstOfGroup(p, end);
        // Without dates the period runs to the end of its week or month, which can lie after
        // today. Both ends are included: six days after a Monday is Sunday, and the first of April
        // plus a month less a day is the 30th.
        if (request.to)
            p.to = end;
        else
            p.to = p.by == Grouping::Month ? p.from.addMonths(1).addDays(-1) : p.from.addDays(6);
    }
    // A period of one day, with from equal to to, passes.
    if (p.to < p.from) {
        *error = QStringLiteral("The period ends (%1) before it starts (%2).")
                     .arg(p.to.toString(Qt::ISODate), p.from.toString(Qt::ISODate));
        return std::nullopt;
    }
    return p;
}

// Sets *output only on success and *error only on failure, so a caller looks at the result first
// and then at one of the two. A chart with exactly MaxBars groups is still drawn.
bool write(const HistoryReport::Period& period, ControlRequest::Format format,
           const QString& dataDir, const QList<HistoryRecord>& inProgress, QString* output,
           QString* error)
{
    // Said before anything is read: 3,650,000 days would be a gigabyte of SVG.
    if (format == ControlRequest::Format::Svg && period.groupCount() > ReportChart::MaxBars) {
        *error = QStringLiteral("A chart of %1 %2s is too wide to read; it takes at most %3 bars. "
                                "Choose a shorter period, or --by week or month.")
                     .arg(period.groupCount())
                     .arg(HistoryReport::groupingName(period.by))
                     .arg(ReportChart::MaxBars);
        return false;
    }
    HistoryReport report(period);
    QString reason;
    // Records go into the report one by one as they are read, so no list of the whole history is
    // held. When the read fails, what was summed so far is dropped with the local report.
    const bool read = HistoryFile(dataDir).read(
        period.from, period.to, [&report](const HistoryRecord& record) { report.add(record); },
        &reason);
    if (!read) {
        *error = QStringLiteral("The history cannot be read: %1").arg(reason);
        return false;
    }
    // Runs in progress are added through the same add() as the saved records, and before any
    // output is made, so all four formats show the same totals.
    for (const HistoryRecord& record : inProgress)
        report.add(record);
    switch (format) {
    case ControlRequest::Format::Text:
        *output = ReportOutput::text(report);
        break;
    case ControlRequest::Format::Csv:
        *output = ReportOutput::csv(report);
        break;
    case ControlRequest::Format::Json:
        *output = ReportOutput::json(report);
        break;
    case ControlRequest::Format::Svg:
        *output = ReportChart::svg(report);
        break;
    }
    return true;
}

ControlReply answer(const ControlRequest& request, const QString& dataDir, const TimerBoard* board)
{
    QString error;
    const std::optional<HistoryReport::Period> covered =
        period(request, QDate::currentDate(), QLocale::system().firstDayOfWeek(), &error);
    // A wrong period is answered at once, also when a board runs, without reading its runs or
    // leaving work for later.
    if (!covered)
        return ControlReply::failure(error);
    const QList<HistoryRecord> inProgress =
        board ? RunsInProgress::records(*board) : QList<HistoryRecord>();
    // Everything is captured by value, since the closure can run after this function has returned
    // and on another thread. board itself is left out on purpose: only the records taken from it
    // go along.
    const auto report = [period = *covered, format = request.format, dataDir, inProgress] {
        QString output;
        QString reason;
        if (!write(period, format, dataDir, inProgress, &output, &reason))
            return ControlReply::failure(reason);
        return ControlReply{true, output, {}};
    };
    // The board's runs are read here, at the moment asked; the history, which nothing but
    // appends change, is read and summed off the board's thread.
    if (board) {
        ControlReply later;
        later.later = report;
        return later;
    }
    return report();
}

} // namespace ReportCommand
