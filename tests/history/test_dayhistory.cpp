// SPDX-License-Identifier: GPL-3.0-or-later
// SPDX-FileCopyrightText: 2026 The Tallywick developers

#include "HistoryRecords.h"
#include "IsolatedSettings.h"
#include "TestFiles.h"
#include "day/WorkingDay.h"
#include "history/HistoryCsv.h"
#include "history/HistoryFile.h"
#include "history/PendingHistory.h"
#include "history/RunsInProgress.h"
#include "storage/RecoveryFile.h"
#include "storage/RecoveryState.h"

#include <QTemporaryDir>
#include <QTest>

#include <sys/stat.h>
#include <unistd.h>

// What the working day writes to the history as its board is used, step by step, with a
// clock that moves only when the script says.
class TestDayHistory : public QObject
{
    Q_OBJECT

private slots:
    // Qt Test calls this before each test function and, where a _data slot supplies rows, again
    // before each row, so no row sees the files, timers or clock of the one before.
    void init();

    void eachRunLandsOnce_data();
    void eachRunLandsOnce();
    void aRunKeepsItsTimes();
    void aFailedAppendIsSaid();
    void runsInProgressCountUpToNow();
    void aWaitingLineIsOnDiskUntilWritten();
    void aLineThatCannotBeKeptOnDiskIsSaidSo();
    void aRunACrashCutWaitsWhenTheHistoryCannotTakeIt();
    void keptLinesGoToTheHistoryOnceAtTheStart_data();
    void keptLinesGoToTheHistoryOnceAtTheStart();
    void aPendingFileNotOursIsKeptAsideUnread_data();
    void aPendingFileNotOursIsKeptAsideUnread();

private:
    void startDay();
    QStringList historyLines();
    QString inDir(const QString& name) const { return QDir(m_dir->path()).filePath(name); }

    // Members are destroyed in reverse order of declaration, so the directory and the settings,
    // declared first, outlive the day that is built on them.
    std::unique_ptr<QTemporaryDir> m_dir;
    std::unique_ptr<IsolatedSettings> m_settings;
    // Null between m_day.reset() and the next startDay(). In that gap the tests reach the
    // directory through a HistoryFile, PendingHistory or RecoveryFile of their own.
    std::unique_ptr<WorkingDay> m_day;
    // What the board's clock returns. A tick does not move it: a test that wants time to pass
    // assigns it before it calls tick(), and may move it by more than it ticks.
    QDateTime m_now;
};

void TestDayHistory::init()
{
    m_dir = std::make_unique<QTemporaryDir>();
    QVERIFY(m_dir->isValid());
    m_settings = std::make_unique<IsolatedSettings>();
    // A fixed offset of 3600 seconds rather than a named zone, so the written times do not depend
    // on where the test runs: nine o'clock is 09:00:00+01:00 on any machine.
    m_now = QDateTime(QDate(2026, 12, 21), QTime(9, 0, 0), Qt::OffsetFromUTC, 3600);
    startDay();
}

// A day on the directory as it is now, as the next start of the program finds it.
void TestDayHistory::startDay()
{
    // The old day has to go first. Assigning straight from make_unique would build the new day
    // while the old one was still alive on the same directory.
    m_day.reset();
    m_day = std::make_unique<WorkingDay>(m_dir->path(), m_settings->store());
    // The lambda reads m_now at each call, so a later assignment takes effect with no new
    // setClock(). It is set before startUp(), which may already use the board.
    m_day->board().setClock([this] { return m_now; });
    m_day->startUp();
}

QStringList TestDayHistory::historyLines()
{
    // Reads through the day's own history object and gives one string a record: kind, slot, title
    // and seconds, so five seconds of timer A in slot 0 are "run 0 A 5".
    return HistoryRecords::describedHistory(m_day->history());
}

