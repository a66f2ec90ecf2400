// SPDX-License-Identifier: GPL-3.0-or-later
// SPDX-FileCopyrightText: 2026 The Tallywick developers

#pragma once

#include <QLocale>
#include <QString>

class HistoryReport;

// A report as an SVG bar chart: one bar per day, week or month (per title when grouped by
// title), stacked by title in the order of the legend, under a title line with the period
// and its total. Plain SVG 1.1 with its size given, so that browsers and image viewers
// alike open it; titles go in as text, escaped like the terminal's. A title's part of a
// bar is its net time in that day (week, month): a correction that takes time off shortens
// it, and only a title whose net time there is negative goes below the zero line.
namespace ReportChart {

// The chart's words and the locale of its day and month names: the command line's English
// unless a window gives its own.
struct Texts
{
    // %1 and %2 the period's first and last day, %3 its total.
    QString heading = QStringLiteral("Tallywick: %1 to %2, %3 in all");
    QString titleColumn = QStringLiteral("Title");
    QString timeColumn = QStringLiteral("Time");
    QString empty = QStringLiteral("No time in this period");
    QString untitled = QStringLiteral("(untitled)");
    // Over the first day of a week's bar: "Week of" over "28 Dec".
    QString weekOf = QStringLiteral("Week of");
    QString weekDayFormat = QStringLiteral("d MMM");
    QLocale locale = QLocale::c();
};

// Bars beyond this make a chart no one can read (a day is 40 pixels wide): a longer period
// goes by week or month.
constexpr qint64 MaxBars = 1000;

QString svg(const HistoryReport& report, const Texts& texts = {});

} // namespace ReportChart
