// SPDX-License-Identifier: GPL-3.0-or-later
// SPDX-FileCopyrightText: 2026 The Tallywick developers

#include "ReportWindow.h"

#include "Announcer.h"
#include "AppIcons.h"
#include "Controls.h"
#include "ReportChartView.h"
#include "ReportTableModel.h"
#include "day/WorkingDay.h"
#include "history/ReportChart.h"
#include "history/ReportOutput.h"
#include "history/RunsInProgress.h"
#include "storage/AtomicFile.h"
#include "storage/ProgramNames.h"

#include <QApplication>
#include <QClipboard>
#include <QComboBox>
#include <QFileDialog>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QLabel>
#include <QLocale>
#include <QMessageBox>
#include <QPainter>
#include <QPrinter>
#include <QPrinterInfo>
#include <QPushButton>
#include <QScreen>
#include <QShortcut>
#include <QTableView>
#include <QVBoxLayout>

namespace {

// In milliseconds, as QTimer counts: 60 * 1000 = 60000, one refresh a minute.
constexpr int MinuteMs = 60 * 1000;

// The button belongs to parent and its place to layout. The object name stays the same in every
// language, while text is translated. The pointer is returned so that the caller can connect it or
// set a shortcut.
QPushButton* commandButton(QWidget* parent, QLayout* layout, const char* name, const QString& text)
{
    auto* button = new QPushButton(text, parent);
    button->setObjectName(QLatin1String(name));
    layout->addWidget(button);
    return button;
}

} // namespace

// Period, report and views follow one path: showPeriod sets m_period, refresh builds a report from
// it and hands that to the model and the chart. The model is made first because addControls gives
// it to the table view, and addControls must run before showPeriod, which writes to the span box
// and the period label.
ReportWindow::ReportWindow(WorkingDay& day, std::unique_ptr<ChartRenderer> chart, QWidget* parent)
    : QWidget(parent), m_day(day), m_model(new ReportTableModel(this))
{
    setObjectName(QStringLiteral("reportWindow"));
    //: The Report window's title.
    setWindowTitle(tr("Report - %1").arg(ProgramNames::programName()));
    setWindowIcon(AppIcons::application());
    Controls::setWindowRole(this, QAccessible::Window);
    addControls(std::move(chart));
    // Room for a month's weeks and the chart's legend, within the screen it opens on.
    resize(QSize(960, 760).boundedTo(screen()->availableGeometry().size() * 0.9));

    m_soon.setSingleShot(true);
    m_soon.setInterval(0);
    connect(&m_soon, &QTimer::timeout, this, &ReportWindow::refresh);
    // Runs in progress grow by the minute; what the history gains comes with these signals.
    m_minute.setInterval(MinuteMs);
    // Only connected here: showEvent starts this timer and hideEvent stops it, so a hidden window
    // does not read the history each minute.
    connect(&m_minute, &QTimer::timeout, this, &ReportWindow::refresh);
    const TimerBoard& board = m_day.board();
    connect(&board, &TimerBoard::runFinished, this, &ReportWindow::refreshSoon);
    connect(&board, &TimerBoard::timeCorrected, this, &ReportWindow::refreshSoon);
    connect(&board, &TimerBoard::countChanged, this, &ReportWindow::refreshSoon);
    connect(m_model, &ReportTableModel::correctionTyped, this, &ReportWindow::correct);

    // The window is still hidden at this point, so this sets the period and its label but reads
    // nothing. The first read comes with showEvent.
    showPeriod(Span::Week, m_day.board().now().date());
}

// The child widgets are deleted by the QWidget destructor, after this class's own members such as
// m_corrections are gone. Without the disconnect, a correction typed at that moment would reach
// correct() on those members.
ReportWindow::~ReportWindow()
{
    // A cell's box still open hands its text over as it goes: not to a window half gone.
    m_model->disconnect(this);
}

