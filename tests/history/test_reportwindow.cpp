// SPDX-License-Identifier: GPL-3.0-or-later
// SPDX-FileCopyrightText: 2026 The Tallywick developers

#include "HistoryRecords.h"
#include "MainWindowFixture.h"
#include "MessageBoxAnswerer.h"
#include "Screenshots.h"
#include "TestFiles.h"
#include "app/commands/ReportCommand.h"
#include "history/HistoryFile.h"
#include "windows/ReportTableModel.h"
#include "windows/ReportWindow.h"
#include "windows/Translations.h"

#include <QAccessible>
#include <QApplication>
#include <QClipboard>
#include <QComboBox>
#include <QHeaderView>
#include <QImage>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QLineEdit>
#include <QPointer>
#include <QPrinter>
#include <QPrinterInfo>
#include <QProcess>
#include <QRegularExpression>
#include <QSignalSpy>
#include <QStandardPaths>
#include <QTableView>
#include <QTest>

using namespace HistoryRecords;
using Span = ReportWindow::Span;

// The Report window over a history of the test's own: what its table says to a screen
// reader, the corrections typed into it, its way out (copy, CSV, print) and how it follows
// the board. The board's day is Monday 14 March 2011.
class TestReportWindow : public QObject
{
    Q_OBJECT

private slots:
    void init();
    void tableReadsAsTheReport_data();
    void tableReadsAsTheReport();
    void periodsStep_data();
    void periodsStep();
    void oneWindowFromTheCommandBar();
    void aTypedTimeIsOneCorrection_data();
    void aTypedTimeIsOneCorrection();
    void escapeTypesNothing();
    void noCorrectionForADayToCome();
    void copyAndSaveAsCsv();
    void followsTheBoardOnlyWhileShown();
    void printsOnePage();
    void printWithoutPrinter();
    void typedTimes_data();
    void typedTimes();
    void spokenTimes_data();
    void spokenTimes();
    void speaksTheUsersLanguage_data();
    void speaksTheUsersLanguage();

private:
    // init() replaces this fixture before each data row, so the history, board clock and windows
    // of one row do not reach the next.
    std::unique_ptr<MainWindowFixture> m_w;
    ReportWindow* openReport();
};

namespace {

// The same Monday the fixture's clock stands on. Dates after it count as still to come, which
// noCorrectionForADayToCome() relies on.
const QDate Today(2011, 3, 14);

// The name of a cell's first header. Qt makes the header cells anew for each call and leaves
// them to the caller, who may delete them only through Qt's register of interfaces.
QString headerName(const QList<QAccessibleInterface*>& headers)
{
    // The name has to be read before the loop below, which destroys the header interfaces. A cell
    // without headers gives an empty name.
    const QString name = headers.isEmpty() ? QString() : headers.first()->text(QAccessible::Name);
    // Registering an interface gives the id that deleteAccessibleInterface() asks for; a plain
    // delete would go around Qt's register.
    for (QAccessibleInterface* header : headers)
        QAccessible::deleteAccessibleInterface(QAccessible::registerAccessibleInterface(header));
    return name;
}

// Last week (Monday 7 to Sunday 13 March) with a run across midnight, a correction, an
// untitled run and a run from Sunday night into this week; one run before it and one in
// this week.
QList<HistoryRecord> fixture()
{
    // Per day of last week this makes Report 3900 s on Tuesday and 1800 - 600 = 1200 s on
    // Wednesday, Mail 2700 s on Tuesday and 1200 s on Sunday, and 600 s untitled on Thursday: 9600
    // s, or 2:40:00, in all. Several tests hold these sums as literals, so a change here must be
    // carried over to them.
    return {
        run(QStringLiteral("2011-03-06 10:00:00"), 100, QStringLiteral("Report")),
        run(QStringLiteral("2011-03-08 09:00:00"), 3900, QStringLiteral("Report")),
        run(QStringLiteral("2011-03-08 23:30:00"), 2700, QStringLiteral("Mail"), 1),
        run(QStringLiteral("2011-03-09 09:00:00"), 1800, QStringLiteral("Report")),
        correction(QStringLiteral("2011-03-09 10:00:00"), -600, QStringLiteral("Report")),
        run(QStringLiteral("2011-03-10 14:00:00"), 600, QString(), 2),
        run(QStringLiteral("2011-03-13 23:50:00"), 1200, QStringLiteral("Mail"), 1),
        run(QStringLiteral("2011-03-14 08:00:00"), 300, QStringLiteral("Mail"), 1),
    };
}

// What --report --format json prints for the period.
QJsonObject reportJson(const QString& dataDir, const HistoryReport::Period& period)
{
    QString output;
    QString error;
    // A failed report comes back as an object with only an "error" key. It has no "by" or "rows",
    // so the caller's first comparison fails on it instead of passing on empty data.
    if (!ReportCommand::write(period, ControlRequest::Format::Json, dataDir, {}, &output, &error))
        return QJsonObject{{QStringLiteral("error"), error}};
    return QJsonDocument::fromJson(output.toUtf8()).object();
}

// The expected side for the window's own CSV export: the text ReportCommand writes for the same
// folder and period.
QString reportCsv(const QString& dataDir, const HistoryReport::Period& period)
{
    QString output;
    QString error;
    ReportCommand::write(period, ControlRequest::Format::Csv, dataDir, {}, &output, &error);
    return output;
}

// Reads the records back through the day's history, over a range wide enough for the dates these
// tests use. Tests compare the list before and after an action to see exactly which records it
// added.
QList<HistoryRecord> historyOf(const WorkingDay& day)
{
    QList<HistoryRecord> records;
    QString error;
    day.history().read(
        QDate(2000, 1, 1), QDate(2100, 1, 1), [&records](const HistoryRecord& r) { records << r; },
        &error);
    return records;
}

// Found by object name, so renaming the widget in the window breaks the tests here. The window
// keeps ownership.
QTableView* tableOf(ReportWindow* window)
{
    return window->findChild<QTableView*>(QStringLiteral("reportTable"));
}

// The name is the button's object name, not its label, so it works in whatever language the window
// speaks.
QPushButton* button(ReportWindow* window, const char* name)
{
    return window->findChild<QPushButton*>(QLatin1String(name));
}

// Gives the row whose title matches exactly, or -1. Callers check for -1 before they build an
// index from it.
int rowOf(const ReportTableModel& table, const QString& title)
{
    // The last row holds the totals and is left out, so a timer that happened to be called like
    // the totals row could not be mixed up with it.
    for (int row = 0; row + 1 < table.rowCount(); ++row) {
        if (table.titleOf(row) == title)
            return row;
    }
    return -1;
}

} // namespace

