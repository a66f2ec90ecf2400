// SPDX-License-Identifier: GPL-3.0-or-later
// SPDX-FileCopyrightText: 2026 The Tallywick developers

// The main window's questions are boxes it opens and leaves open: the board ticks and the
// day goes on meanwhile. None outlives the day, and none lets an unloaded board show.

#include "MainWindowFixture.h"
#include "MessageBoxAnswerer.h"
#include "RecoveredBoard.h"
#include "TestFiles.h"
#include "TimersLines.h"
#include "storage/ProgramNames.h"
#include "windows/AwayQuestionWindow.h"
#include "windows/MainWindow.h"
#include "windows/SaveAsWindow.h"

#include <QApplication>
#include <QMessageBox>
#include <QPushButton>
#include <QTest>

using namespace TimersLines;

namespace {

QList<QMessageBox*> boxesOnScreen()
{
    QList<QMessageBox*> shown;
    for (QWidget* window : QApplication::topLevelWidgets()) {
        if (auto* box = qobject_cast<QMessageBox*>(window); box && box->isVisible())
            shown << box;
    }
    return shown;
}

} // namespace

class TestMainWindowQuestions : public QObject
{
    Q_OBJECT

private slots:
    void restoreQuestionComesBeforeTheBoard();
    void closeTakesTheAwayQuestionWithIt();
    void historyFailureIsToldOnce();
};

// While the start-up asks, the board is not loaded: nothing shows it, not a second start,
// not the tray. The box waits on its own, and the board shows once it is answered.
void TestMainWindowQuestions::restoreQuestionComesBeforeTheBoard()
{
    MainWindowFixture w;
    QVERIFY(w.isValid());
    QVERIFY(TestFiles::write(w.timersPath(),
                             withLineEnds(tenLines({timerLine(QStringLiteral("Saved"))}))));
    QVERIFY(RecoveredBoard::write(w.dir()));
    MainWindow& form = w.start();
    QCOMPARE(boxesOnScreen().size(), 1);
    QCOMPARE(boxesOnScreen().first()->parentWidget(), nullptr);
    QVERIFY(!form.isVisible());
    QVERIFY(form.day().isAsking());

    form.day().show();
    emit form.trayIcon().restoreRequested();
    QCoreApplication::processEvents();
    QVERIFY(!form.isVisible());
    QCOMPARE(boxesOnScreen().size(), 1);

    MessageBoxAnswerer answerer(QMessageBox::Yes);
    answerer.answerOpenBoxes();
    QCOMPARE(answerer.boxes().size(), 1);
    QVERIFY(form.isVisible());
    QCOMPARE(form.board().slot(0).title, QStringLiteral("Recovered"));
    QVERIFY(!form.day().isAsking());
}

// With the Save-As window open the process outlives the day: the away question must not.
// Answered anyway afterwards, it changes neither the history nor the files.
void TestMainWindowQuestions::closeTakesTheAwayQuestionWithIt()
{
    MainWindowFixture w;
    QVERIFY(w.isValid());
    MainWindow& form = w.start();
    WorkingDay& day = form.day();
    day.away().setClock([&w] { return w.now().toMSecsSinceEpoch(); });
    day.setIdleMinutes(1);
    w.addByButton(QStringLiteral("Report"));
    QTest::mouseClick(w.row(0).run, Qt::LeftButton);
    day.board().tick(0);
    const QDateTime left = w.now();
    day.away().awayBegan(left.addSecs(-1));
    w.setTime(w.now().time().addSecs(120));
    day.board().tick(0);
    day.away().awayEnded(w.now());
    auto* question = form.findChild<AwayQuestionWindow*>();
    QVERIFY(question);
    QVERIFY(question->isVisible());
    QTest::mouseClick(w.find<QPushButton>(Layout::Main::saveAsButton), Qt::LeftButton);
    auto* saveAs = qobject_cast<SaveAsWindow*>([] {
        for (QWidget* window : QApplication::topLevelWidgets()) {
            if (window->objectName() == QLatin1String("saveAsWindow"))
                return window;
        }
        return static_cast<QWidget*>(nullptr);
    }());
    QVERIFY(saveAs);
    QVERIFY(saveAs->isVisible());

    QTest::mouseClick(w.find<QPushButton>(Layout::Main::closeButton), Qt::LeftButton);
    QVERIFY(day.hasEnded());
    QVERIFY(!question->isVisible());
    QVERIFY(saveAs->isVisible());
    const QByteArray history =
        TestFiles::read(QDir(w.dir()).filePath(ProgramNames::historyFileName()));
    const QByteArray timers = TestFiles::read(w.timersPath());

    question->findChild<QPushButton*>(QStringLiteral("removeButton"))->click();
    QVERIFY(!day.answerAway(AwayTracker::Answer::Remove));
    QCOMPARE(TestFiles::read(QDir(w.dir()).filePath(ProgramNames::historyFileName())), history);
    QVERIFY2(!history.contains("correction"), history.constData());
    QCOMPARE(TestFiles::read(w.timersPath()), timers);
    saveAs->close();
    delete saveAs;
}

// A history that cannot be written is said once, with its reason, however many runs end
// while it stays so, and at Close where the lines wait.
void TestMainWindowQuestions::historyFailureIsToldOnce()
{
    MainWindowFixture w;
    QVERIFY(w.isValid());
    MainWindow& form = w.start();
    QVERIFY(QDir(w.dir()).mkdir(ProgramNames::historyFileName()));
    w.addByButton(QStringLiteral("Report"));
    MessageBoxAnswerer answerer(QMessageBox::Ok);
    for (int run = 0; run < 2; ++run) {
        QTest::mouseClick(w.row(0).run, Qt::LeftButton); // Start Timer
        form.board().tick(0);
        QTest::mouseClick(w.row(0).run, Qt::LeftButton); // Stop Timer
        answerer.answerOpenBoxes();
    }
    QCOMPARE(answerer.boxes().size(), 1);
    const QString text = answerer.boxes().first().text;
    QVERIFY2(text.contains(QStringLiteral("history could not be written")), qPrintable(text));
    QVERIFY2(text.contains(QStringLiteral("Is a directory")), qPrintable(text));
    QCOMPARE(form.day().pendingHistory(), 2);

    // Close says, before the windows go, where the lines wait for the next start; the day
    // ends once that is read.
    QTest::mouseClick(w.find<QPushButton>(Layout::Main::closeButton), Qt::LeftButton);
    QTRY_COMPARE(answerer.boxes().size(), 2);
    const QString kept = QDir(w.dir()).filePath(ProgramNames::pendingHistoryFileName());
    const QString atClose = answerer.boxes().last().text;
    QVERIFY2(
        atClose.contains(
            QStringLiteral("kept in %1 and written to the history at the next start").arg(kept)),
        qPrintable(atClose));
    QTRY_VERIFY(form.day().hasEnded());
    QVERIFY(QFileInfo::exists(kept));
}

QTEST_MAIN(TestMainWindowQuestions)
#include "test_mainwindow_questions.moc"
