// SPDX-License-Identifier: GPL-3.0-or-later
// SPDX-FileCopyrightText: 2026 The Tallywick developers

#include "app/commands/CommandLine.h"
#include "app/commands/ReportCommand.h"

#include <QTemporaryDir>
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
    void commandLine_data();
    void commandLine();
    void channelRefusesMalformedReports_data();
    void channelRefusesMalformedReports();
    void aChartTooWideToReadIsRefused_data();
    void aChartTooWideToReadIsRefused();
};

void TestReportCommand::period_data()
{
    // Qt Test turns plain literals into QString when they are streamed into a row, so the rows
    // need no QStringLiteral. An empty text means that the option was not given.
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
    // The same Friday falls into a week that starts and ends a day earlier when weeks begin on
    // Sunday.
    QTest::newRow("nothing given: this week, from Sunday")
        << ""
        << "" << day << int(Qt::Sunday) << "2026-12-20..2026-12-26";
    // Grouping by month widens the default period from the week to the whole month.
    QTest::newRow("by month: this month")
        << ""
        << "" << int(Grouping::Month) << int(Qt::Monday) << "2026-12-01..2026-12-31";
    // Titles have no length in days, so the default stays the week as it does by day.
    QTest::newRow("by title: this week")
        << ""
        << "" << int(Grouping::Title) << int(Qt::Monday) << "2026-12-21..2026-12-27";
    // Ends on the 25th, not at the end of the current week or month.
    QTest::newRow("only --from: up to today")
        << "2026-12-01"
        << "" << day << int(Qt::Monday) << "2026-12-01..2026-12-25";
    // Ending today would put the end before the start, so the period shrinks to the one day asked
    // for.
    QTest::newRow("only --from, after today: that day")
        << "2027-01-04"
        << "" << day << int(Qt::Monday) << "2027-01-04..2027-01-04";
    // 3 December 2026 is a Thursday and its Monday is still in November: the start follows the
    // week of --to across the month's edge.
    QTest::newRow("only --to: from the start of its week")
        << ""
        << "2026-12-03" << day << int(Qt::Monday) << "2026-11-30..2026-12-03";
    // The start comes from the month of --to, not from the month of today.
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
    ControlRequest request;
    // An option that was not given stays unset, which is what makes ReportCommand::period choose a
    // default for it.
    if (!from.isEmpty())
        request.from = ControlRequest::dateFrom(from);
    if (!to.isEmpty())
        request.to = ControlRequest::dateFrom(to);
    request.by = Grouping(by);
    QString error;
    // Today is handed in as a fixed date, so the expected periods do not depend on the day the
    // test runs.
    const std::optional<HistoryReport::Period> period =
        ReportCommand::period(request, QDate(2026, 12, 25), Qt::DayOfWeek(firstDay), &error);
    // A refused period comes back empty, and its message must name both dates so that the user can
    // see which one is off.
    if (covered == QLatin1String("error")) {
        QVERIFY(!period);
        QVERIFY(error.contains(from) && error.contains(to));
        return;
    }
    QVERIFY2(period, qPrintable(error));
    // Compared as text, so a failure shows both periods in a readable form.
    QCOMPARE(period->from.toString(Qt::ISODate) + QStringLiteral("..") +
                 period->to.toString(Qt::ISODate),
             covered);
    // Grouping and first day of the week must come through unchanged, also where they helped to
    // choose the dates.
    QCOMPARE(period->by, Grouping(by));
    QCOMPARE(int(period->firstDayOfWeek), firstDay);
}

void TestReportCommand::dates_data()
{
    QTest::addColumn<QString>("text");
    QTest::addColumn<QDate>("date");
    // An invalid QDate() in the second column stands for a text that has to be refused.
    QTest::newRow("ISO date") << "2026-12-21" << QDate(2026, 12, 21);
    QTest::newRow("leap day") << "2028-02-29" << QDate(2028, 2, 29);
    QTest::newRow("no leap day") << "2026-02-29" << QDate();
    // A valid date at the start is not enough: the whole text has to be the date.
    QTest::newRow("a date and time") << "2026-12-21T10:00" << QDate();
    QTest::newRow("day first") << "21-12-2026" << QDate();
    // Month and day need both digits, so 2026-01-02 is the only way to write this one.
    QTest::newRow("short") << "2026-1-2" << QDate();
    QTest::newRow("words") << "yesterday" << QDate();
    QTest::newRow("empty") << "" << QDate();
}

void TestReportCommand::dates()
{
    QFETCH(QString, text);
    QFETCH(QDate, date);
    // dateFrom returns an optional; value_or turns a refusal into the invalid date that the rows
    // use for it.
    QCOMPARE(ControlRequest::dateFrom(text).value_or(QDate()), date);
}

