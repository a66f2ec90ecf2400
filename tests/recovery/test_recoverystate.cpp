// SPDX-License-Identifier: GPL-3.0-or-later
// SPDX-FileCopyrightText: 2026 The Tallywick developers

// The board as the recovery file keeps it, and the board it gives back.

#include "board/LocaleTexts.h"
#include "board/TimerBoard.h"
#include "storage/RecoveryFile.h"
#include "storage/RecoveryState.h"

#include <QTest>

namespace {

// Five seconds past twelve, with no milliseconds. The tests count from it: a run begun 5000 ms
// earlier is paired with 5 counted seconds.
const QDateTime Noon(QDate(2026, 12, 24), QTime(12, 0, 5));

} // namespace

// Takes a RecoveryState through its conversions: from a board and back, to bytes and back, and
// forward by the ticks of a separate field. Bytes or ticks that break the format's rules must be
// refused rather than partly used. No fixture is shared, so each test builds its own state.
class TestRecoveryState : public QObject
{
    Q_OBJECT

private slots:
    void givesBackTheBoardAsLoadingASaveWould();
    void encodedStateComesBackWhole();
    // Qt Test calls the slot ending in _data first, to fill the rows for the test of the same
    // name, so the two must be renamed together.
    void cutOrForeignBytesAreNoState_data();
    void cutOrForeignBytesAreNoState();
    void runInProgressIsKept();
    void ticksCarryTheStateOn_data();
    void ticksCarryTheStateOn();
};

void TestRecoveryState::givesBackTheBoardAsLoadingASaveWould()
{
    TimerBoard board;
    board.setClock([] { return Noon; });
    QCOMPARE(board.addTimer(QStringLiteral("Report")), 0);
    QCOMPARE(board.addTimer(QStringLiteral("Gone")), 1);
    QCOMPARE(board.addTimer(QStringLiteral("Call\nback")), 2);
    board.toggleRun(0);
    // 65 ticks carry once: the timer must read 1 minute and 5 seconds.
    for (int n = 0; n < 65; ++n)
        board.tick(0);
    board.deleteTimer(1);
    // Started and stopped again, so slot 2 has a stop time of its own, which restoring must not
    // replace.
    board.toggleRun(2);
    board.toggleRun(2);
    const QString stoppedAt = board.slot(2).stopTime;

    const RecoveryState state = RecoveryState::fromBoard(board, 2, QStringLiteral("typed"));
    TimerBoard restored;
    state.applyTo(restored);

    const TimerSlot& running = restored.slot(0);
    QCOMPARE(running.title, QStringLiteral("Report"));
    QCOMPARE(running.minutes.toInt(), 1);
    QCOMPARE(running.seconds.toInt(), 5);
    // Compared as text, unlike the two checks above, so the padding of the digits must survive
    // too.
    QCOMPARE(running.seconds, board.slot(0).seconds);
    QCOMPARE(running.startTime, board.slot(0).startTime);
    // A timer that was counting comes back stopped at the moment of the state. The restored board
    // was given no clock, so Noon can only come from the state.
    QCOMPARE(running.stopTime, timeOfDayText(Noon));
    QVERIFY(!running.isRunning());
    QVERIFY(!running.ticking);
    // The deleted timer's slot is free to reuse, as its empty line in a timers file makes it.
    QVERIFY(!restored.slot(1).inUse);
    QVERIFY(restored.isReusable(1));
    QCOMPARE(restored.slot(2).title, QStringLiteral("Call\nback"));
    QCOMPARE(restored.slot(2).stopTime, stoppedAt);
    for (int i = 3; i < TimerBoard::SlotCount; ++i)
        QVERIFY(restored.isReusable(i));
    QCOMPARE(state.noteSlot, 2);
    QCOMPARE(state.noteText, QStringLiteral("typed"));
}

void TestRecoveryState::encodedStateComesBackWhole()
{
    RecoveryState state;
    state.when = Noon;
    // The values go by position, so they depend on the order of Timer's members. The last two are
    // the run's start and its counted seconds.
    state.timers[0] = {QStringLiteral("Ünïcode ||"),
                       QStringLiteral("12"),
                       QStringLiteral("59"),
                       QStringLiteral("59"),
                       QStringLiteral("24 Dec 2026"),
                       QStringLiteral("09:00:00"),
                       QStringLiteral("0"),
                       true,
                       true,
                       Noon.toMSecsSinceEpoch() - 5000,
                       5};
    // 100000 characters are more than a 16-bit length could hold (65535).
    state.timers[9].title = QString(100000, u'x');
    state.noteSlot = 9;
    // Line endings and the character outside ASCII must come back unchanged.
    state.noteText = QStringLiteral("line\r\nline\r\n\u00A6");

    const std::optional<RecoveryState> back = RecoveryState::decode(state.encode());
    QVERIFY(back);
    QCOMPARE(back->when, Noon);
    QVERIFY(back->timers == state.timers);
    QCOMPARE(back->noteSlot, 9);
    QCOMPARE(back->noteText, state.noteText);
}

