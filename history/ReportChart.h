#pragma once

#include <QString>

class HistoryReport;

// A report as an SVG bar chart: one bar per day, week or month (per title when grouped by
// title), stacked by title in the order of the legend, under a title line with the period
// and its total. Plain SVG 1.1 with its size given, so that browsers and image viewers
// alike open it; titles go in as text, escaped like the terminal's.
namespace ReportChart {

QString svg(const HistoryReport& report);

} // namespace ReportChart