// QtTest calls this before each test function and again for each of its data rows. A check that
// fails here keeps the test itself from running.
void TestReportWindow::init()
{
    m_w = std::make_unique<MainWindowFixture>();
    QVERIFY(m_w->isValid());
    QString error;
    // The history is on disk before start(), so the application comes up over a past that already
    // exists.
    QVERIFY2(HistoryFile(m_w->dir()).append(fixture(), &error), qPrintable(error));
    m_w->start();
}

// Opens the report the way the command does and waits until its window is active, because the key
// presses and focus checks that follow need an active window. Null means it did not open or did
// not become active in time; callers verify the result at once.
ReportWindow* TestReportWindow::openReport()
{
    m_w->window().reportCommand();
    ReportWindow* window = m_w->window().reportWindow();
    if (!window || !QTest::qWaitForWindowActive(window))
        return nullptr;
    return window;
}

// The span travels as an int and is cast back in the test. byName is both the expected grouping
// and the key under which each JSON row holds its group's date.
void TestReportWindow::tableReadsAsTheReport_data()
{
    QTest::addColumn<int>("span");
    QTest::addColumn<QDate>("date");
    QTest::addColumn<QString>("firstColumn");
    QTest::addColumn<QString>("byName");
    // Any day inside the period selects it: Wednesday 9 March gives the week from Monday 7. The
    // Sunday run starts at 23:50 and lasts 20 minutes, so it ends on Monday 14, outside the
    // period.
    QTest::newRow("last week by day, its Sunday run into this week")
        << int(Span::Week) << QDate(2011, 3, 9) << QStringLiteral("Monday 7 March")
        << QStringLiteral("day");
    // 1 March 2011 is a Tuesday, so the first week column begins on Monday 28 February although
    // the period itself begins on the 1st.
    QTest::newRow("a month by week, its first week before the first")
        << int(Span::Month) << QDate(2011, 3, 20) << QStringLiteral("Week of 28 February")
        << QStringLiteral("week");
    QTest::newRow("one day with a run across midnight")
        << int(Span::Day) << QDate(2011, 3, 8) << QStringLiteral("Tuesday 8 March")
        << QStringLiteral("day");
}

