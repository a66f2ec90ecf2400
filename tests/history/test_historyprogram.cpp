// SPDX-License-Identifier: GPL-3.0-or-later
// SPDX-FileCopyrightText: 2026 The Tallywick developers

#include "CommandRun.h"
#include "HistoryRecords.h"
#include "ProgramProcess.h"
#include "TestFiles.h"
#include "Waits.h"
#include "XTools.h"
#include "history/HistoryFile.h"
#include "storage/ProgramNames.h"

#include <QDeadlineTimer>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QRegularExpression>
#include <QTemporaryDir>
#include <QTest>
#include <QXmlStreamReader>

#include <csignal>
#include <memory>

#include <sys/stat.h>
#include <sys/types.h>

using namespace ProgramProcess;

// The real program, driven from its command line: what lands in the history, and what
// --report makes of it.
class TestHistoryProgram : public QObject
{
    Q_OBJECT

private slots:
    // Qt Test runs init() before and cleanup() after each test function, and again for each data
    // row, so no history, saved timers or index is passed from one case to the next.
    void init();
    void cleanup();
    void commandLineRunsAndTheSignalLandOnce();
    void reportFromTheFilesAndFromARunningBoard();
    void laterReportsUseTheIndexTheFirstMade();
    void showReportOpensTheReportWindow();
    void linesWaitingAtTheEndLandAtTheNextStart_data();
    void linesWaitingAtTheEndLandAtTheNextStart();

private:
    // Gives null when no board came up, so callers check the pointer before they use the process.
    QProcess* startBoard();
    CommandRun::Result command(const QStringList& arguments);
    qint64 listedSeconds(const QString& title);
    qint64 savedSeconds(const QString& title);
    QStringList history();

    // Both the long-running board and the one-off commands take their environment from this one
    // directory.
    std::unique_ptr<QTemporaryDir> m_home;
    // Holds the copy of the program. The tests look for the history, its index, the kept lines and
    // Tallywick.txt here too, because the program keeps its files beside its executable.
    std::unique_ptr<QTemporaryDir> m_dir;
    QString m_program;
    // What cleanup() kills. A test that starts a process by itself has to append it here, as
    // showReportOpensTheReportWindow() does.
    QList<QProcess*> m_processes;
};

void TestHistoryProgram::init()
{
    // The test binary has no GUI of its own, but the boards it starts open windows. Without a
    // display the case fails here; it is not skipped.
    QVERIFY2(!qEnvironmentVariableIsEmpty("DISPLAY"), "needs an X display");
    m_home = std::make_unique<QTemporaryDir>();
    m_dir = std::make_unique<QTemporaryDir>();
    // A failed check in init() keeps the test function from running, so the tests can rely on both
    // directories and on the installed program.
    QVERIFY(m_home->isValid() && m_dir->isValid());
    m_program = ProgramProcess::installCopy(QStringLiteral(TALLYWICK_EXECUTABLE), m_dir->path());
    QVERIFY(!m_program.isEmpty());
}

void TestHistoryProgram::cleanup()
{
    // The processes go first, since a board still running could write into the directories while
    // they are being removed. This also ends boards left by a failed test: a failing QVERIFY
    // returns at once, before the test reaches its own --quit.
    ProgramProcess::killAll(m_processes);
    m_dir.reset();
    m_home.reset();
}

QProcess* TestHistoryProgram::startBoard()
{
    return CommandRun::startBoard(m_program, CommandRun::environment(m_home->path(), true),
                                  m_processes);
}

CommandRun::Result TestHistoryProgram::command(const QStringList& arguments)
{
    // Runs the program a second time and waits for its result. It uses the same copy and the same
    // home as startBoard(), so a running board can be reached by the command; with no board
    // running, the command has only the files to work from.
    return CommandRun::run(m_program, arguments, CommandRun::environment(m_home->path(), true));
}

// The timer's time as --list shows it, in seconds; -1 when it is not listed.
qint64 TestHistoryProgram::listedSeconds(const QString& title)
{
    // Every call starts a process, and while a timer runs the answer is already a little old. The
    // tests therefore poll it with a lower bound only, and compare exact seconds after --stop.
    const CommandRun::Result list =
        command({QStringLiteral("--list"), QStringLiteral("--format"), QStringLiteral("json")});
    for (const QJsonValue& entry : QJsonDocument::fromJson(list.out).array()) {
        // The first entry with the title wins, so a test needs a different title for each timer it
        // asks about.
        if (entry.toObject().value(QStringLiteral("title")).toString() != title)
            continue;
        const QStringList parts =
            entry.toObject().value(QStringLiteral("time")).toString().split(u':');
        // "1:05:30" gives 3600 + 300 + 30 = 3930. A time that is not in three parts gives -1,
        // which fails the lower bounds of the callers just as an unlisted timer does.
        return parts.size() == 3 ? parts[0].toLongLong() * 3600 + parts[1].toLongLong() * 60 +
                                       parts[2].toLongLong()
                                 : -1;
    }
    return -1;
}

