// SPDX-License-Identifier: GPL-3.0-or-later
// SPDX-FileCopyrightText: 2026 The Tallywick developers

#include "ProgramProcess.h"
#include "Waits.h"
#include "XTools.h"

#include <QFile>
#include <QProcess>
#include <QTemporaryDir>
#include <QTest>

#include <csignal>

using namespace ProgramProcess;

// Two real copies of the program in one directory: the second must not run a second
// board, but bring the first one's window back and leave.
class TestSingleInstance : public QObject
{
    Q_OBJECT

private slots:
    void init();
    void cleanup();
    void secondStartShowsTheHiddenWindowAndExits();
    void lockOfACrashedRunIsTakenOver();
    void otherDirectoriesRunSideBySide();
    void lockWhoseProcessNowRunsAnotherBoardIsTakenOver();

private:
    QString installCopy(const QTemporaryDir& dir);
    QProcess* start(const QString& executable);

    // One home for the processes of all cases, while each case makes its own program directories.
    // What the cases vary is therefore the directory alone.
    QTemporaryDir m_home;
    // start() adds each process here and cleanup() hands them all to killAll(), so a case need not
    // end its own.
    QList<QProcess*> m_processes;
};

// The cases look for windows and click on them, so they must not run on a display that somebody is
// using. When this check fails, QTest skips the case.
void TestSingleInstance::init()
{
    QVERIFY(m_home.isValid());
    QVERIFY2(XTools::onOwnDisplay(), XTools::NotOwnDisplay);
}

void TestSingleInstance::cleanup()
{
    ProgramProcess::killAll(m_processes);
}

QString TestSingleInstance::installCopy(const QTemporaryDir& dir)
{
    // Qualified because this member hides the namespace's function of the same name; without it
    // the call would not find that function. Callers take an empty path as a failed copy.
    return ProgramProcess::installCopy(QStringLiteral(TALLYWICK_EXECUTABLE), dir.path());
}

QProcess* TestSingleInstance::start(const QString& executable)
{
    auto* process = new QProcess;
    process->setProcessEnvironment(ProgramProcess::environment(m_home.path()));
    process->start(executable, {});
    // The process number is known only once the process has started. A failed start is not
    // reported here; it shows when the caller waits for a window or for the end.
    process->waitForStarted(Waits::OutcomeMs);
    m_processes << process;
    return process;
}

void TestSingleInstance::secondStartShowsTheHiddenWindowAndExits()
{
    QTemporaryDir dir;
    QVERIFY(dir.isValid());
    const QString executable = installCopy(dir);
    QVERIFY(!executable.isEmpty());

    QProcess* first = start(executable);
    QTRY_VERIFY_WITH_TIMEOUT(mainWindow(first->processId()) != 0, Waits::OutcomeMs);
    // Taken while the window is there: once Hide has worked, mainWindow() gives 0 and there is
    // nothing left to measure.
    const QRect placed = XTools::geometry(mainWindow(first->processId()));
    QVERIFY(!placed.isEmpty());
    // A click that lands while the window is still settling is lost: click until hidden.
    QVERIFY2(XTools::clickUntil(
                 placed.topLeft() + HideButton, 1,
                 [first] { return mainWindow(first->processId()) == 0; }, 200),
             "Hide did not hide the window");
    QVERIFY(QFile::exists(dir.filePath(QStringLiteral("Tallywick.txt"))));

    QProcess* second = start(executable);
    // The second copy has to leave by itself, and with status 0: finding a running board is not an
    // error.
    QVERIFY(second->waitForFinished(Waits::OutcomeMs));
    QCOMPARE(second->exitStatus(), QProcess::NormalExit);
    QCOMPARE(second->exitCode(), 0);
    QVERIFY(second->readAllStandardError().contains("already running"));

    // Looked up by the first copy's process number, so a window that the second had opened would
    // not count.
    QTRY_VERIFY_WITH_TIMEOUT(mainWindow(first->processId()) != 0, Waits::OutcomeMs);
    QCOMPARE(first->state(), QProcess::Running);
}

