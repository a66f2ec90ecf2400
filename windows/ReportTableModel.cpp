// SPDX-License-Identifier: GPL-3.0-or-later
// SPDX-FileCopyrightText: 2026 The Tallywick developers

#include "ReportTableModel.h"

#include <QHash>
#include <QLocale>
#include <QRegularExpression>

#include <algorithm>
#include <climits>
#include <limits>

// Lays a history report out as a grid of seconds, with titles down, days or weeks across, and a
// total row and column after them. setReport() must come first to fill the grid; data() and
// tabSeparated() then read it through seconds(), which recognises a total by an index equal to the
// number of titles or groups. An edit leaves the grid alone: setData() turns the typed text into a
// difference and emits it, and the cell changes when setReport() brings a new report.
ReportTableModel::ReportTableModel(QObject* parent) : QAbstractTableModel(parent) {}

void ReportTableModel::setReport(const HistoryReport& report, QDate today)
{
    // The row and column counts change with the report, so attached views must drop their indexes:
    // the whole rebuild stays between begin and end.
    beginResetModel();
    m_report = report;
    m_today = today;
    m_groups = report.groups();
    m_titles = report.titles();
    QHash<QString, int> rowOf;
    for (int i = 0; i < m_titles.size(); ++i)
        rowOf.insert(m_titles[i], i);
    QHash<QDate, int> columnOf;
    for (int i = 0; i < m_groups.size(); ++i)
        columnOf.insert(m_groups[i], i);
    m_cells.clear();
    // Starts each known title with a zero for each group, so a pair the report has no row for
    // reads as no time.
    m_cells.fill(QList<qint64>(m_groups.size(), 0), m_titles.size());
    for (const HistoryReport::Row& row : report.rows()) {
        // A title whose days add up to nothing in all still shows the days it has.
        auto at = rowOf.find(row.title);
        if (at == rowOf.end()) {
            // m_titles and m_cells grow together, since a row number indexes both, and rowOf
            // learns the title so that its next day lands in the same row.
            at = rowOf.insert(row.title, int(m_titles.size()));
            m_titles << row.title;
            m_cells << QList<qint64>(m_groups.size(), 0);
        }
        m_cells[*at][columnOf.value(row.group)] = row.seconds;
    }
    endResetModel();
}

int ReportTableModel::rowCount(const QModelIndex& parent) const
{
    // The one extra row is the total. A table's cells have no children, hence 0 under a valid
    // parent.
    return parent.isValid() ? 0 : int(m_titles.size()) + 1;
}

int ReportTableModel::columnCount(const QModelIndex& parent) const
{
    return parent.isValid() ? 0 : int(m_groups.size()) + 1;
}

std::optional<QString> ReportTableModel::titleOf(int row) const
{
    // The total row lies just past the last title and so has none, which is how flags() tells it
    // apart.
    if (row < 0 || row >= m_titles.size())
        return std::nullopt;
    return m_titles[row];
}

std::optional<QDate> ReportTableModel::groupOf(int column) const
{
    if (column < 0 || column >= m_groups.size())
        return std::nullopt;
    return m_groups[column];
}

qint64 ReportTableModel::seconds(int row, int column) const
{
    // With 2 titles and 7 days, row 2 is the total row, column 7 the total column, and the cell
    // where they meet the grand total.
    const bool totalRow = row == m_titles.size();
    const bool totalColumn = column == m_groups.size();
    if (totalRow && totalColumn)
        return m_report.total();
    if (totalRow) {
        // An addition overflows only when both numbers have the same sign, so the sign of the cell
        // being added tells which end was passed.
        qint64 sum = 0;
        for (const QList<qint64>& cells : m_cells) {
            // A hand-made line may hold any number: the sum stops at the ends.
            if (__builtin_add_overflow(sum, cells.value(column), &sum))
                return cells.value(column) < 0 ? std::numeric_limits<qint64>::min()
                                               : std::numeric_limits<qint64>::max();
        }
        return sum;
    }
    if (totalColumn)
        return m_report.total(m_titles.value(row));
    // value() gives 0 for a row or column outside the grid.
    return m_cells.value(row).value(column);
}

qint64 ReportTableModel::secondsOf(const QString& title, QDate group) const
{
    const qsizetype row = m_titles.indexOf(title);
    // The date goes through groupStart() because columns are looked up by the date their group
    // starts on.
    const qsizetype column = m_groups.indexOf(m_report.period().groupStart(group));
    return row < 0 || column < 0 ? 0 : m_cells[row][column];
}

QString ReportTableModel::titleText(int row) const
{
    // Tested before the title is read: past the end value() gives an empty string, which would
    // pass for an untitled timer.
    if (row == m_titles.size())
        return tr("Total");
    const QString title = m_titles.value(row);
    return title.isEmpty() ? tr("(untitled)") : title;
}

QString ReportTableModel::groupHeading(int column) const
{
    if (column == m_groups.size())
        return tr("Total");
    const QDate group = m_groups.value(column);
    const QLocale locale;
    if (m_report.period().by == HistoryReport::Grouping::Week)
        //: A column of a month's table: the week that starts on that day, "Week of 28 Dec".
        return tr("Week of %1").arg(locale.toString(group, tr("d MMM")));
    //: A column of a week's table: the short weekday and the day, "Tue 29".
    return tr("%1 %2").arg(locale.dayName(group.dayOfWeek(), QLocale::ShortFormat),
                           QString::number(group.day()));
}

