// SPDX-License-Identifier: GPL-3.0-or-later
// SPDX-FileCopyrightText: 2026 The Tallywick developers

#include "board/TimerBoard.h"

#include <QSignalSpy>
#include <QTest>
#include <QTimer>

#include <limits>

namespace {

// Thirty digits, past what 64 bits can hold, so reading this text as a number overflows unless the
// reader clamps it. Rows that use it expect results worked out from Max.
const QString Huge = QStringLiteral("123456789012345678901234567890");
// The value a too-long digit string is expected to be read as, 9223372036854775807. Expected texts
// are computed from it by whole division, in the same order as the carries.
constexpr qint64 Max = std::numeric_limits<qint64>::max();

// What a test does to slot 0 of a board whose slot 0 holds "Report".
enum class Step
{
    // Starts a stopped slot and stops a running one, so the same step means either, depending on
    // the steps before it.
    Press,
    // Advances the count by a direct call, with no wait for the slot's one-second timer. It counts
    // on a stopped slot as well.
    Tick,
    Reset,
    Delete,
    // Acts on the whole board and takes no slot index, unlike the other steps.
    EndRuns,
};
using Steps = QList<Step>;

// Turns a row's list of steps into board calls. Every step but EndRuns goes to slot 0, so a test
// must have added its timer before the first call. The switch has no default, which lets a
// compiler warn when a new Step is left out here.
void apply(TimerBoard& board, Step step)
{
    switch (step) {
    case Step::Press:
        board.toggleRun(0);
        break;
    case Step::Tick:
        board.tick(0);
        break;
    case Step::Reset:
        board.resetTimer(0);
        break;
    case Step::Delete:
        board.deleteTimer(0);
        break;
    case Step::EndRuns:
        board.endRuns();
        break;
    }
}

} // namespace

// QTest keeps column values by their meta type, so addColumn<Steps> and QFETCH(Steps, ...) rely on
// this type being known to Qt. The macro has to stand at global scope, hence its place after the
// namespace closes.
Q_DECLARE_METATYPE(Steps)

class TestTick : public QObject
{
    Q_OBJECT

private slots:
    // Qt Test runs each private slot as a test of its own, except that a slot ending in _data
    // fills the table for its namesake, which then runs once per row. The pairing is by name
    // alone, so both must be renamed together.
    void tick_data();
    void tick();
    void tickTouchesOnlyItsOwnFields();
    void elapsedTimeIsTheCountOfTicks();
    void tickTimerRunsWhileTicking_data();
    void tickTimerRunsWhileTicking();
    void tickTimerDrivesTheTick();
    void everyReceiverOfTicksHearsThem_data();
    void everyReceiverOfTicksHearsThem();
    void runsEndWithTheTicksTheyCounted_data();
    void runsEndWithTheTicksTheyCounted();
    void aCorrectionIsWhatTheBoardChanged_data();
    void aCorrectionIsWhatTheBoardChanged();
    void anEditKeepsTheOtherFieldsAsShown_data();
    void anEditKeepsTheOtherFieldsAsShown();
};