void ReportWindow::addControls(std::unique_ptr<ChartRenderer> chart)
{
    auto* layout = new QVBoxLayout(this);

    auto* periodBar = new QHBoxLayout;
    m_spanBox = new QComboBox(this);
    m_spanBox->setObjectName(QStringLiteral("spanBox"));
    // The entries stand in the order of Span, since the index is cast to Span when one is chosen
    // and back in showPeriod. A change of order here needs the same change in the enum.
    m_spanBox->addItems({tr("Day"), tr("Week"), tr("Month")});
    m_spanBox->setAccessibleName(tr("Period"));
    Controls::nameComboBoxByItsName(m_spanBox);
    periodBar->addWidget(m_spanBox);
    QPushButton* previous = commandButton(this, periodBar, "previousButton", tr("Previous"));
    QPushButton* current = commandButton(this, periodBar, "thisButton", tr("This One"));
    QPushButton* next = commandButton(this, periodBar, "nextButton", tr("Next"));
    m_periodLabel = new QLabel(this);
    m_periodLabel->setObjectName(QStringLiteral("periodLabel"));
    periodBar->addWidget(m_periodLabel, 1);
    layout->addLayout(periodBar);

    // The chart over the table: both as wide as the window, which the chart needs for its
    // legend and a month's table for its weeks.
    auto* views = new QVBoxLayout;
    m_chart = new ReportChartView(std::move(chart), this);
    m_chart->setObjectName(QStringLiteral("chartView"));
    m_chart->setAccessibleName(tr("Chart"));
    //: The chart's description for a screen reader, which reads the table instead.
    m_chart->setAccessibleDescription(tr("The table beside it holds the same times."));
    views->addWidget(m_chart, 1);
    m_tableView = new QTableView(this);
    m_tableView->setObjectName(QStringLiteral("reportTable"));
    m_tableView->setAccessibleName(tr("Report"));
    m_tableView->setModel(m_model);
    m_tableView->setSelectionMode(QAbstractItemView::SingleSelection);
    // These only say how editing starts. Which cells open a box at all is decided by the flags the
    // model gives them.
    m_tableView->setEditTriggers(QAbstractItemView::DoubleClicked |
                                 QAbstractItemView::EditKeyPressed |
                                 QAbstractItemView::AnyKeyPressed);
    m_tableView->horizontalHeader()->setSectionResizeMode(QHeaderView::ResizeToContents);
    m_tableView->verticalHeader()->setSectionResizeMode(QHeaderView::ResizeToContents);
    // Enter opens the box as a double click does; Escape in it cancels.
    connect(m_tableView, &QAbstractItemView::activated, m_tableView,
            [this](const QModelIndex& index) { m_tableView->edit(index); });
    views->addWidget(m_tableView, 1);
    layout->addLayout(views, 1);

    auto* commandBar = new QHBoxLayout;
    m_undoButton = commandButton(this, commandBar, "undoButton", tr("Undo"));
    // Nothing to take back yet: correct() enables it, and undo() disables it again with the last
    // correction gone.
    m_undoButton->setEnabled(false);
    QPushButton* copy = commandButton(this, commandBar, "copyButton", tr("Copy"));
    QPushButton* save = commandButton(this, commandBar, "saveCsvButton", tr("Save as CSV..."));
    QPushButton* print = commandButton(this, commandBar, "printButton", tr("Print"));
    // As Print Me in the main window.
    print->setShortcut(Qt::CTRL | Qt::Key_P);
    print->setToolTip(
        tr("Print (%1)")
            .arg(QKeySequence(Qt::CTRL | Qt::Key_P).toString(QKeySequence::NativeText)));
    commandBar->addStretch(1);
    QPushButton* close = commandButton(this, commandBar, "closeButton", tr("Close"));
    layout->addLayout(commandBar);
    m_announcer = new Announcer(this);

    // The new span is the one around the first day of the old period. From the week starting 28
    // December 2026, Month shows December 2026; from there, Day shows 1 December.
    connect(m_spanBox, &QComboBox::activated, this,
            [this](int index) { showPeriod(Span(index), m_period.from); });
    connect(previous, &QPushButton::clicked, this, [this] { step(-1); });
    connect(next, &QPushButton::clicked, this, [this] { step(1); });
    // Keeps the span and goes to the period that holds the board's current date.
    connect(current, &QPushButton::clicked, this,
            [this] { showPeriod(m_span, m_day.board().now().date()); });
    connect(m_undoButton, &QPushButton::clicked, this, &ReportWindow::undo);
    connect(copy, &QPushButton::clicked, this, &ReportWindow::copyCommand);
    connect(save, &QPushButton::clicked, this, &ReportWindow::saveCsvCommand);
    connect(print, &QPushButton::clicked, this, &ReportWindow::printCommand);
    connect(close, &QPushButton::clicked, this, &QWidget::close);
    // The cell editor takes Escape first, so this closes the window only when none is open.
    connect(new QShortcut(Qt::Key_Escape, this), &QShortcut::activated, this, &QWidget::close);
    const std::pair<QKeySequence, int> steps[] = {{Qt::ALT | Qt::Key_Left, -1},
                                                  {Qt::ALT | Qt::Key_Right, 1}};
    // The direction is copied into the lambda under its own name, because steps is a local array
    // that is gone when the shortcut fires, and C++17 does not let a lambda capture a structured
    // binding directly.
    for (const auto& [keys, direction] : steps)
        connect(new QShortcut(keys, this), &QShortcut::activated, this,
                [this, direction = direction] { step(direction); });
    previous->setToolTip(
        tr("Previous (%1)")
            .arg(QKeySequence(Qt::ALT | Qt::Key_Left).toString(QKeySequence::NativeText)));
    next->setToolTip(
        tr("Next (%1)")
            .arg(QKeySequence(Qt::ALT | Qt::Key_Right).toString(QKeySequence::NativeText)));
}