void TestReportCommand::commandLine_data()
{
    QTest::addColumn<QStringList>("arguments");
    // "from to by format" as read, or the start of the usage error.
    QTest::addColumn<QString>("read");

    // The defaults: no dates, grouped by day, as text. A dash stands for a date that was not
    // given.
    QTest::newRow("nothing but --report") << QStringList{"--report"} << "- - day text";
    // Mixes the two ways to give a value, "--from X" and "--to=X".
    QTest::newRow("all of it") << QStringList{"--report", "--from", "2026-12-01", "--to=2026-12-31",
                                              "--by",     "month",  "--format",   "svg"}
                               << "2026-12-01 2026-12-31 month svg";
    // The options come before --report here, so they cannot be judged until the whole line has
    // been read.
    QTest::newRow("by title as CSV")
        << QStringList{"--by=title", "--format", "csv", "--report"} << "- - title csv";
    QTest::newRow("json") << QStringList{"--report", "--format", "json", "--from", "2026-02-28"}
                          << "2026-02-28 - day json";
    QTest::newRow("a period that ends before it starts")
        << QStringList{"--report", "--from", "2026-12-24", "--to", "2026-12-23"}
        << "error: The period ends (2026-12-23) before it starts (2026-12-24).";
    QTest::newRow("not a date") << QStringList{"--report", "--from", "last week"}
                                << "error: --from takes a date as 2026-12-21, not 'last week'.";
    QTest::newRow("an unknown grouping")
        << QStringList{"--report", "--by", "year"} << "error: Unknown --by 'year'";
    QTest::newRow("--from twice") << QStringList{"--report", "--from", "2026-12-01", "--from",
                                                 "2026-12-02"}
                                  << "error: --from is given more than once.";
    // The option is valid by itself but belongs to another command, and the message says which.
    QTest::newRow("--to without --report")
        << QStringList{"--list", "--to", "2026-12-01"} << "error: --to goes with --report.";
    QTest::newRow("--by alone") << QStringList{"--by", "day"} << "error: --by goes with --report.";
    // The format exists for --report, so it has to be checked against the command and not just
    // against a list of known names.
    QTest::newRow("svg is no form of --list")
        << QStringList{"--list", "--format", "svg"}
        << "error: Unknown --list --format 'svg': use text, csv or json.";
    QTest::newRow("--report and another command")
        << QStringList{"--report", "--stop-all"} << "error: Give one command at a time";
    QTest::newRow("--report takes no value")
        << QStringList{"--report=week"} << "error: Unexpected value after '--report=week'.";
}

void TestReportCommand::commandLine()
{
    QFETCH(QStringList, arguments);
    QFETCH(QString, read);
    // The program's name goes first, as it does in the arguments of a real process.
    const CommandLine line(QStringList{QStringLiteral("tallywick")} + arguments);
    if (read.startsWith(QLatin1String("error: "))) {
        QCOMPARE(line.action(), CommandLine::Action::UsageError);
        // mid(7) takes off "error: ". Only the beginning is compared, so a row may stop early, as
        // "Unknown --by 'year'" does, and leave the rest of the message free.
        QVERIFY2(line.errorText().startsWith(read.mid(7)), qPrintable(line.errorText()));
        return;
    }
    QCOMPARE(line.action(), CommandLine::Action::Control);
    const ControlRequest& r = line.request();
    QCOMPARE(r.command, ControlRequest::Command::Report);
    // A report has to be available while no board is running.
    QVERIFY(!r.needsRunningBoard());
    const auto dateText = [](const std::optional<QDate>& date) {
        return date ? date->toString(Qt::ISODate) : QStringLiteral("-");
    };
    // Indexed by the number of the format, so the order must be that of ControlRequest::Format. A
    // format missing here gives an empty word and fails the comparison.
    const QStringList formats{"text", "csv", "json", "svg"};
    QCOMPARE(QStringLiteral("%1 %2 %3 %4")
                 .arg(dateText(r.from), dateText(r.to), HistoryReport::groupingName(r.by),
                      formats.value(int(r.format))),
             read);

    // The same request reaches the board over the channel.
    const std::optional<ControlRequest> sent = ControlRequest::fromLine(r.toLine().trimmed());
    // trimmed() takes off surrounding whitespace such as a line end before the line is parsed
    // again. The fields are then compared one by one, so a new field in ControlRequest needs a
    // comparison of its own here.
    QVERIFY(sent);
    QCOMPARE(sent->command, r.command);
    QCOMPARE(sent->from, r.from);
    QCOMPARE(sent->to, r.to);
    QCOMPARE(sent->by, r.by);
    QCOMPARE(sent->format, r.format);
}