void TestTick::tick_data()
{
    // The first three columns are the texts put into the slot, ticks is the number of direct tick
    // calls, and the last three are the exact texts afterwards. They are strings and not numbers
    // because padding, leftover letters and the script of the digits are part of what is checked.
    QTest::addColumn<QString>("hours");
    QTest::addColumn<QString>("minutes");
    QTest::addColumn<QString>("seconds");
    QTest::addColumn<int>("ticks");
    QTest::addColumn<QString>("expectedHours");
    QTest::addColumn<QString>("expectedMinutes");
    QTest::addColumn<QString>("expectedSeconds");

    const QString zero = QStringLiteral("0");
    // Minutes are written with two digits on a tick even when they did not change, while seconds
    // stay unpadded and hours keep their text until a carry reaches them.
    QTest::newRow("first tick from zero: 1 second, minutes 00, hours untouched")
        << zero << zero << zero << 1 << "0"
        << "00"
        << "1";
    QTest::newRow("59 ticks from zero") << zero << zero << zero << 59 << "0"
                                        << "00"
                                        << "59";
    QTest::newRow("60th tick carries one minute") << zero << zero << zero << 60 << "0"
                                                  << "01"
                                                  << "0";
    QTest::newRow("stored minutes 5 become 05") << zero << "5"
                                                << "0" << 1 << "0"
                                                << "05"
                                                << "1";
    QTest::newRow("minutes 12 stay 12") << zero << "12"
                                        << "3" << 1 << "0"
                                        << "12"
                                        << "4";
    // Both carries happen in one tick: 59 + 1 seconds make a minute, 59 + 1 minutes make an hour.
    // A carry out of the minutes leaves a single "0" there, not "00", and the hours get two
    // digits.
    QTest::newRow("59:59 with hours 00 carries into hours 01") << "00"
                                                               << "59"
                                                               << "59" << 1 << "01"
                                                               << "0"
                                                               << "0";
    QTest::newRow("3600 ticks from zero make one hour") << zero << zero << zero << 3600 << "01"
                                                        << "0"
                                                        << "0";
    // Taken with the row above, this pins the two spellings of zero minutes: tick 3600 writes "0"
    // as it carries, and tick 3601 writes the usual padded "00".
    QTest::newRow("the tick after one hour shows minutes 00 again")
        << zero << zero << zero << 3601 << "01"
        << "00"
        << "1";
    // 150 / 60 gives 2 hours, and the carry sets the minutes to 0 instead of keeping the remainder
    // of 30. The seconds do not take part and go from 0 to 1.
    QTest::newRow("typed 150 minutes carry two hours, the 30 are dropped") << zero << "150"
                                                                           << "0" << 1 << "02"
                                                                           << "0"
                                                                           << "1";
    // The tick is added before the division: 200 + 1 = 201, and 201 / 60 = 3 minutes. The 21
    // seconds left over are dropped, just as the spare minutes are in the row above.
    QTest::newRow("typed 200 seconds become 201 and carry 3 minutes")
        << zero << zero << "200" << 1 << "0"
        << "03"
        << "0";
    QTest::newRow("typed 75 seconds carry one minute") << zero << "10"
                                                       << "75" << 1 << "0"
                                                       << "11"
                                                       << "0";
    QTest::newRow("hours 99 carry to 100") << "99"
                                           << "59"
                                           << "59" << 1 << "100"
                                           << "0"
                                           << "0";
    // The first tick turns 99:59:59 into 100 hours, and the other 3600 make one more, so 101 shows
    // that a three-digit hour is read back and counted on correctly.
    QTest::newRow("hours beyond 100 keep counting") << "99"
                                                    << "59"
                                                    << "59" << 3601 << "101"
                                                    << "0"
                                                    << "0";
    QTest::newRow("typed hours 5 stay as typed until a carry") << "5"
                                                               << "10"
                                                               << "0" << 1 << "5"
                                                               << "10"
                                                               << "1";
    // The padding comes from rewriting the hours on a carry: 5 + 1 is written as "06", while the
    // row before leaves the typed "5" alone.
    QTest::newRow("typed hours 5 become 06 on a carry") << "5"
                                                        << "59"
                                                        << "59" << 1 << "06"
                                                        << "0"
                                                        << "0";

    // Fields the user typed that are not whole numbers: their leading digits, else 0.
    QTest::newRow("seconds abc read as 0") << zero << zero << "abc" << 1 << "0"
                                           << "00"
                                           << "1";
    QTest::newRow("cleared seconds read as 0") << zero << zero << "" << 1 << "0"
                                               << "00"
                                               << "1";
    QTest::newRow("seconds 12abc read as 12") << zero << zero << "12abc" << 1 << "0"
                                              << "00"
                                              << "13";
    QTest::newRow("seconds with a leading blank") << zero << zero << " 7" << 1 << "0"
                                                  << "00"
                                                  << "8";
    // Reading stops at the minus sign before any digit is found, so "-5" counts as 0 and the tick
    // gives 1. A negative time can't enter the count this way.
    QTest::newRow("a minus sign is not a digit") << zero << zero << "-5" << 1 << "0"
                                                 << "00"
                                                 << "1";
    // The text is read as 59 before the tick is added, so 60 is reached and the carry happens. The
    // letters vanish because the seconds are written anew.
    QTest::newRow("seconds 59abc still carry") << zero << zero << "59abc" << 1 << "0"
                                               << "01"
                                               << "0";
    QTest::newRow("minutes abc read as 0") << zero << "abc"
                                           << "3" << 1 << "0"
                                           << "00"
                                           << "4";
    QTest::newRow("cleared minutes read as 0") << zero << ""
                                               << "3" << 1 << "0"
                                               << "00"
                                               << "4";
    // Text that isn't a number survives in the hours as long as no carry arrives, since the tick
    // rewrites only the minutes and seconds. In the next row the carry reads "abc" as 0 and writes
    // "01".
    QTest::newRow("hours abc stay until a carry") << "abc"
                                                  << "10"
                                                  << "0" << 1 << "abc"
                                                  << "10"
                                                  << "1";
    QTest::newRow("hours abc carry from 0") << "abc"
                                            << "59"
                                            << "59" << 1 << "01"
                                            << "0"
                                            << "0";
    QTest::newRow("cleared hours carry from 0") << ""
                                                << "59"
                                                << "59" << 1 << "01"
                                                << "0"
                                                << "0";

    // Digits of other scripts are numbers too; the slot is then written in them.
    QTest::newRow("Persian 1 h 10 m 50 s, two ticks") << "۱"
                                                      << "۱۰"
                                                      << "۵۰" << 2 << "۱"
                                                      << "۱۰"
                                                      << "۵۲";
    QTest::newRow("Persian 59 seconds carry into minutes") << "۰"
                                                           << "۵"
                                                           << "۵۹" << 1 << "۰"
                                                           << "۰۶"
                                                           << "۰";
    QTest::newRow("Persian 59:59 carries into hours") << "۱"
                                                      << "۵۹"
                                                      << "۵۹" << 1 << "۰۲"
                                                      << "۰"
                                                      << "۰";
    // Here the second digit of the result has to be in the same script too: 9 + 1 is 10, written
    // with an Arabic-Indic one and zero. The padded minutes follow, while the hours keep their
    // text.
    QTest::newRow("Arabic-Indic 9 seconds") << "٠"
                                            << "٠"
                                            << "٩" << 1 << "٠"
                                            << "٠٠"
                                            << "١٠";
    // One field in Persian digits is enough to turn the minutes Persian as well, although they
    // were typed in ASCII. The hours stay "0" in ASCII because no carry rewrites them.
    QTest::newRow("Persian seconds beside ASCII minutes: the slot goes Persian") << zero << "10"
                                                                                 << "۵" << 1 << "0"
                                                                                 << "۱۰"
                                                                                 << "۶";
    // The script can also come from the hours, a field this tick doesn't write: minutes and
    // seconds typed in ASCII come out in Persian.
    QTest::newRow("Persian hours beside ASCII minutes and seconds") << "۲"
                                                                    << "5"
                                                                    << "0" << 1 << "۲"
                                                                    << "۰۵"
                                                                    << "۱";
    QTest::newRow("Persian after a leading blank") << zero << zero << " ۷" << 1 << "0"
                                                   << "۰۰"
                                                   << "۸";
    // The value is read across both scripts as 12, so the tick gives 13. The result is in ASCII,
    // the script of the first digit, even though a Persian digit follows it.
    QTest::newRow("ASCII and Persian digits run on as one number")
        << zero << zero << "1۲" << 1 << "0"
        << "00"
        << "13";
    // Each of these digits takes two UTF-16 units, so code that reads or writes one QChar at a
    // time would fail here. The escapes are the bold 5 going in, then the bold 00 and 6 coming
    // out.
    QTest::newRow("a digit beyond the 16-bit range: mathematical bold 5")
        << zero << zero << QStringLiteral("\U0001D7D3") << 1 << "0"
        << QStringLiteral("\U0001D7CE\U0001D7CE") << QStringLiteral("\U0001D7D4");
    // The read finds no decimal digit and yields 0, so one tick shows 1. Were the superscript
    // taken as the number two, the row would show 3.
    QTest::newRow("a superscript two is not a decimal digit") << zero << zero << "²" << 1 << "0"
                                                              << "00"
                                                              << "1";

    // Digit strings beyond any integer saturate instead of wrapping round.
    QTest::newRow("huge seconds carry the largest number of minutes")
        << zero << zero << Huge << 1 << QString::number(Max / 60 / 60) << "0"
        << "0";
    // Only one division separates these minutes from the hours, so the expected hours are Max /
    // 60. The seconds are ordinary and go from 0 to 1.
    QTest::newRow("huge minutes carry the largest number of hours")
        << zero << Huge << "0" << 1 << QString::number(Max / 60) << "0"
        << "1";
    // The hours are already read as Max when the carry brings one more, and the sum has to stay
    // there. The text shrinks from thirty digits to Max because a carry rewrites it.
    QTest::newRow("huge hours stay at the largest number on a carry")
        << Huge << "59"
        << "59" << 1 << QString::number(Max) << "0"
        << "0";
    QTest::newRow("huge hours left alone without a carry") << Huge << "10"
                                                           << "0" << 1 << Huge << "10"
                                                           << "1";
}

