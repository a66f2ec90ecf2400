// SPDX-License-Identifier: GPL-3.0-or-later
// SPDX-FileCopyrightText: 2026 The Tallywick developers

// The real board, counting, while its recovery file is cut short, replaced by another file,
// made immutable, or cannot be made anew on a full disk: the board goes on counting and
// answering, says once why the file cannot be kept, and keeps it again once it can.

#include "CommandRun.h"
#include "ProgramProcess.h"
#include "TestFiles.h"
#include "storage/RecoveryFile.h"
#include "storage/RecoveryState.h"

#include <QDeadlineTimer>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QTemporaryDir>
#include <QTest>

#include <memory>

#include <unistd.h>

namespace {

// True only for a program that started, ended by itself within 30 seconds and returned 0. One that
// is not installed gives false too, as waitForFinished() fails when nothing was started.
bool run(const QString& program, const QStringList& arguments)
{
    QProcess process;
    process.start(program, arguments);
    return process.waitForFinished(30000) && process.exitStatus() == QProcess::NormalExit &&
           process.exitCode() == 0;
}

const QString CannotKeep = QStringLiteral("could not keep the unsaved timers");

} // namespace

// What a row sets up is held in members, not locals: a failed QVERIFY returns from the test at
// once, and cleanup() must still find the process, the mount and the immutable file to undo.
class TestRecoveryFaults : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase();
    void cleanup();
    void boardOutlivesItsRecoveryFile_data();
    void boardOutlivesItsRecoveryFile();

private:
    CommandRun::Result command(const QStringList& arguments);
    qint64 listedSeconds();
    qint64 keptSeconds();

    std::unique_ptr<QTemporaryDir> m_home;
    std::unique_ptr<QTemporaryDir> m_dir;
    QString m_data;
    QString m_program;
    // Empty until a row has come far enough to name the file; cleanup() takes that as nothing to
    // make mutable again.
    QString m_recovery;
    // Set only once the mount has succeeded, so cleanup() never unmounts a plain directory.
    bool m_mounted = false;
    QList<QProcess*> m_processes;
};

void TestRecoveryFaults::initTestCase()
{
    QVERIFY2(!qEnvironmentVariableIsEmpty("DISPLAY"), "needs an X display");
    QVERIFY2(::geteuid() == 0, "needs root, to mount a small disk and make a file immutable");
}

// Runs after each row, a failed one too. The order matters: a running board keeps the small disk
// busy, and neither an immutable file nor a mount point can be deleted, so the temporary
// directories go last.
void TestRecoveryFaults::cleanup()
{
    ProgramProcess::killAll(m_processes);
    if (!m_recovery.isEmpty())
        run(QStringLiteral("chattr"), {QStringLiteral("-i"), m_recovery});
    if (m_mounted)
        QVERIFY(run(QStringLiteral("umount"), {m_data}) ||
                run(QStringLiteral("umount"), {QStringLiteral("-l"), m_data}));
    m_mounted = false;
    m_recovery.clear();
    m_dir.reset();
    m_home.reset();
}

CommandRun::Result TestRecoveryFaults::command(const QStringList& arguments)
{
    return CommandRun::run(m_program, QStringList{QStringLiteral("--data-dir"), m_data} + arguments,
                           CommandRun::environment(m_home->path(), true));
}

// The first timer's time as the program lists it, in seconds: "1:02:05" gives 3600 + 120 + 5 =
// 3725. A failed command, an empty list or a time not in three parts gives -1, which a polling
// caller takes as not there yet.
qint64 TestRecoveryFaults::listedSeconds()
{
    const CommandRun::Result list =
        command({QStringLiteral("--list"), QStringLiteral("--format"), QStringLiteral("json")});
    const QJsonArray timers = QJsonDocument::fromJson(list.out).array();
    // Output that is not JSON parses to an empty array, so it ends here as well.
    if (list.exitCode != 0 || timers.isEmpty())
        return -1;
    const QStringList parts =
        timers.first().toObject().value(QStringLiteral("time")).toString().split(u':');
    return parts.size() == 3
               ? parts[0].toLongLong() * 3600 + parts[1].toLongLong() * 60 + parts[2].toLongLong()
               : -1;
}

// Report's seconds as the recovery file keeps them now; -1 when it keeps none.
qint64 TestRecoveryFaults::keptSeconds()
{
    // Read straight from the disk, without asking the board. Only the first slot is looked at, so
    // Report has to be the first timer started.
    const std::optional<RecoveryState> state = RecoveryState::load(m_data);
    if (!state || state->timers[0].title != QStringLiteral("Report"))
        return -1;
    const RecoveryState::Timer& t = state->timers[0];
    return TimerBoard::totalSeconds(t.hours, t.minutes, t.seconds);
}

void TestRecoveryFaults::boardOutlivesItsRecoveryFile_data()
{
    QTest::addColumn<QString>("fault");
    // Whether the board is expected to complain on standard error.
    QTest::addColumn<bool>("said");
    QTest::newRow("cut short") << QStringLiteral("truncate") << false;
    QTest::newRow("replaced by another file") << QStringLiteral("replace") << false;
    QTest::newRow("made immutable") << QStringLiteral("immutable") << true;
    QTest::newRow("grown on a full disk") << QStringLiteral("full") << true;
}

