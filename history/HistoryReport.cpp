// SPDX-License-Identifier: GPL-3.0-or-later
// SPDX-FileCopyrightText: 2026 The Tallywick developers

#include "HistoryReport.h"

#include <algorithm>
#include <array>
#include <limits>
#include <utility>

namespace {

// Sums history records into seconds per group and title, and reads those sums back as groups,
// titles, rows and totals. add() drops records dated outside the period and files the others in
// m_seconds under the first day of their group. The queries recompute from that map on each call,
// so they may be mixed with further add() calls. titles() sets the order by total, and rows()
// sorts each group by that order.
const std::array<std::pair<HistoryReport::Grouping, QLatin1String>, 4> GroupingNames{{
    {HistoryReport::Grouping::Day, QLatin1String("day")},
    {HistoryReport::Grouping::Week, QLatin1String("week")},
    {HistoryReport::Grouping::Month, QLatin1String("month")},
    {HistoryReport::Grouping::Title, QLatin1String("title")},
}};

// A hand-made line may hold any number; a sum stops at the ends instead of wrapping.
qint64 saturatingSum(qint64 a, qint64 b)
{
    qint64 sum = 0;
    // Two numbers overflow only when they have the same sign, so the sign of b alone tells which
    // end was passed.
    if (__builtin_add_overflow(a, b, &sum))
        return b < 0 ? std::numeric_limits<qint64>::min() : std::numeric_limits<qint64>::max();
    return sum;
}

QDate weekStart(QDate date, Qt::DayOfWeek first)
{
    // Qt counts Monday as 1 and Sunday as 7. Adding 7 keeps the left side of % positive: a
    // Wednesday in weeks from Sunday gives (3 - 7 + 7) % 7 = 3 days back.
    return date.addDays(-((date.dayOfWeek() - first + 7) % 7));
}

} // namespace

HistoryReport::Period HistoryReport::Period::thisWeek(QDate today, Qt::DayOfWeek firstDayOfWeek)
{
    const QDate start = weekStart(today, firstDayOfWeek);
    // Both ends belong to the period, so six days on makes seven.
    return {start, start.addDays(6), Grouping::Day, firstDayOfWeek};
}

QDate HistoryReport::Period::groupStart(QDate date) const
{
    switch (by) {
    case Grouping::Day:
        return date;
    case Grouping::Week:
        // This may lie before from when the period begins in mid-week; the same goes for a month.
        return weekStart(date, firstDayOfWeek);
    case Grouping::Month:
        return QDate(date.year(), date.month(), 1);
    case Grouping::Title:
        break;
    }
    return from;
}

qint64 HistoryReport::Period::groupCount() const
{
    switch (by) {
    case Grouping::Day:
        return from.daysTo(to) + 1;
    case Grouping::Week:
        // Counted from the start of the first week, not from from: a Wednesday to the next Monday,
        // in weeks from Monday, is 7 / 7 + 1 = 2 weeks.
        return groupStart(from).daysTo(to) / 7 + 1;
    case Grouping::Month:
        // November 2026 to February 2027 is 12 + 2 - 11 + 1 = 4 months.
        return (to.year() - from.year()) * 12LL + to.month() - from.month() + 1;
    case Grouping::Title:
        break;
    }
    return 1;
}

HistoryReport::HistoryReport(const Period& period) : m_period(period) {}

void HistoryReport::add(const HistoryRecord& record)
{
    // Tests the record's own date, not its group's, which may start before the period.
    if (record.date < m_period.from || record.date > m_period.to)
        return;
    // A new title starts at 0 here. One whose records cancel out stays in the map with 0, which is
    // why titles() and rows() test for it.
    qint64& sum = m_seconds[m_period.groupStart(record.date)][record.title];
    sum = saturatingSum(sum, record.seconds);
}

