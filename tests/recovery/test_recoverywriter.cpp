// SPDX-License-Identifier: GPL-3.0-or-later
// SPDX-FileCopyrightText: 2026 The Tallywick developers

// When the recovery file is written and put on disk, on a clock the test moves.

#include "TestFiles.h"
#include "board/TimerBoard.h"
#include "storage/RecoveryWriter.h"

#include <QSignalSpy>
#include <QTemporaryDir>
#include <QTest>

namespace {

// The seconds of slot 0 as the recovery file holds them; -1 when there is no file.
int recordedSeconds(const QString& path)
{
    const std::optional<QByteArray> bytes = RecoveryFile::read(path);
    if (!bytes)
        return -1;
    const std::optional<RecoveryState> state = RecoveryState::decode(*bytes);
    return state ? state->timers[0].seconds.toInt() : -2;
}

} // namespace

class TestRecoveryWriter : public QObject
{
    Q_OBJECT

private slots:
    void init();

    void nothingUnsavedWritesNothing();
    void changesWithinAnIntervalShareOneWrite();
    void aQuietIntervalPutsTheLastWriteOnDisk();
    void whatIsOnDiskStaysYoungerThanTenSeconds_data();
    void whatIsOnDiskStaysYoungerThanTenSeconds();
    void savedRemovesTheFileAndStopsWriting();
    void itsOwnTimerWritesTheLastChange();
    void aFailureIsSaidOnce();
    void aRunningBoardRefreshesOnlyItsTicks();
    void ticksAloneFlushInTime_data();
    void ticksAloneFlushInTime();
    void aTimerTakingTheLeadFlushesInTime();

private:
    void tickAndMark(int times = 1);
    QString dir() const { return m_dir->path(); }

    std::unique_ptr<QTemporaryDir> m_dir;
    std::unique_ptr<TimerBoard> m_board;
    std::unique_ptr<RecoveryWriter> m_writer;
    qint64 m_now = 0;
    int m_flushes = 0;
};

void TestRecoveryWriter::init()
{
    m_dir = std::make_unique<QTemporaryDir>();
    QVERIFY(m_dir->isValid());
    m_board = std::make_unique<TimerBoard>();
    QCOMPARE(m_board->addTimer(QStringLiteral("Report")), 0);

    m_writer = std::make_unique<RecoveryWriter>(
        dir(), [this] { return RecoveryState::fromBoard(*m_board); });
    m_now = 1000000;
    m_writer->setClock([this] { return m_now; });
    m_flushes = 0;
    m_writer->file().setFlushedHook([this] { ++m_flushes; });
}

void TestRecoveryWriter::tickAndMark(int times)
{
    for (int n = 0; n < times; ++n) {
        m_board->tick(0);
        m_writer->markChanged();
    }
}

void TestRecoveryWriter::nothingUnsavedWritesNothing()
{
    for (int n = 0; n < 5; ++n) {
        m_now += 1000;
        m_writer->runDue();
    }
    QVERIFY(!m_writer->hasUnsaved());
    QVERIFY(TestFiles::entries(dir()).isEmpty());
}

void TestRecoveryWriter::changesWithinAnIntervalShareOneWrite()
{
    tickAndMark();
    const QString path = m_writer->file().path();
    QCOMPARE(recordedSeconds(path), 1);
    // Nine more changes, 100 ms apart: the file keeps the first until the interval is over.
    for (int n = 0; n < 9; ++n) {
        m_now += 100;
        tickAndMark();
        QCOMPARE(recordedSeconds(path), 1);
    }
    m_now += 100;
    m_writer->runDue();
    QCOMPARE(recordedSeconds(path), 10);
    QVERIFY(m_writer->hasUnsaved());
}

