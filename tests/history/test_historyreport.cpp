// SPDX-License-Identifier: GPL-3.0-or-later
// SPDX-FileCopyrightText: 2026 The Tallywick developers

#include "HistoryRecords.h"
#include "history/HistoryReport.h"
#include "history/ReportOutput.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QRegularExpression>
#include <QTest>

using namespace HistoryRecords;
using Grouping = HistoryReport::Grouping;

namespace {

// "run 2026-12-21 23:30:00 3600 Report" or "correction 2026-12-22 08:00:00 -600 Report";
// the title is the rest of the line and may be empty.
HistoryRecord parsed(const QString& line)
{
    // Empty parts are kept, so a line that ends in a space, such as "run 2026-12-21 09:00:00 60 ",
    // has an empty fifth part and gives an empty title. Nothing is checked: a line needs at least
    // its kind, date, time and seconds.
    const QStringList parts = line.split(u' ');
    const QString when = parts[1] + u' ' + parts[2];
    const qint64 seconds = parts[3].toLongLong();
    // Puts a title with spaces together again, as the split cut it into several parts.
    const QString title = parts.mid(4).join(u' ');
    // Any first word other than "run" makes a correction.
    return parts[0] == QLatin1String("run") ? run(when, seconds, title)
                                            : correction(when, seconds, title);
}

// Adds the lines in the order given and leaves out none; dropping what lies outside the period is
// left to the report, which is what the tests look at.
HistoryReport reportOf(const QStringList& history, const HistoryReport::Period& period)
{
    HistoryReport report(period);
    for (const QString& line : history)
        report.add(parsed(line));
    return report;
}

HistoryReport::Period week(Grouping by = Grouping::Day)
{
    // A Monday and the Sunday after it, both counted in the period.
    return {QDate(2026, 12, 21), QDate(2026, 12, 27), by, Qt::Monday};
}

} // namespace

// Checks the totals and their text, CSV and JSON forms in memory, without a history file or the
// program. Records come from short lines through parsed(), go into a HistoryReport with a fixed
// period, and are read back as rows, as a total or through ReportOutput. All dates are fixed, so
// no result depends on the day the test is run.
class TestHistoryReport : public QObject
{
    Q_OBJECT

private slots:
    // Qt Test calls a function ending in _data first, to fill the table, and then the test of the
    // same name once for each row.
    void totals_data();
    void totals();
    void thisWeek_data();
    void thisWeek();
    void durationText_data();
    void durationText();
    void textIsAnAlignedTable();
    void textEscapesTitles_data();
    void textEscapesTitles();
    void csvAndJsonGiveSecondsAndTime();
};