// The timer's time in the saved timers file, in seconds; -1 when it is not there.
qint64 TestHistoryProgram::savedSeconds(const QString& title)
{
    const QByteArray saved = TestFiles::read(m_dir->filePath(QStringLiteral("Tallywick.txt")));
    for (const QByteArray& line : saved.split('\n')) {
        // Splitting at single bars turns each "||" into a boundary with an empty piece after it:
        // "Report||0||01||05" has the title at 0, hours at 2, minutes at 4 and seconds at 6, which
        // makes 65 seconds. The size check below skips blank and short lines before index 6 is
        // read.
        const QList<QByteArray> fields = line.trimmed().split('|');
        // title||hours||minutes||seconds||...: every other piece is empty.
        if (fields.size() > 6 && QString::fromUtf8(fields[0]) == title)
            return fields[2].toLongLong() * 3600 + fields[4].toLongLong() * 60 +
                   fields[6].toLongLong();
    }
    return -1;
}

QStringList TestHistoryProgram::history()
{
    // Reads the file anew on each call and gives one text per record, such as "run 0 Report 5".
    // Tests compare the whole list, so a record written twice fails as surely as a missing one.
    return HistoryRecords::describedHistory(HistoryFile(m_dir->path()));
}

void TestHistoryProgram::commandLineRunsAndTheSignalLandOnce()
{
    QProcess* board = startBoard();
    QVERIFY(board);
    QCOMPARE(command({QStringLiteral("--start"), QStringLiteral("Report")}).exitCode, 0);
    QTRY_VERIFY_WITH_TIMEOUT(listedSeconds(QStringLiteral("Report")) >= 2, Waits::OutcomeMs);
    QCOMPARE(command({QStringLiteral("--stop"), QStringLiteral("Report")}).exitCode, 0);
    // Read after the stop, when the count stands still; the history must hold exactly this number.
    const qint64 report = listedSeconds(QStringLiteral("Report"));
    QCOMPARE(history(), QStringList{QStringLiteral("run 0 Report %1").arg(report)});

    // Mail still runs when the program is told to end.
    QCOMPARE(command({QStringLiteral("--start"), QStringLiteral("Mail")}).exitCode, 0);
    QTRY_VERIFY_WITH_TIMEOUT(listedSeconds(QStringLiteral("Mail")) >= 1, Waits::OutcomeMs);
    // The signal goes to the board's own process, with no command in between. An exit code of 0
    // below means that the program handled it and ended in order, where the default action would
    // have killed it.
    QVERIFY(::kill(pid_t(board->processId()), SIGTERM) == 0);
    QVERIFY2(board->waitForFinished(Waits::OutcomeMs), "the program did not end on the signal");
    QCOMPARE(board->exitCode(), 0);
    // Each run once, with the seconds the board counted and saved.
    const qint64 mail = savedSeconds(QStringLiteral("Mail"));
    // Mail was counting until the signal came, so its length is not known beforehand. The saved
    // timers file supplies it, and the history has to agree; the check also rules out the -1 of a
    // missing timer.
    QVERIFY(mail >= 1);
    // Report was stopped long before the signal, so the shutdown must neither add to it nor record
    // it again.
    QCOMPARE(savedSeconds(QStringLiteral("Report")), report);
    QCOMPARE(history(), (QStringList{QStringLiteral("run 0 Report %1").arg(report),
                                     QStringLiteral("run 1 Mail %1").arg(mail)}));
}

