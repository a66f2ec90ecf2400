// SPDX-License-Identifier: GPL-3.0-or-later
// SPDX-FileCopyrightText: 2026 The Tallywick developers

#pragma once

#include "HistoryRecord.h"

#include <QDate>
#include <QList>
#include <QMap>
#include <QString>

#include <optional>

// Totals per title per day, week or month of a period, or per title over all of it. A
// run counts on the day it started, a correction on the day it was made.
class HistoryReport
{
public:
    enum class Grouping
    {
        Day,
        Week,
        Month,
        Title,
    };

    struct Period
    {
        QDate from;
        QDate to;
        Grouping by = Grouping::Day;
        // Weeks start on this day, the locale's first day of the week.
        Qt::DayOfWeek firstDayOfWeek = Qt::Monday;

        // The week that holds today, by day.
        static Period thisWeek(QDate today, Qt::DayOfWeek firstDayOfWeek);
        // The first day of the group date falls in; for Title, the period's first day.
        QDate groupStart(QDate date) const;
        // How many days, weeks or months the period has; 1 for Title.
        qint64 groupCount() const;
    };

    struct Row
    {
        // The first day of the row's day, week or month; the period's first day for Title.
        QDate group;
        QString title;
        qint64 seconds = 0;
    };

    explicit HistoryReport(const Period& period);

    const Period& period() const { return m_period; }
    // Counts the record when its date is in the period.
    void add(const HistoryRecord& record);

    // Every group of the period in order, with or without time.
    QList<QDate> groups() const;
    // The titles with time, the largest total first (ties by title), so that a chart
    // stacks and a legend lists them in one order.
    QStringList titles() const;
    // By group, then in the order of titles(); titles whose time adds up to nothing left
    // out.
    QList<Row> rows() const;
    qint64 total() const;
    qint64 total(const QString& title) const;

    static std::optional<Grouping> groupingNamed(const QString& name);
    static QString groupingName(Grouping grouping);
    // The group's name: 2026-12-21 for a day and a week (its first day), 2026-12 for a
    // month, nothing for Title.
    QString groupText(QDate group) const;
    // h:mm:ss, hours as many as there are, a minus sign before a negative time.
    static QString durationText(qint64 seconds);

private:
    Period m_period;
    QMap<QDate, QMap<QString, qint64>> m_seconds;
};