void TestTick::tick()
{
    QFETCH(QString, hours);
    QFETCH(QString, minutes);
    QFETCH(QString, seconds);
    QFETCH(int, ticks);
    // A fresh board for each row, so neither texts nor digits of one row can reach the next.
    TimerBoard board;
    board.addTimer(QStringLiteral("t"));
    // The texts go in after addTimer, which provides slot 0, and before the first tick, which
    // reads them.
    board.setText(0, &TimerSlot::hours, hours);
    board.setText(0, &TimerSlot::minutes, minutes);
    board.setText(0, &TimerSlot::seconds, seconds);

    // Calling tick directly keeps rows of 3601 ticks quick and exact. The timer was never started,
    // so the loop also relies on a tick counting on a slot that isn't running.
    for (int n = 0; n < ticks; ++n)
        board.tick(0);

    // QTEST compares with the named column of the current row, so the names here must match those
    // given to addColumn.
    QTEST(board.slot(0).hours, "expectedHours");
    QTEST(board.slot(0).minutes, "expectedMinutes");
    QTEST(board.slot(0).seconds, "expectedSeconds");
}

void TestTick::tickTouchesOnlyItsOwnFields()
{
    TimerBoard board;
    board.addTimer(QStringLiteral("ticking"));
    board.addTimer(QStringLiteral("other"));
    // Started before the snapshots, so that the start time, status and caption compared below are
    // those of a running slot. No event loop runs in this test, so the slot's own timer adds no
    // tick to the three made by hand.
    board.toggleRun(0);
    board.setText(1, &TimerSlot::minutes, QStringLiteral("5"));
    // Copies, not references: they must keep the old values while the board changes.
    const TimerSlot before0 = board.slot(0);
    const TimerSlot before1 = board.slot(1);

    // The spies are attached after the setup, so signals sent by adding, starting and typing are
    // not counted.
    QSignalSpy ticked(&board, &TimerBoard::ticked);
    QSignalSpy changed(&board, &TimerBoard::slotChanged);
    QSignalSpy counts(&board, &TimerBoard::countChanged);
    for (int n = 0; n < 3; ++n)
        board.tick(0);

    // A tick is time only: whoever shows titles and states hears nothing of it.
    QCOMPARE(ticked.count(), 3);
    // Argument 0 of the signal is the slot index; each of the three must name the slot that
    // ticked.
    for (const QList<QVariant>& arguments : ticked)
        QCOMPARE(arguments.at(0).toInt(), 0);
    QCOMPARE(changed.count(), 0);
    QCOMPARE(counts.count(), 0);
    const TimerSlot& s = board.slot(0);
    QCOMPARE(s.seconds, QStringLiteral("3"));
    QCOMPARE(s.title, before0.title);
    QCOMPARE(s.statusText(), before0.statusText());
    QCOMPARE(s.date, before0.date);
    QCOMPARE(s.startTime, before0.startTime);
    QCOMPARE(s.stopTime, before0.stopTime);
    QCOMPARE(s.runCaption(), before0.runCaption());
    QCOMPARE(s.ticking, before0.ticking);
    // Slot 1 was given "5" as its minutes. A tick that strayed into it would pad them to "05" and
    // raise the seconds, so both fields would show it.
    QCOMPARE(board.slot(1).minutes, before1.minutes);
    QCOMPARE(board.slot(1).seconds, before1.seconds);
    QCOMPARE(board.lastIndex(), 1);
}