// Turns any date into the whole period around it, so callers need not pass a first day. The
// Corrections kept for Undo are left alone: one made in another period can still be taken back
// from here.
void ReportWindow::showPeriod(Span span, QDate date)
{
    m_span = span;
    // This does not emit activated, which comes only from the user's choice, so the box does not
    // call back into showPeriod.
    m_spanBox->setCurrentIndex(int(span));
    HistoryReport::Period period;
    period.firstDayOfWeek = QLocale().firstDayOfWeek();
    switch (span) {
    case Span::Day:
        period.from = period.to = date;
        break;
    case Span::Week:
        // The assignment replaces the whole period, so the locale's first day of the week is
        // handed in as an argument.
        period = HistoryReport::Period::thisWeek(date, period.firstDayOfWeek);
        break;
    case Span::Month:
        period.from = QDate(date.year(), date.month(), 1);
        // The day before the next month's first, which is right for every length of month: 1
        // February 2027 gives 1 March, then 28 February.
        period.to = period.from.addMonths(1).addDays(-1);
        // A column for each week instead of each day.
        period.by = HistoryReport::Grouping::Week;
        break;
    }
    m_period = period;
    m_periodLabel->setText(periodText());
    // Hidden, nothing is read: showing reads.
    if (isVisible())
        refresh();
}

// Moves from the period's first day and lets showPeriod work out the rest. A week from 28 December
// 2026 goes on to 4 January 2027. A month starts on its 1st, so addMonths never has to shorten a
// date such as the 31st to fit the next month.
void ReportWindow::step(int direction)
{
    switch (m_span) {
    case Span::Day:
        showPeriod(m_span, m_period.from.addDays(direction));
        break;
    case Span::Week:
        showPeriod(m_span, m_period.from.addDays(7 * direction));
        break;
    case Span::Month:
        showPeriod(m_span, m_period.from.addMonths(direction));
        break;
    }
}

QString ReportWindow::periodText() const
{
    const QLocale locale;
    switch (m_span) {
    case Span::Day:
        return locale.toString(m_period.from, QLocale::LongFormat);
    case Span::Week:
        //: A week as the Report window names it: its first and its last day.
        return tr("%1 to %2")
            .arg(locale.toString(m_period.from, QLocale::ShortFormat),
                 locale.toString(m_period.to, QLocale::ShortFormat));
    case Span::Month:
        return locale.toString(m_period.from, QStringLiteral("MMMM yyyy"));
    }
    // Reached only by a value outside Span, as each of its cases returns above.
    return {};
}

// The heading goes out with its %1, %2 and %3 unfilled, as the dates and the total are not put in
// here.
ReportChart::Texts ReportWindow::chartTexts() const
{
    ReportChart::Texts texts;
    //: The chart's heading: the period's first and last day and its total time.
    texts.heading = tr("%1 to %2, %3 in all");
    texts.titleColumn = tr("Title");
    texts.timeColumn = tr("Time");
    texts.empty = tr("No time in this period");
    texts.untitled = tr("(untitled)");
    //: Over a week's bar in the chart, above its first day: "Week of" / "28 Dec".
    texts.weekOf = tr("Week of");
    // Translated as a format, so that a language can put the month before the day.
    texts.weekDayFormat = tr("d MMM");
    texts.locale = QLocale();
    return texts;
}

