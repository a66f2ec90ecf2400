// SPDX-License-Identifier: GPL-3.0-or-later
// SPDX-FileCopyrightText: 2026 The Tallywick developers

// The day asks and goes on: while a question waits, the event loop runs, commands come,
// the day may end. Nothing acts on a board that is not loaded, no answer after the end
// changes anything, and every end takes the safe answer for nobody.

#include "HeldQuestions.h"
#include "IsolatedSettings.h"
#include "RecoveredBoard.h"
#include "TestFiles.h"
#include "TimersLines.h"

#include "app/window/ControlDispatcher.h"
#include "app/window/DisplayLoss.h"
#include "day/WorkingDay.h"
#include "storage/ProgramNames.h"

#include <QDir>
#include <QFile>
#include <QSettings>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QTemporaryFile>
#include <QTest>

#include <memory>

#include <unistd.h>

using namespace TimersLines;

namespace {

const QString RecoveryName = QStringLiteral(".Tallywick.recovery");
const QString UnrestoredName = QStringLiteral("Tallywick.unrestored.recovery");

// What the program writes to standard error while it exists.
class CapturedStderr
{
public:
    CapturedStderr()
    {
        std::fflush(stderr);
        if (m_file.open()) {
            m_saved = ::dup(STDERR_FILENO);
            ::dup2(m_file.handle(), STDERR_FILENO);
        }
    }
    ~CapturedStderr() { restore(); }

    QByteArray text()
    {
        restore();
        m_file.seek(0);
        return m_file.readAll();
    }

private:
    void restore()
    {
        std::fflush(stderr);
        if (m_saved >= 0) {
            ::dup2(m_saved, STDERR_FILENO);
            ::close(m_saved);
            m_saved = -1;
        }
    }

    QTemporaryFile m_file;
    int m_saved = -1;
};

// A day on a data directory of its own, whose questions wait for the test, and the control
// channel's dispatcher in front of it.
struct QuestionDay
{
    QuestionDay()
    {
        day->setQuestions(&person);
        day->board().setClock([this] { return now; });
    }

    QString path(const QString& name) const { return QDir(dir.path()).filePath(name); }
    ControlReply command(const QStringList& arguments)
    {
        ControlRequest request;
        request.arguments = QStringList{QStringLiteral("tallywick")} + arguments;
        return dispatcher.handle(request);
    }
    void tick(int slot, int seconds)
    {
        for (; seconds > 0; --seconds) {
            now = now.addSecs(1);
            day->board().tick(slot);
        }
    }
    QByteArray history() const { return TestFiles::read(path(ProgramNames::historyFileName())); }

    QTemporaryDir dir;
    IsolatedSettings settings;
    QDateTime now = QDateTime(QDate(2026, 12, 21), QTime(9, 0));
    std::unique_ptr<WorkingDay> day = std::make_unique<WorkingDay>(dir.path(), settings.store());
    HeldQuestions person;
    ControlDispatcher dispatcher{*day};
};

} // namespace

class TestDayQuestions : public QObject
{
    Q_OBJECT

private slots:
    void commandsWaitForTheRestoreAnswer_data();
    void commandsWaitForTheRestoreAnswer();
    void showBringsTheRestoreQuestionForward();
    void endDuringTheRestoreQuestionKeepsBothFiles_data();
    void endDuringTheRestoreQuestionKeepsBothFiles();
    void answerAfterTheEndChangesNothing_data();
    void answerAfterTheEndChangesNothing();
    void quitWhileAQuestionWaitsEnds();
    void stopSaysWhenTheHistoryCannotTakeTheRun();
};

void TestDayQuestions::commandsWaitForTheRestoreAnswer_data()
{
    QTest::addColumn<QStringList>("arguments");
    QTest::newRow("--list") << QStringList{"--list"};
    QTest::newRow("--start adds nothing") << QStringList{"--start", "Meeting"};
    QTest::newRow("--stop") << QStringList{"--stop", "Recovered"};
    QTest::newRow("--stop-all") << QStringList{"--stop-all"};
    QTest::newRow("--save writes no empty board") << QStringList{"--save"};
    QTest::newRow("--hide") << QStringList{"--hide"};
    QTest::newRow("--report") << QStringList{"--report"};
    QTest::newRow("--idle") << QStringList{"--idle", "keep"};
}