void TestTick::elapsedTimeIsTheCountOfTicks()
{
    // The clock jumps by an hour on every reading; the elapsed time must not follow it.
    TimerBoard board;
    QDateTime now(QDate(2011, 3, 14), QTime(0, 0, 0));
    int readings = 0;
    // Each reading moves the time on by an hour and is counted, so a tick that asked the clock
    // would be caught both by the count and by the hours shown.
    board.setClock([&] {
        ++readings;
        now = now.addSecs(3600);
        return now;
    });
    board.addTimer(QStringLiteral("t"));
    board.toggleRun(0);
    // Taken after the start, as adding or starting a timer may read the clock. Only readings made
    // from here on would belong to the ticks.
    const int readingsBeforeTicks = readings;
    for (int n = 0; n < 5; ++n)
        board.tick(0);
    QCOMPARE(readings, readingsBeforeTicks);
    QCOMPARE(board.slot(0).seconds, QStringLiteral("5"));
    QCOMPARE(board.slot(0).minutes, QStringLiteral("00"));
    QCOMPARE(board.slot(0).hours, QStringLiteral("0"));
}

void TestTick::tickTimerRunsWhileTicking_data()
{
    QTest::addColumn<Steps>("steps");
    QTest::addColumn<bool>("active");
    // No steps at all: adding a timer must not start it.
    QTest::newRow("added") << Steps{} << false;
    QTest::newRow("started") << Steps{Step::Press} << true;
    QTest::newRow("started and stopped") << Steps{Step::Press, Step::Press} << false;
    QTest::newRow("stopped and started again")
        << Steps{Step::Press, Step::Press, Step::Press} << true;
    // Reset, delete and the end of runs each have to stop the timer by themselves, with no second
    // press before them.
    QTest::newRow("reset while running") << Steps{Step::Press, Step::Reset} << false;
    QTest::newRow("deleted while running") << Steps{Step::Press, Step::Delete} << false;
    QTest::newRow("the day ended while running") << Steps{Step::Press, Step::EndRuns} << false;
}

