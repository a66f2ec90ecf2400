// SPDX-License-Identifier: GPL-3.0-or-later
// SPDX-FileCopyrightText: 2026 The Tallywick developers

// What a start does with the recovery file a run left behind, and how the day's end answers a
// question that is open: nobody is there, so the answer that keeps everything is taken.

#include "MainWindowFixture.h"
#include "MessageBoxAnswerer.h"
#include "RecoveredBoard.h"
#include "TestFiles.h"
#include "TimersLines.h"
#include "history/HistoryFile.h"
#include "storage/RecoveryFile.h"
#include "storage/RecoveryState.h"
#include "windows/MainWindow.h"

#include <QApplication>
#include <QCheckBox>
#include <QMessageBox>
#include <QPushButton>
#include <QTest>
#include <QTimer>

using namespace TimersLines;

namespace {

using RecoveredBoard::RecordedAt;

void writeRecovery(const QString& directory)
{
    QVERIFY(RecoveredBoard::write(directory));
}

// A message box can still be listed among the top-level widgets after it was hidden, so the
// visibility is checked as well as the type.
bool questionOnScreen()
{
    for (QWidget* window : QApplication::topLevelWidgets()) {
        if (qobject_cast<QMessageBox*>(window) && window->isVisible())
            return true;
    }
    return false;
}

} // namespace

class TestRecoveryStartup : public QObject
{
    Q_OBJECT

private slots:
    void startOffersTheRecoveredBoard_data();
    void startOffersTheRecoveredBoard();
    void unreadableRecoveryFileIsKeptAside();
    void crashedRunLandsInTheHistoryOnce_data();
    void crashedRunLandsInTheHistoryOnce();
    void timerTooLongForALineIsNotRestored();
    void endAnswersAnOpenQuestionForNobody_data();
    void endAnswersAnOpenQuestionForNobody();
};

void TestRecoveryStartup::startOffersTheRecoveredBoard_data()
{
    QTest::addColumn<QMessageBox::StandardButton>("answer");
    QTest::newRow("Yes restores and saves") << QMessageBox::Yes;
    QTest::newRow("No keeps both files") << QMessageBox::No;
}

void TestRecoveryStartup::startOffersTheRecoveredBoard()
{
    QFETCH(QMessageBox::StandardButton, answer);
    MainWindowFixture w;
    QVERIFY(w.isValid());
    const QByteArray saved = withLineEnds(tenLines({timerLine(QStringLiteral("Saved"))}));
    QVERIFY(TestFiles::write(w.timersPath(), saved));
    QVERIFY(TestFiles::write(w.notePath(0), "old note\r\n"));
    writeRecovery(w.dir());
    if (QTest::currentTestFailed())
        return;
    const QString recovery = QDir(w.dir()).filePath(QStringLiteral(".Tallywick.recovery"));
    const QByteArray recorded = TestFiles::read(recovery);

    MessageBoxAnswerer answerer(answer);
    MainWindow& form = w.start();
    answerer.answerOpenBoxes();
    QCOMPARE(answerer.boxes().size(), 1);
    const MessageBoxAnswerer::Box& box = answerer.boxes().first();
    QCOMPARE(box.text, QStringLiteral("Tallywick did not close normally. Restore the timers as "
                                      "they were at 11:22:33 on Monday, 14 March 2011?"));
    QCOMPARE(box.defaultButton, QMessageBox::Yes);
    QVERIFY(form.isVisible());
    QVERIFY(!QFile::exists(recovery));
    const QString unrestored =
        QDir(w.dir()).filePath(QStringLiteral("Tallywick.unrestored.recovery"));
    const QString backup = QDir(w.dir()).filePath(QStringLiteral("Tallywick.backup.txt"));

    const TimerSlot& slot = form.board().slot(0);
    if (answer == QMessageBox::Yes) {
        QCOMPARE(slot.title, QStringLiteral("Recovered"));
        QVERIFY(!slot.isRunning());
        QCOMPARE(slot.stopTime, QStringLiteral("11:22:33"));
        QVERIFY(TestFiles::read(w.timersPath())
                    .startsWith("Recovered||01||02||03||0||14 Mar 2011||09:00:00||11:22:33\r\n"));
        QCOMPARE(TestFiles::read(backup), saved);
        QCOMPARE(TestFiles::read(w.notePath(0)), QByteArray("typed note\r\n"));
        QVERIFY(!QFile::exists(unrestored));
        QVERIFY(!form.day().hasUnsavedChanges());
    } else {
        QCOMPARE(slot.title, QStringLiteral("Saved"));
        QCOMPARE(TestFiles::read(w.timersPath()), saved);
        QCOMPARE(TestFiles::read(w.notePath(0)), QByteArray("old note\r\n"));
        QCOMPARE(TestFiles::read(unrestored), recorded);
        QVERIFY(!QFile::exists(backup));
    }

    // The next start has nothing to offer.
    MessageBoxAnswerer later(QMessageBox::Yes);
    w.start();
    QVERIFY(later.boxes().isEmpty());
}