// Each script is a list of steps parted by semicolons, a step being a verb, then a slot or title,
// then a number. Slots follow the order of the add steps, so the first timer added is slot 0.
void TestDayHistory::eachRunLandsOnce_data()
{
    QTest::addColumn<QString>("script");
    QTest::addColumn<QStringList>("history");

    QTest::newRow("start, five ticks, stop")
        << "add A; press 0; tick 0 5; press 0" << QStringList{QStringLiteral("run 0 A 5")};
    QTest::newRow("two runs of one timer are two lines")
        << "add A; press 0; tick 0 3; press 0; press 0; tick 0 4; press 0"
        << QStringList{QStringLiteral("run 0 A 3"), QStringLiteral("run 0 A 4")};
    // The ticks on both sides of the save add up in one line, 2 + 3 = 5. Were the save to end the
    // run, two lines would come out.
    QTest::newRow("a save ends no run") << "add A; press 0; tick 0 2; save; tick 0 3; press 0"
                                        << QStringList{QStringLiteral("run 0 A 5")};
    // The tick and the press after the reset matter: if the reset left the timer running or its
    // run open, they would add seconds or a second line to the 7 expected.
    QTest::newRow("reset of a running timer ends its run; its time stays in the history")
        << "add A; press 0; tick 0 7; reset 0; tick 0 1; press 0"
        << QStringList{QStringLiteral("run 0 A 7")};
    QTest::newRow("delete of a running timer ends its run")
        << "add A; add B; press 1; tick 1 9; delete 1" << QStringList{QStringLiteral("run 1 B 9")};
    // The second end finds no run open and must add nothing, which is how closing twice is shown
    // to write each run once.
    QTest::newRow("the end of the day ends every run, once")
        << "add A; add B; press 0; press 1; tick 0 2; tick 1 3; end; end"
        << QStringList{QStringLiteral("run 0 A 2"), QStringLiteral("run 1 B 3")};
    QTest::newRow("close with a timer running")
        << "add A; press 0; tick 0 4; close" << QStringList{QStringLiteral("run 0 A 4")};
    // With no title the step is just "add", and the missing word becomes an empty title. The
    // expected line therefore has two blanks between the slot and the seconds.
    QTest::newRow("an untitled timer keeps its time")
        << "add ; press 0; tick 0 6; press 0" << QStringList{QStringLiteral("run 0  6")};
    QTest::newRow("a stopped timer ends nothing") << "add A; tick 0 5; end" << QStringList();
    // A correction is the difference in seconds between the time before the edit and the time
    // after it: from zero to 30 minutes is 30 * 60 = 1800.
    QTest::newRow("an edit of the minutes, left: a correction")
        << "add A; minutes 0 30; leave 0" << QStringList{QStringLiteral("correction 0 A 1800")};
    // The three fields make one correction, 2 * 3600 + 5 * 60 + 9 = 7509. The second leave has no
    // edit to finish and writes nothing.
    QTest::newRow("several edits of one stay, counted once, when left")
        << "add A; hours 0 2; minutes 0 5; seconds 0 9; leave 0; leave 0"
        << QStringList{QStringLiteral("correction 0 A 7509")};
    // After 100 ticks the timer shows 1:40. Setting the minutes to 0 leaves 40 seconds, a
    // correction of -60, whatever ticks before the field is left. The run keeps its own count, 100
    // + 10 + 5 = 115, and comes second because it ends later.
    QTest::newRow("an edit down while running: the ticks are the run's, not the edit's")
        << "add A; press 0; tick 0 100; minutes 0 0; tick 0 10; leave 0; tick 0 5; press 0"
        << QStringList{QStringLiteral("correction 0 A -60"), QStringLiteral("run 0 A 115")};
    // The correction is worked out when the field is left, not at each change: 7 minutes and back
    // to 0 differ by nothing, and a difference of zero is not written.
    QTest::newRow("an edit back to what it was is no correction")
        << "add A; minutes 0 7; minutes 0 0; leave 0" << QStringList();
    // No leave step comes before the end, so closing the day itself has to finish the edit.
    QTest::newRow("an edit still open when the day ends counts")
        << "add A; seconds 0 45; end" << QStringList{QStringLiteral("correction 0 A 45")};
    QTest::newRow("reset drops an edit in progress")
        << "add A; minutes 0 3; reset 0; leave 0" << QStringList();
}