void TestRecoveryWriter::aQuietIntervalPutsTheLastWriteOnDisk()
{
    tickAndMark();
    QCOMPARE(m_flushes, 1); // the new file is made on disk
    m_now += 1000;
    tickAndMark();
    QVERIFY(m_writer->file().hasUnflushedWrite());
    m_now += 999;
    m_writer->runDue();
    QVERIFY(m_writer->file().hasUnflushedWrite());
    m_now += 1;
    m_writer->runDue();
    QVERIFY(!m_writer->file().hasUnflushedWrite());
    QCOMPARE(m_flushes, 2);
    QCOMPARE(recordedSeconds(m_writer->file().path()), 2);
    // Still unsaved, but nothing new: no more writes and no more flushes.
    for (int n = 0; n < 20; ++n) {
        m_now += 1000;
        m_writer->runDue();
    }
    QCOMPARE(m_flushes, 2);
}

void TestRecoveryWriter::whatIsOnDiskStaysYoungerThanTenSeconds_data()
{
    // Flushing costs: under steady changes it waits as long as the bound allows, and only a
    // quiet interval puts a write on disk sooner.
    QTest::addColumn<int>("changeEveryMs");
    QTest::addColumn<int>("expectedWorstAge");
    // A flush that is due writes what is pending first, so the bound holds to the millisecond.
    QTest::newRow("a running timer's tick") << 1000 << 9999;
    QTest::newRow("ten timers' ticks") << 100 << 9999;
    QTest::newRow("typing, faster than ticks") << 37 << 9999;
    QTest::newRow("a change every 1.3 s, each after a quiet interval") << 1300 << 2299;
}

void TestRecoveryWriter::whatIsOnDiskStaysYoungerThanTenSeconds()
{
    QFETCH(int, changeEveryMs);
    QFETCH(int, expectedWorstAge);
    int writes = 0;
    RecoveryWriter writer(dir(), [&] {
        ++writes;
        return RecoveryState::fromBoard(*m_board);
    });
    writer.setClock([this] { return m_now; });
    m_board->setClock([this] { return QDateTime::fromMSecsSinceEpoch(m_now); });
    // The time of the record a flush made durable, as the record itself says.
    qint64 durableAt = m_now;
    writer.file().setFlushedHook([&] {
        const std::optional<QByteArray> bytes = RecoveryFile::read(writer.file().path());
        QVERIFY(bytes);
        durableAt = RecoveryState::decode(*bytes)->when.toMSecsSinceEpoch();
    });
    const qint64 start = m_now;
    qint64 worstAge = 0;
    for (; m_now < start + 120000; ++m_now) {
        if ((m_now - start) % changeEveryMs == 0) {
            m_board->tick(0);
            writer.markChanged();
        } else if (m_now % 10 == 0) {
            writer.runDue();
        }
        worstAge = qMax(worstAge, m_now - durableAt);
    }
    QCOMPARE(worstAge, expectedWorstAge);
    // Never two writes closer than the interval less its slack, but for the write each due
    // flush takes with it.
    const qint64 shortest = RecoveryWriter::WriteIntervalMs - RecoveryWriter::WriteSlackMs;
    QVERIFY2(writes <= 120000 / shortest + 120000 / RecoveryWriter::FlushIntervalMs + 1,
             qPrintable(QString::number(writes)));
    QVERIFY(writes >= 120000 / qMax(changeEveryMs, 1000) - 1);
}

void TestRecoveryWriter::savedRemovesTheFileAndStopsWriting()
{
    tickAndMark();
    QVERIFY(m_writer->file().exists());
    m_writer->markSaved();
    QVERIFY(!m_writer->hasUnsaved());
    QVERIFY(TestFiles::entries(dir()).isEmpty());
    for (int n = 0; n < 5; ++n) {
        m_now += 1000;
        m_writer->runDue();
    }
    QVERIFY(TestFiles::entries(dir()).isEmpty());
    // The first change after a save is written at once, whenever the last write was.
    tickAndMark();
    QCOMPARE(recordedSeconds(m_writer->file().path()), 2);
}