// Every cell as the accessibility bridge hands it to a screen reader, against the rows
// --report --format json prints for the same period.
void TestReportWindow::tableReadsAsTheReport()
{
    QFETCH(int, span);
    QFETCH(QDate, date);
    QFETCH(QString, firstColumn);
    QFETCH(QString, byName);
    ReportWindow* window = openReport();
    QVERIFY(window);
    window->showPeriod(Span(span), date);
    const QJsonObject json = reportJson(m_w->dir(), window->period());
    QCOMPARE(json.value(QStringLiteral("by")).toString(), byName);
    // The JSON is asked for with the window's own period, so this checks that the command kept
    // that period's first day as it was given.
    QCOMPARE(json.value(QStringLiteral("from")).toString(),
             window->period().from.toString(Qt::ISODate));

    // The checks go through Qt's accessibility interfaces rather than the model, so the view's
    // part in naming the cells is tested too.
    QAccessibleInterface* table = QAccessible::queryAccessibleInterface(tableOf(window));
    QVERIFY(table && table->tableInterface());
    QAccessibleTableInterface* cells = table->tableInterface();
    QCOMPARE(table->text(QAccessible::Name), QStringLiteral("Report"));
    const int rows = cells->rowCount();
    const int columns = cells->columnCount();
    QCOMPARE(headerName(cells->cellAt(0, 0)->tableCellInterface()->columnHeaderCells()),
             firstColumn);

    // Each cell: "title, column: time", its headers the title and the column.
    QMap<QString, qint64> expected;
    // The expected seconds are keyed by row name and column number, for example "Report|1" for
    // Tuesday in the week row. The JSON has lines only for what was recorded, while the table also
    // has cells in between.
    for (const QJsonValue& row : json.value(QStringLiteral("rows")).toArray()) {
        const QJsonObject r = row.toObject();
        const QDate group = QDate::fromString(r.value(byName).toString(), Qt::ISODate);
        const int column = int(window->table().report().groups().indexOf(group));
        // A group in the JSON that the table has no column for would give -1 and must fail here,
        // not turn into a key nobody looks up.
        QVERIFY(column >= 0);
        const QString title = r.value(QStringLiteral("title")).toString();
        // The JSON leaves an untitled run's title empty, while the table shows a placeholder. The
        // key needs the table's wording, since it is looked up by header name.
        const QString rowName = title.isEmpty() ? QStringLiteral("(untitled)") : title;
        expected.insert(rowName + u'|' + QString::number(column),
                        r.value(QStringLiteral("seconds")).toInteger());
    }
    int timed = 0;
    // Both loops stop one short, because the last row and the last column are totals and have no
    // line of their own in the JSON.
    for (int row = 0; row + 1 < rows; ++row) {
        for (int column = 0; column + 1 < columns; ++column) {
            QAccessibleTableCellInterface* cell = cells->cellAt(row, column)->tableCellInterface();
            const QString rowName = headerName(cell->rowHeaderCells());
            const QString columnName = headerName(cell->columnHeaderCells());
            const QString key = rowName + u'|' + QString::number(column);
            // A cell with no JSON line gets 0 from value() and must then read "no time".
            const qint64 seconds = expected.value(key);
            // Counts the cells that matched a JSON line. Without this, a title missing from the
            // table would go unnoticed, since the loop only visits cells that exist.
            timed += expected.contains(key) ? 1 : 0;
            // For Report on Tuesday the whole name is "Report, Tuesday 8 March: 1 hour 5 minutes".
            QCOMPARE(cells->cellAt(row, column)->text(QAccessible::Name),
                     QStringLiteral("%1, %2: %3")
                         .arg(rowName, columnName, ReportTableModel::spokenDuration(seconds)));
        }
    }
    QCOMPARE(timed, expected.size());
    const qint64 total =
        json.value(QStringLiteral("total")).toObject().value(QStringLiteral("seconds")).toInteger();
    // The corner cell is the total of totals. For last week's 9600 s it reads "Total, Total: 2
    // hours 40 minutes".
    QCOMPARE(cells->cellAt(rows - 1, columns - 1)->text(QAccessible::Name),
             QStringLiteral("Total, Total: ") + ReportTableModel::spokenDuration(total));
}

// A press is either a button's object name or a key sequence that starts with "Alt+". Each row
// starts from the week of Monday 14 March, changes the span if needed, and then makes its presses
// in order.
void TestReportWindow::periodsStep_data()
{
    QTest::addColumn<int>("span");
    QTest::addColumn<QStringList>("presses");
    QTest::addColumn<QDate>("from");
    QTest::addColumn<QDate>("to");
    QTest::newRow("this week by default")
        << int(Span::Week) << QStringList() << QDate(2011, 3, 14) << QDate(2011, 3, 20);
    QTest::newRow("the week before")
        << int(Span::Week) << QStringList{QStringLiteral("previousButton")} << QDate(2011, 3, 7)
        << QDate(2011, 3, 13);
    // Two steps back lead to the week of 28 February. One press must return from there, whatever
    // the distance.
    QTest::newRow("back and back to this one")
        << int(Span::Week)
        << QStringList{QStringLiteral("previousButton"), QStringLiteral("previousButton"),
                       QStringLiteral("thisButton")}
        << QDate(2011, 3, 14) << QDate(2011, 3, 20);
    // A day steps by one day and is not held to the week: Monday 14 goes back to Sunday 13, which
    // lies in the week before.
    QTest::newRow("a day back over the week's start")
        << int(Span::Day) << QStringList{QStringLiteral("previousButton")} << QDate(2011, 3, 13)
        << QDate(2011, 3, 13);
    QTest::newRow("next month, to its last day")
        << int(Span::Month) << QStringList{QStringLiteral("nextButton")} << QDate(2011, 4, 1)
        << QDate(2011, 4, 30);
    QTest::newRow("Alt+Left and Alt+Right step as the buttons do")
        << int(Span::Week)
        << QStringList{QStringLiteral("Alt+Left"), QStringLiteral("Alt+Left"),
                       QStringLiteral("Alt+Right")}
        << QDate(2011, 3, 7) << QDate(2011, 3, 13);
    // Three steps from March pass February and January and end in December of the year before.
    QTest::newRow("a month back over the year's end")
        << int(Span::Month) << QStringList(3, QStringLiteral("previousButton"))
        << QDate(2010, 12, 1) << QDate(2010, 12, 31);
}

