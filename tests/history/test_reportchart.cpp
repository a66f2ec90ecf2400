// SPDX-License-Identifier: GPL-3.0-or-later
// SPDX-FileCopyrightText: 2026 The Tallywick developers

#include "HistoryRecords.h"
#include "history/HistoryReport.h"
#include "history/ReportChart.h"

#include <QDir>
#include <QFile>
#include <QImage>
#include <QMap>
#include <QPainter>
#include <QProcess>
#include <QRegularExpression>
#include <QSvgRenderer>
#include <QTest>
#include <QXmlStreamReader>

using namespace HistoryRecords;
using Grouping = HistoryReport::Grouping;

namespace {

// Checks the SVG chart of a history report against the totals behind it, first as numbers read
// from the SVG and then, in the largest test, as pixels painted by Qt SVG and librsvg. A test
// builds its own HistoryReport for a period, turns it into text with ReportChart::svg and passes
// that to parsedChart, which sorts the elements into bar segments, legend colours and labels.
// Segments stay in document order, and the stacking checks depend on that order. Colours tie the
// two halves together: a segment belongs to the title whose swatch has the same fill.
struct Segment
{
    // SVG coordinates, so y grows downwards: top() is the smaller value, and time above the
    // baseline has its bottom() on it.
    QRectF rect;
    QString fill;
};

struct Chart
{
    // Stays at QSize's invalid -1 x -1 when parsing fails, so a check for a positive width and
    // height catches that too.
    QSize size;
    // One flat list over all bars; which segments share a bar shows only in their x.
    QList<Segment> segments;
    QStringList swatches; // fills of the legend, in order
    QStringList texts;
};

// The chart as an SVG reader sees it; a parse error fails the test.
Chart parsedChart(const QString& svg)
{
    Chart chart;
    QXmlStreamReader xml(svg);
    // atEnd() also turns true after an error, so malformed input ends the loop and is told apart
    // by hasError() below.
    while (!xml.atEnd()) {
        if (!xml.readNext() || !xml.isStartElement())
            continue;
        const QXmlStreamAttributes a = xml.attributes();
        if (xml.name() == QLatin1String("svg")) {
            chart.size = QSize(a.value(QLatin1String("width")).toInt(),
                               a.value(QLatin1String("height")).toInt());
        } else if (xml.name() == QLatin1String("rect")) {
            const QRectF rect(a.value(QLatin1String("x")).toDouble(),
                              a.value(QLatin1String("y")).toDouble(),
                              a.value(QLatin1String("width")).toDouble(),
                              a.value(QLatin1String("height")).toDouble());
            const QString fill = a.value(QLatin1String("fill")).toString();
            // A rect with another class, or none, is passed over, so counting the segments counts
            // only drawn time.
            if (a.value(QLatin1String("class")) == QLatin1String("bar"))
                chart.segments << Segment{rect, fill};
            else if (a.value(QLatin1String("class")) == QLatin1String("swatch"))
                chart.swatches << fill;
        } else if (xml.name() == QLatin1String("text")) {
            // Called without an argument, readElementText() treats a child element as an error. A
            // title that slipped into a label as markup would therefore spoil the whole parse
            // instead of vanishing from the text.
            chart.texts << xml.readElementText();
        }
    }
    if (xml.hasError())
        qWarning() << "not well-formed:" << xml.errorString() << "at line" << xml.lineNumber();
    // What was read before the error is dropped, so a chart that breaks off halfway cannot pass on
    // its first bars.
    return xml.hasError() ? Chart{} : chart;
}

// Per bar, left to right, the seconds of each title from the baseline up (down for what is
// below zero), each title named by its place in the legend.
using Bars = QList<QList<QPair<int, qint64>>>;

} // namespace

// Qt Test runs a slot ending in _data before the slot it is named after, then calls that one once
// for each row. The other slots run once.
class TestReportChart : public QObject
{
    Q_OBJECT

private slots:
    void barsMatchTheTotals_data();
    void barsMatchTheTotals();
    void hostileTitlesStayText();
    void anEmptyPeriodIsAChartToo();
    void theAxisHasOneUnit_data();
    void theAxisHasOneUnit();
    void aWeekBarIsNamedAsAWeek();
    void aCorrectionIsNettedIntoItsDay();
};

