// SPDX-License-Identifier: GPL-3.0-or-later
// SPDX-FileCopyrightText: 2026 The Tallywick developers

// A working day killed with SIGKILL at random moments, 200 times, each kill followed by a
// start that restores what the recovery file kept. After each: every timer within one second
// of what it had counted, the note being typed within its last second of typing, the timers
// file and the recovery file whole.

#include "storage/RecoveryFile.h"

#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QProcess>
#include <QRandomGenerator>
#include <QTemporaryDir>
#include <QTest>
#include <QThread>

#include <algorithm>
#include <csignal>

namespace {

constexpr int Kills = 200;
constexpr int Slots = 10;
// The loop types a letter each step of 100 ms: one second of typing.
constexpr qint64 LettersPerSecond = 10;

struct Step
{
    QList<qint64> seconds;
    int typedSlot = -1;
    qint64 typedLength = 0;
};

QList<qint64> numbers(const QList<QByteArray>& words, qsizetype from, qsizetype count)
{
    QList<qint64> values;
    for (qsizetype i = from; i < from + count; ++i)
        values << words.at(i).toLongLong();
    return values;
}

} // namespace

class TestKillRecovery : public QObject
{
    Q_OBJECT

private slots:
    void everyKillLosesAtMostASecond();
};

void TestKillRecovery::everyKillLosesAtMostASecond()
{
    QTemporaryDir dir;
    QVERIFY(dir.isValid());
    const QString phasePath = dir.filePath(QStringLiteral("phase"));
    const QString data = dir.filePath(QStringLiteral("data"));
    QVERIFY(QDir().mkpath(data));
    {
        QFile phase(phasePath);
        QVERIFY(phase.open(QIODevice::WriteOnly));
        QVERIFY(phase.write(QByteArray(1, '\0')) == 1);
    }
    QRandomGenerator random(2026);
    std::optional<Step> last;
    QList<Step> recent;
    int killsInAWrite = 0;
    int restoredFromRecovery = 0;
    for (int kill = 0; kill <= Kills; ++kill) {
        QProcess loop;
        loop.setProgram(QStringLiteral(DAY_LOOP));
        loop.setArguments({data, QString::number(kill), phasePath});
        loop.setProcessChannelMode(QProcess::ForwardedErrorChannel);
        const bool recoveryWaits = QFile::exists(data + QStringLiteral("/.Tallywick.recovery"));
        if (recoveryWaits) {
            QString error;
            QVERIFY2(RecoveryFile::read(data + QStringLiteral("/.Tallywick.recovery"), &error),
                     qPrintable(QStringLiteral("kill %1: %2").arg(kill).arg(error)));
            ++restoredFromRecovery;
        }
        loop.start();
        QVERIFY(loop.waitForStarted());

        // The start: what it restored.
        QElapsedTimer started;
        started.start();
        while (!loop.canReadLine() && loop.state() == QProcess::Running &&
               started.elapsed() < 30000)
            loop.waitForReadyRead(100);
        const QList<QByteArray> loaded = loop.readLine().trimmed().split(' ');
        QVERIFY2(loaded.size() == 2 + 2 * Slots && loaded.at(0) == "R",
                 qPrintable(QStringLiteral("kill %1: no start report after %2 ms (%3)")
                                .arg(kill)
                                .arg(started.elapsed())
                                .arg(loop.state() == QProcess::Running
                                         ? QStringLiteral("running")
                                         : QStringLiteral("exit %1").arg(loop.exitCode()))));
        QCOMPARE(loaded.at(1), QByteArray("1")); // the timers file reads whole
        const QList<qint64> seconds = numbers(loaded, 2, Slots);
        const QList<qint64> noteLengths = numbers(loaded, 2 + Slots, Slots);
        if (last) {
            for (int i = 0; i < Slots; ++i) {
                const qint64 had = last->seconds.at(i);
                const qint64 got = seconds.at(i);
                // A timer added in the last second may not have been kept yet.
                const bool fine = (had >= 0 && got >= 0 && qAbs(had - got) <= 1) ||
                                  (got < 0 && had <= 1) || (had < 0 && got <= 1);
                QVERIFY2(fine, qPrintable(QStringLiteral("kill %1, slot %2: counted %3, "
                                                         "restored %4")
                                              .arg(kill)
                                              .arg(i)
                                              .arg(had)
                                              .arg(got)));
            }
            if (last->typedSlot >= 0) {
                const qint64 typed = last->typedLength;
                const qint64 kept = noteLengths.at(last->typedSlot);
                // The note as it was at most a second ago: this typing, or one in the same
                // slot that ended in that second.
                const bool earlier =
                    std::any_of(recent.cbegin(), recent.cend(), [&](const Step& step) {
                        return step.typedSlot == last->typedSlot &&
                               qAbs(step.typedLength - kept) <= 1;
                    });
                QVERIFY2((kept >= typed - LettersPerSecond - 1 && kept <= typed + 1) || earlier,
                         qPrintable(QStringLiteral("kill %1: typed %2 letters, kept %3")
                                        .arg(kill)
                                        .arg(typed)
                                        .arg(kept)));
            }
        }
        if (kill == Kills) {
            loop.kill();
            loop.waitForFinished();
            break;
        }

        // Run for a random while, then the kill.
        QThread::msleep(random.bounded(20, 200));
        ::kill(pid_t(loop.processId()), SIGKILL);
        QVERIFY(loop.waitForFinished());
        QCOMPARE(loop.exitStatus(), QProcess::CrashExit);
        QFile phase(phasePath);
        QVERIFY(phase.open(QIODevice::ReadWrite));
        if (phase.read(1) == QByteArray(1, '\1'))
            ++killsInAWrite;
        phase.seek(0);
        phase.write(QByteArray(1, '\0'));

        const QList<QByteArray> lines = loop.readAllStandardOutput().split('\n');
        // The last piece is empty or a report the kill cut short. The last second of steps
        // is kept, newest first.
        recent.clear();
        for (qsizetype i = lines.size() - 2; i >= 0 && recent.size() <= LettersPerSecond; --i) {
            const QList<QByteArray> words = lines.at(i).split(' ');
            if (words.size() != 2 + Slots + 2 || words.at(0) != "S")
                continue;
            recent << Step{numbers(words, 2, Slots), int(words.at(2 + Slots).toInt()),
                           words.at(3 + Slots).toLongLong()};
        }
        if (!recent.isEmpty())
            last = recent.first();
        if (recent.isEmpty())
            last = Step{seconds, -1, 0};
    }
    qInfo("%d kills, %d of them in a recovery write, %d starts restored a recovery file", Kills,
          killsInAWrite, restoredFromRecovery);
    // The kills must also have met writes cut short and starts with something to restore.
    QVERIFY(killsInAWrite > 0);
    QVERIFY(restoredFromRecovery > Kills / 2);
}

QTEST_GUILESS_MAIN(TestKillRecovery)
#include "test_kill_recovery.moc"