void TestHistoryReport::totals_data()
{
    QTest::addColumn<QStringList>("history");
    QTest::addColumn<QDate>("from");
    QTest::addColumn<QDate>("to");
    // The grouping and the first weekday travel through the table as plain numbers; totals() casts
    // them back.
    QTest::addColumn<int>("by");
    QTest::addColumn<int>("firstDay");
    QTest::addColumn<QStringList>("rows"); // group|title|seconds
    QTest::addColumn<qint64>("total");

    const QDate mon(2026, 12, 21);
    const QDate sun(2026, 12, 27);
    const int day = int(Grouping::Day);
    // Hides the week() helper within this function.
    const int week = int(Grouping::Week);
    // The run lasts until 00:30 on the 22nd, yet all 3600 seconds belong to the 21st; nothing is
    // split at midnight.
    QTest::newRow("a run across midnight counts on the day it started")
        << QStringList{QStringLiteral("run 2026-12-21 23:30:00 3600 Report")} << mon << sun << day
        << int(Qt::Monday) << QStringList{QStringLiteral("2026-12-21|Report|3600")} << qint64(3600);
    // One second either side of each end. The four lengths differ, so the total of 11 + 13 = 24
    // shows which two runs were counted.
    QTest::newRow("the period's ends are in it, the days around it are not")
        << QStringList{QStringLiteral("run 2026-12-20 23:59:59 7 Before"),
                       QStringLiteral("run 2026-12-21 00:00:00 11 First"),
                       QStringLiteral("run 2026-12-27 23:59:59 13 Last"),
                       QStringLiteral("run 2026-12-28 00:00:00 17 After")}
        << mon << sun << day << int(Qt::Monday)
        << QStringList{QStringLiteral("2026-12-21|First|11"), QStringLiteral("2026-12-27|Last|13")}
        << qint64(24);
    // The period begins on Monday the 14th, so the 20th closes its first week and the 21st opens
    // the second. A week is named by its first day.
    QTest::newRow("weeks from Monday: Sunday the 20th ends the week before")
        << QStringList{QStringLiteral("run 2026-12-20 10:00:00 100 Report"),
                       QStringLiteral("run 2026-12-21 10:00:00 200 Report")}
        << QDate(2026, 12, 14) << sun << week << int(Qt::Monday)
        << QStringList{QStringLiteral("2026-12-14|Report|100"),
                       QStringLiteral("2026-12-21|Report|200")}
        << qint64(300);
    // The same two runs as above, now in one group: the 20th is a Sunday, and 100 + 200 + 5 = 305
    // up to Saturday the 26th. The 27th begins a new week with 7. The period starts on a Monday,
    // in the middle of such a week, and that week has no row because nothing was recorded in it.
    QTest::newRow("weeks from Sunday: the 20th and 21st share a week")
        << QStringList{QStringLiteral("run 2026-12-20 10:00:00 100 Report"),
                       QStringLiteral("run 2026-12-21 10:00:00 200 Report"),
                       QStringLiteral("run 2026-12-26 23:00:00 5 Report"),
                       QStringLiteral("run 2026-12-27 01:00:00 7 Report")}
        << QDate(2026, 12, 14) << sun << week << int(Qt::Sunday)
        << QStringList{QStringLiteral("2026-12-20|Report|305"),
                       QStringLiteral("2026-12-27|Report|7")}
        << qint64(312);
    // The first correction joins the run of its day, 3600 + 120 = 3720. The second has no run on
    // its day, so the row itself is negative, and the total is 3720 - 600 = 3120.
    QTest::newRow("corrections count on their day, with their sign")
        << QStringList{QStringLiteral("run 2026-12-21 09:00:00 3600 Report"),
                       QStringLiteral("correction 2026-12-21 17:00:00 120 Report"),
                       QStringLiteral("correction 2026-12-22 09:00:00 -600 Report")}
        << mon << sun << day << int(Qt::Monday)
        << QStringList{QStringLiteral("2026-12-21|Report|3720"),
                       QStringLiteral("2026-12-22|Report|-600")}
        << qint64(3120);
    // Two ways to reach zero: a run that its correction cancels, and a run of no length.
    QTest::newRow("time that adds up to nothing leaves no row")
        << QStringList{QStringLiteral("run 2026-12-21 09:00:00 600 Report"),
                       QStringLiteral("correction 2026-12-21 10:00:00 -600 Report"),
                       QStringLiteral("run 2026-12-22 09:00:00 0 Blink")}
        << mon << sun << day << int(Qt::Monday) << QStringList() << qint64(0);
    // The two runs without a title add up to 60 + 20 = 80, while "Report" and "report" stay apart.
    // Within the day the rows go from the largest to the smallest: 80, 45, 30.
    QTest::newRow("untitled timers have an empty title; titles are compared exactly")
        << QStringList{QStringLiteral("run 2026-12-21 09:00:00 60 "),
                       QStringLiteral("run 2026-12-21 10:00:00 30 report"),
                       QStringLiteral("run 2026-12-21 11:00:00 45 Report"),
                       QStringLiteral("run 2026-12-21 12:00:00 20 ")}
        << mon << sun << day << int(Qt::Monday)
        << QStringList{QStringLiteral("2026-12-21||80"), QStringLiteral("2026-12-21|Report|45"),
                       QStringLiteral("2026-12-21|report|30")}
        << qint64(155);
    // A has 100 + 250 = 350 and B has 300 - 10 = 290, so A leads although B has the longest single
    // run. Grouped by title, a row has no group text, hence the leading bar.
    QTest::newRow("by title, the largest first, over the whole period")
        << QStringList{QStringLiteral("run 2026-12-21 09:00:00 100 A"),
                       QStringLiteral("run 2026-12-22 09:00:00 300 B"),
                       QStringLiteral("run 2026-12-27 09:00:00 250 A"),
                       QStringLiteral("correction 2026-12-23 09:00:00 -10 B")}
        << mon << sun << int(Grouping::Title) << int(Qt::Monday)
        << QStringList{QStringLiteral("|A|350"), QStringLiteral("|B|290")} << qint64(640);
    // The run of 31 December ends at 01:00 in the new year but counts wholly in December. The one
    // of 30 November lies before the period.
    QTest::newRow("months across the new year")
        << QStringList{QStringLiteral("run 2026-11-30 23:00:00 1 November"),
                       QStringLiteral("run 2026-12-31 23:00:00 7200 Report"),
                       QStringLiteral("run 2027-01-01 00:30:00 60 Report")}
        << QDate(2026, 12, 1) << QDate(2027, 1, 31) << int(Grouping::Month) << int(Qt::Monday)
        << QStringList{QStringLiteral("2026-12|Report|7200"), QStringLiteral("2027-01|Report|60")}
        << qint64(7260);
}