QString ReportTableModel::groupLongName(int column) const
{
    if (column == m_groups.size())
        return tr("Total");
    const QDate group = m_groups.value(column);
    const QLocale locale;
    if (m_report.period().by == HistoryReport::Grouping::Week)
        return tr("Week of %1").arg(locale.toString(group, tr("d MMMM")));
    //: A day as a screen reader says it, "Tuesday 29 December" (QDate's format letters).
    return locale.toString(group, tr("dddd d MMMM"));
}

QVariant ReportTableModel::data(const QModelIndex& index, int role) const
{
    if (!index.isValid())
        return {};
    const qint64 value = seconds(index.row(), index.column());
    switch (role) {
    case Qt::DisplayRole:
        // An empty cell is blank, so that the days with time stand out.
        return value == 0 && index.row() < m_titles.size() && index.column() < m_groups.size()
                   ? QString()
                   : HistoryReport::durationText(value);
    // The editor gets the duration text even for a cell that is displayed blank.
    case Qt::EditRole:
        return HistoryReport::durationText(value);
    case Qt::AccessibleTextRole:
        //: A cell of the report's table: its row, its column and its time.
        return tr("%1, %2: %3")
            .arg(titleText(index.row()), groupLongName(index.column()), spokenDuration(value));
    case Qt::TextAlignmentRole:
        return int(Qt::AlignRight | Qt::AlignVCenter);
    default:
        return {};
    }
}

QVariant ReportTableModel::headerData(int section, Qt::Orientation orientation, int role) const
{
    if (role != Qt::DisplayRole && role != Qt::AccessibleTextRole)
        return {};
    if (orientation == Qt::Vertical)
        return titleText(section);
    return role == Qt::DisplayRole ? groupHeading(section) : groupLongName(section);
}

Qt::ItemFlags ReportTableModel::flags(const QModelIndex& index) const
{
    Qt::ItemFlags result = QAbstractTableModel::flags(index);
    // Empty in the total column, so it is tested before it is dereferenced.
    const std::optional<QDate> day = groupOf(index.column());
    // A day of a title is put right; a week, a total or a day to come is not.
    if (titleOf(index.row()) && day && m_report.period().by == HistoryReport::Grouping::Day &&
        *day <= m_today)
        result |= Qt::ItemIsEditable;
    return result;
}

bool ReportTableModel::setData(const QModelIndex& index, const QVariant& value, int role)
{
    // An editable cell has both a title and a day, which the dereferences further down rely on.
    if (role != Qt::EditRole || !(flags(index) & Qt::ItemIsEditable))
        return false;
    const std::optional<qint64> typed = typedSeconds(value.toString());
    if (!typed)
        return false;
    // The signal carries the difference, not the new value: 1:30 typed over 3600 seconds gives
    // 5400 - 3600 = 1800. Typing the value already there is accepted without a signal.
    const qint64 change = *typed - seconds(index.row(), index.column());
    if (change != 0)
        emit correctionTyped(*titleOf(index.row()), *groupOf(index.column()), change);
    return true;
}

QString ReportTableModel::tabSeparated() const
{
    // A TAB or a line break in a title would split its cell.
    const auto cell = [](QString text) {
        return text.replace(QRegularExpression(QStringLiteral("[\\t\\r\\n]")), QStringLiteral(" "));
    };
    QStringList lines;
    QStringList head{tr("Title")};
    for (int column = 0; column < columnCount(); ++column)
        head << cell(groupHeading(column));
    lines << head.join(u'\t');
    for (int row = 0; row < rowCount(); ++row) {
        QStringList line{cell(titleText(row))};
        // Both counts include the totals, so these are copied too, and empty cells are written out
        // as durations.
        for (int column = 0; column < columnCount(); ++column)
            line << HistoryReport::durationText(seconds(row, column));
        lines << line.join(u'\t');
    }
    return lines.join(u'\n') + u'\n';
}

// A number alone is minutes, otherwise hours come first: "90" and "1:30" both give 5400, "1:30:15"
// gives 5415. "1:75" and a minus sign are refused.
std::optional<qint64> ReportTableModel::typedSeconds(const QString& text)
{
    static const QRegularExpression form(
        QStringLiteral("^\\s*(\\d{1,6})(?::([0-5]?\\d))?(?::([0-5]?\\d))?\\s*$"));
    const QRegularExpressionMatch match = form.match(text);
    if (!match.hasMatch())
        return std::nullopt;
    const qint64 first = match.captured(1).toLongLong();
    if (!match.hasCaptured(2))
        return first * 60;
    // Without seconds the third capture is empty and counts as 0. Six digits of hours at most keep
    // the result far inside the range of qint64.
    return first * 3600 + match.captured(2).toLongLong() * 60 + match.captured(3).toLongLong();
}

// English and German both have one form for one and another for the rest.
QString ReportTableModel::spokenDuration(qint64 seconds)
{
    // Zero would leave no parts to join below.
    if (seconds == 0)
        return tr("no time");
    // Negated as unsigned, because the lowest qint64 has no positive counterpart.
    const quint64 magnitude = seconds < 0 ? 0 - quint64(seconds) : quint64(seconds);
    QStringList parts;
    // The cap keeps a huge hour count within int. Parts that are zero are left out: 3605 becomes
    // "1 hour 5 seconds".
    if (const int hours = int(std::min<quint64>(magnitude / 3600, INT_MAX)))
        parts << (hours == 1 ? tr("1 hour") : tr("%1 hours").arg(hours));
    if (const int minutes = int(magnitude / 60 % 60))
        parts << (minutes == 1 ? tr("1 minute") : tr("%1 minutes").arg(minutes));
    if (const int rest = int(magnitude % 60))
        parts << (rest == 1 ? tr("1 second") : tr("%1 seconds").arg(rest));
    const QString text = parts.join(u' ');
    return seconds < 0 ? tr("minus %1").arg(text) : text;
}