void TestDayHistory::eachRunLandsOnce()
{
    QFETCH(QString, script);
    QFETCH(QStringList, history);
    TimerBoard& board = m_day->board();
    for (const QString& step : script.split(u';')) {
        // A blank may follow each semicolon, so the step is trimmed first. Splitting then gives at
        // least one word, which makes w[0] valid even for an empty step.
        const QStringList w = step.trimmed().split(u' ');
        const QString& verb = w[0];
        // A step without a slot, such as save, falls back to 0 here, and so does add, whose second
        // word is a title. Neither uses the value.
        const int slot = w.value(1).toInt();
        if (verb == QLatin1String("add")) {
            board.addTimer(w.value(1));
        } else if (verb == QLatin1String("press")) {
            board.toggleRun(slot);
        } else if (verb == QLatin1String("tick")) {
            // The clock moves before each tick, as it would in use: when the board counts a
            // second, that second has already passed.
            for (int i = 0; i < w[2].toInt(); ++i) {
                m_now = m_now.addSecs(1);
                board.tick(slot);
            }
        } else if (verb == QLatin1String("reset")) {
            // Reset goes through the day, while press, tick and delete go straight to the board.
            // Lines still reach the history from those, so the day must follow what its board
            // does.
            m_day->resetTimer(slot);
        } else if (verb == QLatin1String("delete")) {
            board.deleteTimer(slot);
        } else if (verb == QLatin1String("save")) {
            m_day->save();
        } else if (verb == QLatin1String("end")) {
            m_day->closeWithoutAsking();
        } else if (verb == QLatin1String("close")) {
            // With nobody to ask, the close has to succeed without a question, even with a timer
            // running.
            QVERIFY(m_day->close(WorkingDay::Asker::Nobody));
        } else if (verb == QLatin1String("hours")) {
            board.setText(slot, &TimerSlot::hours, w[2]);
        } else if (verb == QLatin1String("minutes")) {
            board.setText(slot, &TimerSlot::minutes, w[2]);
        } else if (verb == QLatin1String("seconds")) {
            board.setText(slot, &TimerSlot::seconds, w[2]);
        } else if (verb == QLatin1String("leave")) {
            board.finishTimeEdit(slot);
        } else {
            // A misspelt verb stops the row here. If it were skipped, a row that expects an empty
            // history could pass without having done anything.
            QFAIL(qPrintable(QStringLiteral("unknown step ") + step));
        }
    }
    QCOMPARE(historyLines(), history);
    QVERIFY(m_day->historyFailure().isEmpty());
}

// A run across midnight: it starts at 23:59:00 and ticks for 120 seconds, so it stops at 00:01:00
// the next day. It must stay one record, dated by its start, with both times whole.
void TestDayHistory::aRunKeepsItsTimes()
{
    TimerBoard& board = m_day->board();
    board.addTimer(QStringLiteral("Late"));
    m_now = QDateTime(QDate(2026, 12, 21), QTime(23, 59, 0), Qt::OffsetFromUTC, 3600);
    board.toggleRun(0);
    for (int i = 0; i < 120; ++i) {
        m_now = m_now.addSecs(1);
        board.tick(0);
    }
    board.toggleRun(0);
    QList<HistoryRecord> records;
    QString error;
    // The period is the whole month, so a record wrongly dated the 22nd would also be read, and
    // then show up in the date check below.
    QVERIFY(m_day->history().read(
        QDate(2026, 12, 1), QDate(2026, 12, 31),
        [&records](const HistoryRecord& r) { records << r; }, &error));
    QCOMPARE(records.size(), 1);
    QCOMPARE(records[0].date, QDate(2026, 12, 21));
    QCOMPARE(records[0].start,
             QDateTime(QDate(2026, 12, 21), QTime(23, 59, 0), Qt::OffsetFromUTC, 3600));
    QCOMPARE(records[0].stop,
             QDateTime(QDate(2026, 12, 22), QTime(0, 1, 0), Qt::OffsetFromUTC, 3600));
    QCOMPARE(records[0].seconds, 120);
    // Checks the bytes on disk as well, since a mistake made alike in writing and reading would
    // cancel out above. The offset is written with each time.
    QVERIFY(TestFiles::read(m_day->history().path())
                .contains("2026-12-21,run,2026-12-21T23:59:00+01:00,2026-12-22T00:01:00+01:00,120,"
                          "Late,0\n"));
}