void TestRecoveryFaults::boardOutlivesItsRecoveryFile()
{
    QFETCH(QString, fault);
    QFETCH(bool, said);
    m_home = std::make_unique<QTemporaryDir>();
    m_dir = std::make_unique<QTemporaryDir>();
    QVERIFY(m_home->isValid() && m_dir->isValid());
    m_data = m_dir->filePath(QStringLiteral("data"));
    QVERIFY(QDir().mkpath(m_data));
    if (fault == QStringLiteral("full")) {
        // Mounted before the board starts, so that the recovery file is made on the small disk. At
        // 1 MiB it takes no more than 256 blocks of 4096 bytes to fill.
        QVERIFY(run(QStringLiteral("mount"),
                    {QStringLiteral("-t"), QStringLiteral("tmpfs"), QStringLiteral("-o"),
                     QStringLiteral("size=1m"), QStringLiteral("tmpfs"), m_data}));
        m_mounted = true;
    }
    // The program lives outside the small disk; its data directory is on it.
    m_program = ProgramProcess::installCopy(QStringLiteral(TALLYWICK_EXECUTABLE), m_dir->path());
    QVERIFY(!m_program.isEmpty());
    m_recovery = QDir(m_data).filePath(QStringLiteral(".Tallywick.recovery"));

    auto* board = new QProcess;
    m_processes << board;
    board->setProcessEnvironment(CommandRun::environment(m_home->path(), true));
    board->start(m_program, {QStringLiteral("--data-dir"), m_data});
    QVERIFY(board->waitForStarted(5000));
    QTRY_VERIFY_WITH_TIMEOUT(ProgramProcess::mainWindow(board->processId()) != 0, 20000);
    QCOMPARE(command({QStringLiteral("--start"), QStringLiteral("Report")}).exitCode, 0);
    // The fault must meet a file that already keeps Report, not one still to be made.
    QTRY_VERIFY_WITH_TIMEOUT(keptSeconds() >= 1, 20000);

    const QString filler = QDir(m_data).filePath(QStringLiteral("filler"));
    if (fault == QStringLiteral("truncate")) {
        QVERIFY(::truncate(QFile::encodeName(m_recovery).constData(), 0) == 0);
    } else if (fault == QStringLiteral("full")) {
        // The disk is filled before the long title arrives; otherwise the larger file would still
        // find room.
        QFile fill(filler);
        QVERIFY(fill.open(QIODevice::WriteOnly));
        const QByteArray block(4096, 'f');
        // QFile buffers what it is given, so a full disk may show only at the flush; both results
        // end the loop.
        while (fill.write(block) == block.size() && fill.flush()) {
        }
        // Records too small for a long title: the file must be made anew, and cannot be.
        QCOMPARE(command({QStringLiteral("--start"), QString(6000, u'L')}).exitCode, 0);
    } else if (fault == QStringLiteral("replace")) {
        // Written beside the file and renamed over it: the name passes to another file in one step
        // and is never missing in between.
        const QString other = m_recovery + QStringLiteral(".other");
        QVERIFY(TestFiles::write(other, "another program's file"));
        QVERIFY(::rename(QFile::encodeName(other).constData(),
                         QFile::encodeName(m_recovery).constData()) == 0);
    } else {
        QVERIFY(run(QStringLiteral("chattr"), {QStringLiteral("+i"), m_recovery}));
    }

    // Still counting and answering, for several writes that meet the fault.
    const qint64 before = listedSeconds();
    // Rules out the -1 of a failed listing, which would let the next wait end at 2 seconds.
    QVERIFY(before >= 1);
    QTRY_VERIFY_WITH_TIMEOUT(listedSeconds() >= before + 3, 20000);
    QCOMPARE(board->state(), QProcess::Running);
    const QString err = QString::fromLocal8Bit(board->readAllStandardError());
    // Counted, not just searched for: a complaint repeated at each write would give 2 or more and
    // fail.
    QCOMPARE(err.count(CannotKeep), said ? 1 : 0);
    if (fault == QStringLiteral("replace"))
        QCOMPARE(
            TestFiles::read(QDir(m_data).filePath(QStringLiteral("Tallywick.unrestored.recovery"))),
            QByteArray("another program's file"));

    // The cause gone, the next write keeps the board again.
    if (fault == QStringLiteral("immutable"))
        QVERIFY(run(QStringLiteral("chattr"), {QStringLiteral("-i"), m_recovery}));
    if (fault == QStringLiteral("full"))
        QVERIFY(QFile::remove(filler));
    // Taken after the cause is gone. A record from before the fault, say of 1 second, cannot
    // satisfy a listed 5; only a newer write can.
    const qint64 listed = listedSeconds();
    QTRY_VERIFY_WITH_TIMEOUT(keptSeconds() >= listed, 20000);
    QCOMPARE(board->state(), QProcess::Running);
}

QTEST_MAIN(TestRecoveryFaults)
#include "test_recovery_faults.moc"