void TestReportWindow::periodsStep()
{
    QFETCH(int, span);
    QFETCH(QStringList, presses);
    QFETCH(QDate, from);
    QFETCH(QDate, to);
    ReportWindow* window = openReport();
    QVERIFY(window);
    QCOMPARE(window->span(), Span::Week);
    // The box opens on Week, with Day one entry above it and Month one below, so a single arrow
    // key reaches either. Reordering the entries would break this.
    if (Span(span) != Span::Week) {
        auto* spanBox = window->findChild<QComboBox*>(QStringLiteral("spanBox"));
        spanBox->setFocus();
        QTest::keyClick(spanBox, span == int(Span::Day) ? Qt::Key_Up : Qt::Key_Down);
    }
    QCOMPARE(window->span(), Span(span));
    for (const QString& press : presses) {
        if (press.startsWith(QLatin1String("Alt+")))
            QTest::keySequence(window, QKeySequence(press));
        else
            QTest::mouseClick(button(window, press.toLatin1().constData()), Qt::LeftButton);
    }
    QCOMPARE(window->period().from, from);
    QCOMPARE(window->period().to, to);
    // The window's period and the table's report are separate values; this makes sure the table
    // was refilled and not just the window's dates moved.
    QCOMPARE(window->table().report().period().from, from);
}

void TestReportWindow::oneWindowFromTheCommandBar()
{
    ReportWindow* first = openReport();
    QVERIFY(first);
    // The second request comes from the main window's button while the report is already open. It
    // must lead to the same window, not a second one.
    QTest::mouseClick(m_w->find<QPushButton>(Layout::Main::reportButton), Qt::LeftButton);
    const auto reportWindows = [] {
        int count = 0;
        // topLevelWidgets() lists hidden windows too, so a second report that was made but never
        // shown would still be counted.
        for (QWidget* window : QApplication::topLevelWidgets())
            count += qobject_cast<ReportWindow*>(window) ? 1 : 0;
        return count;
    };
    QCOMPARE(reportWindows(), 1);
    QCOMPARE(m_w->window().reportWindow(), first);
    QVERIFY(first->isVisible());
    QVERIFY(!first->isModal());
    // Closed, and gone, with the main window.
    const QPointer<ReportWindow> open = first;
    m_w->window().closeCommand();
    // The QPointer turns null when the window object is destroyed, so this asks for more than a
    // hidden window. The retry leaves the event loop time for a deferred deletion.
    QTRY_VERIFY(!open);
    QCOMPARE(reportWindows(), 0);
}

void TestReportWindow::aTypedTimeIsOneCorrection_data()
{
    QTest::addColumn<bool>("byDoubleClick");
    QTest::newRow("Enter opens the box") << false;
    QTest::newRow("a double click opens the box") << true;
}

void TestReportWindow::aTypedTimeIsOneCorrection()
{
    QFETCH(bool, byDoubleClick);
    // A timer with the same title and ten minutes of its own runs on today's board, to show that
    // correcting a past day does not reach it by title.
    m_w->day().board().addTimer(QStringLiteral("Report"));
    m_w->day().board().setText(0, &TimerSlot::minutes, QStringLiteral("10"));
    m_w->day().board().finishTimeEdit(0);
    // Taken after the board was edited, so a record that edit may leave is not mistaken for the
    // correction.
    const QList<HistoryRecord> before = historyOf(m_w->day());
    ReportWindow* window = openReport();
    QVERIFY(window);
    QTest::mouseClick(button(window, "previousButton"), Qt::LeftButton);
    QTableView* view = tableOf(window);
    const int row = rowOf(window->table(), QStringLiteral("Report"));
    QVERIFY(row >= 0);
    // Tuesday 8 March had 1:05:00; it should have had 1:30:00.
    const QModelIndex tuesday = window->table().index(row, 1);
    // Column 1 is Tuesday because the week's columns start with Monday at 0.
    QCOMPARE(tuesday.data().toString(), QStringLiteral("1:05:00"));
    view->setFocus();
    view->setCurrentIndex(tuesday);
    if (byDoubleClick) {
        // visualRect() is in the viewport's coordinates, so the mouse events go to the viewport
        // and not to the view itself.
        const QPoint at = view->visualRect(tuesday).center();
        QTest::mouseClick(view->viewport(), Qt::LeftButton, {}, at);
        QTest::mouseDClick(view->viewport(), Qt::LeftButton, {}, at);
    } else {
        QTest::keyClick(view, Qt::Key_Return);
    }
    // The cell editor is a child of the viewport and may appear only after events have run. Typing
    // waits until it also has the focus.
    QTRY_VERIFY(view->viewport()->findChild<QLineEdit*>());
    auto* box = view->viewport()->findChild<QLineEdit*>();
    QTRY_COMPARE(QApplication::focusWidget(), box);
    // The typed text has to replace the old time; without the selection it could be added to
    // "1:05:00".
    box->selectAll();
    QTest::keyClicks(box, QStringLiteral("1:30"));
    QTest::keyClick(box, Qt::Key_Return);

    // The box hands its text over once the event loop is back.
    QTRY_COMPARE(historyOf(m_w->day()).size(), before.size() + 1);
    QList<HistoryRecord> after = historyOf(m_w->day());
    const HistoryRecord added = after.last();
    QCOMPARE(added.kind, HistoryRecord::Kind::Correction);
    QCOMPARE(added.title, QStringLiteral("Report"));
    // The record is dated on the day being corrected, while its start below is the moment of
    // typing.
    QCOMPARE(added.date, QDate(2011, 3, 8));
    // What is stored is the difference, not the new total: 5400 s wanted less 3900 s recorded is
    // 1500 s, or 25 minutes.
    QCOMPARE(added.seconds, qint64(25 * 60));
    QCOMPARE(added.start, m_w->now());
    QCOMPARE(window->table().index(row, 1).data().toString(), QStringLiteral("1:30:00"));
    // Asks the command for a fresh report on each call, so it shows what reached the history and
    // not what the table holds in memory. It gives -1 when Report has no line for that Tuesday.
    const auto tuesdayInReport = [this, window] {
        for (const QJsonValue& r :
             reportJson(m_w->dir(), window->period()).value(QStringLiteral("rows")).toArray()) {
            const QJsonObject o = r.toObject();
            if (o.value(QStringLiteral("day")).toString() == QLatin1String("2011-03-08") &&
                o.value(QStringLiteral("title")).toString() == QLatin1String("Report"))
                return o.value(QStringLiteral("seconds")).toInteger();
        }
        return qint64(-1);
    };
    QCOMPARE(tuesdayInReport(), qint64(5400));
    // The board's timer is today's counting: untouched.
    QCOMPARE(m_w->day().board().slot(0).minutes, QStringLiteral("10"));

    QPushButton* undo = button(window, "undoButton");
    QVERIFY(undo->isEnabled());
    // Undo removes nothing from the history. It adds a second correction of -1500 s, so there are
    // two more records than before and the day is back at 3900 s.
    QTest::mouseClick(undo, Qt::LeftButton);
    after = historyOf(m_w->day());
    QCOMPARE(after.size(), before.size() + 2);
    QCOMPARE(after.last().seconds, qint64(-25 * 60));
    QCOMPARE(after.last().date, QDate(2011, 3, 8));
    QCOMPARE(tuesdayInReport(), qint64(3900));
    QCOMPARE(window->table().index(row, 1).data().toString(), QStringLiteral("1:05:00"));
    // There is one step to take back; after that the button is off until something new is typed.
    QVERIFY(!undo->isEnabled());
}