void ReportWindow::refreshSoon()
{
    // A change while hidden is dropped without loss, because showEvent reads everything again.
    // Starting a timer that is already waiting only restarts it, so several signals in a row end
    // in one refresh.
    if (isVisible())
        m_soon.start();
}

// Builds the report anew each time instead of adding to the last one, so no record counts twice.
// Table and chart are then filled from the same report and cannot disagree.
void ReportWindow::refresh()
{
    HistoryReport report(m_period);
    QString reason;
    // A failed read does not stop the refresh: what was added so far and the runs in progress are
    // still shown, and the label below gives the reason.
    const bool read = m_day.history().read(
        m_period.from, m_period.to, [&report](const HistoryRecord& record) { report.add(record); },
        &reason);
    for (const HistoryRecord& record : RunsInProgress::records(m_day.board()))
        report.add(record);
    // The cell in use stays in use: its title and column, wherever the title's row is now.
    const QModelIndex current = m_tableView->currentIndex();
    // Asked before setReport, while the row numbers still belong to the old titles.
    const std::optional<QString> title = m_model->titleOf(current.row());
    m_model->setReport(report, m_day.board().now().date());
    if (current.isValid()) {
        int row = current.row();
        // The last row is the total, so the search ends before it: with 4 rows it looks at 0 to 2.
        // Without a title, or when the title is gone from the report, the old row number stands.
        for (int i = 0; title && i + 1 < m_model->rowCount(); ++i) {
            if (m_model->titleOf(i) == title)
                row = i;
        }
        // Both numbers are held within the new table, which may be smaller: column 5 becomes
        // column 1 when only 2 columns are left. After setReport the old index is good for its row
        // and column numbers only.
        m_tableView->setCurrentIndex(
            m_model->index(std::min(row, m_model->rowCount() - 1),
                           std::min(current.column(), m_model->columnCount() - 1)));
    }
    m_chart->setChart(ReportChart::svg(report, chartTexts()));
    if (!read)
        m_periodLabel->setText(tr("%1 (the history cannot be read: %2)").arg(periodText(), reason));
    else
        m_periodLabel->setText(periodText());
}

// Catches up on whatever refreshSoon and showPeriod passed over while the window was hidden, then
// counts the minute from this read.
void ReportWindow::showEvent(QShowEvent* event)
{
    QWidget::showEvent(event);
    refresh();
    m_minute.start();
}

void ReportWindow::hideEvent(QHideEvent* event)
{
    QWidget::hideEvent(event);
    m_minute.stop();
    // refresh() does not check for visibility itself, so one still waiting would read the history
    // for a hidden window.
    m_soon.stop();
}

// The argument seconds is the difference, not the new time. A cell at 1:00:00 where 1:05 is typed
// gives 300, and after the refresh the announcement reads 3900 from the model, "1 hour 5 minutes".
void ReportWindow::correct(const QString& title, QDate date, qint64 seconds)
{
    QString failure;
    if (!m_day.recordDayCorrection(title, date, seconds, &failure)) {
        tellFailure(failure);
        return;
    }
    // Listed only once it has been recorded, so that Undo never reverses a correction that was not
    // written.
    m_corrections << Correction{title, date, seconds};
    m_undoButton->setEnabled(true);
    // Has to come before the announcement, which takes the new time from the model.
    refresh();
    const QString shown = title.isEmpty() ? tr("(untitled)") : title;
    //: Said after a correction: the title, the day and the time it has now.
    m_announcer->say(tr("%1 on %2 is now %3")
                         .arg(shown, QLocale().toString(date, QLocale::LongFormat),
                              ReportTableModel::spokenDuration(m_model->secondsOf(title, date))));
}