void TestRecoveryState::cutOrForeignBytesAreNoState_data()
{
    RecoveryState state;
    state.when = Noon;
    state.timers[0].title = QStringLiteral("Report");
    const QByteArray whole = state.encode();
    QByteArray wrongSlot = whole;
    // Four bytes of length end the encoding, hence the fifth byte from the end. A field added
    // after the note would move this place.
    wrongSlot[wrongSlot.size() - 5] = 42; // the note slot, before the empty note's length

    // Timer 0's running and counting flags follow the version and the time.
    constexpr int Running = 16;
    // Both offsets hold only while 16 bytes precede the flags; a change to the encoding's start
    // must move them.
    constexpr int Counting = 17;
    // Works on a copy, so each row differs from the intact bytes in one place only.
    const auto changed = [&whole](int at, char to) {
        QByteArray bytes = whole;
        bytes[at] = to;
        return bytes;
    };
    RecoveryState counting = state;
    counting.timers[0].running = true;
    counting.timers[0].ticking = true;
    counting.timers[0].runStartMs = Noon.toMSecsSinceEpoch() - 3000;
    counting.timers[0].runSeconds = 3;
    const QByteArray countingBytes = counting.encode();
    // The base of the two rows on counting must itself decode; otherwise they would be refused for
    // some other reason than the one byte changed in each.
    QVERIFY(RecoveryState::decode(countingBytes));
    RecoveryState freeSlotWithText = state;
    freeSlotWithText.timers[3].hours = QStringLiteral("5");
    RecoveryState noteWithoutSlot = state;
    noteWithoutSlot.noteText = QStringLiteral("typed");

    QTest::addColumn<QByteArray>("bytes");
    QTest::newRow("a running flag of 2") << changed(Running, 2);
    QTest::newRow("a counting flag of 2") << changed(Counting, 2);
    QByteArray notRunning = countingBytes;
    notRunning[Running] = 0;
    QTest::newRow("counting but not running") << notRunning;
    QByteArray runWithoutCounting = countingBytes;
    // The run's start and its 3 seconds stay in the bytes while the flag says that nothing counts,
    // and this contradiction must be refused.
    runWithoutCounting[Counting] = 0;
    QTest::newRow("a run on a timer that is not counting") << runWithoutCounting;
    QTest::newRow("texts in a slot without a title") << freeSlotWithText.encode();
    QTest::newRow("a note's text without its slot") << noteWithoutSlot.encode();
    QTest::newRow("nothing") << QByteArray();
    QTest::newRow("cut in the middle") << whole.left(whole.size() / 2);
    QTest::newRow("one byte more") << whole + '\0';
    // Zeroes the first four bytes and keeps the length, so only the version is wrong.
    QTest::newRow("another version") << QByteArray(4, '\0') + whole.mid(4);
    QTest::newRow("a note slot beyond the board") << wrongSlot;
}

void TestRecoveryState::cutOrForeignBytesAreNoState()
{
    QFETCH(QByteArray, bytes);
    QVERIFY(!RecoveryState::decode(bytes));
}

// What a crash must not lose from the history: the run each counting timer was in.
void TestRecoveryState::runInProgressIsKept()
{
    QDateTime now = Noon;
    TimerBoard board;
    // Captured by reference, so the board sees each later step of the time.
    board.setClock([&now] { return now; });
    QCOMPARE(board.addTimer(QStringLiteral("Report")), 0);
    QCOMPARE(board.addTimer(QStringLiteral("Mail")), 1);
    QCOMPARE(board.addTimer(QStringLiteral("Reset")), 2);
    board.toggleRun(0);
    board.toggleRun(2);
    board.resetTimer(2);
    for (int n = 0; n < 7; ++n) {
        // The clock moves before the tick, so the seventh tick falls at 12:00:12, seven seconds
        // after the start.
        now = now.addSecs(1);
        board.tick(0);
    }
    const std::optional<RecoveryState> state =
        RecoveryState::decode(RecoveryState::fromBoard(board).encode());
    QVERIFY(state);
    const QList<RecoveryState::InterruptedRun> runs = state->interruptedRuns();
    // Only Report has a run: Mail was never started, and the reset ended the counting of slot 2.
    QCOMPARE(runs.size(), 1);
    QCOMPARE(runs[0].slot, 0);
    QCOMPARE(runs[0].run.title, QStringLiteral("Report"));
    QCOMPARE(runs[0].run.started, Noon);
    QCOMPARE(runs[0].run.stopped, Noon.addSecs(7));
    QCOMPARE(runs[0].run.seconds, 7);
    // A reset timer still reads "Enabled" but counts no run.
    QVERIFY(state->timers[2].running);
    QVERIFY(!state->timers[2].ticking);
}