void TestReportWindow::escapeTypesNothing()
{
    const QList<HistoryRecord> before = historyOf(m_w->day());
    ReportWindow* window = openReport();
    QVERIFY(window);
    QTest::mouseClick(button(window, "previousButton"), Qt::LeftButton);
    QTableView* view = tableOf(window);
    view->setFocus();
    view->setCurrentIndex(window->table().index(0, 1));
    QTest::keyClick(view, Qt::Key_Return);
    QTRY_VERIFY(view->viewport()->findChild<QLineEdit*>());
    auto* box = view->viewport()->findChild<QLineEdit*>();
    QTRY_COMPARE(QApplication::focusWidget(), box);
    QTest::keyClicks(box, QStringLiteral("9:00"));
    QTest::keyClick(box, Qt::Key_Escape);
    // The closed editor may linger as a hidden child until Qt deletes it, so either gone or hidden
    // counts as closed.
    QTRY_VERIFY(!view->viewport()->findChild<QLineEdit*>() ||
                !view->viewport()->findChild<QLineEdit*>()->isVisible());
    // Gives a text handed over late the chance to arrive, so that the comparison below would catch
    // it.
    QCoreApplication::processEvents();
    QCOMPARE(historyOf(m_w->day()), before);
    // The first Escape closed the box only; the window stays.
    QVERIFY(window->isVisible());
}

void TestReportWindow::noCorrectionForADayToCome()
{
    const QList<HistoryRecord> before = historyOf(m_w->day());
    ReportWindow* window = openReport();
    QVERIFY(window);
    const ReportTableModel& table = window->table();
    // Mail has a row this week because of the fixture's 300 s run on Monday morning; without it
    // there would be no cell to test.
    const int mail = rowOf(table, QStringLiteral("Mail"));
    QVERIFY(mail >= 0);
    // Monday is today; Tuesday is still to come, and so are the totals' cells never edited.
    QVERIFY(table.flags(table.index(mail, 0)) & Qt::ItemIsEditable);
    QVERIFY(!(table.flags(table.index(mail, 1)) & Qt::ItemIsEditable));
    // The last column and the last row are sums over other cells, so a time typed there would
    // belong to no single day or title.
    QVERIFY(!(table.flags(table.index(mail, table.columnCount() - 1)) & Qt::ItemIsEditable));
    QVERIFY(!(table.flags(table.index(table.rowCount() - 1, 0)) & Qt::ItemIsEditable));
    QString failure;
    // The same rule holds below the table: the day itself refuses a correction dated tomorrow,
    // gives a reason and leaves the history as it was.
    QVERIFY(
        !m_w->day().recordDayCorrection(QStringLiteral("Mail"), Today.addDays(1), 60, &failure));
    QVERIFY(!failure.isEmpty());
    QCOMPARE(historyOf(m_w->day()), before);
}

