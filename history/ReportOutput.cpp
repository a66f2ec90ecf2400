// SPDX-License-Identifier: GPL-3.0-or-later
// SPDX-FileCopyrightText: 2026 The Tallywick developers

#include "ReportOutput.h"

#include "HistoryReport.h"
#include "TerminalText.h"
#include "storage/PrintableText.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QList>
#include <QStringList>

#include <algorithm>

namespace {

using Grouping = HistoryReport::Grouping;

// Turns one HistoryReport into a string in three forms: a terminal table, CSV and JSON. Each form
// walks report.rows() once and writes a row's time through HistoryReport::durationText, so the
// forms agree on every duration. The group column is present in all of them or in none, as
// hasGroupColumn decides. Titles are escaped to suit the form: PrintableText for the table and for
// CSV, QJsonDocument for JSON. The functions share no state and can be called in any order.
QString groupColumn(const HistoryReport& report)
{
    return HistoryReport::groupingName(report.period().by);
}

// With Grouping::Title the rows get no group column, since the title column already names what
// they are grouped by.
bool hasGroupColumn(const HistoryReport& report)
{
    return report.period().by != Grouping::Title;
}

QString periodText(const HistoryReport& report)
{
    return QStringLiteral("%1 to %2")
        .arg(report.period().from.toString(Qt::ISODate), report.period().to.toString(Qt::ISODate));
}

} // namespace

namespace ReportOutput {

QString text(const HistoryReport& report)
{
    // Header, rows and total are all gathered before anything is written, because the column
    // widths depend on every cell.
    QList<QStringList> cells;
    const bool grouped = hasGroupColumn(report);
    QStringList head;
    if (grouped) {
        QString name = groupColumn(report);
        name[0] = name[0].toUpper();
        head << name;
    }
    head << QStringLiteral("Title") << QStringLiteral("Time");
    cells << head;
    for (const HistoryReport::Row& row : report.rows()) {
        QStringList line;
        if (grouped)
            line << report.groupText(row.group);
        // The title is escaped before its width is measured, so the padding fits what is really
        // printed.
        line << PrintableText::forTerminal(row.title) << HistoryReport::durationText(row.seconds);
        cells << line;
    }
    QStringList total;
    total << QStringLiteral("Total");
    // The empty cell keeps the total under Time: with a group column each line has three cells,
    // without it two.
    if (grouped)
        total << QString();
    total << HistoryReport::durationText(report.total());
    cells << total;

    // The widths are sized by the header, so no line may have more cells than it.
    QList<int> widths(head.size(), 0);
    for (const QStringList& line : cells) {
        for (int i = 0; i < line.size(); ++i)
            widths[i] = std::max(widths[i], TerminalText::width(line[i]));
    }
    // Only the last column, the time, is aligned right; this also leaves no trailing spaces on a
    // line.
    const int last = int(head.size()) - 1;
    const auto lineText = [&](const QStringList& line) {
        QStringList padded;
        for (int i = 0; i < line.size(); ++i)
            padded << TerminalText::padded(line[i], widths[i], i == last);
        return padded.join(QLatin1String("  ")) + u'\n';
    };
    QStringList rules;
    for (int w : widths)
        rules << QString(w, u'-');

    QString out = periodText(report) + u'\n' + u'\n';
    out += lineText(cells.first());
    out += rules.join(QLatin1String("  ")) + u'\n';
    // The first and last entries are the header and the total, printed outside the loop. With 3
    // rows there are 5 entries and i runs from 1 to 3; with no rows the loop does nothing and the
    // two rules stand next to each other.
    for (qsizetype i = 1; i + 1 < cells.size(); ++i)
        out += lineText(cells[i]);
    out += rules.join(QLatin1String("  ")) + u'\n';
    out += lineText(cells.last());
    return out;
}

QString csv(const HistoryReport& report)
{
    const bool grouped = hasGroupColumn(report);
    QString out = (grouped ? groupColumn(report) + u',' : QString()) +
                  QStringLiteral("title,seconds,time\r\n");
    for (const HistoryReport::Row& row : report.rows()) {
        if (grouped)
            out += report.groupText(row.group) + u',';
        // Only the title goes through csvField; the seconds and the time hold no comma or quote.
        out += PrintableText::csvField(row.title) + u',' + QString::number(row.seconds) + u',' +
               HistoryReport::durationText(row.seconds) + QLatin1String("\r\n");
    }
    return out;
}

QString json(const HistoryReport& report)
{
    const bool grouped = hasGroupColumn(report);
    QJsonArray rows;
    for (const HistoryReport::Row& row : report.rows()) {
        QJsonObject object{
            {QStringLiteral("title"), row.title},
            {QStringLiteral("seconds"), row.seconds},
            {QStringLiteral("time"), HistoryReport::durationText(row.seconds)},
        };
        // The key is the grouping's own name, so it changes with the report. QJsonObject keeps its
        // keys sorted, so inserting it last does not put it last in the output.
        if (grouped)
            object.insert(groupColumn(report), report.groupText(row.group));
        rows.append(object);
    }
    // "by" is written for every grouping, also for Title, where the rows have no group key.
    const QJsonObject document{
        {QStringLiteral("from"), report.period().from.toString(Qt::ISODate)},
        {QStringLiteral("to"), report.period().to.toString(Qt::ISODate)},
        {QStringLiteral("by"), groupColumn(report)},
        {QStringLiteral("rows"), rows},
        {QStringLiteral("total"),
         QJsonObject{{QStringLiteral("seconds"), report.total()},
                     {QStringLiteral("time"), HistoryReport::durationText(report.total())}}},
    };
    return QString::fromUtf8(QJsonDocument(document).toJson(QJsonDocument::Indented));
}

} // namespace ReportOutput