void TestHistoryReport::totals()
{
    QFETCH(QStringList, history);
    QFETCH(QDate, from);
    QFETCH(QDate, to);
    QFETCH(int, by);
    QFETCH(int, firstDay);
    QFETCH(QStringList, rows);
    QFETCH(qint64, total);

    const HistoryReport report =
        reportOf(history, {from, to, Grouping(by), Qt::DayOfWeek(firstDay)});
    QStringList actual;
    // The group and title are filled in together, then the seconds take the lowest marker still
    // left. A title in the table must therefore not contain a marker such as %1, or the seconds
    // would land in it.
    for (const HistoryReport::Row& row : report.rows())
        actual << QStringLiteral("%1|%2|%3")
                      .arg(report.groupText(row.group), row.title)
                      .arg(row.seconds);
    QCOMPARE(actual, rows);
    // Checked apart from the rows, so both ways of adding up have to agree with the table.
    QCOMPARE(report.total(), total);
}

void TestHistoryReport::thisWeek_data()
{
    QTest::addColumn<QDate>("today");
    QTest::addColumn<int>("firstDay");
    QTest::addColumn<QDate>("from");

    QTest::newRow("Friday, weeks from Monday")
        << QDate(2026, 12, 25) << int(Qt::Monday) << QDate(2026, 12, 21);
    // A week that starts today goes back no days at all.
    QTest::newRow("Monday itself") << QDate(2026, 12, 21) << int(Qt::Monday) << QDate(2026, 12, 21);
    QTest::newRow("Sunday, weeks from Monday")
        << QDate(2026, 12, 27) << int(Qt::Monday) << QDate(2026, 12, 21);
    QTest::newRow("Sunday, weeks from Sunday")
        << QDate(2026, 12, 27) << int(Qt::Sunday) << QDate(2026, 12, 27);
    // 2 January 2027 is a Saturday, the last day of a week from Sunday, so the start lies six days
    // back, in December.
    QTest::newRow("Saturday, weeks from Sunday, back into the old year")
        << QDate(2027, 1, 2) << int(Qt::Sunday) << QDate(2026, 12, 27);
    // Friday is the last day of such a week: from the 25th it goes back six days to the 19th.
    QTest::newRow("weeks from Saturday")
        << QDate(2026, 12, 25) << int(Qt::Saturday) << QDate(2026, 12, 19);
}

void TestHistoryReport::thisWeek()
{
    QFETCH(QDate, today);
    QFETCH(int, firstDay);
    QFETCH(QDate, from);
    const HistoryReport::Period period =
        HistoryReport::Period::thisWeek(today, Qt::DayOfWeek(firstDay));
    QCOMPARE(period.from, from);
    // The last day is included, so seven days are six apart.
    QCOMPARE(period.to, from.addDays(6));
    QCOMPARE(period.by, Grouping::Day);
    // Nothing has been added, yet each day has its group: groups() follows the period, while
    // rows() leaves out what has no time.
    QCOMPARE(HistoryReport(period).groups().size(), 7);
}

