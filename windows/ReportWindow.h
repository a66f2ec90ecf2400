// SPDX-License-Identifier: GPL-3.0-or-later
// SPDX-FileCopyrightText: 2026 The Tallywick developers

#pragma once

#include "ChartRenderer.h"
#include "history/HistoryReport.h"
#include "history/ReportChart.h"

#include <QDate>
#include <QList>
#include <QTimer>
#include <QWidget>

#include <memory>

class Announcer;
class ReportChartView;
class ReportTableModel;
class WorkingDay;
class QComboBox;
class QLabel;
class QPrinter;
class QPushButton;
class QTableView;

// The history of a day, a week or a month at a glance: the chart --report draws, beside a
// table of the same totals that is also how a screen reader reads it. Typing a time into a
// title's day appends the difference to the history as that day's correction; the board's
// timers stay as they are. While shown it follows the board: at the end of a run, at a
// correction and once a minute, never at a tick.
class ReportWindow : public QWidget
{
    Q_OBJECT

public:
    enum class Span
    {
        Day,
        Week,
        Month,
    };

    // day must outlive the window; chart draws its chart.
    ReportWindow(WorkingDay& day, std::unique_ptr<ChartRenderer> chart, QWidget* parent = nullptr);
    ~ReportWindow() override;

    // The span's period that holds date; this week when the window opens.
    void showPeriod(Span span, QDate date);
    Span span() const { return m_span; }
    const HistoryReport::Period& period() const { return m_period; }
    const ReportTableModel& table() const { return *m_model; }

    // The chart over the table, on the printer's first page.
    bool print(QPrinter& printer);
    // Writes the period's report as --report --format csv does.
    bool saveCsv(const QString& path, QString* errorString) const;

protected:
    void showEvent(QShowEvent* event) override;
    void hideEvent(QHideEvent* event) override;

private:
    void addControls(std::unique_ptr<ChartRenderer> chart);
    void refreshSoon();
    void refresh();
    void step(int direction);
    void correct(const QString& title, QDate date, qint64 seconds);
    void undo();
    void copyCommand();
    void saveCsvCommand();
    void printCommand();
    void tellFailure(const QString& text);
    QString periodText() const;
    ReportChart::Texts chartTexts() const;

    WorkingDay& m_day;
    Span m_span = Span::Week;
    HistoryReport::Period m_period;
    ReportTableModel* m_model;
    ReportChartView* m_chart;
    QTableView* m_tableView;
    QComboBox* m_spanBox;
    QLabel* m_periodLabel;
    QPushButton* m_undoButton;
    Announcer* m_announcer;
    // A refresh once the event loop is back, so that a burst of changes reads once.
    QTimer m_soon;
    QTimer m_minute;

    struct Correction
    {
        QString title;
        QDate date;
        qint64 seconds = 0;
    };
    // This window's corrections not taken back yet, the last one last.
    QList<Correction> m_corrections;
};