// The board keeps its own time: no window is needed for a slot's timer to run.
void TestTick::tickTimerRunsWhileTicking()
{
    QFETCH(Steps, steps);
    TimerBoard board;
    board.addTimer(QStringLiteral("Report"));
    for (const Step step : steps)
        apply(board, step);
    // Fetched after the steps, which may have deleted slot 0. The row that deletes it still
    // expects a timer here, stopped and with its settings intact.
    const QTimer& timer = board.tickTimer(0);
    // First the timer must agree with the slot's own ticking flag, then with the row. The first
    // check shows the two drifting apart, the second shows both being wrong together.
    QCOMPARE(timer.isActive(), board.slot(0).ticking);
    QTEST(timer.isActive(), "active");
    // Checked in every row, including the one that never starts, so interval and type have to be
    // set up before the first start. Qt's default coarse timer may fire up to 5% off its interval;
    // a precise one keeps to about a millisecond.
    QCOMPARE(timer.interval(), 1000);
    QCOMPARE(timer.timerType(), Qt::PreciseTimer);
    // SlotCount bounds the timers, not the slots in use: each slot has one even while empty, and
    // running slot 0 must not start another's.
    for (int i = 1; i < TimerBoard::SlotCount; ++i)
        QVERIFY(!board.tickTimer(i).isActive());
}

void TestTick::tickTimerDrivesTheTick()
{
    TimerBoard board;
    board.addTimer(QStringLiteral("Report"));
    board.toggleRun(0);
    // The only test here that waits for real time: the macro runs the event loop until the text
    // matches. The first tick is due after 1000 ms, and the limit of 2500 ms leaves room for a
    // slow machine.
    QTRY_COMPARE_WITH_TIMEOUT(board.slot(0).seconds, QStringLiteral("1"), 2500);
    board.toggleRun(0);
    // Longer than one interval, so a timer still running after the second press would tick within
    // this wait and turn "1" into "2".
    QTest::qWait(1200);
    QCOMPARE(board.slot(0).seconds, QStringLiteral("1"));
}

void TestTick::runsEndWithTheTicksTheyCounted_data()
{
    QTest::addColumn<Steps>("steps");
    // The seconds of each run announced, in order.
    QTest::addColumn<QList<qint64>>("runs");
    const Step p = Step::Press;
    const Step t = Step::Tick;
    QTest::newRow("started, three ticks, stopped") << Steps{p, t, t, t, p} << QList<qint64>{3};
    // The second run starts its count at 0 again: two ticks, then one, announced as 2 and 1 and
    // not as 2 and 3.
    QTest::newRow("two runs count apart") << Steps{p, t, t, p, p, t, p} << QList<qint64>{2, 1};
    QTest::newRow("a reset ends the run") << Steps{p, t, Step::Reset} << QList<qint64>{1};
    QTest::newRow("a delete ends the run") << Steps{p, t, t, Step::Delete} << QList<qint64>{2};
    QTest::newRow("the day's end ends the run") << Steps{p, t, Step::EndRuns} << QList<qint64>{1};
    QTest::newRow("a stopped timer ends no run")
        << Steps{Step::Reset, Step::EndRuns} << QList<qint64>{};
    // Of three ticks only the middle one falls between the two presses, so the run is worth 1
    // although the slot counted all three.
    QTest::newRow("ticks while stopped are not a run's")
        << Steps{t, p, t, p, t} << QList<qint64>{1};
    // A reset running timer still reads Stop Timer: the next press stops what no longer
    // counts, and ends no second run.
    QTest::newRow("the press after a reset ends nothing more")
        << Steps{p, t, Step::Reset, p} << QList<qint64>{1};
}