void TestReportCommand::channelRefusesMalformedReports_data()
{
    QTest::addColumn<QByteArray>("line");
    QTest::addColumn<bool>("accepted");
    // The dates, the grouping and the format may all be left out.
    QTest::newRow("the least") << QByteArray(R"({"command":"report"})") << true;
    QTest::newRow("everything")
        << QByteArray(
               R"({"command":"report","from":"2026-12-01","to":"2026-12-31","by":"week","format":"svg"})")
        << true;
    QTest::newRow("an unknown grouping")
        << QByteArray(R"({"command":"report","by":"year"})") << false;
    // Well-formed JSON with the right type, but there is no month 13.
    QTest::newRow("not a date") << QByteArray(R"({"command":"report","from":"2026-13-01"})")
                                << false;
    // The digits would make a date, yet only a string is taken.
    QTest::newRow("a date as a number")
        << QByteArray(R"({"command":"report","to":20261201})") << false;
    // The same rules as on the command line have to hold here, since a line on the channel need
    // not come from CommandLine.
    QTest::newRow("a chart of the list")
        << QByteArray(R"({"command":"list","format":"svg"})") << false;
    QTest::newRow("a period for the list")
        << QByteArray(R"({"command":"list","from":"2026-12-01"})") << false;
    // An unknown field makes the whole request fail instead of being ignored.
    QTest::newRow("a field too many") << QByteArray(R"({"command":"report","title":"x"})") << false;
}

void TestReportCommand::channelRefusesMalformedReports()
{
    QFETCH(QByteArray, line);
    QFETCH(bool, accepted);
    // Only acceptance is checked here; that the values arrive intact is covered by commandLine().
    QCOMPARE(ControlRequest::fromLine(line).has_value(), accepted);
}

void TestReportCommand::aChartTooWideToReadIsRefused_data()
{
    QTest::addColumn<QDate>("from");
    QTest::addColumn<QDate>("to");
    QTest::addColumn<int>("by");
    QTest::addColumn<bool>("drawn");
    // 365 bars are still drawn.
    QTest::newRow("a year by day")
        << QDate(2026, 1, 1) << QDate(2026, 12, 31) << int(Grouping::Day) << true;
    // More than 3.6 million days, each of which would need its own place on the axis.
    QTest::newRow("the whole calendar by day")
        << QDate(1, 1, 1) << QDate(9999, 12, 31) << int(Grouping::Day) << false;
    // 523 weeks, counting the ones cut off at both ends: more bars than the year by day above, and
    // still accepted.
    QTest::newRow("ten years by week")
        << QDate(2017, 1, 1) << QDate(2026, 12, 31) << int(Grouping::Week) << true;
    QTest::newRow("the whole calendar by week")
        << QDate(1, 1, 1) << QDate(9999, 12, 31) << int(Grouping::Week) << false;
    // Even the coarsest grouping by time is too much here: 9999 years make 119988 months.
    QTest::newRow("the whole calendar by month")
        << QDate(1, 1, 1) << QDate(9999, 12, 31) << int(Grouping::Month) << false;
    // The width depends on the number of titles and not on the days, so the same period is
    // accepted.
    QTest::newRow("the whole calendar by title")
        << QDate(1, 1, 1) << QDate(9999, 12, 31) << int(Grouping::Title) << true;
}

// Said at once, before the history is read, and never a gigabyte of SVG.
void TestReportCommand::aChartTooWideToReadIsRefused()
{
    QFETCH(QDate, from);
    QFETCH(QDate, to);
    QFETCH(int, by);
    QFETCH(bool, drawn);
    // The directory is empty, so a refusal can only come from the period itself and not from the
    // amount of history.
    QTemporaryDir dir;
    QVERIFY(dir.isValid());
    const HistoryReport::Period period{from, to, Grouping(by), Qt::Monday};
    QString output;
    QString error;
    // The result of write() must agree with the row: true with a chart in output, false with a
    // message in error.
    QCOMPARE(
        ReportCommand::write(period, ControlRequest::Format::Svg, dir.path(), {}, &output, &error),
        drawn);
    if (drawn) {
        QVERIFY(output.startsWith(QStringLiteral("<?xml")));
        return;
    }
    // A refusal must not leave part of a chart behind.
    QVERIFY(output.isEmpty());
    // The message has to name --by, as a coarser grouping is a way to get a chart after all.
    QVERIFY2(error.contains(QStringLiteral("too wide")) && error.contains(QStringLiteral("--by")),
             qPrintable(error));
}

// Only a core application is created, so writing a report as SVG has to work without a GUI
// application.
QTEST_GUILESS_MAIN(TestReportCommand)
#include "test_reportcommand.moc"