// Qt Test fails a test whose ignored message never comes, so the warning has to be announced
// before the press that causes it, and the announcement also proves that the warning is given.
void TestDayHistory::aFailedAppendIsSaid()
{
    // A directory where the history file should be.
    QVERIFY(QDir(m_dir->path()).mkdir(QFileInfo(m_day->history().path()).fileName()));
    TimerBoard& board = m_day->board();
    board.addTimer(QStringLiteral("A"));
    board.toggleRun(0);
    QTest::ignoreMessage(QtWarningMsg,
                         QRegularExpression(QStringLiteral("history could not be written")));
    // No tick came between the two presses, so this run has zero seconds. It is offered to the
    // history all the same, which is what makes the append fail.
    board.toggleRun(0);
    QVERIFY(m_day->historyFailure().contains(m_day->history().path()));
}

// Three timers, one for each case: slot 0 never runs, slot 1 is still running when asked, and slot
// 2 has been stopped. The title of slot 1 holds a line break, a comma and quotes and must come
// through unchanged.
void TestDayHistory::runsInProgressCountUpToNow()
{
    TimerBoard& board = m_day->board();
    const QString hostile = QStringLiteral("Line\nbreak, \"quoted\"");
    board.addTimer(QStringLiteral("Stopped"));
    board.addTimer(hostile);
    board.addTimer(QStringLiteral("Running"));
    board.toggleRun(1);
    board.toggleRun(2);
    const QDateTime started = m_now;
    for (int i = 0; i < 30; ++i) {
        m_now = m_now.addSecs(1);
        board.tick(1);
        board.tick(2);
    }
    board.toggleRun(2); // finished: in the history, no longer in progress
    // Five seconds pass but slot 1 ticks once. Its record then has a stop 35 seconds after the
    // start and 31 seconds counted: the stop follows the clock, the seconds follow the ticks.
    m_now = m_now.addSecs(5);
    board.tick(1);

    const QList<HistoryRecord> inProgress = RunsInProgress::records(board);
    QCOMPARE(inProgress.size(), 1);
    QCOMPARE(inProgress[0], HistoryRecord::run(1, hostile, started, m_now, 31));
    QCOMPARE(historyLines(), QStringList{QStringLiteral("run 2 Running 30")});
    // Asking writes nothing and ends no run.
    QVERIFY(board.slot(1).ticking);
    // A second call gives the same single record, so asking has not used up the run.
    QCOMPARE(RunsInProgress::records(board).size(), 1);
}

// A line the history cannot take is on disk from the moment it waits, so a kill loses
// nothing, and goes from there once the history takes it.
void TestDayHistory::aWaitingLineIsOnDiskUntilWritten()
{
    const QString historyPath = m_day->history().path();
    // A directory under the history's name makes each append fail, even for root, which removing
    // write permission would not do. Removing the directory later lets the history work again.
    QVERIFY(QDir().mkdir(historyPath));
    TimerBoard& board = m_day->board();
    board.addTimer(QStringLiteral("A"));
    board.toggleRun(0);
    const QDateTime started = m_now;
    // The clock goes forward once by 4 seconds and the four ticks follow, which is enough here:
    // the record takes its stop from the clock and its 4 seconds from the ticks.
    m_now = m_now.addSecs(4);
    for (int i = 0; i < 4; ++i)
        board.tick(0);
    QTest::ignoreMessage(QtWarningMsg,
                         QRegularExpression(QStringLiteral("history could not be written")));
    board.toggleRun(0);
    // The message must name the pending file, so that the user learns where the line is in the
    // meantime.
    QVERIFY2(m_day->historyFailure().contains(m_day->pendingFile().path()),
             qPrintable(m_day->historyFailure()));
    QString error;
    const auto kept = m_day->pendingFile().read(&error);
    QVERIFY2(kept, qPrintable(error));
    QCOMPARE(*kept,
             (QList<HistoryRecord>{HistoryRecord::run(0, QStringLiteral("A"), started, m_now, 4)}));
    // In Qt's permission flags 0x0070 stands for the group and 0x0007 for others. The waiting
    // lines hold titles, so neither may have a right to them.
    QCOMPARE(QFileInfo(m_day->pendingFile().path()).permissions() & 0x0077, 0);

    QVERIFY(QDir().rmdir(historyPath));
    // A new run is what prompts the next try. The waiting line has to go in before the new one, so
    // 4 seconds come before 1 and the history stays in order of time.
    board.toggleRun(0);
    board.tick(0);
    board.toggleRun(0);
    QCOMPARE(historyLines(),
             (QStringList{QStringLiteral("run 0 A 4"), QStringLiteral("run 0 A 1")}));
    // The file must go once its line is written, or the next start would find that line again.
    QVERIFY(!QFileInfo::exists(m_day->pendingFile().path()));
    QVERIFY(m_day->historyFailure().isEmpty());
}