void TestReportChart::barsMatchTheTotals_data()
{
    QTest::addColumn<QList<HistoryRecord>>("history");
    QTest::addColumn<int>("by");
    // One entry for each place on the axis, with an empty list where nothing is to be drawn.
    QTest::addColumn<Bars>("bars");

    const QString report = QStringLiteral("Report");
    const QString mail = QStringLiteral("Mail");
    // The legend places follow from the totals: Report has 10800 + 5400 = 16200 s and is 0, Mail
    // has 1800 + 900 - 1200 = 1500 s and is 1, the untitled 600 s are 2. The run stamped 23:00 on
    // the 22nd counts wholly for that day, which leaves the 23rd empty.
    QTest::newRow("a week by day, stacked, with empty days and a correction down")
        << QList<HistoryRecord>{run(QStringLiteral("2026-12-21 09:00:00"), 3 * 3600, report),
                                run(QStringLiteral("2026-12-21 13:00:00"), 1800, mail),
                                run(QStringLiteral("2026-12-22 23:00:00"), 5400, report),
                                run(QStringLiteral("2026-12-24 09:00:00"), 900, mail),
                                run(QStringLiteral("2026-12-24 10:00:00"), 600, QString()),
                                correction(QStringLiteral("2026-12-25 10:00:00"), -1200, mail)}
        << int(Grouping::Day) << Bars{{{0, 10800}, {1, 1800}},
                                      {{0, 5400}},
                                      {},
                                      {{1, 900}, {2, 600}},
                                      {{1, -1200}},
                                      {},
                                      {}};
    // Report comes first with 600 s although Mail was recorded earlier; Mail's two runs add up to
    // 120 + 60 = 180 s in a single bar.
    QTest::newRow("by title, one bar each")
        << QList<HistoryRecord>{run(QStringLiteral("2026-12-21 09:00:00"), 120, mail),
                                run(QStringLiteral("2026-12-23 09:00:00"), 600, report),
                                run(QStringLiteral("2026-12-27 09:00:00"), 60, mail)}
        << int(Grouping::Title) << Bars{{{0, 600}}, {{1, 180}}};
}

