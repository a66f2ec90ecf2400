// SPDX-License-Identifier: GPL-3.0-or-later
// SPDX-FileCopyrightText: 2026 The Tallywick developers

// The save loop is killed with SIGKILL at random moments, hundreds of times. After every kill
// each file must load completely and hold exactly one generation, the one committed last or
// the one being written, and at most one temporary file may be left over.

#include "Generation.h"
#include "board/TimerBoard.h"
#include "storage/NoteStore.h"
#include "storage/TimersFile.h"

#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QFileInfo>
#include <QProcess>
#include <QRandomGenerator>
#include <QRegularExpression>
#include <QTemporaryDir>
#include <QTest>
#include <QThread>

#include <algorithm>
#include <iterator>
#include <map>

namespace {

// A leftover temporary file needs a kill in a window of some microseconds, so many kills are
// tried; they stop at the time budget, and fewer than the minimum fail the test.
constexpr int KillTarget = 1000;
constexpr int MinimumKills = 200;
constexpr qint64 TimeBudgetMs = 30000;
const QString TimersName = QStringLiteral("Tallywick.txt");

QString noteName(int slot)
{
    return QString::number(slot) + QStringLiteral(".txt");
}

QStringList fileNames()
{
    QStringList names = {TimersName};
    for (const int slot : Generation::NoteSlots)
        names << noteName(slot);
    return names;
}

QByteArray readBytes(const QString& path)
{
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

// The last generation the loop reported as written whole, per file name.
std::map<QString, qint64> committed(const QString& logPath)
{
    std::map<QString, qint64> last;
    const QList<QByteArray> lines = readBytes(logPath).split('\n');
    // The last piece is empty or a report the kill cut short.
    for (qsizetype i = 0; i + 1 < lines.size(); ++i) {
        const QList<QByteArray> words = lines.at(i).split(' ');
        if (words.size() == 2 && words.at(0) == "T")
            last[TimersName] = words.at(1).toLongLong();
        else if (words.size() == 3 && words.at(0) == "N")
            last[noteName(words.at(1).toInt())] = words.at(2).toLongLong();
    }
    return last;
}

} // namespace

class TestKillDuringSave : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase();
    void killedSaveLeavesOldOrNewFile();

private:
    void writeGeneration(const QString& directory, qint64 generation);
    void checkTimers(const QString& directory, qint64* generation);
    void checkNote(const QString& directory, int slot, qint64* generation);
    QByteArray timersBytes(qint64 generation);
    bool waitForReport(const QString& logPath);

    QTemporaryDir m_scratch;
    std::map<qint64, QByteArray> m_timersBytes;
    // How long one round of the loop takes here; the kills are spread over about that time.
    qint64 m_roundMicroseconds = 0;
};

void TestKillDuringSave::initTestCase()
{
    QVERIFY(m_scratch.isValid());
    QVERIFY2(QFileInfo(QStringLiteral(SAVE_LOOP)).isExecutable(), SAVE_LOOP);

    QTemporaryDir dir;
    QVERIFY(dir.isValid());
    const QString log = dir.filePath(QStringLiteral("save_loop.log"));
    QProcess loop;
    loop.setStandardOutputFile(log);
    loop.setProcessChannelMode(QProcess::ForwardedErrorChannel);
    loop.start(QStringLiteral(SAVE_LOOP), {dir.path(), QStringLiteral("1")});
    QVERIFY(loop.waitForStarted());
    QVERIFY2(waitForReport(log), "the save loop wrote nothing");
    QElapsedTimer running;
    running.start();
    QThread::msleep(300);
    loop.kill();
    QVERIFY(loop.waitForFinished());
    const qint64 rounds = std::max<qint64>(1, committed(log)[TimersName] - 1);
    m_roundMicroseconds = std::max<qint64>(500, running.nsecsElapsed() / 1000 / rounds);
    qInfo("one round of saves (the timers file and %d notes) takes about %lld us",
          static_cast<int>(std::size(Generation::NoteSlots)), m_roundMicroseconds);
}