// Takes a correction back by recording its opposite: after +300 it records -300 for the same title
// and day. The latest goes first.
void ReportWindow::undo()
{
    if (m_corrections.isEmpty())
        return;
    const Correction last = m_corrections.last();
    QString failure;
    if (!m_day.recordDayCorrection(last.title, last.date, -last.seconds, &failure)) {
        tellFailure(failure);
        return;
    }
    // Dropped only after the opposite is recorded. After a failure it stays in the list, and Undo
    // can be tried again.
    m_corrections.removeLast();
    m_undoButton->setEnabled(!m_corrections.isEmpty());
    refresh();
    m_announcer->say(tr("Correction taken back"));
}

void ReportWindow::copyCommand()
{
    QApplication::clipboard()->setText(m_model->tabSeparated());
    m_announcer->say(tr("Table copied"));
}

// Writes the report that the last refresh gave the model, without reading the history again. The
// window must therefore have been shown for the period wanted, since showPeriod on a hidden window
// reads nothing.
bool ReportWindow::saveCsv(const QString& path, QString* errorString) const
{
    return AtomicFile::write(path, ReportOutput::csv(m_model->report()), errorString);
}

void ReportWindow::saveCsvCommand()
{
    auto* dialog =
        new QFileDialog(this, tr("Save as CSV"), m_day.dataDir(), tr("CSV files (*.csv)"));
    dialog->setObjectName(QStringLiteral("saveCsvDialog"));
    dialog->setAttribute(Qt::WA_DeleteOnClose);
    dialog->setAcceptMode(QFileDialog::AcceptSave);
    dialog->setDefaultSuffix(QStringLiteral("csv"));
    // Named by the period's first day, as in Tallywick-2026-12-28.csv.
    dialog->selectFile(QStringLiteral("Tallywick-%1.csv").arg(m_period.from.toString(Qt::ISODate)));
    // Runs when a file is chosen, after saveCsvCommand has returned; a cancelled dialog does not
    // get here. The times saved are those of the latest refresh by then.
    connect(dialog, &QFileDialog::fileSelected, this, [this](const QString& path) {
        QString reason;
        if (saveCsv(path, &reason))
            m_announcer->say(tr("Saved to %1").arg(path));
        else
            tellFailure(tr("The table could not be saved to %1.\n\n%2").arg(path, reason));
    });
    dialog->open();
}

bool ReportWindow::print(QPrinter& printer)
{
    printer.setDocName(ProgramNames::programName());
    QPainter painter;
    // Fails when the printer cannot be started, and then nothing has been drawn.
    if (!painter.begin(&printer))
        return false;
    const QRectF page = painter.viewport();
    // The chart above, the table below it, each scaled into its half of the page.
    m_chart->render(painter, QRectF(page.x(), page.y(), page.width(), page.height() * 0.45));
    const QPixmap table = m_tableView->grab();
    QSizeF size = table.size();
    // The largest size that fits the width and half the height without distortion. A table of 900
    // by 300 on a page of 4500 by 6000 may grow 5 times in width and 10 in height, so it becomes
    // 4500 by 1500. It starts at 50% of the height while the chart ends at 45%, which leaves a gap
    // between them.
    size.scale(page.width(), page.height() * 0.5, Qt::KeepAspectRatio);
    painter.drawPixmap(
        QRectF(page.x(), page.y() + page.height() * 0.5, size.width(), size.height()), table,
        table.rect());
    // Ending the painter finishes the print job, so its result counts as part of printing.
    return painter.end();
}

void ReportWindow::printCommand()
{
    // Checked first to give a message the user can act on, as print() could only report that it
    // failed.
    if (QPrinterInfo::defaultPrinter().isNull()) {
        tellFailure(tr("There is no printer to print on. "
                       "Install a printer and make it the default."));
        return;
    }
    QPrinter printer(QPrinterInfo::defaultPrinter(), QPrinter::HighResolution);
    if (print(printer))
        m_announcer->say(tr("Printed"));
    else
        tellFailure(tr("The report could not be printed."));
}

// Returns at once, while the box is still open, so a caller has to leave its own work by itself
// afterwards. The box deletes itself when closed.
void ReportWindow::tellFailure(const QString& text)
{
    auto* box = new QMessageBox(QMessageBox::Warning, ProgramNames::programName(), text,
                                QMessageBox::Ok, this);
    box->setAttribute(Qt::WA_DeleteOnClose);
    box->open();
}