void TestReportWindow::copyAndSaveAsCsv()
{
    ReportWindow* window = openReport();
    QVERIFY(window);
    QTest::mouseClick(button(window, "previousButton"), Qt::LeftButton);
    QTest::mouseClick(button(window, "copyButton"), Qt::LeftButton);
    // A run counts wholly on the day it started: Mail's 45 minutes from Tuesday 23:30 are all
    // under "Tue 8", and its 20 minutes from Sunday 23:50 all under "Sun 13". Report's Wednesday
    // is 0:30:00 less the 0:10:00 correction. Days without time are written out as 0:00:00, so
    // each line has the same number of fields.
    QCOMPARE(
        QApplication::clipboard()->text(),
        QStringLiteral(
            "Title\tMon 7\tTue 8\tWed 9\tThu 10\tFri 11\tSat 12\tSun 13\tTotal\n"
            "Report\t0:00:00\t1:05:00\t0:20:00\t0:00:00\t0:00:00\t0:00:00\t0:00:00\t1:25:00\n"
            "Mail\t0:00:00\t0:45:00\t0:00:00\t0:00:00\t0:00:00\t0:00:00\t0:20:00\t1:05:00\n"
            "(untitled)\t0:00:00\t0:00:00\t0:00:00\t0:10:00\t0:00:00\t0:00:00\t0:00:00\t0:"
            "10:00\n"
            "Total\t0:00:00\t1:50:00\t0:20:00\t0:10:00\t0:00:00\t0:00:00\t0:20:00\t2:40:00\n"));

    QTemporaryDir out;
    QVERIFY(out.isValid());
    const QString path = out.filePath(QStringLiteral("week.csv"));
    QString error;
    QVERIFY2(window->saveCsv(path, &error), qPrintable(error));
    const QByteArray saved = TestFiles::read(path);
    // Compared with line endings included, so the file must keep the command's CRLF as it is.
    QCOMPARE(QString::fromUtf8(saved), reportCsv(m_w->dir(), window->period()));
    // Unlike the copied table, the CSV has one line for a day and title with time on it, which is
    // why it begins with Tuesday and not with an empty Monday.
    QVERIFY(saved.startsWith("day,title,seconds,time\r\n2011-03-08,Report,3900,1:05:00\r\n"));
    // A folder in the way: nothing written, and the reason.
    QVERIFY(!window->saveCsv(out.path(), &error));
    QVERIFY(!error.isEmpty());
}

void TestReportWindow::followsTheBoardOnlyWhileShown()
{
    TimerBoard& board = m_w->day().board();
    const int slot = board.addTimer(QStringLiteral("Design"));
    ReportWindow* window = openReport();
    QVERIFY(window);
    // The spy is set up after the window is open, so the first fill is not counted. A model reset
    // stands for one rereading of the history.
    QSignalSpy reads(&window->table(), &QAbstractItemModel::modelReset);
    board.toggleRun(slot);
    // The clock moves before each tick, so the timer sees 30 steps of one second without the test
    // having to wait.
    for (int i = 0; i < 30; ++i) {
        m_w->setTime(m_w->now().time().addSecs(1));
        board.tick(slot);
    }
    QCoreApplication::processEvents();
    QCOMPARE(reads.size(), 0); // never at a tick
    board.toggleRun(slot);
    // Stopping the run is what brings the new time into the report, and it must cost a single
    // refresh. That comes through the event loop, hence the retry.
    QTRY_COMPARE(reads.size(), 1);
    const int row = rowOf(window->table(), QStringLiteral("Design"));
    QVERIFY(row >= 0);
    // Column 0 is today, as the window opens on the current week and that starts on Monday 14.
    QCOMPARE(window->table().seconds(row, 0), qint64(30));

    window->hide();
    reads.clear();
    board.toggleRun(slot);
    m_w->setTime(m_w->now().time().addSecs(1));
    board.tick(slot);
    board.toggleRun(slot);
    // A refresh would be due at the loop's next turn.
    QCoreApplication::processEvents();
    QCoreApplication::processEvents();
    QCOMPARE(reads.size(), 0); // nothing while hidden
    window->show();
    // Showing the window again catches up on what it missed: 30 s from before plus 1 s while
    // hidden. The row number is used again, so the refresh must leave Design in its place.
    QTRY_COMPARE(window->table().seconds(row, 0), qint64(31));
}