void TestReportChart::barsMatchTheTotals()
{
    QFETCH(QList<HistoryRecord>, history);
    QFETCH(int, by);
    QFETCH(Bars, bars);

    // 21 December 2026 is a Monday, so by day the period is one whole week of seven places.
    HistoryReport report({QDate(2026, 12, 21), QDate(2026, 12, 27), Grouping(by), Qt::Monday});
    for (const HistoryRecord& record : history)
        report.add(record);
    const QString svg = ReportChart::svg(report);
    const Chart chart = parsedChart(svg);
    QVERIFY(chart.size.width() > 0 && chart.size.height() > 0);

    // 1. The segments, grouped into bars by their place, in the order they are drawn.
    QMap<double, QList<Segment>> byX;
    // The exact x is the key, so the segments of one bar must carry the same x. QMap sorts its
    // keys, which puts the bars in order from left to right, while appending keeps the drawing
    // order within a bar. An empty day leaves no entry: the first row has seven places but only
    // four keys.
    for (const Segment& s : chart.segments)
        byX[s.rect.x()] << s;
    QList<QList<Segment>> drawn = byX.values();
    qsizetype expectedSegments = 0;
    for (const auto& bar : bars)
        expectedSegments += bar.size();
    // Compared before the bars are walked, so a stray segment is noticed here: the first row wants
    // 2 + 1 + 2 + 1 = 6.
    QCOMPARE(chart.segments.size(), expectedSegments);

    // 2. One scale for all: pixels per second from the first segment, then every segment's
    //    height, its colour (the legend's for its title) and the stacking from the baseline.
    double scale = 0;
    double baseline = -1;
    // Moves on only for bars that have segments, as drawn holds no entry for the empty ones.
    qsizetype next = 0;
    for (const auto& bar : bars) {
        if (bar.isEmpty())
            continue;
        QVERIFY(next < drawn.size());
        const QList<Segment>& segments = drawn[next++];
        QCOMPARE(segments.size(), bar.size());
        // A negative value means that nothing is stacked on that side yet, which works as long as
        // the bars' edges have a y of zero or more. Up and down are tracked apart because time
        // below zero hangs from the baseline and not from the segment before it.
        double up = -1;
        double down = -1;
        for (qsizetype i = 0; i < bar.size(); ++i) {
            const auto [title, seconds] = bar[i];
            const Segment& s = segments[i];
            // The first segment sets the measure for all the others. Were its 10800 s drawn 216 px
            // high, the scale would be 0.02 px a second, and Mail's 1800 s on top of it would have
            // to be 36 px.
            if (scale == 0) {
                scale = s.rect.height() / std::abs(double(seconds));
                baseline = seconds > 0 ? s.rect.bottom() : s.rect.top();
            }
            // The 0.02 px leave room for rounding in the coordinates.
            QVERIFY2(qAbs(s.rect.height() - std::abs(double(seconds)) * scale) < 0.02,
                     qPrintable(QStringLiteral("segment %1 of a bar is %2 px high")
                                    .arg(i)
                                    .arg(s.rect.height())));
            // value() gives an empty string for a place the legend does not have, so a missing
            // swatch fails here instead of reading past the list.
            QCOMPARE(s.fill, chart.swatches.value(title));
            if (seconds > 0) {
                // The first segment must stand on the baseline and a later one on the top edge of
                // the one before, without gap or overlap.
                QVERIFY(qAbs((up < 0 ? baseline : up) - s.rect.bottom()) < 0.02);
                up = s.rect.top();
            } else {
                QVERIFY(qAbs((down < 0 ? baseline : down) - s.rect.top()) < 0.02);
                down = s.rect.bottom();
            }
        }
    }
    QVERIFY(scale > 0);
    // Bars left over in drawn would stand where no time is expected.
    QCOMPARE(next, drawn.size());

    // 3. What Qt SVG draws: the bars' colours over their heights in a column of pixels.
    QSvgRenderer renderer(svg.toUtf8());
    QVERIFY(renderer.isValid());
    QCOMPARE(renderer.defaultSize(), chart.size);
    QImage image(chart.size, QImage::Format_RGB32);
    // Black to begin with, so that the white looked for further down can only come from the
    // chart's own background.
    image.fill(Qt::black);
    QPainter painter(&image);
    renderer.render(&painter);
    painter.end();
    // The row's name goes into the file name, with spaces as dashes and cut to 40 characters,
    // "chart-" included: the first row gives chart-a-week-by-day,-stacked,-with-empty.png. Rows
    // that agree in the first 34 characters of their names would overwrite each other's picture.
    const QString picture = QDir::current().filePath(
        QStringLiteral("chart-%1").arg(QTest::currentDataTag()).replace(u' ', u'-').left(40) +
        QStringLiteral(".png"));
    image.save(picture);
    for (const QList<Segment>& segments : drawn) {
        for (const Segment& s : segments) {
            const QColor fill(s.fill);
            const int x = qRound(s.rect.center().x());
            int painted = 0;
            // Counts the pixels of exactly this colour in the segment's middle column, starting
            // and ending two rows outside it so that a bar painted too long shows up. A segment 30
            // px high on whole pixels has 35 rows looked at and passes with 28 to 32 of them
            // painted.
            for (int y = qFloor(s.rect.top()) - 2; y <= qCeil(s.rect.bottom()) + 2; ++y)
                painted += QColor(image.pixel(x, y)) == fill;
            // Edges fall between pixels and are blended with what is next to them.
            QVERIFY2(qAbs(painted - s.rect.height()) <= 2,
                     qPrintable(QStringLiteral("%1 px painted of %2, see %3")
                                    .arg(painted)
                                    .arg(s.rect.height())
                                    .arg(picture)));
        }
    }
    // The background is white where nothing is drawn.
    QCOMPARE(QColor(image.pixel(chart.size.width() - 2, chart.size.height() - 2)),
             QColor(Qt::white));

    // 4. librsvg, which the desktop's image viewers draw SVG with, draws the same bars.
    const QString svgPath = QDir::current().filePath(QStringLiteral("chart.svg"));
    QFile file(svgPath);
    QVERIFY(file.open(QIODevice::WriteOnly) && file.write(svg.toUtf8()) > 0);
    // Closed before the converter starts, as buffered data might otherwise not be on disk when it
    // reads the file.
    file.close();
    QProcess rsvg;
    const QString rsvgPicture = QDir::current().filePath(QStringLiteral("chart-rsvg.png"));
    rsvg.start(QStringLiteral("rsvg-convert"), {QStringLiteral("-o"), rsvgPicture, svgPath});
    // waitForFinished() is false when the program could not be started as well as after 20
    // seconds, hence the hint at the package. Without the tool the test fails; it is not skipped.
    QVERIFY2(rsvg.waitForFinished(20000), "rsvg-convert (librsvg2-bin) is needed");
    QCOMPARE(rsvg.exitCode(), 0);
    // Any output on stderr counts as a failure, even when the exit code is 0.
    QVERIFY2(rsvg.readAllStandardError().isEmpty(), "librsvg complained");
    const QImage rsvgImage(rsvgPicture);
    // A picture that could not be loaded is a null image of size 0 x 0 and fails here, before its
    // pixels are read.
    QCOMPARE(rsvgImage.size(), chart.size);
    for (const QList<Segment>& segments : drawn) {
        for (const Segment& s : segments) {
            // In a thinner segment the centre pixel may already be blended with its neighbours.
            // name() gives lower-case #rrggbb, so the chart has to write its fills in just that
            // form.
            if (s.rect.height() >= 3)
                QCOMPARE(QColor(rsvgImage.pixel(s.rect.center().toPoint())).name(), s.fill);
        }
    }
}

