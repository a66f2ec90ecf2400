// SPDX-License-Identifier: GPL-3.0-or-later
// SPDX-FileCopyrightText: 2026 The Tallywick developers

#include "MainWindowFixture.h"
#include "MessageBoxAnswerer.h"
#include "TestFiles.h"
#include "TimersLines.h"
#include "board/LocaleTexts.h"
#include "board/TimerBoard.h"
#include "storage/TimersFile.h"
#include "windows/MainWindow.h"
#include "windows/SaveAsWindow.h"

#include <QCheckBox>
#include <QDir>
#include <QFile>
#include <QImage>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPointer>
#include <QPrinter>
#include <QPrinterInfo>
#include <QProcess>
#include <QPushButton>
#include <QRegularExpression>
#include <QSettings>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <QTest>
#include <QTimer>

#include <memory>

using namespace TimersLines;

// The main window's frame and where its controls sit.
class TestMainWindowLayout : public QObject
{
    Q_OBJECT

private slots:
    void fixedSizeWithoutMaximizeBox();
    // Qt Test runs the slot with the _data suffix first and then calls controlPlaces once for each
    // row it added, so the two names have to stay paired.
    void controlPlaces_data();
    void controlPlaces();
    void titleBarLinesUp();
};

// The size is fixed by equal minimum and maximum sizes, so the test checks those limits as well as
// the size the window opens with.
void TestMainWindowLayout::fixedSizeWithoutMaximizeBox()
{
    MainWindowFixture w;
    QVERIFY(w.isValid());
    MainWindow& form = w.start();
    QVERIFY(form.isVisible());
    QCOMPARE(form.windowTitle(), QStringLiteral("Tallywick"));
    QCOMPARE(form.size(), QSize(668, 444));
    QCOMPARE(form.minimumSize(), QSize(668, 444));
    QCOMPARE(form.maximumSize(), QSize(668, 444));
    // Only the maximize hint has to be absent. The other three are checked too, because custom
    // window flags can drop the title bar or its buttons along with it.
    const Qt::WindowFlags flags = form.windowFlags();
    QVERIFY(!flags.testFlag(Qt::WindowMaximizeButtonHint));
    QVERIFY(flags.testFlag(Qt::WindowMinimizeButtonHint));
    QVERIFY(flags.testFlag(Qt::WindowCloseButtonHint));
    QVERIFY(flags.testFlag(Qt::WindowTitleHint));

    // Qt clamps a resize made from code to the minimum and maximum as well, so asking for 900 x
    // 600 leaves 668 x 444.
    form.resize(900, 600);
    QCOMPARE(form.size(), QSize(668, 444));
}

void TestMainWindowLayout::controlPlaces_data()
{
    // Twips divided by 15; labels size themselves, so only their corner is fixed.
    QTest::addColumn<QString>("name");
    // A width of -1 marks a row where controlPlaces compares the corner alone; any other row is
    // compared as a whole rectangle.
    QTest::addColumn<QRect>("place");
    QTest::newRow("Timer Title label") << "titleLabel" << QRect(16, 11, -1, -1);
    QTest::newRow("title box") << "titleBox" << QRect(72, 8, 137, 19);
    QTest::newRow("Add Timer") << "addTimerButton" << QRect(216, 8, 73, 19);
    QTest::newRow("Existing Timers label") << "existingTimersLabel" << QRect(8, 48, -1, -1);
    QTest::newRow("Auto Reset") << "autoResetBox" << QRect(8, 416, 81, 17);
    QTest::newRow("Ask To Reset Note") << "askToResetNoteBox" << QRect(88, 416, 121, 17);
    QTest::newRow("Print Me") << "printButton" << QRect(280, 416, 65, 25);
    QTest::newRow("Save Timers") << "saveButton" << QRect(456, 416, 73, 25);
    QTest::newRow("Close") << "closeButton" << QRect(600, 416, 65, 25);
    // Rows follow each other every 32 pixels and are 28 high, which leaves a gap of 4. Row 0
    // starts at 88 and row 1 at 120; row 9 starts at 376 and ends before 404, above the options at
    // 416.
    for (int i : {0, 1, 9})
        QTest::addRow("row %d", i) << rowName("timerRow", i) << QRect(0, 88 + 32 * i, 668, 28);
    // From here on the places are relative to the row's own panel, as geometry() counts from the
    // parent widget. So hoursBox_3 is expected at y 8 although row 3 itself starts at 184. The
    // number after the underscore picks the row.
    QTest::newRow("row title box") << "rowTitleBox_0" << QRect(0, 0, 97, 27);
    QTest::newRow("row hours box") << "hoursBox_3" << QRect(104, 8, 25, 13);
    QTest::newRow("row start time box") << "startTimeBox_0" << QRect(328, 8, 65, 13);
    QTest::newRow("row Start Timer") << "startStopButton_3" << QRect(472, 0, 65, 25);
    QTest::newRow("row Note") << "noteButton_9" << QRect(632, 0, 33, 25);
}

// Each data row gets a fixture and a window of its own, so no row depends on what an earlier one
// did.
void TestMainWindowLayout::controlPlaces()
{
    QFETCH(QString, name);
    QFETCH(QRect, place);
    MainWindowFixture w;
    QVERIFY(w.isValid());
    w.start();
    auto* control = w.find<QWidget>(name);
    // An object name that no longer exists in the window ends the test here, before the pointer is
    // used.
    QVERIFY(control);
    if (place.width() < 0)
        QCOMPARE(control->pos(), place.topLeft());
    else
        QCOMPARE(control->geometry(), place);
}

// The Timer Title label stands on the line of its box, and the box keeps clear of Add Timer
// by the gap between Add Timer and the away option.
void TestMainWindowLayout::titleBarLinesUp()
{
    MainWindowFixture w;
    QVERIFY(w.isValid());
    w.start();
    auto* label = w.find<QLabel>(Layout::Main::titleLabel);
    auto* box = w.find<QLineEdit>(Layout::Main::titleBox);
    auto* add = w.find<QPushButton>(Layout::Main::addTimerButton);
    auto* away = w.find<QWidget>(Layout::Main::awayBox);
    QVERIFY(label && box && add && away);
    // QRect::center() rounds to whole pixels, so heights of different parity can differ by one and
    // still be in line. The box at y 8 with height 19 has its centre at 17, so the label's may be
    // 16 to 18.
    QVERIFY2(qAbs(label->geometry().center().y() - box->geometry().center().y()) <= 1,
             qPrintable(QStringLiteral("label %1, box %2")
                            .arg(label->geometry().center().y())
                            .arg(box->geometry().center().y())));
    // The right edge is taken as x + width because QRect::right() is one pixel less. With the
    // places listed above the gap is 216 - (72 + 137) = 7, so the away option has to start at 216
    // + 73 + 7 = 296.
    const int gap = add->x() - (box->x() + box->width());
    QCOMPARE(gap, away->x() - (add->x() + add->width()));
}

QTEST_MAIN(TestMainWindowLayout)
#include "test_mainwindow_layout.moc"
