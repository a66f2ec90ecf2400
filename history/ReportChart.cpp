// SPDX-License-Identifier: GPL-3.0-or-later
// SPDX-FileCopyrightText: 2026 The Tallywick developers

#include "ReportChart.h"

#include "HistoryReport.h"
#include "storage/PrintableText.h"

#include <QList>
#include <QLocale>
#include <QMap>
#include <QXmlStreamWriter>

#include <algorithm>
#include <array>
#include <cmath>

namespace {

using Grouping = HistoryReport::Grouping;

// Draws a HistoryReport as SVG text. svg() turns the report into bars made of title indexes and
// seconds, takes the grid step and scale from the highest and lowest stacks, and then writes the
// elements through Writer. What is written later is painted over what came before, so the order of
// the calls matters. The index into the report's titles() links a part of a bar to its colour and
// its line in the legend. Lengths are in pixels, and y grows downwards.
constexpr double PlotHeight = 320;
// Leaves room for the heading above the plot; the legend's headers stand at this height too.
constexpr double Top = 56;
// Room for the times beside the grid lines, which end 8 pixels before the plot.
constexpr double Left = 64;
constexpr double BarWidth = 28;
// A week's bar is as wide as its label, "Week of" over "28 Dec".
constexpr double WeekBarWidth = 60;
// Also left free before the first bar and after the last one.
constexpr double BarGap = 12;
constexpr double LegendWidth = 340;
constexpr double LegendLine = 20;
// In UTF-16 units, before escaping. It also sets the room kept under a chart by title, 4 pixels
// for each: 136.
constexpr int LegendTitleLength = 34;

// Ten colours that stay apart from each other, for colour-blind eyes too (the Tableau 10
// set); titles after the tenth take turns with them in lighter tones.
constexpr std::array<const char*, 10> Colours{"#4e79a7", "#f28e2b", "#e15759", "#76b7b2",
                                              "#59a14f", "#edc948", "#b07aa1", "#ff9da7",
                                              "#9c755f", "#bab0ac"};

QString colourOf(int index)
{
    const QString base = QLatin1String(Colours[index % Colours.size()]);
    // Index 12 is round 1 of the third colour, #e15759. With keep at 0.75 its red goes from 225 to
    // 233, and the result is #e98183. The floor of 0.35 is reached in round 3, so from index 30 on
    // titles ten places apart share a colour.
    const int round = index / int(Colours.size());
    if (round == 0)
        return base;
    // Mix with white, a little more each round.
    const double keep = std::max(0.35, 1.0 - 0.25 * round);
    const auto channel = [&](int at) {
        // at is the place of a channel's two hex digits, counted after the "#".
        const int value = base.mid(at, 2).toInt(nullptr, 16);
        return qRound(value * keep + 255 * (1 - keep));
    };
    return QStringLiteral("#%1%2%3")
        .arg(channel(1), 2, 16, QLatin1Char('0'))
        .arg(channel(3), 2, 16, QLatin1Char('0'))
        .arg(channel(5), 2, 16, QLatin1Char('0'));
}

// A step for the grid lines that gives at most six of them over span seconds.
qint64 gridStep(qint64 span)
{
    static constexpr std::array<qint64, 14> Steps{
        60,       300,      600,      900,       1800,      3600,      2 * 3600,
        3 * 3600, 4 * 3600, 6 * 3600, 12 * 3600, 24 * 3600, 48 * 3600, 100 * 3600};
    // The first step that covers the span in six wins: five hours (18000 s) is too much for 1800 *
    // 6 = 10800 but fits 3600 * 6 = 21600.
    for (qint64 step : Steps) {
        if (span <= step * 6)
            return step;
    }
    qint64 step = 100 * 3600;
    // Past 600 hours the step grows tenfold: a span of 700 hours gets a step of 1000 hours.
    while (span > step * 6)
        step *= 10;
    return step;
}

// One unit for the whole axis, the step's: hours when every line falls on a whole hour,
// else minutes.
QString gridLabel(qint64 seconds, qint64 step)
{
    if (seconds == 0)
        return QStringLiteral("0");
    // The lines lie on multiples of the step, and gridStep() gives whole minutes at least, so
    // neither division drops a remainder.
    if (step % 3600 == 0)
        return QStringLiteral("%1 h").arg(seconds / 3600);
    return QStringLiteral("%1 min").arg(seconds / 60);
}

QString number(double value)
{
    // QString::number() writes a point whatever the locale, as SVG needs; a decimal comma would
    // break the attributes.
    return QString::number(value, 'f', 2);
}

QString legendTitle(const QString& title, const ReportChart::Texts& texts)
{
    if (title.isEmpty())
        return texts.untitled;
    // A title of 40 is cut to 33 and the ellipsis makes it 34. Escaping comes after the count, so
    // the text shown may be longer.
    if (title.size() <= LegendTitleLength)
        return PrintableText::forTerminal(title);
    // Cut before escaping, so that no escape is cut in two, nor a surrogate pair.
    QString cut = title.left(LegendTitleLength - 1);
    if (cut.back().isHighSurrogate())
        cut.chop(1);
    return PrintableText::forTerminal(cut) + u'…';
}

// Two short lines under a bar: "Mon" over "21", "Week of" over "21 Dec" for a week that
// starts on the 21st, "Dec" over "2026" for a month.
QStringList barLabel(const HistoryReport& report, QDate group, const ReportChart::Texts& texts)
{
    switch (report.period().by) {
    case Grouping::Day:
        return {texts.locale.dayName(group.dayOfWeek(), QLocale::ShortFormat),
                QString::number(group.day())};
    case Grouping::Week:
        return {texts.weekOf, texts.locale.toString(group, texts.weekDayFormat)};
    case Grouping::Month:
        return {texts.locale.monthName(group.month(), QLocale::ShortFormat),
                QString::number(group.year())};
    // svg() labels the bars of a chart by title itself.
    case Grouping::Title:
        break;
    }
    return {};
}

class Writer
{
public:
    // The stream writer keeps the pointer, so the string has to outlive the Writer.
    explicit Writer(QString* out) : m_xml(out) { m_xml.setAutoFormatting(true); }