// Where the waiting lines cannot be kept either, the day says that a kill would lose them,
// and still writes them once the history takes them again.
void TestDayHistory::aLineThatCannotBeKeptOnDiskIsSaidSo()
{
    const QString historyPath = m_day->history().path();
    QVERIFY(QDir().mkdir(historyPath));
    // A directory that is not empty where they go: nothing can replace it.
    const QString keptPath = m_day->pendingFile().path();
    // A rename can replace an empty directory in some cases but not one with an entry in it, so
    // the subdirectory is what makes the place unusable.
    QVERIFY(QDir().mkpath(QDir(keptPath).filePath(QStringLiteral("in the way"))));
    TimerBoard& board = m_day->board();
    board.addTimer(QStringLiteral("A"));
    board.toggleRun(0);
    board.tick(0);
    QTest::ignoreMessage(QtWarningMsg,
                         QRegularExpression(QStringLiteral("history could not be written")));
    board.toggleRun(0);
    QVERIFY2(m_day->historyFailure().contains(QStringLiteral("could not be kept on disk")),
             qPrintable(m_day->historyFailure()));
    // The line still counts as waiting although it is held in memory alone. That copy is what the
    // next successful append writes.
    QCOMPARE(m_day->pendingHistory(), 1);

    QVERIFY(QDir().rmdir(historyPath));
    board.toggleRun(0);
    board.tick(0);
    board.tick(0);
    board.toggleRun(0);
    QCOMPARE(historyLines(),
             (QStringList{QStringLiteral("run 0 A 1"), QStringLiteral("run 0 A 2")}));
    QVERIFY(m_day->historyFailure().isEmpty());
    // The directory was not the day's to remove: writing the waiting line clears the failure and
    // leaves what stands in the way.
    QVERIFY(QFileInfo(keptPath).isDir());
}

// The run a crash cut, found at a start that cannot write the history, waits as any line
// does, on disk: the recovery file that held it may go, and the next start writes it once.
void TestDayHistory::aRunACrashCutWaitsWhenTheHistoryCannotTakeIt()
{
    // The day opened by init() has to close before the files change, so that startDay() meets them
    // as a start after a crash would.
    m_day.reset();
    RecoveryState crashed;
    // The last moment the recovery file knows of. It becomes the stop of the cut run, 90 seconds
    // after its start, in step with runSeconds below and with the 1 minute 30 that the timer
    // shows.
    crashed.when = m_now.addSecs(90);
    crashed.timers[3] = {QStringLiteral("Report"),      QStringLiteral("0"),
                         QStringLiteral("1"),           QStringLiteral("30"),
                         QStringLiteral("21 Dec 2026"), QStringLiteral("09:00:00"),
                         QStringLiteral("0"),           true};
    crashed.timers[3].ticking = true;
    crashed.timers[3].runStartMs = m_now.toMSecsSinceEpoch();
    crashed.timers[3].runSeconds = 90;
    QVERIFY(RecoveryFile(m_dir->path()).write(crashed.encode()));
    const QString historyPath = HistoryFile(m_dir->path()).path();
    // Set up before the start, so the history already refuses the line while the day is recovering
    // it.
    QVERIFY(QDir().mkdir(historyPath));

    startDay();
    // A history that cannot be written must not keep the day from opening.
    QVERIFY(m_day->isOpen());
    QCOMPARE(m_day->pendingHistory(), 1);
    QString error;
    const auto kept = m_day->pendingFile().read(&error);
    QVERIFY2(kept, qPrintable(error));
    QCOMPARE(kept->size(), 1);
    QVERIFY(kept->first().isSameRun(
        HistoryRecord::run(3, QStringLiteral("Report"), m_now, crashed.when, 90)));
    QCOMPARE(kept->first().seconds, 90);

    m_day.reset();
    QVERIFY(QDir().rmdir(historyPath));
    // The first start moves the line from the pending file to the history. The second must add
    // nothing, which shows that neither the pending file nor the recovery file still offers the
    // run.
    for (int start = 1; start <= 2; ++start) {
        startDay();
        QCOMPARE(historyLines(), QStringList{QStringLiteral("run 3 Report 90")});
        QVERIFY(!QFileInfo::exists(m_day->pendingFile().path()));
    }
}

