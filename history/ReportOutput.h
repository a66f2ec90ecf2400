// SPDX-License-Identifier: GPL-3.0-or-later
// SPDX-FileCopyrightText: 2026 The Tallywick developers

#pragma once

#include <QString>

class HistoryReport;

// A report in the forms the command line prints. Seconds are whole numbers in CSV and
// JSON, beside the same time as h:mm:ss.
namespace ReportOutput {

// A table for a terminal: aligned columns, titles escaped, a total row.
QString text(const HistoryReport& report);
// RFC 4180 with a header row and CR LF; no total row, so that a spreadsheet's sum is right.
QString csv(const HistoryReport& report);
// {"from", "to", "by", "rows": [{"day", "title", "seconds", "time"}], "total"}.
QString json(const HistoryReport& report);

} // namespace ReportOutput