void TestHistoryReport::durationText_data()
{
    QTest::addColumn<qint64>("seconds");
    QTest::addColumn<QString>("text");
    QTest::newRow("nothing") << qint64(0) << QStringLiteral("0:00:00");
    QTest::newRow("under a minute") << qint64(59) << QStringLiteral("0:00:59");
    QTest::newRow("an hour, five minutes, thirty seconds")
        << qint64(3930) << QStringLiteral("1:05:30");
    // Hours are not turned into days and may have more than two digits.
    QTest::newRow("more than a day stays in hours")
        << qint64(100 * 3600 + 1) << QStringLiteral("100:00:01");
    // One sign in front of the whole, with the parts written as for 600 seconds.
    QTest::newRow("a correction down") << qint64(-600) << QStringLiteral("-0:10:00");
    // This value has no positive counterpart in qint64, so it cannot simply be negated first. Its
    // size is 2562047788015215 hours, that is 9223372036854774000 seconds, and 1808 more, which is
    // 30:08.
    QTest::newRow("the most negative number")
        << std::numeric_limits<qint64>::min() << QStringLiteral("-2562047788015215:30:08");
}

void TestHistoryReport::durationText()
{
    QFETCH(qint64, seconds);
    QFETCH(QString, text);
    QCOMPARE(HistoryReport::durationText(seconds), text);
}

void TestHistoryReport::textIsAnAlignedTable()
{
    const HistoryReport report = reportOf({QStringLiteral("run 2026-12-21 09:00:00 3930 Report"),
                                           QStringLiteral("run 2026-12-21 13:00:00 36000 報告"),
                                           QStringLiteral("run 2026-12-23 09:00:00 5 ")},
                                          week());
    // Widths count screen columns, not characters: 報告 is two characters but four columns wide, so
    // two spaces fill it up to the six of "Report". Times are aligned on the right, the longer run
    // comes first within its day, and the total is 3930 + 36000 + 5 = 39935 seconds, or 11:05:35.
    QCOMPARE(ReportOutput::text(report), QStringLiteral("2026-12-21 to 2026-12-27\n"
                                                        "\n"
                                                        "Day         Title       Time\n"
                                                        "----------  ------  --------\n"
                                                        "2026-12-21  報告    10:00:00\n"
                                                        "2026-12-21  Report   1:05:30\n"
                                                        "2026-12-23           0:00:05\n"
                                                        "----------  ------  --------\n"
                                                        "Total               11:05:35\n"));
}

void TestHistoryReport::textEscapesTitles_data()
{
    QTest::addColumn<QString>("title");
    QTest::addColumn<QString>("shown");
    // As --list shows them.
    QTest::newRow("clear-screen sequence")
        << QStringLiteral("\x1b[2JReport") << QStringLiteral("\\x1B[2JReport");
    // Left as they are, these would break the row in two or shift its columns.
    QTest::newRow("line breaks and tab")
        << QStringLiteral("A\r\nB\tC") << QStringLiteral("A\\r\\nB\\tC");
    // Not a control character, but it would reverse the text after it on the screen, so it is
    // shown by its number.
    QTest::newRow("right-to-left override")
        << QStringLiteral("abc\u202Edef") << QStringLiteral("abc\\u202Edef");
    QTest::newRow("a lone surrogate") << QString(QChar(0xD800)) << QStringLiteral("\uFFFD");
    // The last character is stored as two surrogates in a QString; a complete pair like this must
    // come through unchanged.
    QTest::newRow("letters of any script stay")
        << QStringLiteral("تقرير 報告 \U0001F600") << QStringLiteral("تقرير 報告 \U0001F600");
}

void TestHistoryReport::textEscapesTitles()
{
    QFETCH(QString, title);
    QFETCH(QString, shown);
    // Grouped by title, the table has this one title in its only row.
    HistoryReport report(week(Grouping::Title));
    report.add(run(QStringLiteral("2026-12-22 09:00:00"), 61, title));
    const QString text = ReportOutput::text(report);
    // The expected text has backslashes and a bracket, which the pattern must take literally, so
    // it is escaped. The spaces before 0:01:01, the 61 seconds added above, vary with the width of
    // the column.
    QVERIFY2(text.contains(QRegularExpression(QRegularExpression::escape(shown) +
                                              QStringLiteral(" +0:01:01\n"))),
             qPrintable(text));
    // Looks at the whole output, not just the row: the line feeds that end the lines are the only
    // control characters allowed.
    for (QChar c : text)
        QVERIFY2(c == u'\n' || !(c.category() == QChar::Other_Control), qPrintable(text));
}