void TestDayHistory::keptLinesGoToTheHistoryOnceAtTheStart_data()
{
    QTest::addColumn<QList<HistoryRecord>>("inHistory");
    QTest::addColumn<QList<HistoryRecord>>("kept");
    QTest::addColumn<QStringList>("history");

    const HistoryRecord run = HistoryRecords::run(QStringLiteral("2026-12-20 10:00:00"), 300,
                                                  QStringLiteral("Report"), 2);
    const HistoryRecord later =
        HistoryRecords::run(QStringLiteral("2026-12-20 11:00:00"), 60, QStringLiteral("Report"), 2);
    const HistoryRecord correction = HistoryRecords::correction(
        QStringLiteral("2026-12-20 12:00:00"), -120, QStringLiteral("Mail"), 1);
    // The correction stands between two runs of one timer, so writing the runs and the corrections
    // in separate groups would give another order.
    QTest::newRow("runs and a correction the history lacks, in their order")
        << QList<HistoryRecord>{} << QList<HistoryRecord>{run, correction, later}
        << QStringList{QStringLiteral("run 2 Report 300"), QStringLiteral("correction 1 Mail -120"),
                       QStringLiteral("run 2 Report 60")};
    // A kill between the append and the removal of the pending file leaves both with the same
    // lines. Of the three kept, two are already in the history, so one is added and three remain,
    // not five.
    QTest::newRow("appended before a kill left the file: none twice")
        << QList<HistoryRecord>{run, correction} << QList<HistoryRecord>{run, correction, later}
        << QStringList{QStringLiteral("run 2 Report 300"), QStringLiteral("correction 1 Mail -120"),
                       QStringLiteral("run 2 Report 60")};
    // Slot, title and amount are equal and one second differs. Both must stay, so lines may not be
    // taken for the same on their amount and title alone.
    QTest::newRow("a correction of another second is another correction")
        << QList<HistoryRecord>{HistoryRecords::correction(QStringLiteral("2026-12-20 12:00:01"),
                                                           -120, QStringLiteral("Mail"), 1)}
        << QList<HistoryRecord>{correction}
        << QStringList{QStringLiteral("correction 1 Mail -120"),
                       QStringLiteral("correction 1 Mail -120")};
}

void TestDayHistory::keptLinesGoToTheHistoryOnceAtTheStart()
{
    QFETCH(QList<HistoryRecord>, inHistory);
    QFETCH(QList<HistoryRecord>, kept);
    QFETCH(QStringList, history);
    QString error;
    // In a row with nothing in the history no append is made, so the start has to cope with
    // whatever init() left there.
    if (!inHistory.isEmpty())
        QVERIFY2(HistoryFile(m_dir->path()).append(inHistory, &error), qPrintable(error));
    QVERIFY2(PendingHistory(m_dir->path()).keep(kept, &error), qPrintable(error));

    startDay();
    QVERIFY(m_day->isOpen());
    QCOMPARE(historyLines(), history);
    QVERIFY(!QFileInfo::exists(m_day->pendingFile().path()));
    QCOMPARE(m_day->pendingHistory(), 0);
    // Nothing was left to ask about: no recovery file came of it.
    QVERIFY(!m_day->recovery().file().exists());
    // Another start on the same directory must find nothing left to move, so the lines stay as
    // they are.
    startDay();
    QCOMPARE(historyLines(), history);

    // Kept again while the history is still unwritable: they wait, and their file stays.
    m_day.reset();
    // The history file gives way to a directory of the same name. Its lines are gone with it, so
    // this time each kept line has to wait, also those that were skipped as known before.
    QVERIFY(QFile::remove(HistoryFile(m_dir->path()).path()));
    QVERIFY(QDir().mkdir(HistoryFile(m_dir->path()).path()));
    QVERIFY2(PendingHistory(m_dir->path()).keep(kept, &error), qPrintable(error));
    startDay();
    QCOMPARE(m_day->pendingHistory(), kept.size());
    QVERIFY(m_day->historyFailure().contains(m_day->pendingFile().path()));
    const auto stillKept = m_day->pendingFile().read(&error);
    QVERIFY2(stillKept, qPrintable(error));
    // The file is compared record by record with what was put in: a start that fails to move the
    // lines may not lose, double or reorder them.
    QCOMPARE(*stillKept, kept);
}