void TestReportWindow::printsOnePage()
{
    const QString pdftoppm = QStandardPaths::findExecutable(QStringLiteral("pdftoppm"));
    const QString pdfinfo = QStandardPaths::findExecutable(QStringLiteral("pdfinfo"));
    // Both tools come from outside Qt, so their absence skips the test and does not fail it.
    if (pdftoppm.isEmpty() || pdfinfo.isEmpty())
        QSKIP("pdftoppm and pdfinfo (poppler-utils) are needed to read the printout back");
    ReportWindow* window = openReport();
    QVERIFY(window);
    QTest::mouseClick(button(window, "previousButton"), Qt::LeftButton);
    QTemporaryDir out;
    QVERIFY(out.isValid());
    const QString pdf = out.filePath(QStringLiteral("report.pdf"));
    QPrinter printer(QPrinter::HighResolution);
    printer.setOutputFormat(QPrinter::PdfFormat);
    printer.setOutputFileName(pdf);
    QVERIFY(window->print(printer));

    QProcess info;
    info.start(pdfinfo, {pdf});
    QVERIFY(info.waitForFinished(30000));
    // The multiline option lets ^ and $ match at line ends inside pdfinfo's output. The $ matters:
    // without it "Pages: 12" would pass as well.
    QVERIFY(QString::fromUtf8(info.readAllStandardOutput())
                .contains(QRegularExpression(QStringLiteral("^Pages:\\s+1$"),
                                             QRegularExpression::MultilineOption)));
    QProcess render;
    // With -singlefile, pdftoppm adds no page number to the name, so the result is page.png. A low
    // resolution is enough, as pixels are only counted.
    render.start(pdftoppm,
                 {QStringLiteral("-png"), QStringLiteral("-r"), QStringLiteral("50"),
                  QStringLiteral("-singlefile"), pdf, out.filePath(QStringLiteral("page"))});
    QVERIFY(render.waitForFinished(30000));
    const QImage page(out.filePath(QStringLiteral("page.png")));
    QVERIFY(!page.isNull());
    // The chart in the upper half and the table in the lower, both with ink on them.
    int inkAbove = 0;
    int inkBelow = 0;
    for (int y = 0; y < page.height(); ++y) {
        for (int x = 0; x < page.width(); ++x) {
            // White paper has a grey value of 255; below 200 counts as ink. The conditional picks
            // which of the two counters goes up.
            if (qGray(page.pixel(x, y)) < 200)
                ++(y < page.height() / 2 ? inkAbove : inkBelow);
        }
    }
    QVERIFY2(inkAbove > 200 && inkBelow > 200,
             qPrintable(QStringLiteral("%1 above, %2 below").arg(inkAbove).arg(inkBelow)));
}

void TestReportWindow::printWithoutPrinter()
{
    // With a default printer present the button would not lead to the message this test waits for.
    if (!QPrinterInfo::defaultPrinter().isNull())
        QSKIP("a default printer is installed here");
    ReportWindow* window = openReport();
    QVERIFY(window);
    // The answerer has to exist before the click, because a modal message box would otherwise wait
    // for someone to press OK.
    MessageBoxAnswerer answerer(QMessageBox::Ok);
    QTest::mouseClick(button(window, "printButton"), Qt::LeftButton);
    QTRY_COMPARE(answerer.boxes().size(), 1);
    QVERIFY(answerer.boxes().first().text.contains(QStringLiteral("no printer")));
    QVERIFY(window->isVisible());
}

void TestReportWindow::typedTimes_data()
{
    QTest::addColumn<QString>("typed");
    QTest::addColumn<qint64>("seconds");
    // Two fields are hours and minutes, not minutes and seconds: 1:30 is 90 minutes, or 5400 s.
    // Seconds need a third field, as in 1:05:30 = 3600 + 300 + 30.
    QTest::newRow("hours and minutes") << QStringLiteral("1:30") << qint64(5400);
    QTest::newRow("hours, minutes and seconds") << QStringLiteral("1:05:30") << qint64(3930);
    QTest::newRow("a number is minutes") << QStringLiteral("45") << qint64(2700);
    // A typed zero is a valid time, so a day can be corrected down to nothing. Empty text, in the
    // last row, is refused instead.
    QTest::newRow("nothing at all is nothing") << QStringLiteral("0:00") << qint64(0);
    QTest::newRow("spaces around") << QStringLiteral(" 2:00 ") << qint64(7200);
    QTest::newRow("sixty minutes is no minute count") << QStringLiteral("1:60") << qint64(-1);
    QTest::newRow("a negative time") << QStringLiteral("-5") << qint64(-1);
    QTest::newRow("words") << QStringLiteral("an hour") << qint64(-1);
    QTest::newRow("empty") << QString() << qint64(-1);
}

void TestReportWindow::typedTimes()
{
    QFETCH(QString, typed);
    QFETCH(qint64, seconds);
    const std::optional<qint64> read = ReportTableModel::typedSeconds(typed);
    // -1 stands for text that was refused. It cannot be confused with a time that was read, since
    // negative times are refused too.
    QCOMPARE(read.value_or(-1), seconds);
}

void TestReportWindow::spokenTimes_data()
{
    QTest::addColumn<qint64>("seconds");
    QTest::addColumn<QString>("spoken");
    // Units that are zero are left out: 3900 s has no "0 seconds", and 7200 s is just "2 hours".
    // Each unit takes its singular at one.
    QTest::newRow("an hour and five minutes") << qint64(3900) << QStringLiteral("1 hour 5 minutes");
    QTest::newRow("one of each") << qint64(3661) << QStringLiteral("1 hour 1 minute 1 second");
    QTest::newRow("hours only") << qint64(7200) << QStringLiteral("2 hours");
    QTest::newRow("nothing") << qint64(0) << QStringLiteral("no time");
    // Corrections can make a sum negative, so the sign is spoken as a word in front of the amount.
    QTest::newRow("taken off") << qint64(-600) << QStringLiteral("minus 10 minutes");
}