void TestReportChart::hostileTitlesStayText()
{
    HistoryReport report({QDate(2026, 12, 21), QDate(2026, 12, 27), Grouping::Day, Qt::Monday});
    // Holds markup that would close the label and open a script, an escape sequence, and U+0001,
    // which XML 1.0 forbids even as a character reference. Escaping the markup alone would not
    // make this well-formed; the control characters have to be replaced as well.
    const QString hostile = QStringLiteral("</text><script>alert(1)</script>\x1b[2J & \x01");
    report.add(run(QStringLiteral("2026-12-22 09:00:00"), 600, hostile));
    report.add(run(QStringLiteral("2026-12-22 10:00:00"), 60, QString()));
    const QString svg = ReportChart::svg(report);
    const Chart chart = parsedChart(svg);
    QCOMPARE(chart.segments.size(), 2);
    // Looks at the raw SVG, where the bracket must be escaped. The texts in chart are already
    // decoded, so the next check finds the same title in its plain form.
    QVERIFY(!svg.contains(QLatin1String("<script")));
    const QStringList named = chart.texts.filter(QStringLiteral("</text><script>"));
    QCOMPARE(named.size(), 1); // in the legend, cut short with an ellipsis
    QVERIFY2(named.first().startsWith(QStringLiteral("</text><script>alert(1)</script>\\x1B")) &&
                 named.first().endsWith(u'…'),
             qPrintable(named.first()));
    // Covers all labels, not just the legend. Tabs and line breaks are in this category too and
    // would fail.
    for (const QString& text : chart.texts) {
        for (QChar c : text)
            QVERIFY(c.category() != QChar::Other_Control);
    }
    QVERIFY(chart.texts.contains(QStringLiteral("(untitled)")));
    QVERIFY(QSvgRenderer(svg.toUtf8()).isValid());
}

void TestReportChart::anEmptyPeriodIsAChartToo()
{
    const HistoryReport report(
        {QDate(2026, 12, 21), QDate(2026, 12, 27), Grouping::Day, Qt::Monday});
    const QString svg = ReportChart::svg(report);
    const Chart chart = parsedChart(svg);
    QVERIFY(chart.size.width() > 0 && chart.size.height() > 0);
    QVERIFY(chart.segments.isEmpty() && chart.swatches.isEmpty());
    QVERIFY(chart.texts.contains(QStringLiteral("No time in this period")));
    // The last day keeps its label although no bar is drawn in the whole week.
    QVERIFY(chart.texts.contains(QStringLiteral("Sun")));
    // No legend without titles: its headers would stand over nothing.
    QVERIFY(!chart.texts.contains(QStringLiteral("Title")));
    QVERIFY(!chart.texts.contains(QStringLiteral("Time")));
    QVERIFY(QSvgRenderer(svg.toUtf8()).isValid());
}

void TestReportChart::theAxisHasOneUnit_data()
{
    QTest::addColumn<qint64>("highest");
    QTest::addColumn<qint64>("lowest");
    QTest::addColumn<QString>("unit");
    // 9000 s are 150 minutes, so lines at 30, 60, 90, 120 and 150 minutes are whole numbers, while
    // in hours every other one would be a fraction.
    QTest::newRow("half-hour lines over two and a half hours are minutes")
        << qint64(9000) << qint64(0) << QStringLiteral("min");
    QTest::newRow("hour lines are hours") << qint64(5 * 3600) << qint64(0) << QStringLiteral("h");
    QTest::newRow("lines on both sides of zero")
        << qint64(3000) << qint64(-1800) << QStringLiteral("min");
    // 20 hours on Monday against one hour below zero on Tuesday: the short side must not bring
    // minutes into the axis.
    QTest::newRow("a long day in hours")
        << qint64(20 * 3600) << qint64(-3600) << QStringLiteral("h");
}