void TestTick::runsEndWithTheTicksTheyCounted()
{
    QFETCH(Steps, steps);
    QFETCH(QList<qint64>, runs);
    TimerBoard board;
    QDateTime now(QDate(2011, 3, 14), QTime(9, 0, 0));
    // The board reads the test's own now by reference, so each step of the loop below moves the
    // time it sees.
    board.setClock([&now] { return now; });
    board.addTimer(QStringLiteral("Report"));
    QList<qint64> announced;
    // A QCOMPARE or QVERIFY that fails in here returns from the lambda only. The test is still
    // marked failed, and the run is missing from announced as well.
    QObject::connect(&board, &TimerBoard::runFinished, [&](int slot, const TimerBoard::Run& run) {
        QCOMPARE(slot, 0);
        QCOMPARE(run.title, QStringLiteral("Report"));
        QVERIFY(run.started.isValid());
        QVERIFY(run.started <= run.stopped);
        announced << run.seconds;
    });
    for (const Step step : steps) {
        apply(board, step);
        // Time moves one second per step, ticks or not. With start, three ticks and stop, the
        // clock stands four seconds on at the stop while the run must report 3, so run.seconds
        // can't come from the two times.
        now = now.addSecs(1);
    }
    // Compares length and order too, so a run announced twice or not at all fails, as does one in
    // the wrong place.
    QCOMPARE(announced, runs);
}

void TestTick::aCorrectionIsWhatTheBoardChanged_data()
{
    QTest::addColumn<bool>("running");
    QTest::addColumn<int>("ticksBefore");
    QTest::addColumn<QString>("field");
    QTest::addColumn<QString>("typed");
    QTest::addColumn<int>("ticksDuring");
    QTest::addColumn<qint64>("correction");
    // Hours, minutes and seconds after the edit is left and one more tick.
    QTest::addColumn<QStringList>("shown");

    // Three ticks give 3 seconds. The typed 150 minutes will be cut to 2 hours by the next carry,
    // so the slot is worth 7203 and the correction is 7200, not 9000.
    QTest::newRow("150 minutes typed into a running timer: the board keeps 2 hours")
        << true << 3 << "minutes"
        << "150" << 0 << qint64(7200) << QStringList{"02", "0", "4"};
    QTest::newRow("150 minutes typed into a stopped timer")
        << false << 0 << "minutes"
        << "150" << 0 << qint64(7200) << QStringList{"02", "0", "1"};
    // 70 seconds before; with 90 minutes the first tick carries to 1 hour and drops 30 minutes,
    // and after five ticks it reads 1:00:15, or 3615. Taking off the 70 and the 5 ticks leaves
    // 3540.
    QTest::newRow("90 minutes over a running 1:10, ticking on during the edit")
        << true << 70 << "minutes"
        << "90" << 5 << qint64(3540) << QStringList{"01", "00", "16"};
    QTest::newRow("2 hours over a running 1:10, ticking on during the edit")
        << true << 70 << "hours"
        << "2" << 5 << qint64(7200) << QStringList{"2", "01", "16"};
    QTest::newRow("59 seconds typed: the next tick shows a minute")
        << false << 0 << "seconds"
        << "59" << 0 << qint64(59) << QStringList{"0", "01", "0"};
    // 75 + 1 = 76 carries one minute and drops 16 seconds, so the slot shows 60 after the tick.
    // The edit is therefore worth 59, the same as typing 59 outright.
    QTest::newRow("75 seconds typed: the carry drops what is over a minute")
        << false << 0 << "seconds"
        << "75" << 0 << qint64(59) << QStringList{"0", "01", "0"};
    // 200 + 1 = 201 makes 3 minutes, or 180 seconds, after the tick. Less that tick and the 3
    // seconds from before, the correction is 176.
    QTest::newRow("200 seconds typed into a running timer: 3 minutes kept")
        << true << 3 << "seconds"
        << "200" << 0 << qint64(176) << QStringList{"0", "03", "0"};
    // 59 minutes are 3540 seconds. Typing 60 makes the next tick carry into the minutes and on
    // into the hours, 3600 in all; less the 3540 and the tick, that leaves 59.
    QTest::newRow("60 seconds typed at 59 minutes carry into an hour")
        << false << 3540 << "seconds"
        << "60" << 0 << qint64(59) << QStringList{"01", "0", "0"};
    // A correction can be negative: clearing the 5 takes away all 300 seconds, and the tick after
    // it counts from 0.
    QTest::newRow("cleared minutes of a stopped 5:00 count as none")
        << false << 300 << "minutes"
        << "" << 0 << qint64(-300) << QStringList{"0", "00", "1"};
    QTest::newRow("1 typed over 01 minutes: the same time, no correction")
        << true << 70 << "minutes"
        << "1" << 0 << qint64(0) << QStringList{"0", "01", "11"};
}