void TestReportWindow::spokenTimes()
{
    QFETCH(qint64, seconds);
    QFETCH(QString, spoken);
    QCOMPARE(ReportTableModel::spokenDuration(seconds), spoken);
}

void TestReportWindow::speaksTheUsersLanguage_data()
{
    QTest::addColumn<QString>("language");
    QTest::addColumn<int>("span");
    QTest::addColumn<QDate>("date");
    QTest::addColumn<QDate>("from");
    QTest::addColumn<QString>("firstColumn");
    QTest::addColumn<QString>("spokenColumn");
    QTest::addColumn<QString>("undo");
    QTest::newRow("English, a week from Monday")
        << QStringLiteral("en_GB") << int(Span::Week) << QDate(2011, 3, 9) << QDate(2011, 3, 7)
        << QStringLiteral("Mon 7") << QStringLiteral("Monday 7 March") << QStringLiteral("Undo");
    // The same Wednesday as in the row above, but the US week starts a day earlier, so both the
    // period and the first column move to Sunday 6 March.
    QTest::newRow("US English, a week from Sunday")
        << QStringLiteral("en_US") << int(Span::Week) << QDate(2011, 3, 9) << QDate(2011, 3, 6)
        << QStringLiteral("Sun 6") << QStringLiteral("Sunday 6 March") << QStringLiteral("Undo");
    QTest::newRow("English, a month")
        << QStringLiteral("en_GB") << int(Span::Month) << QDate(2011, 3, 20) << QDate(2011, 3, 1)
        << QStringLiteral("Week of 28 Feb") << QStringLiteral("Week of 28 February")
        << QStringLiteral("Undo");
    QTest::newRow("German, a month")
        << QStringLiteral("de_DE") << int(Span::Month) << QDate(2011, 3, 20) << QDate(2011, 3, 1)
        << QStringLiteral("Woche vom 28. Feb.") << QStringLiteral("Woche vom 28. Februar")
        << QStringLiteral("Rückgängig");
    // The fixture has no records in May. The columns must come from the period alone, and the
    // headings must still fit when there are no times to widen the table.
    QTest::newRow("German, an empty week")
        << QStringLiteral("de_DE") << int(Span::Week) << QDate(2011, 5, 10) << QDate(2011, 5, 9)
        << QStringLiteral("Mo. 9") << QStringLiteral("Montag, 9. Mai")
        << QStringLiteral("Rückgängig");
}

// Words from the translation, day and month names from the locale, the week's first day
// from it too.
void TestReportWindow::speaksTheUsersLanguage()
{
    QFETCH(QString, language);
    QFETCH(int, span);
    QFETCH(QDate, date);
    QFETCH(QDate, from);
    QFETCH(QString, firstColumn);
    QFETCH(QString, spokenColumn);
    QFETCH(QString, undo);
    // Holds the default locale as it was. It is declared before the guard that refers to it, so it
    // is still alive when the guard runs.
    const QLocale before;
    QLocale::setDefault(QLocale(language));
    // Puts the locale back on the early return of a failed check too. Other tests compare English
    // names and weeks from Monday, and would otherwise fail after a German row.
    const auto restore = qScopeGuard([&before] { QLocale::setDefault(before); });
    // The translation is looked up by a hyphenated name, so "de_DE" becomes "de-DE". The object
    // stays in scope for the whole test and is made before the report is opened, so the window is
    // built with its words.
    const Translations translations({QString(language).replace(u'_', u'-')});
    ReportWindow* window = openReport();
    QVERIFY(window);
    window->showPeriod(Span(span), date);
    QCOMPARE(window->period().from, from);
    const ReportTableModel& table = window->table();
    // The heading on screen is short and the one for screen readers is spelled out; they are two
    // roles of the same header section.
    QCOMPARE(table.headerData(0, Qt::Horizontal, Qt::DisplayRole).toString(), firstColumn);
    QCOMPARE(table.headerData(0, Qt::Horizontal, Qt::AccessibleTextRole).toString(), spokenColumn);
    QCOMPARE(button(window, "undoButton")->text(), undo);
    // Every column heading shows whole in its column.
    QTableView* view = tableOf(window);
    for (int column = 0; column < table.columnCount(); ++column) {
        const QString heading =
            table.headerData(column, Qt::Horizontal, Qt::DisplayRole).toString();
        // The measure is the text's width in the header's own font. The loop takes in the totals
        // column, whose heading is translated as well.
        QVERIFY2(view->horizontalHeader()->sectionSize(column) >=
                     view->horizontalHeader()->fontMetrics().horizontalAdvance(heading),
                 qPrintable(heading));
    }
    Screenshots::save(window->grab(), QStringLiteral("report-") + Screenshots::currentName());
}

// Makes the main function with the application object the widgets need. The moc file is included
// below because the Q_OBJECT class is declared in this source file and not in a header.
QTEST_MAIN(TestReportWindow)
#include "test_reportwindow.moc"