// Until the person answers, the board holds nothing loaded: a command that reads or
// changes it is refused, and nothing it would have done shows after the answer.
void TestDayQuestions::commandsWaitForTheRestoreAnswer()
{
    QFETCH(QStringList, arguments);
    QuestionDay d;
    QVERIFY(d.dir.isValid() && d.settings.isValid());
    const QByteArray saved = withLineEnds(tenLines({timerLine(QStringLiteral("Saved"))}));
    QVERIFY(TestFiles::write(d.path(QStringLiteral("Tallywick.txt")), saved));
    QVERIFY(RecoveredBoard::write(d.dir.path()));
    d.day->startUp();
    QCOMPARE(d.day->state(), WorkingDay::State::AskingAboutRecovery);
    QCOMPARE(d.person.asked, QStringList{"restore"});

    const ControlReply refused = d.command(arguments);
    QCOMPARE(refused.exitStatus(), 1);
    QCOMPARE(refused.error, QStringLiteral("tallywick: the board is waiting for an answer\n"));
    QCOMPARE(refused.output, QString());
    QCOMPARE(d.day->board().lastIndex(), -1);
    QCOMPARE(TestFiles::read(d.path(QStringLiteral("Tallywick.txt"))), saved);

    QVERIFY(d.person.answer(true));
    QVERIFY(d.day->isOpen());
    QCOMPARE(d.day->board().lastIndex(), 0);
    QCOMPARE(d.day->board().slot(0).title, QStringLiteral("Recovered"));
    const ControlReply listed = d.command({QStringLiteral("--list")});
    QCOMPARE(listed.exitStatus(), 0);
    QVERIFY2(listed.output.contains(QStringLiteral("Recovered")), qPrintable(listed.output));
    QVERIFY(!listed.output.contains(QStringLiteral("Meeting")));
}

// A second start or --show would show an empty board under the question: the question
// comes forward instead, and the board shows once it is loaded.
void TestDayQuestions::showBringsTheRestoreQuestionForward()
{
    QuestionDay d;
    QVERIFY(d.dir.isValid() && d.settings.isValid());
    QVERIFY(RecoveredBoard::write(d.dir.path()));
    QSignalSpy shown(d.day.get(), &WorkingDay::showRequested);
    QSignalSpy opened(d.day.get(), &WorkingDay::opened);
    d.day->startUp();

    QCOMPARE(d.command({QStringLiteral("--show")}).exitStatus(), 0);
    QCOMPARE(d.command({}).exitStatus(), 0); // a second start
    QCOMPARE(d.person.raised, 2);
    QCOMPARE(shown.count(), 0);
    QCOMPARE(opened.count(), 0);

    QVERIFY(d.person.answer(false));
    QCOMPARE(opened.count(), 1);
    QCOMPARE(d.command({QStringLiteral("--show")}).exitStatus(), 0);
    QCOMPARE(shown.count(), 1);
    QCOMPARE(d.person.raised, 2);
}

void TestDayQuestions::endDuringTheRestoreQuestionKeepsBothFiles_data()
{
    QTest::addColumn<QString>("end");
    QTest::newRow("--quit") << "quit";
    QTest::newRow("a signal or the session's end") << "signal";
    QTest::newRow("a lost display") << "display";
}