    QXmlStreamWriter& xml() { return m_xml; }

    void rect(double x, double y, double width, double height, const QString& fill,
              const QString& tooltip = {}, const QString& className = {})
    {
        m_xml.writeStartElement(QStringLiteral("rect"));
        if (!className.isEmpty())
            m_xml.writeAttribute(QStringLiteral("class"), className);
        m_xml.writeAttribute(QStringLiteral("x"), number(x));
        m_xml.writeAttribute(QStringLiteral("y"), number(y));
        m_xml.writeAttribute(QStringLiteral("width"), number(width));
        m_xml.writeAttribute(QStringLiteral("height"), number(height));
        m_xml.writeAttribute(QStringLiteral("fill"), fill);
        // Written after the attributes, since QXmlStreamWriter takes those only right after the
        // start of an element. Browsers show a title element inside a shape as its tooltip.
        if (!tooltip.isEmpty())
            m_xml.writeTextElement(QStringLiteral("title"), tooltip);
        m_xml.writeEndElement();
    }

    // y is the baseline of the letters, not their top. With no anchor the text starts at x, the
    // default in SVG.
    void text(double x, double y, const QString& content, const QString& anchor = {}, int size = 12,
              bool bold = false)
    {
        m_xml.writeStartElement(QStringLiteral("text"));
        m_xml.writeAttribute(QStringLiteral("x"), number(x));
        m_xml.writeAttribute(QStringLiteral("y"), number(y));
        m_xml.writeAttribute(QStringLiteral("font-family"), QStringLiteral("sans-serif"));
        m_xml.writeAttribute(QStringLiteral("font-size"), QString::number(size));
        if (bold)
            m_xml.writeAttribute(QStringLiteral("font-weight"), QStringLiteral("bold"));
        if (!anchor.isEmpty())
            m_xml.writeAttribute(QStringLiteral("text-anchor"), anchor);
        m_xml.writeAttribute(QStringLiteral("fill"), QStringLiteral("#222222"));
        m_xml.writeCharacters(content);
        m_xml.writeEndElement();
    }

    void line(double x1, double y1, double x2, double y2, const QString& stroke)
    {
        m_xml.writeStartElement(QStringLiteral("line"));
        m_xml.writeAttribute(QStringLiteral("x1"), number(x1));
        m_xml.writeAttribute(QStringLiteral("y1"), number(y1));
        m_xml.writeAttribute(QStringLiteral("x2"), number(x2));
        m_xml.writeAttribute(QStringLiteral("y2"), number(y2));
        m_xml.writeAttribute(QStringLiteral("stroke"), stroke);
        m_xml.writeAttribute(QStringLiteral("stroke-width"), QStringLiteral("1"));
        m_xml.writeEndElement();
    }

private:
    QXmlStreamWriter m_xml;
};

} // namespace