void TestRecoveryState::ticksCarryTheStateOn_data()
{
    QTest::addColumn<int>("slot");
    QTest::addColumn<quint32>("ticks");
    QTest::addColumn<bool>("taken");
    QTest::addColumn<QString>("minutes");
    QTest::addColumn<QString>("seconds");
    QTest::newRow("none") << 0 << 0u << true << QStringLiteral("59") << QStringLiteral("58");
    // From 1:59:58, two ticks reach 2:00:00 and the third makes it 2:00:01. The carry leaves the
    // minutes as "00" but the seconds as an unpadded "1".
    QTest::newRow("over the hour, by the tick's carry")
        << 0 << 3u << true << QStringLiteral("00") << QStringLiteral("1");
    // The minutes and seconds are expected where they began, as after whole hours of 3600 ticks
    // each. The hours are not compared in this row.
    QTest::newRow("as many as a writer leaves") << 0 << RecoveryState::LargestTickCount << true
                                                << QStringLiteral("59") << QStringLiteral("58");
    QTest::newRow("more than a writer leaves: damaged")
        << 0 << RecoveryState::LargestTickCount + 1 << false << QStringLiteral("59")
        << QStringLiteral("58");
    // Even a single tick is refused here, and the expected texts are those of slot 0, which must
    // stay as they were.
    QTest::newRow("on a timer that was not counting: damaged")
        << 1 << 1u << false << QStringLiteral("59") << QStringLiteral("58");
}

// The field's ticks, on a kept state in which Report counts at 1:59:58 and Mail is stopped.
void TestRecoveryState::ticksCarryTheStateOn()
{
    QFETCH(int, slot);
    QFETCH(quint32, ticks);
    QFETCH(bool, taken);
    QFETCH(QString, minutes);
    QFETCH(QString, seconds);
    RecoveryState state;
    state.when = Noon;
    state.timers[0] = {QStringLiteral("Report"),
                       QStringLiteral("01"),
                       QStringLiteral("59"),
                       QStringLiteral("58"),
                       QStringLiteral("24 Dec 2026"),
                       QStringLiteral("10:00:00"),
                       QStringLiteral("0"),
                       true,
                       true,
                       Noon.toMSecsSinceEpoch() - 20000,
                       20};
    state.timers[1].title = QStringLiteral("Mail");
    // The braces set every slot's count to zero, so only the row's slot has ticks.
    RecoveryState::Ticks counted{};
    counted[size_t(slot)] = ticks;
    // The field's time moves on by one second per tick, to agree with the count.
    const QDateTime later = Noon.addSecs(ticks);
    const QByteArray field = RecoveryState::encodeTicks(later.toMSecsSinceEpoch(), counted);
    QCOMPARE(field.size(), RecoveryFile::FieldSize);

    QCOMPARE(state.addTicks(field), taken);
    QCOMPARE(state.timers[0].minutes, minutes);
    QCOMPARE(state.timers[0].seconds, seconds);
    if (taken && ticks == 3) {
        QCOMPARE(state.timers[0].hours, QStringLiteral("02"));
        // The 20 seconds already counted plus 3 ticks. The run's end moves to the field's time, no
        // longer Noon.
        QCOMPARE(state.interruptedRuns().at(0).run.seconds, 23);
        QCOMPARE(state.interruptedRuns().at(0).run.stopped, later);
    }
    // Refused ticks must leave the state's time alone as well as the timer's texts.
    if (!taken)
        QCOMPARE(state.when, Noon);
}

// Runs without a GUI application. The moc file is included below because the Q_OBJECT class is
// defined in this source file, not in a header.
QTEST_GUILESS_MAIN(TestRecoveryState)
#include "test_recoverystate.moc"