// Nobody may be there to answer: No, both files kept, the options as they were, and the
// process told the truth about it.
void TestDayQuestions::endDuringTheRestoreQuestionKeepsBothFiles()
{
    QFETCH(QString, end);
    QuestionDay d;
    QVERIFY(d.dir.isValid() && d.settings.isValid());
    const QByteArray saved = withLineEnds(tenLines({timerLine(QStringLiteral("Saved"))}));
    QVERIFY(TestFiles::write(d.path(QStringLiteral("Tallywick.txt")), saved));
    QVERIFY(TestFiles::write(d.path(QStringLiteral("Tallywick_Note1.txt")), "old note\r\n"));
    QVERIFY(RecoveredBoard::write(d.dir.path()));
    d.settings.write(QStringLiteral("1"), QStringLiteral("0"));
    QSettings(d.settings.path(), QSettings::IniFormat)
        .setValue(QStringLiteral("Settings/IdleMinutes"), 45);
    const DisplayLoss loss(*d.day);
    QSignalSpy ended(d.day.get(), &WorkingDay::ended);
    d.day->startUp();
    QCOMPARE(d.day->state(), WorkingDay::State::AskingAboutRecovery);

    CapturedStderr stderrText;
    if (end == QLatin1String("quit")) {
        const ControlReply reply = d.command({QStringLiteral("--quit")});
        QCOMPARE(reply.exitStatus(), 0);
        QTRY_VERIFY(d.day->hasEnded());
    } else if (end == QLatin1String("signal")) {
        QCOMPARE(d.day->closeWithoutAsking(), QString());
    } else {
        qWarning("The X11 connection broke (error 1). Did the X11 server die?");
    }
    const QByteArray said = stderrText.text();
    QCOMPARE(ended.count(), 1);
    QVERIFY(d.day->hasEnded());
    QVERIFY(d.person.withdrawn);
    QCOMPARE(TestFiles::read(d.path(QStringLiteral("Tallywick.txt"))), saved);
    QVERIFY(!QFile::exists(d.path(RecoveryName)));
    QVERIFY(QFile::exists(d.path(UnrestoredName)));
    QVERIFY2(said.contains("nobody is there to answer"), said.constData());
    if (end == QLatin1String("display")) {
        QVERIFY2(said.contains("nothing was restored"), said.constData());
        QVERIFY2(!said.contains("with the timers saved"), said.constData());
    }
    // Read as the start-up read them, so written back as they were.
    QCOMPARE(d.settings.value(QStringLiteral("IdleMinutes")).toString(), QStringLiteral("45"));
    QCOMPARE(d.settings.value(QStringLiteral("AutoReset")).toString(), QStringLiteral("1"));

    // The question on screen answered Yes after all: too late.
    QVERIFY(d.person.answer(true));
    QCOMPARE(d.day->board().slot(0).title, QStringLiteral("Saved"));
    QCOMPARE(TestFiles::read(d.path(QStringLiteral("Tallywick.txt"))), saved);
    QCOMPARE(TestFiles::read(d.path(QStringLiteral("Tallywick_Note1.txt"))),
             QByteArray("old note\r\n"));
    QVERIFY(!QFile::exists(d.path(RecoveryName)));
    QCOMPARE(ended.count(), 1);
}

void TestDayQuestions::answerAfterTheEndChangesNothing_data()
{
    QTest::addColumn<QString>("question");
    QTest::newRow("Reset Note Too? answered Yes") << "reset note";
    QTest::newRow("Save the timers before closing? answered No") << "save before closing";
    QTest::newRow("Close anyway? answered Yes") << "close anyway";
    QTest::newRow("the time away answered Remove Them") << "away";
}

// A question is open when the day ends (a signal, say); its answer comes later, from a box
// left on screen: the note, the files and the history stay as the end left them.
void TestDayQuestions::answerAfterTheEndChangesNothing()
{
    QFETCH(QString, question);
    QuestionDay d;
    QVERIFY(d.dir.isValid() && d.settings.isValid());
    d.day->startUp();
    QVERIFY(d.day->isOpen());
    WorkingDay& day = *d.day;
    const int slot = day.addTimer(QStringLiteral("Report"));
    day.board().toggleRun(slot);
    day.setIdleMinutes(1);
    d.tick(slot, 100);
    const QDateTime left = d.now;
    d.tick(slot, 120);
    QVERIFY(TestFiles::write(d.path(QStringLiteral("Tallywick_Note1.txt")), "kept note\r\n"));

    if (question == QLatin1String("reset note")) {
        day.setAskToResetNote(true);
        day.resetTimer(slot);
    } else if (question == QLatin1String("save before closing")) {
        QVERIFY(!day.closeFromCloseBox());
    } else if (question == QLatin1String("close anyway")) {
        // A directory in the timers file's place: the save fails.
        QVERIFY(QDir(d.dir.path()).mkdir(QStringLiteral("Tallywick.txt")));
        QVERIFY(!day.close(WorkingDay::Asker::Person));
    } else {
        day.away().awayBegan(left);
        day.away().awayEnded(d.now);
    }
    QVERIFY(day.isAsking());
    QVERIFY(day.isOpen());

    day.closeWithoutAsking();
    QVERIFY(day.hasEnded());
    QVERIFY(!day.isAsking());
    const QByteArray history = d.history();
    const QByteArray timers = TestFiles::read(d.path(QStringLiteral("Tallywick.txt")));
    const bool recoveryKept = QFile::exists(d.path(RecoveryName));

    if (question == QLatin1String("away")) {
        QVERIFY(!day.answerAway(AwayTracker::Answer::Remove));
    } else if (question == QLatin1String("save before closing")) {
        QVERIFY(d.person.answer(DayQuestions::CloseAnswer::DontSave));
    } else {
        QVERIFY(d.person.answer(true));
    }
    QCOMPARE(TestFiles::read(d.path(QStringLiteral("Tallywick_Note1.txt"))),
             QByteArray("kept note\r\n"));
    QCOMPARE(d.history(), history);
    QVERIFY2(!history.contains("correction"), history.constData());
    QCOMPARE(TestFiles::read(d.path(QStringLiteral("Tallywick.txt"))), timers);
    QCOMPARE(QFile::exists(d.path(RecoveryName)), recoveryKept);
}