void TestHistoryProgram::reportFromTheFilesAndFromARunningBoard()
{
    // A history of three days before today, whatever today is.
    const QDate today = QDate::currentDate();
    // The fixed offset of 3600 seconds makes the records independent of the machine's time zone.
    // The report is expected to use the date as the record has it, not the date that moment has
    // locally.
    const auto moment = [&today](int daysBefore, const char* time) {
        return QDateTime(today.addDays(-daysBefore), QTime::fromString(QLatin1String(time)),
                         Qt::OffsetFromUTC, 3600);
    };
    QString error;
    // The lengths match the times: 09:00:00 to 10:05:30 is 3930 seconds, and 23:30 to 00:15 is
    // 2700. The second run crosses midnight and must be counted on the day it began. Its title has
    // a comma and quotes, so that the CSV has something to quote.
    QVERIFY(HistoryFile(m_dir->path())
                .append({HistoryRecord::run(0, QStringLiteral("Report"), moment(3, "09:00:00"),
                                            moment(3, "10:05:30"), 3930),
                         HistoryRecord::run(1, QStringLiteral("Mail, \"urgent\""),
                                            moment(2, "23:30:00"), moment(1, "00:15:00"), 2700),
                         HistoryRecord::correction(0, QStringLiteral("Report"),
                                                   moment(1, "09:00:00"), -600)},
                        &error));
    // The day of the oldest record, so that all three records fall in the period.
    const QString from = today.addDays(-3).toString(Qt::ISODate);
    const auto dayText = [&today](int daysBefore) {
        return today.addDays(-daysBefore).toString(Qt::ISODate);
    };

    // 1. No board: from the history alone.
    CommandRun::Result csv = command({QStringLiteral("--report"), QStringLiteral("--from"), from,
                                      QStringLiteral("--format"), QStringLiteral("csv")});
    QCOMPARE(csv.exitCode, 0);
    // Compared byte by byte: lines end in CRLF, the title with a comma is quoted with its inner
    // quotes doubled, and the correction keeps its minus sign in both columns.
    QCOMPARE(csv.out, QStringLiteral("day,title,seconds,time\r\n"
                                     "%1,Report,3930,1:05:30\r\n"
                                     "%2,\"Mail, \"\"urgent\"\"\",2700,0:45:00\r\n"
                                     "%3,Report,-600,-0:10:00\r\n")
                          .arg(dayText(3), dayText(2), dayText(1))
                          .toUtf8());
    const CommandRun::Result svg =
        command({QStringLiteral("--report"), QStringLiteral("--from"), from,
                 QStringLiteral("--format"), QStringLiteral("svg")});
    QCOMPARE(svg.exitCode, 0);
    QXmlStreamReader xml(svg.out);
    // The reader finds errors only as it goes, so the document is read to its end before
    // hasError() is asked. The search for "<svg" then rules out well-formed XML of another kind.
    while (!xml.atEnd())
        xml.readNext();
    QVERIFY2(!xml.hasError(), qPrintable(xml.errorString()));
    QVERIFY(svg.out.contains("<svg"));

    // 2. A running board adds its runs in progress, up to now, and writes nothing for them.
    QProcess* board = startBoard();
    QVERIFY(board);
    QCOMPARE(command({QStringLiteral("--start"), QStringLiteral("Live")}).exitCode, 0);
    QTRY_VERIFY_WITH_TIMEOUT(listedSeconds(QStringLiteral("Live")) >= 2, Waits::OutcomeMs);
    // Taken while Live is running and compared again after the report, to show that asking for a
    // report does not write the unfinished run.
    const QByteArray historyBefore = TestFiles::read(HistoryFile(m_dir->path()).path());
    const CommandRun::Result json =
        command({QStringLiteral("--report"), QStringLiteral("--from"), from, QStringLiteral("--by"),
                 QStringLiteral("title"), QStringLiteral("--format"), QStringLiteral("json")});
    QCOMPARE(json.exitCode, 0);
    const QJsonObject object = QJsonDocument::fromJson(json.out).object();
    QMap<QString, qint64> seconds;
    // Grouped by title, each title has a single row, so the map loses nothing.
    for (const QJsonValue& row : object.value(QStringLiteral("rows")).toArray())
        seconds.insert(row.toObject().value(QStringLiteral("title")).toString(),
                       row.toObject().value(QStringLiteral("seconds")).toInteger());
    // The run and its correction two days later are added up: 3930 - 600 = 3330.
    QCOMPARE(seconds.value(QStringLiteral("Report")), 3330);
    QCOMPARE(seconds.value(QStringLiteral("Mail, \"urgent\"")), 2700);
    // Only a lower bound, as Live went on counting between the listing and the report.
    QVERIFY2(seconds.value(QStringLiteral("Live")) >= 2, json.out.constData());
    QCOMPARE(TestFiles::read(HistoryFile(m_dir->path()).path()), historyBefore);

    // 3. Stopped, the run is in the history, and the report says the same from the file.
    QCOMPARE(command({QStringLiteral("--stop"), QStringLiteral("Live")}).exitCode, 0);
    const qint64 live = listedSeconds(QStringLiteral("Live"));
    QCOMPARE(command({QStringLiteral("--quit")}).exitCode, 0);
    // The board must be gone before the next command, or the report would come from the board and
    // not from the file.
    QVERIFY(board->waitForFinished(Waits::OutcomeMs));
    const CommandRun::Result text =
        command({QStringLiteral("--report"), QStringLiteral("--from"), from, QStringLiteral("--by"),
                 QStringLiteral("title")});
    QCOMPARE(text.exitCode, 0);
    // Matches the row whatever the padding between the columns: 3 seconds gives "Live", spaces,
    // "0:00:03". The pattern fits only a run of less than a minute.
    const QRegularExpression liveRow(
        QStringLiteral("\\nLive +0:00:%1\\n").arg(live, 2, 10, QLatin1Char('0')));
    QVERIFY2(QString::fromUtf8(text.out).contains(liveRow), text.out.constData());
}