void TestRecoveryStartup::unreadableRecoveryFileIsKeptAside()
{
    MainWindowFixture w;
    QVERIFY(w.isValid());
    const QByteArray saved = withLineEnds(tenLines({timerLine(QStringLiteral("Saved"))}));
    QVERIFY(TestFiles::write(w.timersPath(), saved));
    // Exactly the size of three smallest records, so it has to be rejected for its content and not
    // for its length.
    const QByteArray torn(3 * 4096, 'x');
    QVERIFY(TestFiles::write(QDir(w.dir()).filePath(QStringLiteral(".Tallywick.recovery")), torn));

    // Would answer Yes to any question; that no box was met shows the start went on without
    // asking.
    MessageBoxAnswerer answerer(QMessageBox::Yes);
    MainWindow& form = w.start();
    QVERIFY(answerer.boxes().isEmpty());
    QCOMPARE(form.board().slot(0).title, QStringLiteral("Saved"));
    QCOMPARE(TestFiles::read(w.timersPath()), saved);
    QCOMPARE(
        TestFiles::read(QDir(w.dir()).filePath(QStringLiteral("Tallywick.unrestored.recovery"))),
        torn);
}

namespace {

QStringList historyRuns(const QString& directory)
{
    QStringList runs;
    QString error;
    HistoryFile(directory).read(
        QDate(2000, 1, 1), QDate(2100, 1, 1),
        [&runs](const HistoryRecord& r) {
            runs << QStringLiteral("%1 %2 %3 %4 %5")
                        .arg(r.slot)
                        .arg(r.title)
                        .arg(r.start.toSecsSinceEpoch())
                        .arg(r.stop.toSecsSinceEpoch())
                        .arg(r.seconds);
        },
        &error);
    return runs;
}

} // namespace

void TestRecoveryStartup::crashedRunLandsInTheHistoryOnce_data()
{
    QTest::addColumn<QMessageBox::StandardButton>("answer");
    QTest::addColumn<bool>("appendedBeforeTheCrash");
    QTest::newRow("Yes") << QMessageBox::Yes << false;
    QTest::newRow("No: the history keeps what was tracked") << QMessageBox::No << false;
    QTest::newRow("Yes, the run's line written just before the crash") << QMessageBox::Yes << true;
    QTest::newRow("No, the run's line written just before the crash") << QMessageBox::No << true;
}

// A crash (kill -9, a power cut) while Recovered counted: the next start writes the run that
// was cut, with the time of the last record as its stop, whatever the answer; the same file
// found again (a crash during the question, or before the restored board was saved) writes
// nothing more, and nor does a run whose line the board wrote before it died.
void TestRecoveryStartup::crashedRunLandsInTheHistoryOnce()
{
    QFETCH(QMessageBox::StandardButton, answer);
    QFETCH(bool, appendedBeforeTheCrash);
    MainWindowFixture w;
    QVERIFY(w.isValid());
    QVERIFY(TestFiles::write(w.timersPath(), withLineEnds(tenLines({}))));
    const QDateTime started = RecordedAt.addSecs(-125);
    RecoveryState state;
    state.when = RecordedAt;
    state.timers[0] = {QStringLiteral("Recovered"),
                       QStringLiteral("0"),
                       QStringLiteral("02"),
                       QStringLiteral("05"),
                       QStringLiteral("14 Mar 2011"),
                       QStringLiteral("11:20:28"),
                       QStringLiteral("0"),
                       true,
                       true,
                       started.toMSecsSinceEpoch(),
                       125};
    const QString recovery = QDir(w.dir()).filePath(QStringLiteral(".Tallywick.recovery"));
    {
        RecoveryFile file(w.dir());
        QVERIFY(file.write(state.encode()));
    }
    const QByteArray recorded = TestFiles::read(recovery);
    const QString expected = QStringLiteral("0 Recovered %1 %2 125")
                                 .arg(started.toSecsSinceEpoch())
                                 .arg(RecordedAt.toSecsSinceEpoch());
    if (appendedBeforeTheCrash) {
        QString error;
        QVERIFY(
            HistoryFile(w.dir()).append({HistoryRecord::run(0, QStringLiteral("Recovered"), started,
                                                            RecordedAt.addSecs(1), 126)},
                                        &error));
    }
    const QStringList before = historyRuns(w.dir());

    const QStringList once = appendedBeforeTheCrash ? before : QStringList{expected};
    for (int start = 1; start <= 2; ++start) {
        MessageBoxAnswerer answerer(answer);
        w.start();
        answerer.answerOpenBoxes();
        QCOMPARE(answerer.boxes().size(), 1);
        QCOMPARE(historyRuns(w.dir()), once);
        // The same file again, as a crash before it went leaves it.
        QVERIFY(TestFiles::write(recovery, recorded));
    }
}