// --quit while a question waits is a signal's end: the process must not stay for an answer
// nobody may give. Without a question it is Close, and a failed save keeps the board.
void TestDayQuestions::quitWhileAQuestionWaitsEnds()
{
    QuestionDay d;
    QVERIFY(d.dir.isValid() && d.settings.isValid());
    d.day->startUp();
    d.day->addTimer(QStringLiteral("Report"));
    QVERIFY(QDir(d.dir.path()).mkdir(QStringLiteral("Tallywick.txt")));
    const ControlReply kept = d.command({QStringLiteral("--quit")});
    QCOMPARE(kept.exitStatus(), 1);
    QCoreApplication::processEvents();
    QVERIFY(d.day->isOpen());

    QVERIFY(!d.day->closeFromCloseBox());
    QVERIFY(d.day->isAsking());
    const ControlReply quit = d.command({QStringLiteral("--quit")});
    // Not saved, and said so; the day ends all the same.
    QCOMPARE(quit.exitStatus(), 1);
    QVERIFY2(quit.error.contains(QStringLiteral("could not be saved")), qPrintable(quit.error));
    QTRY_VERIFY(d.day->hasEnded());
    QVERIFY(d.person.withdrawn);
    // What the timers file could not take waits in the recovery file.
    QVERIFY(QFile::exists(d.path(RecoveryName)));
}

// A run the history cannot take is not done: the command says why and exits 1; the run
// waits and is written, in its order, with the next one.
void TestDayQuestions::stopSaysWhenTheHistoryCannotTakeTheRun()
{
    QuestionDay d;
    QVERIFY(d.dir.isValid() && d.settings.isValid());
    d.day->startUp();
    const QString historyPath = d.path(ProgramNames::historyFileName());
    QVERIFY(QDir().mkdir(historyPath));

    QCOMPARE(d.command({QStringLiteral("--start"), QStringLiteral("Report")}).exitStatus(), 0);
    d.tick(0, 5);
    const ControlReply stopped = d.command({QStringLiteral("--stop"), QStringLiteral("Report")});
    QCOMPARE(stopped.exitStatus(), 1);
    QVERIFY2(stopped.error.startsWith(QStringLiteral("tallywick: Stopped 'Report' in slot 0.")),
             qPrintable(stopped.error));
    QVERIFY2(stopped.error.contains(QStringLiteral("history could not be written")),
             qPrintable(stopped.error));
    QCOMPARE(d.day->pendingHistory(), 1);
    QCOMPARE(d.person.told.size(), 1);

    // Still full: the second run waits behind the first, and the person is not told again.
    QCOMPARE(d.command({QStringLiteral("--start"), QStringLiteral("Report")}).exitStatus(), 0);
    d.tick(0, 3);
    QCOMPARE(d.command({QStringLiteral("--stop-all")}).exitStatus(), 1);
    QCOMPARE(d.day->pendingHistory(), 2);
    QCOMPARE(d.person.told.size(), 1);

    // Room again: a save writes what waits.
    QVERIFY(QDir().rmdir(historyPath));
    QCOMPARE(d.command({QStringLiteral("--save")}).exitStatus(), 0);
    QCOMPARE(d.day->pendingHistory(), 0);
    QCOMPARE(d.history().trimmed().split('\n').size(), 3);
    QCOMPARE(d.command({QStringLiteral("--start"), QStringLiteral("Report")}).exitStatus(), 0);
    d.tick(0, 2);
    const ControlReply written = d.command({QStringLiteral("--stop"), QStringLiteral("Report")});
    QCOMPARE(written.exitStatus(), 0);
    QCOMPARE(written.output, QStringLiteral("Stopped 'Report' in slot 0.\n"));
    QCOMPARE(d.day->pendingHistory(), 0);
    const QList<QByteArray> lines = d.history().trimmed().split('\n');
    QCOMPARE(lines.size(), 4); // the header and the three runs, in order
    QVERIFY2(lines.at(1).contains(",5,") && lines.at(2).contains(",3,") &&
                 lines.at(3).contains(",2,"),
             d.history().constData());
}

QTEST_GUILESS_MAIN(TestDayQuestions)
#include "test_day_questions.moc"