QList<QDate> HistoryReport::groups() const
{
    QList<QDate> list;
    if (m_period.by == Grouping::Title)
        return {m_period.from};
    // Starting from groupStart() keeps these dates equal to the keys add() uses.
    for (QDate group = m_period.groupStart(m_period.from); group <= m_period.to;) {
        list << group;
        switch (m_period.by) {
        case Grouping::Day:
            group = group.addDays(1);
            break;
        case Grouping::Week:
            group = group.addDays(7);
            break;
        case Grouping::Month:
        case Grouping::Title:
            group = group.addMonths(1);
            break;
        }
    }
    return list;
}

QStringList HistoryReport::titles() const
{
    QMap<QString, qint64> totals;
    for (const auto& byTitle : m_seconds) {
        for (auto it = byTitle.cbegin(); it != byTitle.cend(); ++it)
            totals[it.key()] = saturatingSum(totals.value(it.key()), it.value());
    }
    QStringList list;
    for (auto it = totals.cbegin(); it != totals.cend(); ++it) {
        if (it.value() != 0)
            list << it.key();
    }
    // totals is walked in title order, and the stable sort leaves equal totals that way.
    std::stable_sort(list.begin(), list.end(), [&totals](const QString& a, const QString& b) {
        return totals.value(a) > totals.value(b);
    });
    return list;
}

QList<HistoryReport::Row> HistoryReport::rows() const
{
    const QStringList order = titles();
    QList<Row> list;
    for (auto group = m_seconds.cbegin(); group != m_seconds.cend(); ++group) {
        QList<Row> inGroup;
        for (auto it = group->cbegin(); it != group->cend(); ++it) {
            if (it.value() != 0)
                inGroup << Row{group.key(), it.key(), it.value()};
        }
        // A title whose time in all adds up to nothing is not in order: it goes last.
        std::stable_sort(inGroup.begin(), inGroup.end(), [&order](const Row& a, const Row& b) {
            // indexOf() gives -1 for a missing title, which as unsigned is the largest value.
            return unsigned(order.indexOf(a.title)) < unsigned(order.indexOf(b.title));
        });
        list << inGroup;
    }
    return list;
}

qint64 HistoryReport::total() const
{
    qint64 sum = 0;
    for (const auto& byTitle : m_seconds) {
        for (qint64 seconds : byTitle)
            sum = saturatingSum(sum, seconds);
    }
    return sum;
}

qint64 HistoryReport::total(const QString& title) const
{
    qint64 sum = 0;
    for (const auto& byTitle : m_seconds)
        sum = saturatingSum(sum, byTitle.value(title));
    return sum;
}

std::optional<HistoryReport::Grouping> HistoryReport::groupingNamed(const QString& name)
{
    for (const auto& [value, text] : GroupingNames) {
        if (name == text)
            return value;
    }
    return std::nullopt;
}

QString HistoryReport::groupingName(Grouping grouping)
{
    for (const auto& [value, text] : GroupingNames) {
        if (value == grouping)
            return text;
    }
    return {};
}

QString HistoryReport::groupText(QDate group) const
{
    switch (m_period.by) {
    case Grouping::Day:
    case Grouping::Week:
        return group.toString(Qt::ISODate);
    case Grouping::Month:
        return group.toString(QStringLiteral("yyyy-MM"));
    case Grouping::Title:
        break;
    }
    return {};
}

QString HistoryReport::durationText(qint64 seconds)
{
    // The magnitude as unsigned, so that the most negative value has one too.
    const quint64 magnitude = seconds < 0 ? 0 - quint64(seconds) : quint64(seconds);
    // -3661 seconds becomes "-1:01:01".
    return QStringLiteral("%1%2:%3:%4")
        .arg(seconds < 0 ? QStringLiteral("-") : QString())
        .arg(magnitude / 3600)
        .arg(magnitude / 60 % 60, 2, 10, QLatin1Char('0'))
        .arg(magnitude % 60, 2, 10, QLatin1Char('0'));
}