// A title of ten million characters stays out of the title box, as a load leaves it out, a
// note longer than a note file may be stays out of it, and the file that holds them is kept.
void TestRecoveryStartup::timerTooLongForALineIsNotRestored()
{
    MainWindowFixture w;
    QVERIFY(w.isValid());
    QVERIFY(TestFiles::write(w.timersPath(), withLineEnds(tenLines({}))));
    RecoveryState state;
    state.when = RecordedAt;
    state.timers[0].title = QStringLiteral("Kept");
    state.timers[1].title = QString(10'000'000, u'x');
    state.noteSlot = 0;
    state.noteText = QString(5'000'000, u'n');
    {
        RecoveryFile file(w.dir());
        QVERIFY(file.write(state.encode()));
    }
    MessageBoxAnswerer answerer(QMessageBox::Yes);
    MainWindow& form = w.start();
    answerer.answerOpenBoxes();
    QCOMPARE(answerer.boxes().size(), 1);
    QCOMPARE(form.board().slot(0).title, QStringLiteral("Kept"));
    QVERIFY(form.board().slot(1).title.isEmpty());
    QVERIFY(TestFiles::read(w.timersPath()).size() < 1000);
    QVERIFY(QFileInfo(w.notePath(0)).size() < 1000);
    const std::optional<QByteArray> kept =
        RecoveryFile::read(QDir(w.dir()).filePath(QStringLiteral("Tallywick.unrestored.recovery")));
    QVERIFY(kept);
    QCOMPARE(RecoveryState::decode(*kept)->timers[1].title.size(), 10'000'000);
    QCOMPARE(RecoveryState::decode(*kept)->noteText.size(), 5'000'000);
}

void TestRecoveryStartup::endAnswersAnOpenQuestionForNobody_data()
{
    // Which question is open, and how the day ends meanwhile: --quit saves and then ends, as
    // the control channel does it; a signal or the end of the session closes without asking.
    QTest::addColumn<bool>("atStart");
    QTest::addColumn<bool>("signal");
    QTest::newRow("Reset Note Too?, then --quit") << false << false;
    QTest::newRow("Reset Note Too?, then a signal") << false << true;
    QTest::newRow("the start-up's question, then --quit") << true << false;
    QTest::newRow("the start-up's question, then a signal") << true << true;
}

void TestRecoveryStartup::endAnswersAnOpenQuestionForNobody()
{
    QFETCH(bool, atStart);
    QFETCH(bool, signal);
    MainWindowFixture w;
    QVERIFY(w.isValid());
    const QByteArray saved = withLineEnds(tenLines({timerLine(QStringLiteral("Saved"))}));
    QVERIFY(TestFiles::write(w.timersPath(), saved));
    QVERIFY(TestFiles::write(w.notePath(0), "kept note\r\n"));
    if (atStart)
        writeRecovery(w.dir());
    if (QTest::currentTestFailed())
        return;

    bool questionWasOpen = false;
    WorkingDay* day = nullptr;
    QTimer::singleShot(200, [&] {
        questionWasOpen = questionOnScreen();
        if (signal) {
            day->closeWithoutAsking();
        } else if (day->save()) {
            QTimer::singleShot(0, day, [day] { day->closeWithoutAsking(); });
        }
    });
    if (atStart) {
        // The fixture makes the day as it starts; the command comes from its question's loop.
        QTimer::singleShot(0, [&] { day = &w.day(); });
        w.start();
    } else {
        MainWindow& form = w.start();
        day = &form.day();
        QTest::mouseClick(w.find<QCheckBox>(QStringLiteral("askToResetNoteBox")), Qt::LeftButton);
        w.row(0).reset->click();
    }
    QTRY_VERIFY_WITH_TIMEOUT(w.day().hasEnded(), 5000);
    QVERIFY(questionWasOpen);
    QVERIFY(!questionOnScreen());
    QVERIFY(!w.window().isVisible());
    // The safe answers: the note stays, the timers file is the board loaded from it, and the
    // recovered board waits beside it.
    QCOMPARE(TestFiles::read(w.notePath(0)), QByteArray("kept note\r\n"));
    QVERIFY(TestFiles::read(w.timersPath()).startsWith("Saved||"));
    QVERIFY(!QFile::exists(QDir(w.dir()).filePath(QStringLiteral(".Tallywick.recovery"))));
    QCOMPARE(QFile::exists(QDir(w.dir()).filePath(QStringLiteral("Tallywick.unrestored.recovery"))),
             atStart);
}

QTEST_MAIN(TestRecoveryStartup)
#include "test_recovery_startup.moc"
