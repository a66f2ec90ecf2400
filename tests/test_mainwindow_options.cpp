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

// The two options of the main window: they exclude each other, on screen and as loaded
// at start-up, and a timers file that was not read completely leaves them unloaded.
class TestMainWindowOptions : public QObject
{
    Q_OBJECT

private slots:
    void optionsExcludeEachOther_data();
    void optionsExcludeEachOther();
    void storedOptionsExcludeEachOther_data();
    void storedOptionsExcludeEachOther();
    void optionsSkippedAfterIncompleteLoad_data();
    void optionsSkippedAfterIncompleteLoad();
};

// Each option takes the clicked role once, so the exclusion is checked in both directions.
void TestMainWindowOptions::optionsExcludeEachOther_data()
{
    QTest::addColumn<QString>("clicked");
    QTest::addColumn<QString>("other");
    QTest::newRow("Auto Reset") << "autoResetBox"
                                << "askToResetNoteBox";
    QTest::newRow("Ask To Reset Note") << "askToResetNoteBox"
                                       << "autoResetBox";
}

void TestMainWindowOptions::optionsExcludeEachOther()
{
    QFETCH(QString, clicked);
    QFETCH(QString, other);
    MainWindowFixture w;
    QVERIFY(w.isValid());
    w.start();
    auto* box = w.find<QCheckBox>(clicked);
    auto* otherBox = w.find<QCheckBox>(other);
    QVERIFY(box && otherBox);
    // A click toggles, so the steps below only mean something if both boxes start unchecked and
    // enabled.
    QVERIFY(!box->isChecked() && !otherBox->isChecked());
    QVERIFY(box->isEnabled() && otherBox->isEnabled());

    // Checking one box disables the other but must leave itself enabled, or the user could not
    // take the choice back.
    QTest::mouseClick(box, Qt::LeftButton);
    QVERIFY(box->isChecked());
    QVERIFY(box->isEnabled());
    QVERIFY(!otherBox->isEnabled());
    QVERIFY(!otherBox->isChecked());
    // A disabled check box ignores the mouse, so this click must leave it unchecked.
    QTest::mouseClick(otherBox, Qt::LeftButton);
    QVERIFY(!otherBox->isChecked());

    // The second click unchecks the box and has to release the other one, which returns both to
    // the starting state.
    QTest::mouseClick(box, Qt::LeftButton);
    QVERIFY(!box->isChecked());
    QVERIFY(otherBox->isEnabled());
    QVERIFY(box->isEnabled());
}

// The first two columns are the stored texts, "1" for on and "0" for off; the last two are the
// check states expected after start-up.
void TestMainWindowOptions::storedOptionsExcludeEachOther_data()
{
    QTest::addColumn<QString>("autoReset");
    QTest::addColumn<QString>("askFirst");
    QTest::addColumn<bool>("autoResetChecked");
    QTest::addColumn<bool>("askFirstChecked");
    QTest::newRow("Auto Reset stored") << "1"
                                       << "0" << true << false;
    QTest::newRow("Ask To Reset Note stored") << "0"
                                              << "1" << false << true;
    QTest::newRow("neither stored") << "0"
                                    << "0" << false << false;
}

void TestMainWindowOptions::storedOptionsExcludeEachOther()
{
    QFETCH(QString, autoReset);
    QFETCH(QString, askFirst);
    QFETCH(bool, autoResetChecked);
    QFETCH(bool, askFirstChecked);
    MainWindowFixture w;
    QVERIFY(w.isValid());
    // A complete timers file is needed first, since the options stay unloaded without one. Both
    // the file and the settings must be written before start(), which is where they are read.
    QVERIFY(w.writeTimers(tenLines({})));
    w.settings().write(autoReset, askFirst);
    w.start();
    auto* check1 = w.find<QCheckBox>(Layout::Main::autoResetBox);
    auto* check2 = w.find<QCheckBox>(Layout::Main::askToResetNoteBox);
    QVERIFY(check1 && check2);
    QCOMPARE(check1->isChecked(), autoResetChecked);
    QCOMPARE(check2->isChecked(), askFirstChecked);
    // The comparison is crossed: each box is enabled exactly when the other is unchecked. With "1"
    // and "0" stored, the first box is checked and enabled and the second is disabled; with
    // neither stored, both are enabled.
    QCOMPARE(check1->isEnabled(), !askFirstChecked);
    QCOMPARE(check2->isEnabled(), !autoResetChecked);
}

// The loaded column is the number of timers that still reach the board although the file as a
// whole counts as incomplete.
void TestMainWindowOptions::optionsSkippedAfterIncompleteLoad_data()
{
    QTest::addColumn<QStringList>("lines");
    QTest::addColumn<int>("loaded");
    // Reading stops at the empty third line: A and B are kept, and D after it is not picked up.
    QTest::newRow("third line empty")
        << QStringList{timerLine("A"), timerLine("B"), QString(), timerLine("D")} << 2;
    // The short second line ends the reading too, so only A is loaded and the well-formed C is
    // left out.
    QTest::newRow("second line with too few fields")
        << QStringList{timerLine("A"), QStringLiteral("B||1||2"), timerLine("C")} << 1;
    // One line beyond the ten makes the file incomplete even though the lines before it are good.
    // A stays loaded and K gets no row.
    QTest::newRow("eleven lines") << tenLines({timerLine("A")}) + QStringList{timerLine("K")} << 1;
    // An empty list stands for a file that does not exist; the test then writes nothing.
    QTest::newRow("no timers file yet") << QStringList() << 0;
}

void TestMainWindowOptions::optionsSkippedAfterIncompleteLoad()
{
    QFETCH(QStringList, lines);
    QFETCH(int, loaded);
    MainWindowFixture w;
    QVERIFY(w.isValid());
    if (!lines.isEmpty())
        QVERIFY(w.writeTimers(lines));
    // Both options are stored as on, so if either were read, a box would show up checked or
    // disabled below.
    w.settings().write(QStringLiteral("1"), QStringLiteral("1"));
    MainWindow& form = w.start();

    // The last index counts from zero: two loaded timers give 1, and an empty board gives -1.
    QCOMPARE(form.board().lastIndex(), loaded - 1);
    // All slots are checked, not just the loaded ones, so a row that shows without a timer fails
    // as well.
    for (int i = 0; i < TimerBoard::SlotCount; ++i)
        QCOMPARE(w.row(i).panel->isVisible(), i < loaded);
    auto* check1 = w.find<QCheckBox>(Layout::Main::autoResetBox);
    auto* check2 = w.find<QCheckBox>(Layout::Main::askToResetNoteBox);
    QVERIFY(check1 && check2);
    QVERIFY(!check1->isChecked());
    QVERIFY(!check2->isChecked());
    // Unloaded options must also leave both boxes usable; a box left disabled would mean that the
    // exclusion had been applied to a value that was skipped.
    QVERIFY(check1->isEnabled());
    QVERIFY(check2->isEnabled());
}

QTEST_MAIN(TestMainWindowOptions)
#include "test_mainwindow_options.moc"