void TestSingleInstance::lockOfACrashedRunIsTakenOver()
{
    QTemporaryDir dir;
    QVERIFY(dir.isValid());
    const QString executable = installCopy(dir);
    QVERIFY(!executable.isEmpty());

    QProcess* crashed = start(executable);
    QTRY_VERIFY_WITH_TIMEOUT(mainWindow(crashed->processId()) != 0, Waits::OutcomeMs);
    ::kill(pid_t(crashed->processId()), SIGKILL);
    // Also collects the dead process, so its number no longer stands for anything when the next
    // copy reads the lock.
    QVERIFY(crashed->waitForFinished(Waits::OutcomeMs));
    // SIGKILL gives the program no chance to tidy up. If the lock were gone, the start below would
    // prove nothing about taking it over.
    QVERIFY(QFile::exists(dir.filePath(QStringLiteral(".Tallywick.lock"))));

    QProcess* next = start(executable);
    QTRY_VERIFY_WITH_TIMEOUT(mainWindow(next->processId()) != 0, Waits::OutcomeMs);
    QCOMPARE(next->state(), QProcess::Running);
}

void TestSingleInstance::otherDirectoriesRunSideBySide()
{
    QTemporaryDir dirA;
    QTemporaryDir dirB;
    QVERIFY(dirA.isValid() && dirB.isValid());
    const QString a = installCopy(dirA);
    const QString b = installCopy(dirB);
    QVERIFY(!a.isEmpty() && !b.isEmpty());

    QProcess* first = start(a);
    // The first board is up before the second copy starts, so the two really meet.
    QTRY_VERIFY_WITH_TIMEOUT(mainWindow(first->processId()) != 0, Waits::OutcomeMs);
    QProcess* second = start(b);
    QTRY_VERIFY_WITH_TIMEOUT(mainWindow(second->processId()) != 0, Waits::OutcomeMs);
    QCOMPARE(first->state(), QProcess::Running);
    QCOMPARE(second->state(), QProcess::Running);
}

// A lock left by a crash whose process number now belongs to the board of another directory:
// that board does not hold this lock, so a start here opens a board of its own.
void TestSingleInstance::lockWhoseProcessNowRunsAnotherBoardIsTakenOver()
{
    QTemporaryDir here;
    QTemporaryDir elsewhere;
    QVERIFY(here.isValid() && elsewhere.isValid());
    const QString executable = installCopy(here);
    const QString other = installCopy(elsewhere);
    QVERIFY(!executable.isEmpty() && !other.isEmpty());
    QProcess* otherBoard = start(other);
    QTRY_VERIFY_WITH_TIMEOUT(mainWindow(otherBoard->processId()) != 0, 10000);
    // QFile::copy() does not overwrite, so the copy below also needs a directory without a lock;
    // nothing has been started there yet.
    const QString lockName = QStringLiteral(".Tallywick.lock");
    // Just as the crashed run's lock would read had its number gone to the other board.
    QVERIFY(QFile::copy(elsewhere.filePath(lockName), here.filePath(lockName)));

    QProcess* next = start(executable);
    // Ends as well when the new copy quits, so a refused start is seen at once and the next check
    // can show what it wrote to standard error.
    QTRY_VERIFY_WITH_TIMEOUT(
        mainWindow(next->processId()) != 0 || next->state() == QProcess::NotRunning, 10000);
    QVERIFY2(next->state() == QProcess::Running, next->readAllStandardError().constData());
    QCOMPARE(otherBoard->state(), QProcess::Running);
    QFile lock(here.filePath(lockName));
    QVERIFY(lock.open(QIODevice::ReadOnly));
    // The lock's first line is its holder's process number. It must now name the new copy, so
    // opening a window while the old lock stays in place is not enough.
    QCOMPARE(lock.readLine().trimmed().toLongLong(), next->processId());
}

// The test itself opens no window; those it looks for belong to the processes it starts.
QTEST_GUILESS_MAIN(TestSingleInstance)
#include "test_single_instance.moc"