void TestReportChart::theAxisHasOneUnit()
{
    QFETCH(qint64, highest);
    QFETCH(qint64, lowest);
    QFETCH(QString, unit);
    HistoryReport report({QDate(2026, 12, 21), QDate(2026, 12, 27), Grouping::Day, Qt::Monday});
    report.add(run(QStringLiteral("2026-12-21 09:00:00"), highest, QStringLiteral("Report")));
    if (lowest < 0)
        report.add(
            correction(QStringLiteral("2026-12-22 09:00:00"), lowest, QStringLiteral("Mail")));
    const Chart chart = parsedChart(ReportChart::svg(report));
    // Matches a text only if it is nothing but a whole number, perhaps negative, and a unit; day
    // names and titles do not count as lines.
    const QRegularExpression gridLabel(QStringLiteral("^(-?\\d+) (min|h)$"));
    QStringList units;
    int lines = 0;
    for (const QString& text : chart.texts) {
        const QRegularExpressionMatch match = gridLabel.match(text);
        if (!match.hasMatch())
            continue;
        ++lines;
        if (!units.contains(match.captured(2)))
            units << match.captured(2);
    }
    // With a single label, the comparison of units below would say nothing about whether the lines
    // agree.
    QVERIFY2(lines >= 2, qPrintable(chart.texts.join(u'|')));
    // An axis going from "30 min" to "1 h" would collect two units and fail.
    QCOMPARE(units, QStringList{unit});
}

void TestReportChart::aWeekBarIsNamedAsAWeek()
{
    HistoryReport report({QDate(2026, 12, 1), QDate(2026, 12, 31), Grouping::Week, Qt::Monday});
    // The only run lies in the last week, so the four weeks before it must be named without having
    // a bar.
    report.add(run(QStringLiteral("2026-12-29 09:00:00"), 3600, QStringLiteral("Report")));
    const Chart chart = parsedChart(ReportChart::svg(report));
    // The weeks of December 2026 from Monday 30 November, each "Week of" over its first day.
    QCOMPARE(chart.texts.count(QStringLiteral("Week of")), 5);
    for (const char* day : {"30 Nov", "7 Dec", "14 Dec", "21 Dec", "28 Dec"})
        QVERIFY2(chart.texts.contains(QLatin1String(day)), day);
    // contains() compares whole strings, so "7 Dec" is no match; what must not appear is a label
    // with the bare month.
    QVERIFY(!chart.texts.contains(QStringLiteral("Dec")));
}

void TestReportChart::aCorrectionIsNettedIntoItsDay()
{
    HistoryReport report({QDate(2026, 12, 21), QDate(2026, 12, 27), Grouping::Day, Qt::Monday});
    report.add(run(QStringLiteral("2026-12-21 09:00:00"), 3600, QStringLiteral("Report")));
    report.add(correction(QStringLiteral("2026-12-21 12:00:00"), -600, QStringLiteral("Report")));
    report.add(correction(QStringLiteral("2026-12-22 12:00:00"), -600, QStringLiteral("Report")));
    const Chart chart = parsedChart(ReportChart::svg(report));
    // Monday's bar is its net 50 minutes above the line; Tuesday, with only time taken off,
    // goes 10 minutes below it.
    QCOMPARE(chart.segments.size(), 2);
    // Taken in document order; the comparison of their left edges confirms that the first one is
    // Monday.
    const Segment monday = chart.segments[0];
    const Segment tuesday = chart.segments[1];
    QVERIFY(monday.rect.left() < tuesday.rect.left());
    // 3600 - 600 = 3000 s against 600 s makes the heights five to one.
    QCOMPARE(qRound(monday.rect.height() / tuesday.rect.height()), 5);
    // Both bars touch the same baseline, Monday's from above and Tuesday's from below.
    QCOMPARE(monday.rect.bottom(), tuesday.rect.top());
}

// Painting the chart's text through Qt needs fonts and with them a GUI application, which
// QTEST_MAIN sets up when Qt Gui is linked.
QTEST_MAIN(TestReportChart)
#include "test_reportchart.moc"
