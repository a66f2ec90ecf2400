// SPDX-License-Identifier: GPL-3.0-or-later
// SPDX-FileCopyrightText: 2026 The Tallywick developers

#include "HistoryRecords.h"
#include "MainWindowFixture.h"
#include "MessageBoxAnswerer.h"
#include "history/HistoryFile.h"

#include <QApplication>
#include <QTest>

// The history as the main window's buttons and time boxes write it.
class TestWindowHistory : public QObject
{
    Q_OBJECT

private slots:
    void buttonsWriteEachRunOnce();
    void anEditOfTheMinutesIsACorrection_data();
    void anEditOfTheMinutesIsACorrection();
    void theCloseBoxEndsTheRuns();
};

namespace {

QStringList historyOf(const WorkingDay& day)
{
    return HistoryRecords::describedHistory(day.history());
}

// Moves the clock a second before each tick, so that clock time and counted time stay in step.
void ticks(MainWindowFixture& w, int slot, int count)
{
    for (int i = 0; i < count; ++i) {
        w.setTime(w.now().time().addSecs(1));
        w.day().board().tick(slot);
    }
}

} // namespace

void TestWindowHistory::buttonsWriteEachRunOnce()
{
    MainWindowFixture w;
    QVERIFY(w.isValid());
    w.start();
    w.addByButton(QStringLiteral("Report"));
    w.addByButton(QStringLiteral("Mail"));
    w.addByButton(QStringLiteral("Gone"));
    Row report = w.row(0);
    Row mail = w.row(1);
    Row gone = w.row(2);
    QVERIFY(report.complete() && mail.complete() && gone.complete());

    QTest::mouseClick(report.run, Qt::LeftButton);
    ticks(w, 0, 4);
    QTest::mouseClick(report.run, Qt::LeftButton); // Stop Timer
    QTest::mouseClick(mail.run, Qt::LeftButton);
    ticks(w, 1, 3);
    {
        // The answerer has to exist before the click, since a modal box would hold mouseClick
        // until it is answered. No still lets the reset go ahead: Mail shows 0 at the end.
        MessageBoxAnswerer answerer(QMessageBox::No);
        QTest::mouseClick(mail.reset, Qt::LeftButton); // running: its run ends here
    }
    QTest::mouseClick(gone.run, Qt::LeftButton);
    ticks(w, 2, 2);
    // Gone is still running, so the removal has to write its 2 seconds before the timer is lost.
    QTest::mouseClick(gone.remove, Qt::LeftButton);
    QTest::mouseClick(w.find<QPushButton>(Layout::Main::saveButton), Qt::LeftButton);

    // The lines stand in the order in which the runs ended, and the save just before must not
    // write them again.
    QCOMPARE(historyOf(w.day()),
             (QStringList{QStringLiteral("run 0 Report 4"), QStringLiteral("run 1 Mail 3"),
                          QStringLiteral("run 2 Gone 2")}));
    // The board lost Mail's and Gone's time; the history kept it.
    QCOMPARE(mail.seconds->text(), QStringLiteral("0"));
}

void TestWindowHistory::anEditOfTheMinutesIsACorrection_data()
{
    QTest::addColumn<bool>("byFocus");
    QTest::newRow("left with Return") << false;
    QTest::newRow("left for another box") << true;
}

void TestWindowHistory::anEditOfTheMinutesIsACorrection()
{
    QFETCH(bool, byFocus);
    MainWindowFixture w;
    QVERIFY(w.isValid());
    MainWindow& form = w.start();
    form.show();
    // The focus checks below need an active window.
    QApplication::setActiveWindow(&form);
    QVERIFY(QTest::qWaitForWindowActive(&form));
    w.addByButton(QStringLiteral("Report"));
    Row row = w.row(0);
    QTest::mouseClick(row.run, Qt::LeftButton);
    ticks(w, 0, 70); // 1 minute 10 seconds
    row.minutes->setFocus();
    QTRY_VERIFY(row.minutes->hasFocus());
    // Selecting the old text makes 25 replace the 1 instead of being typed beside it.
    row.minutes->selectAll();
    QTest::keyClicks(row.minutes, QStringLiteral("25"));
    ticks(w, 0, 5); // the board ticks on while the box is edited
    // Neither the unfinished edit nor the open run has written anything yet.
    QVERIFY(historyOf(w.day()).isEmpty());
    if (byFocus)
        row.hours->setFocus();
    else
        QTest::keyClick(row.minutes, Qt::Key_Return);
    // 25 minutes typed over 1 minute: 24 minutes more than counted.
    QTRY_COMPARE(historyOf(w.day()), QStringList{QStringLiteral("correction 0 Report 1440")});
    // The run holds only ticked seconds, 70 + 5 = 75; the 1440 typed in stay apart in the
    // correction.
    QTest::mouseClick(row.run, Qt::LeftButton);
    QCOMPARE(historyOf(w.day()), (QStringList{QStringLiteral("correction 0 Report 1440"),
                                              QStringLiteral("run 0 Report 75")}));
}

void TestWindowHistory::theCloseBoxEndsTheRuns()
{
    MainWindowFixture w;
    QVERIFY(w.isValid());
    MainWindow& form = w.start();
    w.addByButton(QStringLiteral("Report"));
    QTest::mouseClick(w.row(0).run, Qt::LeftButton);
    ticks(w, 0, 9);
    // Something is unsaved, so the close box asks: No ends the day without a save.
    MessageBoxAnswerer answerer(QMessageBox::No);
    form.close();
    QTRY_VERIFY(form.day().hasEnded());
    QCOMPARE(answerer.boxes().size(), 1);
    QCOMPARE(historyOf(w.day()), QStringList{QStringLiteral("run 0 Report 9")});
    // Nothing ticks after the end, and nothing more is written.
    w.day().board().tick(0);
    w.day().closeWithoutAsking();
    QCOMPARE(historyOf(w.day()).size(), 1);
}

// Widgets need a full QApplication, unlike tests that run on the guiless main.
QTEST_MAIN(TestWindowHistory)
#include "test_windowhistory.moc"