void TestRecoveryWriter::itsOwnTimerWritesTheLastChange()
{
    RecoveryWriter writer(dir(), [this] { return RecoveryState::fromBoard(*m_board); });
    m_board->tick(0);
    writer.markChanged();
    QCOMPARE(recordedSeconds(writer.file().path()), 1);
    m_board->tick(0);
    writer.markChanged();
    QCOMPARE(recordedSeconds(writer.file().path()), 1);
    QTRY_COMPARE_WITH_TIMEOUT(recordedSeconds(writer.file().path()), 2, 1500);
    QTRY_VERIFY_WITH_TIMEOUT(!writer.file().hasUnflushedWrite(), 1500);
}

void TestRecoveryWriter::aFailureIsSaidOnce()
{
    // The data directory's place is taken by a regular file.
    const QString blocked = dir() + QStringLiteral("/blocked");
    QVERIFY(TestFiles::write(blocked, "x"));
    RecoveryWriter writer(blocked, [this] { return RecoveryState::fromBoard(*m_board); });
    qint64 now = 0;
    writer.setClock([&now] { return now; });
    QSignalSpy failed(&writer, &RecoveryWriter::writeFailed);
    for (int n = 0; n < 5; ++n) {
        writer.markChanged();
        now += 1000;
        writer.runDue();
    }
    QCOMPARE(failed.count(), 1);
    QVERIFY(!failed.at(0).at(0).toString().isEmpty());
}

// Ticks, as the day passes them on: the state is written once, then only the field, with at
// most six flushes a minute; whatever moment a kill or a power cut comes, the file gives
// back the board's time less at most one second, or ten.
void TestRecoveryWriter::aRunningBoardRefreshesOnlyItsTicks()
{
    int snapshots = 0;
    RecoveryWriter writer(dir(), [&] {
        ++snapshots;
        return RecoveryState::fromBoard(*m_board);
    });
    writer.setClock([this] { return m_now; });
    const qint64 wallStart = 1798110000000;
    writer.setWallClock([&] { return wallStart + m_now; });
    m_board->setClock([&] { return QDateTime::fromMSecsSinceEpoch(wallStart + m_now); });
    qint64 durableSeconds = 0;
    int flushes = 0;
    writer.file().setFlushedHook([&] {
        ++flushes;
        durableSeconds = TimerBoard::totalSeconds(RecoveryState::load(dir())->timers[0].hours,
                                                  RecoveryState::load(dir())->timers[0].minutes,
                                                  RecoveryState::load(dir())->timers[0].seconds);
    });
    m_board->toggleRun(0);
    writer.markChanged();
    QCOMPARE(snapshots, 1);

    const qint64 start = m_now;
    // Ten timers would tick ten times a second: slot 0 stands for them, a tick every 100 ms.
    for (; m_now < start + 120000; ++m_now) {
        if ((m_now - start) % 100 == 99) {
            m_board->tick(0);
            writer.tick(0);
            const std::optional<RecoveryState> kept = RecoveryState::load(dir());
            QVERIFY(kept);
            const qint64 counted = TimerBoard::totalSeconds(m_board->slot(0));
            const RecoveryState::Timer& t = kept->timers[0];
            QVERIFY2(counted - TimerBoard::totalSeconds(t.hours, t.minutes, t.seconds) <= 10,
                     "a kill loses more than a second");
            QCOMPARE(t.runSeconds, TimerBoard::totalSeconds(t.hours, t.minutes, t.seconds));
            QVERIFY2(counted - durableSeconds <= 100, "a power cut loses more than ten seconds");
        } else if (m_now % 10 == 0) {
            writer.runDue();
        }
    }
    QCOMPARE(snapshots, 1);
    QVERIFY2(flushes <= 120000 / RecoveryWriter::FlushIntervalMs + 1,
             qPrintable(QString::number(flushes)));

    // A stop is a change: the state is written again.
    m_board->toggleRun(0);
    m_now += 1000;
    writer.markChanged();
    QCOMPARE(snapshots, 2);
    QVERIFY(!RecoveryState::load(dir())->timers[0].ticking);
}