void TestHistoryReport::csvAndJsonGiveSecondsAndTime()
{
    // Holds each thing that makes a CSV field need quotes: a quote, a comma and a line break.
    const QString hostile = QStringLiteral("Say \"hi\", then\r\nbye");
    const HistoryReport report = reportOf({QStringLiteral("run 2026-12-21 09:00:00 3930 Report"),
                                           QStringLiteral("run 2026-12-22 09:00:00 100 ")},
                                          week());
    // A copy, so that the report without the awkward title is still there for the last check.
    HistoryReport withHostile = report;
    withHostile.add(run(QStringLiteral("2026-12-22 10:00:00"), 7, hostile));

    // An empty title is an empty field without quotes. The line break stays as it is inside the
    // quoted field, so that record covers two lines of the text.
    QCOMPARE(ReportOutput::csv(withHostile),
             QStringLiteral("day,title,seconds,time\r\n"
                            "2026-12-21,Report,3930,1:05:30\r\n"
                            "2026-12-22,,100,0:01:40\r\n"
                            "2026-12-22,\"Say \"\"hi\"\", then\r\nbye\",7,0:00:07\r\n"));
    // Without days to group by, the day column is left out, header included.
    HistoryReport byTitle(week(Grouping::Title));
    byTitle.add(run(QStringLiteral("2026-12-21 09:00:00"), 3930, QStringLiteral("Report")));
    QCOMPARE(ReportOutput::csv(byTitle), QStringLiteral("title,seconds,time\r\n"
                                                        "Report,3930,1:05:30\r\n"));

    QJsonParseError error;
    const QJsonDocument document =
        QJsonDocument::fromJson(ReportOutput::json(withHostile).toUtf8(), &error);
    QCOMPARE(error.error, QJsonParseError::NoError);
    const QJsonObject object = document.object();
    QCOMPARE(object.value(QStringLiteral("from")).toString(), QStringLiteral("2026-12-21"));
    QCOMPARE(object.value(QStringLiteral("to")).toString(), QStringLiteral("2026-12-27"));
    QCOMPARE(object.value(QStringLiteral("by")).toString(), QStringLiteral("day"));
    const QJsonArray rows = object.value(QStringLiteral("rows")).toArray();
    QCOMPARE(rows.size(), 3);
    // The rows have the same order as in the CSV, so on the 22nd the run of 7 seconds follows the
    // one of 100.
    const QJsonObject last = rows.at(2).toObject();
    QCOMPARE(last.value(QStringLiteral("day")).toString(), QStringLiteral("2026-12-22"));
    // Parsing undoes the escapes, so the title must come back exactly, CRLF and quotes included.
    QCOMPARE(last.value(QStringLiteral("title")).toString(), hostile);
    // The default of -1 keeps a missing or non-integer value from passing as a real count.
    QCOMPARE(last.value(QStringLiteral("seconds")).toInteger(-1), 7);
    QCOMPARE(last.value(QStringLiteral("time")).toString(), QStringLiteral("0:00:07"));
    QCOMPARE(rows.at(1).toObject().value(QStringLiteral("title")).toString(), QString());
    const QJsonObject total = object.value(QStringLiteral("total")).toObject();
    // 3930 + 100 + 7 = 4037 seconds, which is one hour, 7 minutes and 17 seconds.
    QCOMPARE(total.value(QStringLiteral("seconds")).toInteger(-1), 4037);
    QCOMPARE(total.value(QStringLiteral("time")).toString(), QStringLiteral("1:07:17"));
    // Integers in the text, not 3.93e3.
    QVERIFY(ReportOutput::json(report).contains(QStringLiteral("\"seconds\": 3930")));
}

QTEST_GUILESS_MAIN(TestHistoryReport)
#include "test_historyreport.moc"