void TestHistoryProgram::laterReportsUseTheIndexTheFirstMade()
{
    // Enough runs for a few stretches of the index, the last ones today.
    QList<HistoryRecord> runs;
    const QDateTime now = QDateTime::currentDateTime();
    for (int i = 0; i < 3500; ++i) {
        // One run a minute, from 3500 minutes ago up to one minute ago. Each lasts 30 seconds, so
        // none overlap and they are appended in order of time. They reach back more than two days.
        const QDateTime start = now.addSecs(-60 * (3500 - i));
        runs << HistoryRecord::run(i % 10, QStringLiteral("T%1").arg(i % 3), start,
                                   start.addSecs(30), 30);
    }
    QString error;
    QVERIFY(HistoryFile(m_dir->path()).append(runs, &error));
    const QString index = m_dir->filePath(ProgramNames::historyIndexFileName());
    const QStringList week{QStringLiteral("--report"), QStringLiteral("--format"),
                           QStringLiteral("csv")};
    const CommandRun::Result first = command(week);
    QCOMPARE(first.exitCode, 0);
    QVERIFY(QFileInfo::exists(index));
    const QByteArray made = TestFiles::read(index);
    // The inode is compared as well as the bytes: an index written anew to another file and
    // renamed into place could have the same content, but would show a different inode. A failed
    // stat gives 0.
    const auto inodeOf = [](const QString& path) {
        struct stat status;
        return ::stat(QFile::encodeName(path).constData(), &status) == 0 ? status.st_ino : 0;
    };
    const auto inode = inodeOf(index);
    // Another process finds the index its own: it reads with it and leaves it as it is.
    const CommandRun::Result second = command(week);
    QCOMPARE(second.exitCode, 0);
    QCOMPARE(second.out, first.out);
    QCOMPARE(inodeOf(index), inode);
    QCOMPARE(TestFiles::read(index), made);
}

// --show-report on a running board opens its Report window, once however often it is asked;
// with none running it starts the board with the window open.
void TestHistoryProgram::showReportOpensTheReportWindow()
{
    // Anchored at both ends, so that no other window with these words in its title is counted.
    const QString reportWindow = QStringLiteral("^Report - Tallywick$");
    QProcess* board = startBoard();
    QVERIFY(board);
    // None may be open yet, or the count of one below would prove nothing about the command.
    QVERIFY(XTools::visibleWindows(reportWindow, board->processId()).isEmpty());
    QCOMPARE(command({QStringLiteral("--show-report")}).exitCode, 0);
    // The command can return before the window is on the screen, so the count is polled.
    QTRY_COMPARE_WITH_TIMEOUT(XTools::visibleWindows(reportWindow, board->processId()).size(), 1,
                              10000);
    QCOMPARE(command({QStringLiteral("--show-report")}).exitCode, 0);
    QCOMPARE(XTools::visibleWindows(reportWindow, board->processId()).size(), 1);
    QCOMPARE(command({QStringLiteral("--quit")}).exitCode, 0);
    QVERIFY2(board->waitForFinished(10000), "the board did not end on --quit");

    // Started by hand, because startBoard() takes no arguments. It goes into m_processes before it
    // starts, so cleanup() ends it whichever check fails.
    auto* started = new QProcess;
    m_processes << started;
    started->setProcessEnvironment(CommandRun::environment(m_home->path(), true));
    started->start(m_program, {QStringLiteral("--show-report")});
    QVERIFY(started->waitForStarted(5000));
    QTRY_COMPARE_WITH_TIMEOUT(XTools::visibleWindows(reportWindow, started->processId()).size(), 1,
                              10000);
    // The board's main window has to be there as well, not just the report.
    QVERIFY(ProgramProcess::mainWindow(started->processId()) != 0);
}

