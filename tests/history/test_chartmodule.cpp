// SPDX-License-Identifier: GPL-3.0-or-later
// SPDX-FileCopyrightText: 2026 The Tallywick developers

#include "HistoryRecords.h"
#include "MainWindowFixture.h"
#include "MessageBoxAnswerer.h"
#include "history/HistoryReport.h"
#include "history/ReportChart.h"
#include "windows/ChartModule.h"
#include "windows/Layout.h"

#include <QFile>
#include <QImage>
#include <QPainter>
#include <QPushButton>
#include <QSizeF>
#include <QTemporaryDir>
#include <QTest>

// The Report window's chart comes from a module loaded with the first Report window; this
// program does not link it in, as the board does not. What a missing or a wrong module
// gives the person, and that the built module draws the chart.
class TestChartModule : public QObject
{
    Q_OBJECT

private slots:
    void unusableModuleIsRefused_data();
    void unusableModuleIsRefused();
    void builtModuleDrawsTheChart();
    void reportWithoutModuleSaysWhy();
};

// Qt Test runs this first and then calls unusableModuleIsRefused() once for each row. Column names
// and types must match the QFETCH lines there.
void TestChartModule::unusableModuleIsRefused_data()
{
    QTest::addColumn<QByteArray>("contents");
    QTest::addColumn<QString>("otherModule");
    QTest::addColumn<QString>("failureSays");

    // With both columns empty nothing is written, so the path leads to no file.
    QTest::newRow("no file") << QByteArray() << QString() << QStringLiteral("not found");
    // The text looked for is part of the file's name, so the rest of the message is left open.
    QTest::newRow("a file that is no library")
        << QByteArray("not a shared object\n") << QString() << QStringLiteral("tallywick-chart");
    QTest::newRow("a Qt plugin that is not the chart module")
        << QByteArray() << QStringLiteral(TALLYWICK_OTHER_PLUGIN)
        << QStringLiteral("not Tallywick's chart module");
}

void TestChartModule::unusableModuleIsRefused()
{
    QFETCH(QByteArray, contents);
    QFETCH(QString, otherModule);
    QFETCH(QString, failureSays);
    const QTemporaryDir dir;
    QVERIFY(dir.isValid());
    QString path = dir.filePath(QStringLiteral("tallywick-chart.so"));
    // Such a module is used where it lies. Its row must leave the contents empty, or the block
    // below would overwrite that plugin.
    if (!otherModule.isEmpty())
        path = otherModule;
    // The block's end closes the file, so its bytes are on disk before the module is loaded.
    if (!contents.isEmpty()) {
        QFile file(path);
        QVERIFY(file.open(QIODevice::WriteOnly) && file.write(contents) == contents.size());
    }
    QString failure;
    QVERIFY(!ChartModule::createRenderer(path, &failure));
    QVERIFY2(failure.contains(failureSays), qPrintable(failure));
}

void TestChartModule::builtModuleDrawsTheChart()
{
    QString failure;
    std::unique_ptr<ChartRenderer> renderer =
        ChartModule::createRenderer(QStringLiteral(TALLYWICK_CHART_MODULE_FILE), &failure);
    QVERIFY2(renderer, qPrintable(failure));
    // Empty before loading, so the size checked after load() must come from the chart.
    QVERIFY(renderer->size().isEmpty());
    // Monday to Sunday, grouped by day; the hour added on the 22nd falls inside, so there is
    // something to draw.
    HistoryReport report(
        {QDate(2026, 12, 21), QDate(2026, 12, 27), HistoryReport::Grouping::Day, Qt::Monday});
    report.add(
        HistoryRecords::run(QStringLiteral("2026-12-22 09:00:00"), 3600, QStringLiteral("Design")));
    renderer->load(ReportChart::svg(report).toUtf8());
    QVERIFY(!renderer->size().isEmpty());
    // Drawn at the chart's own size: a bar of the title's colour somewhere on white.
    QImage picture(renderer->size().toSize(), QImage::Format_ARGB32);
    // A new QImage holds undefined pixels, which could otherwise be counted as coloured.
    picture.fill(Qt::white);
    QPainter painter(&picture);
    renderer->render(painter, QRectF(QPointF(0, 0), renderer->size()));
    // Ends the drawing before the pixels are read.
    painter.end();
    int coloured = 0;
    for (int y = 0; y < picture.height(); ++y) {
        for (int x = 0; x < picture.width(); ++x) {
            const QColor pixel = picture.pixelColor(x, y);
            // Saturation runs from 0 to 255 and is 0 for white, greys and black, so plain lines
            // and text do not count: (200, 100, 100) gives 127 and counts, (200, 160, 160) gives
            // 51 and does not.
            coloured += pixel.saturation() > 100 ? 1 : 0;
        }
    }
    QVERIFY2(coloured > 100, qPrintable(QString::number(coloured)));
}

// Relies on no usable chart module lying at ChartModule::pathBesideProgram() for this test
// program; with one there, no message would be expected.
void TestChartModule::reportWithoutModuleSaysWhy()
{
    MainWindowFixture w;
    QVERIFY(w.isValid());
    w.start();
    // Must be in place before the click that brings up the box.
    MessageBoxAnswerer answerer(QMessageBox::Ok);
    QTest::mouseClick(w.find<QPushButton>(Layout::Main::reportButton), Qt::LeftButton);
    // Runs the event loop until the box has been recorded or the wait times out.
    QTRY_COMPARE(answerer.boxes().size(), 1);
    const QString text = answerer.boxes().constFirst().text;
    QVERIFY2(text.startsWith(QStringLiteral("The Report window cannot be opened: its chart "
                                            "module ")),
             qPrintable(text));
    QVERIFY2(text.contains(ChartModule::pathBesideProgram()), qPrintable(text));
    QCOMPARE(answerer.boxes().constFirst().icon, QMessageBox::Warning);
    QVERIFY(!w.window().reportWindow());
    // The board goes on as before, and the next try says it again.
    QVERIFY(w.window().isVisible());
    // The count must go from 1 to 2: a first failure must not leave the button silent.
    QTest::mouseClick(w.find<QPushButton>(Layout::Main::reportButton), Qt::LeftButton);
    QTRY_COMPARE(answerer.boxes().size(), 2);
    QVERIFY(!w.window().reportWindow());
}

QTEST_MAIN(TestChartModule)
#include "test_chartmodule.moc"