void TestKillDuringSave::writeGeneration(const QString& directory, qint64 generation)
{
    TimerBoard board;
    Generation::fill(board, generation);
    TimersFile timers(directory);
    QVERIFY2(timers.save(board), qPrintable(timers.errorString()));
    NoteStore notes(directory);
    for (const int slot : Generation::NoteSlots)
        QVERIFY2(notes.write(slot, Generation::note(slot, generation)),
                 qPrintable(notes.errorString()));
}

QByteArray TestKillDuringSave::timersBytes(qint64 generation)
{
    auto it = m_timersBytes.find(generation);
    if (it == m_timersBytes.end()) {
        TimerBoard board;
        Generation::fill(board, generation);
        TimersFile file(m_scratch.path());
        if (!file.save(board))
            return QByteArray();
        it = m_timersBytes.emplace(generation, readBytes(file.path())).first;
    }
    return it->second;
}

void TestKillDuringSave::checkTimers(const QString& directory, qint64* generation)
{
    TimersFile file(directory);
    TimerBoard board;
    QVERIFY2(file.load(board), "the timers file did not load completely");
    const std::optional<qint64> named =
        Generation::named(board.slot(0).title, QStringLiteral("generation "));
    QVERIFY2(named, qPrintable(QStringLiteral("slot 0 is titled \"%1\"").arg(board.slot(0).title)));

    TimerBoard expected;
    Generation::fill(expected, *named);
    QCOMPARE(board.lastIndex(), expected.lastIndex());
    for (int i = 0; i < TimerBoard::SlotCount; ++i) {
        const TimerSlot& got = board.slot(i);
        const TimerSlot& want = expected.slot(i);
        QCOMPARE(got.inUse, want.inUse);
        const QStringList gotFields = {got.title, got.hours,     got.minutes, got.seconds,
                                       got.date,  got.startTime, got.stopTime};
        const QStringList wantFields = {want.title, want.hours,     want.minutes, want.seconds,
                                        want.date,  want.startTime, want.stopTime};
        QCOMPARE(gotFields, wantFields);
    }
    // Byte for byte the file a clean save of that generation writes.
    QCOMPARE(readBytes(file.path()), timersBytes(*named));
    *generation = *named;
}

void TestKillDuringSave::checkNote(const QString& directory, int slot, qint64* generation)
{
    const std::optional<QString> text = NoteStore(directory).read(slot);
    QVERIFY2(text, qPrintable(QStringLiteral("note %1 could not be read").arg(slot)));
    const std::optional<qint64> named =
        Generation::named(*text, QStringLiteral("note of slot %1 generation ").arg(slot));
    QVERIFY2(named,
             qPrintable(QStringLiteral("note %1 begins \"%2\"").arg(slot).arg(text->left(40))));
    QCOMPARE(*text, Generation::note(slot, *named));
    *generation = *named;
}

bool TestKillDuringSave::waitForReport(const QString& logPath)
{
    QElapsedTimer waiting;
    waiting.start();
    while (QFileInfo(logPath).size() == 0) {
        if (waiting.elapsed() > 10000)
            return false;
        QThread::usleep(100);
    }
    return true;
}