void TestRecoveryWriter::ticksAloneFlushInTime_data()
{
    QTest::addColumn<int>("tickEveryMs");
    QTest::newRow("ten timers, a tick every 100 ms") << 100;
    QTest::newRow("one timer, a tick a second") << 1000;
    QTest::newRow("three timers at uneven phases") << 333;
}

// While timers run, their ticks are the only wake-ups: nothing calls runDue here, and what a
// power cut leaves must still be at most ten seconds old, with six flushes a minute.
void TestRecoveryWriter::ticksAloneFlushInTime()
{
    QFETCH(int, tickEveryMs);
    RecoveryWriter writer(dir(), [this] { return RecoveryState::fromBoard(*m_board); });
    writer.setClock([this] { return m_now; });
    m_board->setClock([this] { return QDateTime::fromMSecsSinceEpoch(m_now); });
    qint64 durableAt = m_now;
    int flushes = 0;
    writer.file().setFlushedHook([&] {
        ++flushes;
        durableAt = m_now;
    });
    m_board->toggleRun(0);
    writer.markChanged();
    const qint64 start = m_now;
    qint64 worstAge = 0;
    for (m_now += tickEveryMs; m_now < start + 120000; m_now += tickEveryMs) {
        worstAge = qMax(worstAge, m_now - durableAt);
        m_board->tick(0);
        writer.tick(0);
    }
    QVERIFY2(worstAge <= RecoveryWriter::FlushIntervalMs + tickEveryMs,
             qPrintable(QString::number(worstAge)));
    QVERIFY2(flushes >= 120000 / (RecoveryWriter::FlushIntervalMs + tickEveryMs),
             qPrintable(QString::number(flushes)));
    QVERIFY2(flushes <= 120000 / RecoveryWriter::FlushIntervalMs + 1,
             qPrintable(QString::number(flushes)));
}

// A stop hands the field's writes to the next timer to tick, at its own phase of the second
// (here 400 ms after the last flush's): a power cut still leaves at most ten seconds.
void TestRecoveryWriter::aTimerTakingTheLeadFlushesInTime()
{
    RecoveryWriter writer(dir(), [this] { return RecoveryState::fromBoard(*m_board); });
    writer.setClock([this] { return m_now; });
    m_board->setClock([this] { return QDateTime::fromMSecsSinceEpoch(m_now); });
    QCOMPARE(m_board->addTimer(QStringLiteral("Email")), 1);
    qint64 durableAt = m_now;
    writer.file().setFlushedHook([&] { durableAt = m_now; });
    m_board->toggleRun(0);
    m_board->toggleRun(1);
    writer.markChanged();
    writer.runDue();
    const qint64 start = m_now;
    qint64 worstAge = 0;
    const auto at = [&](qint64 ms) {
        m_now = start + ms;
        worstAge = qMax(worstAge, m_now - durableAt);
    };
    // Both count for 25 s, Report on the second, Email 400 ms after it; Report leads.
    for (qint64 second = 1000; second <= 25000; second += 1000) {
        at(second);
        m_board->tick(0);
        writer.tick(0);
        at(second + 400);
        m_board->tick(1);
        writer.tick(1);
    }
    // Report stops; the state is written when the writer's timer comes, and Email leads.
    at(25600);
    m_board->toggleRun(0);
    writer.markChanged();
    writer.runDue();
    at(26050);
    writer.runDue();
    for (qint64 second = 26400; second <= 60400; second += 1000) {
        at(second);
        m_board->tick(1);
        writer.tick(1);
    }
    QVERIFY2(worstAge <= RecoveryWriter::FlushIntervalMs + RecoveryWriter::WriteSlackMs,
             qPrintable(QString::number(worstAge)));
}

QTEST_GUILESS_MAIN(TestRecoveryWriter)
#include "test_recoverywriter.moc"