namespace ReportChart {

// MaxBars is not tested here: a bar is made for each group the report lists, however many there
// are.
QString svg(const HistoryReport& report, const Texts& texts)
{
    const QStringList titles = report.titles();
    const bool byTitle = report.period().by == Grouping::Title;
    // 1. The bars: per group, or per title; each a stack of (title, seconds).
    struct Bar
    {
        QStringList label;
        // Put before the title in a tooltip; empty in a chart by title, where the title says it
        // all.
        QString name;
        QList<QPair<int, qint64>> parts; // index into titles, seconds
    };
    QList<Bar> bars;
    if (byTitle) {
        for (int i = 0; i < titles.size(); ++i)
            bars << Bar{{legendTitle(titles[i], texts)}, QString(), {{i, report.total(titles[i])}}};
    } else {
        // Finds a row's bar by its group's first day. groups() and add() both go through
        // groupStart(), so the dates match; value() would give bar 0 for a date it does not know.
        QMap<QDate, int> barOf;
        for (QDate group : report.groups()) {
            barOf.insert(group, int(bars.size()));
            bars << Bar{barLabel(report, group, texts), report.groupText(group), {}};
        }
        for (const HistoryReport::Row& row : report.rows())
            bars[barOf.value(row.group)].parts
                << qMakePair(int(titles.indexOf(row.title)), row.seconds);
    }

    // 2. The scale: whole grid steps above and below zero.
    qint64 highest = 0;
    qint64 lowest = 0;
    for (const Bar& bar : bars) {
        qint64 up = 0;
        qint64 down = 0;
        // Time above and below zero is stacked apart: parts of 3600 and -1800 reach up to 3600 and
        // down to -1800, and are not netted to 1800.
        for (const auto& part : bar.parts)
            (part.second > 0 ? up : down) += part.second;
        highest = std::max(highest, up);
        lowest = std::min(lowest, down);
    }
    const qint64 step = gridStep(std::max<qint64>(highest - lowest, 60));
    // An empty period still gets a scale, its line at the bottom.
    const bool empty = highest == 0 && lowest == 0;
    // Rounds up to a whole step: a highest of 4000 s with nothing below zero has a step of 900 s,
    // and the axis ends at 4500.
    const qint64 axisTop = empty ? step : (highest + step - 1) / step * step;
    // Integer division cuts towards zero, so the rounding is done on the positive amount: -1000
    // with a step of 900 gives -1800.
    const qint64 axisBottom = -((-lowest + step - 1) / step * step);
    const double scale = PlotHeight / double(std::max<qint64>(axisTop - axisBottom, 1));
    // The y of zero. A time t lies at baseline - t * scale, which puts axisTop at Top and
    // axisBottom at Top + PlotHeight.
    const double baseline = Top + double(axisTop) * scale;

    const double barWidth = report.period().by == Grouping::Week ? WeekBarWidth : BarWidth;
    // Seven days take 7 * 40 + 12 = 292 pixels; a chart of few bars is still 240 wide.
    const double plotWidth = std::max(double(bars.size()) * (barWidth + BarGap) + BarGap, 240.0);
    const double legendX = Left + plotWidth + 32;
    const double width = legendX + LegendWidth;
    const double legendHeight = Top + double(titles.size() + 1) * LegendLine;
    // The taller of the two sides decides: the plot with the labels under it, or the legend, which
    // gets longer with the number of titles.
    const double height =
        std::max(Top + PlotHeight + (byTitle ? 4.0 * LegendTitleLength : 48.0), legendHeight + 16);

    QString out;
    Writer w(&out);
    QXmlStreamWriter& xml = w.xml();
    xml.writeStartDocument();
    xml.writeStartElement(QStringLiteral("svg"));
    xml.writeDefaultNamespace(QStringLiteral("http://www.w3.org/2000/svg"));
    xml.writeAttribute(QStringLiteral("version"), QStringLiteral("1.1"));
    // Rounded up alike here and in the viewBox, so that one unit stays one pixel and no edge is
    // cut off.
    xml.writeAttribute(QStringLiteral("width"), QString::number(qCeil(width)));
    xml.writeAttribute(QStringLiteral("height"), QString::number(qCeil(height)));
    xml.writeAttribute(QStringLiteral("viewBox"),
                       QStringLiteral("0 0 %1 %2").arg(qCeil(width)).arg(qCeil(height)));
    const QString heading = texts.heading.arg(report.period().from.toString(Qt::ISODate),
                                              report.period().to.toString(Qt::ISODate),
                                              HistoryReport::durationText(report.total()));
    xml.writeTextElement(QStringLiteral("title"), heading);
    // The background comes before the other shapes, or it would cover them.
    w.rect(0, 0, qCeil(width), qCeil(height), QStringLiteral("#ffffff"));
    w.text(Left, 28, heading, {}, 16, true);

    // 3. Grid lines with their times, then the bars over them, then the axis.
    for (qint64 at = axisBottom; at <= axisTop; at += step) {
        const double y = baseline - double(at) * scale;
        w.line(Left, y, Left + plotWidth, y, QStringLiteral("#dddddd"));
        // The 4 pixels bring the middle of the small digits level with the line.
        w.text(Left - 8, y + 4, gridLabel(at, step), QStringLiteral("end"), 11);
    }
    for (qsizetype b = 0; b < bars.size(); ++b) {
        const Bar& bar = bars[b];
        const double x = Left + BarGap + double(b) * (barWidth + BarGap);
        // The outer edges of the two stacks, which both start at the zero line and move apart as
        // parts are added.
        double up = baseline;
        double down = baseline;
        for (const auto& [index, seconds] : bar.parts) {
            const double h = std::abs(double(seconds)) * scale;
            // A rect is placed by its top edge. Above zero that is the old edge less the height,
            // below zero the old edge itself. At 0.1 pixels a second, parts of 600 and 300 put the
            // tops at 60 and then 90 above the baseline.
            const double y = seconds > 0 ? up - h : down;
            const QString where = bar.name.isEmpty() ? QString() : bar.name + QLatin1String(": ");
            w.rect(x, y, barWidth, h, colourOf(index),
                   where + legendTitle(titles.value(index), texts) + QLatin1String(", ") +
                       HistoryReport::durationText(seconds),
                   QStringLiteral("bar"));
            (seconds > 0 ? up : down) = seconds > 0 ? y : y + h;
        }
        // A title is long: it goes aslant under its bar.
        xml.writeStartElement(QStringLiteral("g"));
        // Moves the origin under the middle of the bar, so that the text at 0, 0 turns about its
        // own start. A positive angle turns clockwise in SVG, so a title runs down to the right.
        xml.writeAttribute(QStringLiteral("transform"),
                           QStringLiteral("translate(%1 %2) rotate(%3)")
                               .arg(number(x + barWidth / 2), number(Top + PlotHeight + 18),
                                    byTitle ? QStringLiteral("30") : QStringLiteral("0")));
        for (qsizetype i = 0; i < bar.label.size(); ++i)
            w.text(0, double(i * 13), bar.label[i],
                   byTitle ? QStringLiteral("start") : QStringLiteral("middle"), 11);
        xml.writeEndElement();
    }
    // Drawn after the bars, so that their edges do not hide it.
    w.line(Left, baseline, Left + plotWidth, baseline, QStringLiteral("#444444"));
    // The bars' labels and the grid are there in this case too; the words go in the middle of the
    // plot.
    if (empty)
        w.text(Left + plotWidth / 2, Top + PlotHeight / 2, texts.empty, QStringLiteral("middle"),
               14);

    // 4. The legend: a swatch, the title and its total, in the stacking order; headers only
    // over titles.
    if (!titles.isEmpty()) {
        w.text(legendX, Top, texts.titleColumn, {}, 12, true);
        w.text(legendX + LegendWidth - 16, Top, texts.timeColumn, QStringLiteral("end"), 12, true);
    }
    for (int i = 0; i < titles.size(); ++i) {
        // The headers stand on the line at Top, so the first title goes one line lower, at 76.
        const double y = Top + (i + 1) * LegendLine;
        // The swatch reaches from 11 pixels above the text's baseline to 1 below it, level with
        // the letters.
        w.rect(legendX, y - 11, 12, 12, colourOf(i), {}, QStringLiteral("swatch"));
        w.text(legendX + 18, y, legendTitle(titles[i], texts));
        w.text(legendX + LegendWidth - 16, y, HistoryReport::durationText(report.total(titles[i])),
               QStringLiteral("end"));
    }
    xml.writeEndElement();
    xml.writeEndDocument();
    return out;
}

} // namespace ReportChart