// The history's correction and the board's count move together: what the slot holds after
// an edit, as the tick counts on from it, minus what it held before, the ticks during the
// edit not counted.
void TestTick::aCorrectionIsWhatTheBoardChanged()
{
    QFETCH(bool, running);
    QFETCH(int, ticksBefore);
    QFETCH(QString, field);
    QFETCH(QString, typed);
    QFETCH(int, ticksDuring);
    QFETCH(qint64, correction);
    QFETCH(QStringList, shown);
    // Lets a row name the edited field as text. A name not in this table would make value() return
    // a null member pointer, so new rows must use one of these three.
    const QHash<QString, QString TimerSlot::*> fields = {
        {QStringLiteral("hours"), &TimerSlot::hours},
        {QStringLiteral("minutes"), &TimerSlot::minutes},
        {QStringLiteral("seconds"), &TimerSlot::seconds}};
    TimerBoard board;
    board.addTimer(QStringLiteral("Report"));
    if (running)
        board.toggleRun(0);
    for (int n = 0; n < ticksBefore; ++n)
        board.tick(0);
    // Read before the edit, since the correction is measured against it. The ticks so far count
    // even in rows where the timer was never started.
    const qint64 before = board.countedSeconds(0);
    QSignalSpy corrections(&board, &TimerBoard::timeCorrected);

    board.setText(0, fields.value(field), typed);
    for (int n = 0; n < ticksDuring; ++n)
        board.tick(0);
    // Ends the edit that setText began. The ticks made in between must come before it, as the rows
    // check that they are left out of the correction.
    board.finishTimeEdit(0);
    // One tick more makes the pending carry visible, so the texts can be compared with the count
    // that the correction promised.
    board.tick(0);

    // An edit that changes nothing must send no signal at all, not one that carries 0.
    const QList<qint64> expected = correction == 0 ? QList<qint64>{} : QList<qint64>{correction};
    QList<qint64> announced;
    for (const QList<QVariant>& arguments : corrections)
        announced << arguments.at(1).toLongLong();
    QCOMPARE(announced, expected);
    const TimerSlot& s = board.slot(0);
    QCOMPARE(QStringList({s.hours, s.minutes, s.seconds}), shown);
    // What the board shows is what it counts, and every second of it is a tick or the
    // correction.
    QCOMPARE(TimerBoard::totalSeconds(s), board.countedSeconds(0));
    // For the 90-minute row: 70 + 3540 + 5 + 1 = 3616, which is the 1:00:16 shown.
    QCOMPARE(board.countedSeconds(0), before + correction + ticksDuring + 1);
}

void TestTick::anEditKeepsTheOtherFieldsAsShown_data()
{
    QTest::addColumn<QStringList>("start");
    QTest::addColumn<int>("ticks");
    QTest::addColumn<QString>("typedSeconds");
    // Hours, minutes and seconds right after the edit, then after one more tick.
    QTest::addColumn<QStringList>("edited");
    QTest::addColumn<QStringList>("ticked");

    // 3600 ticks leave "01", "0", "0". Typing 5 must not turn the minutes into "00"; the tick
    // after it does.
    QTest::newRow("the carry's minutes 0 stay 0 until the next tick")
        << QStringList{"0", "0", "0"} << 3600 << "5" << QStringList{"01", "0", "5"}
        << QStringList{"01", "00", "6"};
    // Two ticks have padded the minutes to "05" but never touched "abc". The edit and the tick
    // that follows must leave both as they are.
    QTest::newRow("hours as typed stay as typed")
        << QStringList{"abc", "5", "0"} << 2 << "9" << QStringList{"abc", "05", "9"}
        << QStringList{"abc", "05", "10"};
    // Persian and Arabic-Indic digits are different characters, even where they look alike. The
    // carry writes Persian; after the edit the next tick writes minutes and seconds in
    // Arabic-Indic, and the hours stay Persian as no carry reaches them.
    QTest::newRow("Persian hours of a carry stay Persian beside Arabic-Indic seconds")
        << QStringList{"۰", "۵۹", "۵۹"} << 1 << "٥" << QStringList{"۰۱", "۰", "٥"}
        << QStringList{"۰۱", "٠٠", "٦"};
}

