#include "app/ReportCommand.h"

#include <QTest>

using Grouping = HistoryReport::Grouping;

// Which days --report covers for the dates given on its command line.
class TestReportCommand : public QObject
{
    Q_OBJECT

private slots:
    void period_data();
    void period();
    void dates_data();
    void dates();
};

void TestReportCommand::period_data()
{
    QTest::addColumn<QString>("from");
    QTest::addColumn<QString>("to");
    QTest::addColumn<int>("by");
    QTest::addColumn<int>("firstDay");
    QTest::addColumn<QString>("covered"); // "from..to", or "error"

    const int day = int(Grouping::Day);
    // Today is Friday 2026-12-25.
    QTest::newRow("nothing given: this week, from Monday")
        << ""
        << "" << day << int(Qt::Monday) << "2026-12-21..2026-12-27";
    QTest::newRow("nothing given: this week, from Sunday")
        << ""
        << "" << day << int(Qt::Sunday) << "2026-12-20..2026-12-26";
    QTest::newRow("by month: this month")
        << ""
        << "" << int(Grouping::Month) << int(Qt::Monday) << "2026-12-01..2026-12-31";
    QTest::newRow("by title: this week")
        << ""
        << "" << int(Grouping::Title) << int(Qt::Monday) << "2026-12-21..2026-12-27";
    QTest::newRow("only --from: up to today")
        << "2026-12-01"
        << "" << day << int(Qt::Monday) << "2026-12-01..2026-12-25";
    QTest::newRow("only --from, after today: that day")
        << "2027-01-04"
        << "" << day << int(Qt::Monday) << "2027-01-04..2027-01-04";
    QTest::newRow("only --to: from the start of its week")
        << ""
        << "2026-12-03" << day << int(Qt::Monday) << "2026-11-30..2026-12-03";
    QTest::newRow("only --to, by month: from the first")
        << ""
        << "2026-02-14" << int(Grouping::Month) << int(Qt::Monday) << "2026-02-01..2026-02-14";
    QTest::newRow("both") << "2026-01-01"
                          << "2026-12-31" << day << int(Qt::Monday) << "2026-01-01..2026-12-31";
    QTest::newRow("one day") << "2026-12-24"
                             << "2026-12-24" << day << int(Qt::Monday) << "2026-12-24..2026-12-24";
    QTest::newRow("ends before it starts") << "2026-12-24"
                                           << "2026-12-23" << day << int(Qt::Monday) << "error";
}

void TestReportCommand::period()
{
    QFETCH(QString, from);
    QFETCH(QString, to);
    QFETCH(int, by);
    QFETCH(int, firstDay);
    QFETCH(QString, covered);
    ReportCommand::Request request;
    if (!from.isEmpty())
        request.from = ReportCommand::dateFrom(from);
    if (!to.isEmpty())
        request.to = ReportCommand::dateFrom(to);
    request.by = Grouping(by);
    QString error;
    const std::optional<HistoryReport::Period> period =
        ReportCommand::period(request, QDate(2026, 12, 25), Qt::DayOfWeek(firstDay), &error);
    if (covered == QLatin1String("error")) {
        QVERIFY(!period);
        QVERIFY(error.contains(from) && error.contains(to));
        return;
    }
    QVERIFY2(period, qPrintable(error));
    QCOMPARE(period->from.toString(Qt::ISODate) + QStringLiteral("..") +
                 period->to.toString(Qt::ISODate),
             covered);
    QCOMPARE(period->by, Grouping(by));
    QCOMPARE(int(period->firstDayOfWeek), firstDay);
}

void TestReportCommand::dates_data()
{
    QTest::addColumn<QString>("text");
    QTest::addColumn<QDate>("date");
    QTest::newRow("ISO date") << "2026-12-21" << QDate(2026, 12, 21);
    QTest::newRow("leap day") << "2028-02-29" << QDate(2028, 2, 29);
    QTest::newRow("no leap day") << "2026-02-29" << QDate();
    QTest::newRow("a date and time") << "2026-12-21T10:00" << QDate();
    QTest::newRow("day first") << "21-12-2026" << QDate();
    QTest::newRow("short") << "2026-1-2" << QDate();
    QTest::newRow("words") << "yesterday" << QDate();
    QTest::newRow("empty") << "" << QDate();
}

void TestReportCommand::dates()
{
    QFETCH(QString, text);
    QFETCH(QDate, date);
    QCOMPARE(ReportCommand::dateFrom(text).value_or(QDate()), date);
}

QTEST_GUILESS_MAIN(TestReportCommand)
#include "test_reportcommand.moc"