void TestHistoryProgram::linesWaitingAtTheEndLandAtTheNextStart_data()
{
    // Either an option to run as a command or the name of a signal to send; the test tells them
    // apart by comparing the text.
    QTest::addColumn<QString>("end");
    QTest::newRow("--quit") << QStringLiteral("--quit");
    QTest::newRow("SIGTERM") << QStringLiteral("SIGTERM");
    QTest::newRow("SIGKILL") << QStringLiteral("SIGKILL");
}

// A run the history cannot take when it ends waits; however the board then ends, the next
// start with the history writable again writes it there, once.
void TestHistoryProgram::linesWaitingAtTheEndLandAtTheNextStart()
{
    QFETCH(QString, end);
    const QString historyPath = HistoryFile(m_dir->path()).path();
    const QString keptPath = QDir(m_dir->path()).filePath(ProgramNames::pendingHistoryFileName());
    // A directory where the history file should be: no append can work, even for root.
    QVERIFY(QDir().mkdir(historyPath));

    QProcess* board = startBoard();
    QVERIFY(board);
    QCOMPARE(command({QStringLiteral("--start"), QStringLiteral("Report")}).exitCode, 0);
    QTRY_VERIFY_WITH_TIMEOUT(listedSeconds(QStringLiteral("Report")) >= 1, Waits::OutcomeMs);
    const CommandRun::Result stopped =
        command({QStringLiteral("--stop"), QStringLiteral("Report")});
    // The timer does stop, and its time can be listed below, but its run could not be written. The
    // command says so with exit code 1 and names the file that keeps the line.
    QCOMPARE(stopped.exitCode, 1);
    QVERIFY2(stopped.err.contains(keptPath.toUtf8()), stopped.err.constData());
    const qint64 counted = listedSeconds(QStringLiteral("Report"));
    QVERIFY(counted >= 1);
    // Saved, so that the next start has no board to restore and asks nothing.
    command({QStringLiteral("--save")});
    // The line is on disk before the board ends. The SIGKILL row depends on this, since a process
    // killed that way gets no chance to write anything.
    QVERIFY(QFileInfo::exists(keptPath));

    if (end == QLatin1String("--quit"))
        QCOMPARE(command({QStringLiteral("--quit")}).exitCode, 0);
    else
        QVERIFY(::kill(pid_t(board->processId()),
                       end == QLatin1String("SIGTERM") ? SIGTERM : SIGKILL) == 0);
    QVERIFY2(board->waitForFinished(Waits::OutcomeMs), "the board did not end");
    const QByteArray said = board->readAllStandardError();
    // SIGKILL cannot be caught, so only the other two ends can leave a message.
    if (end != QLatin1String("SIGKILL"))
        QVERIFY2(said.contains("kept in " + keptPath.toUtf8() +
                               " and written to the history at the next start"),
                 said.constData());

    // Clears the way for the history file before the next start. rmdir() removes only an empty
    // directory, so it also shows that nothing was put inside.
    QVERIFY(QDir().rmdir(historyPath));
    const QString once = QStringLiteral("run 0 Report %1").arg(counted);
    // The first start moves the kept line into the history and removes the kept file. The second
    // shows that the line is not written again.
    for (int start = 1; start <= 2; ++start) {
        board = startBoard();
        QVERIFY2(board, "no main window: the start asked something");
        // Checked as soon as startBoard() returns, so the kept line has to be in the history by
        // the time the board is up.
        QCOMPARE(history(), QStringList{once});
        QVERIFY(!QFileInfo::exists(keptPath));
        QCOMPARE(command({QStringLiteral("--quit")}).exitCode, 0);
        QVERIFY2(board->waitForFinished(Waits::OutcomeMs), "the board did not end on --quit");
    }
}

// A guiless main is enough, because all windows belong to the child processes. The moc file is
// included below because the Q_OBJECT class is declared in this source file.
QTEST_GUILESS_MAIN(TestHistoryProgram)
#include "test_historyprogram.moc"