void TestKillDuringSave::killedSaveLeavesOldOrNewFile()
{
    QTemporaryDir dir;
    QVERIFY(dir.isValid());
    const QString data = dir.filePath(QStringLiteral("data"));
    QVERIFY(QDir().mkpath(data));
    const QString log = dir.filePath(QStringLiteral("save_loop.log"));

    // Generation 0 is on disk before the first start, so every file exists from then on.
    writeGeneration(data, 0);
    if (QTest::currentTestFailed())
        return;
    std::map<QString, qint64> held;
    for (const QString& name : fileNames())
        held[name] = 0;

    qint64 next = 1;
    int kills = 0;
    int killsFindingNew = 0;
    int killsLeavingTemporary = 0;
    QElapsedTimer clock;
    clock.start();
    while (kills < KillTarget && clock.elapsed() < TimeBudgetMs) {
        QFile::remove(log);
        QProcess loop;
        loop.setStandardOutputFile(log);
        loop.setProcessChannelMode(QProcess::ForwardedErrorChannel);
        loop.start(QStringLiteral(SAVE_LOOP), {data, QString::number(next)});
        QVERIFY(loop.waitForStarted());
        // 1. Wait until the loop is saving, 2. let it run for a random part of a round or a
        //    little more, 3. kill it wherever it is.
        QVERIFY2(waitForReport(log), "the save loop wrote nothing");
        QThread::usleep(
            QRandomGenerator::global()->bounded(static_cast<quint32>(m_roundMicroseconds * 3 / 2)));
        loop.kill();
        QVERIFY(loop.waitForFinished());
        QVERIFY2(loop.exitStatus() == QProcess::CrashExit,
                 "the save loop stopped by itself: a save failed");
        ++kills;

        const std::map<QString, qint64> written = committed(log);
        qint64 newest = next - 1;
        bool foundNew = false;
        for (auto& [name, generation] : held) {
            const auto reported = written.find(name);
            const qint64 before = reported != written.end() ? reported->second : generation;
            const qint64 inFlight = reported != written.end() ? reported->second + 1 : next;
            qint64 found = -1;
            if (name == TimersName)
                checkTimers(data, &found);
            else
                checkNote(data, name.chopped(4).toInt(), &found);
            if (QTest::currentTestFailed()) {
                qWarning("after kill %d, in %s", kills, qPrintable(name));
                return;
            }
            QVERIFY2(found == before || found == inFlight,
                     qPrintable(QStringLiteral("after kill %1, %2 holds generation %3, expected "
                                               "%4 (last written whole) or %5 (being written)")
                                    .arg(kills)
                                    .arg(name)
                                    .arg(found)
                                    .arg(before)
                                    .arg(inFlight)));
            foundNew = foundNew || found == inFlight;
            generation = found;
            newest = std::max(newest, before);
        }
        killsFindingNew += foundNew ? 1 : 0;
        // The loop may have begun the round after the newest one it reported.
        next = newest + 2;

        // One interrupted save can leave one temporary file beside the file it was saving;
        // more than one for a file, or anything else, piles up with every crash.
        QStringList leftOver = QDir(data).entryList(
            QDir::AllEntries | QDir::Hidden | QDir::System | QDir::NoDotAndDotDot, QDir::Name);
        for (const QString& name : fileNames())
            leftOver.removeOne(name);
        killsLeavingTemporary += leftOver.isEmpty() ? 0 : 1;
        for (const QString& name : fileNames()) {
            const QStringList ofThisFile = leftOver.filter(QRegularExpression(
                QStringLiteral("^") + QRegularExpression::escape(name) + QStringLiteral("\\.")));
            QVERIFY2(ofThisFile.size() <= 1,
                     qPrintable(QStringLiteral("after kill %1, temporary files of %2 pile up: %3")
                                    .arg(kills)
                                    .arg(name, ofThisFile.join(QStringLiteral(", ")))));
            for (const QString& temporary : ofThisFile)
                leftOver.removeOne(temporary);
        }
        QVERIFY2(leftOver.isEmpty(),
                 qPrintable(QStringLiteral("after kill %1, unexpected files: %2")
                                .arg(kills)
                                .arg(leftOver.join(QStringLiteral(", ")))));
    }
    qInfo("%d kills in %lld ms; every file whole each time; %d kills found a file already at "
          "the generation being written; %d left a temporary file",
          kills, clock.elapsed(), killsFindingNew, killsLeavingTemporary);
    QVERIFY2(kills >= MinimumKills,
             qPrintable(QStringLiteral("only %1 kills fit in the time budget").arg(kills)));
}

QTEST_GUILESS_MAIN(TestKillDuringSave)
#include "test_kill_during_save.moc"