// The three texts are made from the count only for what a tick changed: an edit of the
// seconds finds the hours and minutes as the last tick wrote them, and the next tick goes
// on in the digits the user typed.
void TestTick::anEditKeepsTheOtherFieldsAsShown()
{
    QFETCH(QStringList, start);
    QFETCH(int, ticks);
    QFETCH(QString, typedSeconds);
    TimerBoard board;
    board.addTimer(QStringLiteral("t"));
    board.setText(0, &TimerSlot::hours, start[0]);
    board.setText(0, &TimerSlot::minutes, start[1]);
    board.setText(0, &TimerSlot::seconds, start[2]);
    for (int n = 0; n < ticks; ++n)
        board.tick(0);

    board.setText(0, &TimerSlot::seconds, typedSeconds);
    // Reads the slot anew on each call, so the same lambda serves both before and after the tick.
    const auto texts = [&board] {
        const TimerSlot& s = board.slot(0);
        return QStringList{s.hours, s.minutes, s.seconds};
    };
    // Has to come before the next tick, which would pad the minutes and hide what the edit itself
    // did to them.
    QTEST(texts(), "edited");
    board.tick(0);
    QTEST(texts(), "ticked");
}

void TestTick::everyReceiverOfTicksHearsThem_data()
{
    QTest::addColumn<bool>("secondStays");
    QTest::addColumn<bool>("firstComesBack");
    QTest::newRow("one of two leaves") << true << false;
    // The row where the count of receivers falls to none before one connects again, so the board
    // has to take up its signal once more.
    QTest::newRow("both leave, one comes back") << false << true;
    QTest::newRow("one leaves and comes back beside the other") << true << true;
}

// The board emits ticked only while something is connected to it: the count of receivers
// must follow every connect and disconnect, or a shown row stops hearing its time.
void TestTick::everyReceiverOfTicksHearsThem()
{
    QFETCH(bool, secondStays);
    QFETCH(bool, firstComesBack);
    TimerBoard board;
    board.addTimer(QStringLiteral("Report"));
    int first = 0;
    int second = 0;
    QMetaObject::Connection one = connect(&board, &TimerBoard::ticked, this, [&] { ++first; });
    QMetaObject::Connection two = connect(&board, &TimerBoard::ticked, this, [&] { ++second; });
    board.tick(0);
    QVERIFY(disconnect(one));
    QVERIFY(!disconnect(one)); // a second disconnect of the same connection counts nothing
    if (!secondStays)
        QVERIFY(disconnect(two));
    // With one gone, the tick must still reach the other: first stays at 1, and second becomes 2
    // if it was kept.
    board.tick(0);
    QCOMPARE(first, 1);
    QCOMPARE(second, secondStays ? 2 : 1);
    if (firstComesBack)
        one = connect(&board, &TimerBoard::ticked, this, [&] { ++first; });
    {
        // The spy is one more receiver, and the block ends its life before the last tick. Its
        // leaving must take away just its own place in the count, not that of a lambda still
        // connected.
        QSignalSpy spy(&board, &TimerBoard::ticked);
        board.tick(0);
        QCOMPARE(spy.count(), 1);
    }
    board.tick(0);
    // A returning first hears the opening tick, the spy's tick and the last one, which makes 3. A
    // second that stayed hears all four ticks; one that left keeps its 1.
    QCOMPARE(first, firstComesBack ? 3 : 1);
    QCOMPARE(second, secondStays ? 4 : 1);
}

// Gives the tests a QCoreApplication and no window system. That is enough for the event loop the
// timer test waits on, and the tests can run without a display.
QTEST_GUILESS_MAIN(TestTick)
#include "test_tick.moc"