void TestDayHistory::aPendingFileNotOursIsKeptAsideUnread_data()
{
    QTest::addColumn<QByteArray>("content");
    QTest::addColumn<QString>("shape");

    // One good record. The rows below build on it, so that each is refused for the one thing its
    // name says and not for the record itself.
    const QByteArray line = HistoryCsv::line(
        HistoryRecords::run(QStringLiteral("2026-12-20 10:00:00"), 300, QStringLiteral("Report")));
    const QByteArray first = "tallywick pending history 1\n";
    // The good record before the broken one must not be taken either: the file is accepted whole
    // or not at all.
    QTest::newRow("a line that is not a record") << first + line + "2026-12-20,run,broken\n"
                                                 << "file";
    QTest::newRow("a last line cut short") << first + line.chopped(1) << "file";
    QTest::newRow("no first line saying what it is") << line << "file";
    QTest::newRow("larger than such a file may be") << first + line << "large";
    // What the link leads to would be accepted as a plain file. It is the link that gets it
    // refused.
    QTest::newRow("a link to a file of lines") << first + line << "link";
    QTest::newRow("a FIFO") << QByteArray() << "fifo";
}

// Refused without harm: nothing of it goes to the history, it is neither followed nor
// opened, and it is kept, as it was, under a name of its own.
void TestDayHistory::aPendingFileNotOursIsKeptAsideUnread()
{
    QFETCH(QByteArray, content);
    QFETCH(QString, shape);
    m_day.reset();
    const QString path = PendingHistory(m_dir->path()).path();
    // The link's target lies outside the data directory, so the test can tell a link that was
    // moved from a file that was reached through it.
    QTemporaryDir elsewhere;
    QVERIFY(elsewhere.isValid());
    const QString target = elsewhere.filePath(QStringLiteral("lines"));
    if (shape == QLatin1String("link")) {
        QVERIFY(TestFiles::write(target, content));
        QVERIFY(QFile::link(target, path));
    } else if (shape == QLatin1String("fifo")) {
        // Opening a FIFO to read waits until someone writes. If the start opened this one, the
        // test would hang here rather than fail.
        QVERIFY(::mkfifo(QFile::encodeName(path).constData(), 0600) == 0);
    } else {
        QVERIFY(TestFiles::write(path, content));
        // Growing the file by truncate() fills it with zero bytes up to one byte past the limit,
        // which tests the limit at its edge without writing the content out.
        if (shape == QLatin1String("large"))
            QVERIFY(::truncate(QFile::encodeName(path).constData(),
                               PendingHistory::LargestSize + 1) == 0);
    }
    // Taken before the start moves the file. For a link, size() is that of the target, and it
    // stays comparable because the link's path is absolute and still resolves from the new name.
    const bool wasLink = QFileInfo(path).isSymLink();
    const qint64 size = QFileInfo(path).size();

    startDay();
    QVERIFY(m_day->isOpen());
    QCOMPARE(historyLines(), QStringList());
    QCOMPARE(m_day->pendingHistory(), 0);
    // exists() follows links and is false for one whose target is gone, so the second check is
    // needed to show that no link is left under the old name.
    QVERIFY(!QFileInfo::exists(path) && !QFileInfo(path).isSymLink());
    const QFileInfo aside(inDir(QStringLiteral("Tallywick.unread.pending")));
    QCOMPARE(aside.isSymLink(), wasLink);
    QCOMPARE(aside.size(), size);
    if (shape == QLatin1String("link")) {
        QCOMPARE(aside.symLinkTarget(), target);
        // Moving the link must not touch what it points to.
        QCOMPARE(TestFiles::read(target), content);
    }
}

// Runs the tests with a QCoreApplication, so no display is needed. The moc file is included
// because the class with Q_OBJECT is declared in a .cpp file.
QTEST_GUILESS_MAIN(TestDayHistory)
#include "test_dayhistory.moc"
