// SPDX-License-Identifier: GPL-3.0-or-later
// SPDX-FileCopyrightText: 2026 The Tallywick developers

#pragma once

#include "history/HistoryReport.h"

#include <QAbstractTableModel>
#include <QDate>

#include <optional>

// The Report window's table: a row per title and a column per day (per week of a month),
// then the total column and the total row. Each cell's accessible name says its row and
// column, so that a screen reader reads "Report, Tuesday 29 December: 1 hour 5 minutes".
// A title's cell on a day up to today takes a typed time; the model only says what was
// typed (correctionTyped), the window puts it in the history.
class ReportTableModel : public QAbstractTableModel
{
    Q_OBJECT

public:
    explicit ReportTableModel(QObject* parent = nullptr);

    void setReport(const HistoryReport& report, QDate today);
    const HistoryReport& report() const { return m_report; }

    int rowCount(const QModelIndex& parent = {}) const override;
    int columnCount(const QModelIndex& parent = {}) const override;
    QVariant data(const QModelIndex& index, int role) const override;
    QVariant headerData(int section, Qt::Orientation orientation, int role) const override;
    Qt::ItemFlags flags(const QModelIndex& index) const override;
    bool setData(const QModelIndex& index, const QVariant& value, int role) override;

    // The title of a row, the day or week of a column; nothing for the totals.
    std::optional<QString> titleOf(int row) const;
    std::optional<QDate> groupOf(int column) const;
    qint64 seconds(int row, int column) const;
    // The time of title in the column of group; 0 when the table has none.
    qint64 secondsOf(const QString& title, QDate group) const;

    // The table as the window shows it, a line per row, cells apart by a TAB, times as
    // h:mm:ss: what a spreadsheet takes as cells.
    QString tabSeparated() const;

    // A time as typed into a cell: h:mm, h:mm:ss, or a whole number of minutes; nothing
    // when it is none of them.
    static std::optional<qint64> typedSeconds(const QString& text);
    // "1 hour 5 minutes", "no time", "minus 10 minutes", for speech.
    static QString spokenDuration(qint64 seconds);

signals:
    // The user typed the time a title should have on a day: seconds is the difference.
    void correctionTyped(const QString& title, QDate day, qint64 seconds);

private:
    QString titleText(int row) const;
    QString groupHeading(int column) const;
    QString groupLongName(int column) const;

    HistoryReport m_report{HistoryReport::Period{}};
    QDate m_today;
    QStringList m_titles;
    QList<QDate> m_groups;
    // Per title, per group index.
    QList<QList<qint64>> m_cells;
};
