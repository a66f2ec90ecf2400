// SPDX-License-Identifier: GPL-3.0-or-later
// SPDX-FileCopyrightText: 2026 The Tallywick developers

#include "BoardSlots.h"
#include "board/LocaleTexts.h"
#include "board/TimerBoard.h"

#include <QProcess>
#include <QSignalSpy>
#include <QTest>

#include <functional>

using BoardAction = std::function<void(TimerBoard&)>;
// Makes the alias usable as a QTest column type: notifications_data stores a callable in each row
// and QFETCH takes it out again through QVariant, so the operation under test is itself part of
// the data.
Q_DECLARE_METATYPE(BoardAction)

namespace {

// The clock's reading when a test begins. Expected texts are derived from it through timeOfDayText
// and shortDateText rather than written out, so those comparisons hold in whatever locale the
// tests run.
const QDateTime StartOfDay(QDate(2011, 3, 14), QTime(9, 0, 0));

// Collects the first argument of each recorded emission, in the order of emission, so that one
// comparison checks number, order and values together. Three adds to an empty board give {0, 1,
// 2}. The signal must carry at least one argument that converts to int.
QList<int> intArguments(const QSignalSpy& spy)
{
    QList<int> values;
    for (const QList<QVariant>& arguments : spy)
        values << arguments.at(0).toInt();
    return values;
}

// Counts from the list that inUseSlots builds and not from lastIndex(), so that checkInvariant has
// a second figure to hold lastIndex() against.
int inUseCount(const TimerBoard& board)
{
    return int(inUseSlots(board).size());
}

// Compares field by field, private run state included. A field added to TimerSlot has to be added
// here too, or the tests that expect an untouched slot would no longer notice a change in it.
bool sameSlot(const TimerSlot& a, const TimerSlot& b)
{
    return a.inUse == b.inUse && a.title == b.title && a.hours == b.hours &&
           a.minutes == b.minutes && a.seconds == b.seconds && a.runState == b.runState &&
           a.date == b.date && a.startTime == b.startTime && a.stopTime == b.stopTime &&
           a.ticking == b.ticking && a.nextPressStops == b.nextPressStops;
}

} // namespace

// Tests the board by itself, with a clock the test moves by hand. A test drives the board through
// add, toggle, reset, delete and load, then reads the slots, the counts and the recorded signals.
// Three things that look like one are checked apart: whether a slot ticks, what its status text
// says, and what its next press does. They agree after a plain start or stop but part after a
// reset or a delete, and several tests pin down just that.
class TestTimerBoard : public QObject
{
    Q_OBJECT

private slots:
    // QtTest runs this before each test function and before each data row, so no row sees slots or
    // a clock left by another.
    void init();

    void startsEmpty();
    void addFillsSlotsInOrder();
    void addReusesFreedSlots_data();
    void addReusesFreedSlots();
    void addTakesSlotsMarkedByTheFileFirst();
    void fullBoardRefusesAdd();
    void fullBoardFromLoadedSlots();

    void startAndStop();
    void startSetsStartTimeOnlyWhenExactlyZero_data();
    void startSetsStartTimeOnlyWhenExactlyZero();
    void resetOfRunningSlotKeepsStatusAndCaption();
    void resetOfStoppedSlot();
    void deleteFreesSlotButKeepsDateAndCaption();
    void deleteOfRunningSlotThenAdd();
    void runningCountFollowsStatusText();

    void loadSlotTakesOnlyTheFileFields();
    void setTextWritesOneField();

    void notifications_data();
    void notifications();

    void localeTextsInTheCLocale();
    void timeOfDayHasSecondsAndNoZone_data();
    void timeOfDayHasSecondsAndNoZone();

private:
    // Moves the time within the current day. Tests that need another date assign m_now directly.
    void advanceTo(const QTime& time) { m_now = QDateTime(m_now.date(), time); }
    // Count equals the slots in use minus one, at every point a caller can see.
    void checkInvariant() const
    {
        // lastIndex() is a count less one and not the index of a particular slot: with just slots
        // 1 and 3 in use it is 1, and on an empty board -1. A check that fails here marks the test
        // as failed but returns from this helper alone.
        QCOMPARE(m_board->lastIndex(), inUseCount(*m_board) - 1);
        // The 9 is SlotCount - 1: with nine timers lastIndex() is 8 and one more fits, with ten it
        // is 9 and the board is full.
        QCOMPARE(m_board->canAdd(), m_board->lastIndex() < 9);
    }

    // The board's clock reads this member at each call, so an assignment takes effect at the next
    // board operation. It is declared before m_board and therefore outlives it.
    QDateTime m_now;
    std::unique_ptr<TimerBoard> m_board;
};

void TestTimerBoard::init()
{
    m_now = StartOfDay;
    m_board = std::make_unique<TimerBoard>();
    // Captures the fixture and not a copy of the time; a captured copy would leave the board at
    // 9:00 whatever advanceTo does.
    m_board->setClock([this] { return m_now; });
}

void TestTimerBoard::startsEmpty()
{
    const TimerBoard& b = *m_board;
    QCOMPARE(b.lastIndex(), -1);
    QVERIFY(b.canAdd());
    QCOMPARE(b.runningCount(), 0);
    // A slot that has not been used yet is free but not reusable. That mark comes from deleteTimer
    // or markReusable and gives a slot precedence at the next add.
    QVERIFY(reusableSlots(b).isEmpty());
    for (int i = 0; i < TimerBoard::SlotCount; ++i) {
        const TimerSlot& s = b.slot(i);
        QVERIFY(!s.inUse);
        QCOMPARE(s.title, QString());
        QCOMPARE(s.hours, QStringLiteral("0"));
        QCOMPARE(s.minutes, QStringLiteral("0"));
        QCOMPARE(s.seconds, QStringLiteral("0"));
        // The status text tells three idle states apart: empty for an untouched slot, "Disenabled"
        // for an added or stopped timer, and "0" for a deleted one.
        QCOMPARE(s.statusText(), QString());
        QCOMPARE(s.date, QString());
        QCOMPARE(s.startTime, QStringLiteral("0"));
        QCOMPARE(s.stopTime, QStringLiteral("0"));
        QVERIFY(!s.ticking);
        QCOMPARE(s.runCaption(), QStringLiteral("Start Timer"));
    }
    QCOMPARE(b.now(), StartOfDay);
}

void TestTimerBoard::addFillsSlotsInOrder()
{
    TimerBoard& b = *m_board;
    QSignalSpy counts(&b, &TimerBoard::countChanged);
    QSignalSpy slotsChanged(&b, &TimerBoard::slotChanged);

    // addTimer returns the index of the slot it filled. A null title is accepted and takes a slot
    // like any other, so the title does not tell whether a slot is in use.
    QCOMPARE(b.addTimer(QStringLiteral("Report")), 0);
    QCOMPARE(b.addTimer(QString()), 1);
    QCOMPARE(b.addTimer(QStringLiteral("Third")), 2);

    QCOMPARE(b.lastIndex(), 2);
    // countChanged carries the new lastIndex() and slotChanged the slot's index. The two lists are
    // equal here because the slots fill from 0 without gaps; after a delete they differ.
    QCOMPARE(intArguments(counts), QList<int>({0, 1, 2}));
    QCOMPARE(intArguments(slotsChanged), QList<int>({0, 1, 2}));
    checkInvariant();

    const QStringList titles = {QStringLiteral("Report"), QString(), QStringLiteral("Third")};
    for (int i = 0; i < 3; ++i) {
        const TimerSlot& s = b.slot(i);
        QVERIFY(s.inUse);
        QCOMPARE(s.title, titles.at(i));
        // This spelling is the text the board really produces, and the comparisons depend on it
        // letter for letter.
        QCOMPARE(s.statusText(), QStringLiteral("Disenabled"));
        // The date is stamped when the timer is added, while the start time stays "0" until the
        // first start.
        QCOMPARE(s.date, shortDateText(StartOfDay));
        QCOMPARE(s.hours, QStringLiteral("0"));
        QCOMPARE(s.minutes, QStringLiteral("0"));
        QCOMPARE(s.seconds, QStringLiteral("0"));
        QCOMPARE(s.startTime, QStringLiteral("0"));
        QCOMPARE(s.stopTime, QStringLiteral("0"));
        QVERIFY(!s.ticking);
        QCOMPARE(s.runCaption(), QStringLiteral("Start Timer"));
        QVERIFY(!b.isReusable(i));
    }
    // The seven slots after the added ones must still equal a default-constructed TimerSlot, which
    // shows that an add writes to its own slot alone.
    for (int i = 3; i < TimerBoard::SlotCount; ++i)
        QVERIFY(sameSlot(b.slot(i), TimerSlot()));
}

// A row adds some timers, deletes slots in the given order and lists the slots the next adds must
// take. Freed slots are filled lowest first, and an untouched slot is used once no freed one is
// left. With five timers and slots 3 and 1 deleted, the adds go to 1, 3 and then 5.
void TestTimerBoard::addReusesFreedSlots_data()
{
    QTest::addColumn<int>("added");
    QTest::addColumn<QList<int>>("deleted");
    QTest::addColumn<QList<int>>("nextAdds");

    QTest::newRow("delete 1 of five: next add fills 1, the one after goes to 5")
        << 5 << QList<int>{1} << QList<int>{1, 5};
    QTest::newRow("deletes of 3 then 1: the lowest freed slot comes first")
        << 5 << QList<int>{3, 1} << QList<int>{1, 3, 5};
    // Deleting the last timer does not just shorten the row: slot 2 is freed like a middle one and
    // filled before slot 3.
    QTest::newRow("delete of the last slot in use: it is filled again")
        << 3 << QList<int>{2} << QList<int>{2, 3};
    QTest::newRow("delete of every slot: refilled from 0")
        << 3 << QList<int>{2, 0, 1} << QList<int>{0, 1, 2, 3};
    // One add is all that fits: the delete takes lastIndex() from 9 to 8, and refilling slot 9
    // makes the board full again.
    QTest::newRow("delete of slot 9 on a full board: 9 is refilled")
        << 10 << QList<int>{9} << QList<int>{9};
}

void TestTimerBoard::addReusesFreedSlots()
{
    QFETCH(int, added);
    QFETCH(QList<int>, deleted);
    QFETCH(QList<int>, nextAdds);
    TimerBoard& b = *m_board;

    // On a fresh board timer i lands in slot i, which is what lets the rows name the slots to
    // delete by number.
    for (int i = 0; i < added; ++i)
        QCOMPARE(b.addTimer(QStringLiteral("T%1").arg(i)), i);
    for (int slot : deleted) {
        // Read anew in each round, because a delete lowers the count by one whichever slot it
        // frees, the highest or one in the middle.
        const int before = b.lastIndex();
        b.deleteTimer(slot);
        QCOMPARE(b.lastIndex(), before - 1);
        QVERIFY(b.isReusable(slot));
        checkInvariant();
    }
    for (int expected : nextAdds) {
        const int before = b.lastIndex();
        QCOMPARE(b.addTimer(QStringLiteral("again")), expected);
        QCOMPARE(b.lastIndex(), before + 1);
        // Filling a slot has to clear its mark; otherwise the next add would pick the same slot
        // again and overwrite the timer.
        QVERIFY(!b.isReusable(expected));
        QCOMPARE(b.slot(expected).title, QStringLiteral("again"));
        checkInvariant();
    }
}

void TestTimerBoard::addTakesSlotsMarkedByTheFileFirst()
{
    // As the timers file reader leaves it: lines 0 and 2 empty, lines 1 and 3 timers.
    TimerBoard& b = *m_board;
    // The one object serves both loads, since loadSlot leaves it to the board to set up everything
    // that is not a file field.
    TimerSlot fields;
    fields.title = QStringLiteral("From file");
    b.markReusable(0);
    b.loadSlot(1, fields);
    b.markReusable(2);
    b.loadSlot(3, fields);
    // The two marked slots do not count as used, and slot 3 being the highest one loaded does not
    // matter: two timers give 1.
    QCOMPARE(b.lastIndex(), 1);
    QCOMPARE(reusableSlots(b), QList<int>({0, 2}));
    checkInvariant();

    // The marked slots 0 and 2 come first. With 1 and 3 already taken the third add goes to 4, and
    // five timers in use give a lastIndex() of 4.
    QCOMPARE(b.addTimer(QStringLiteral("a")), 0);
    QCOMPARE(b.addTimer(QStringLiteral("b")), 2);
    QCOMPARE(b.addTimer(QStringLiteral("c")), 4);
    QCOMPARE(b.lastIndex(), 4);
    QVERIFY(reusableSlots(b).isEmpty());
    checkInvariant();
}

// A refused add must leave no trace: it returns -1, sends no signal and leaves the ten slots as
// they were.
void TestTimerBoard::fullBoardRefusesAdd()
{
    TimerBoard& b = *m_board;
    for (int i = 0; i < TimerBoard::SlotCount; ++i) {
        // Asked before each of the ten adds, so the check also covers the last one, where
        // lastIndex() is 8.
        QVERIFY(b.canAdd());
        QCOMPARE(b.addTimer(QString::number(i)), i);
    }
    QCOMPARE(b.lastIndex(), 9);
    QVERIFY(!b.canAdd());

    // These have to be copies. slot() refers to the board's own slot, as other tests here rely on,
    // and comparing that with itself would prove nothing.
    std::array<TimerSlot, TimerBoard::SlotCount> before;
    for (int i = 0; i < TimerBoard::SlotCount; ++i)
        before[i] = b.slot(i);
    QSignalSpy counts(&b, &TimerBoard::countChanged);
    QSignalSpy slotsChanged(&b, &TimerBoard::slotChanged);
    QCOMPARE(b.addTimer(QStringLiteral("eleventh")), -1);
    QCOMPARE(b.lastIndex(), 9);
    QCOMPARE(counts.count(), 0);
    QCOMPARE(slotsChanged.count(), 0);
    for (int i = 0; i < TimerBoard::SlotCount; ++i)
        QVERIFY(sameSlot(b.slot(i), before[i]));

    // A delete in the middle is enough to lift the refusal, and the next timer goes into the gap,
    // not to the end.
    b.deleteTimer(6);
    QVERIFY(b.canAdd());
    QCOMPARE(b.addTimer(QStringLiteral("back")), 6);
    QVERIFY(!b.canAdd());
    checkInvariant();
}

// Slots filled by loading count towards the limit just as added ones do, although addTimer was
// never called for them.
void TestTimerBoard::fullBoardFromLoadedSlots()
{
    TimerBoard& b = *m_board;
    TimerSlot fields;
    fields.title = QStringLiteral("loaded");
    for (int i = 0; i < TimerBoard::SlotCount; ++i)
        b.loadSlot(i, fields);
    QCOMPARE(b.lastIndex(), 9);
    QVERIFY(!b.canAdd());
    QCOMPARE(b.addTimer(QStringLiteral("eleventh")), -1);
    b.deleteTimer(0);
    QVERIFY(b.canAdd());
    checkInvariant();
}

// Follows one timer through start, stop, restart, second stop, reset and a new start. The clock
// moves before each press after the first, so that a time taken at the wrong press would show up
// as a different text.
void TestTimerBoard::startAndStop()
{
    TimerBoard& b = *m_board;
    b.addTimer(QStringLiteral("Report"));
    const QString firstStart = timeOfDayText(StartOfDay);

    b.toggleRun(0);
    QVERIFY(b.slot(0).ticking);
    QCOMPARE(b.slot(0).statusText(), QStringLiteral("Enabled"));
    QCOMPARE(b.slot(0).runCaption(), QStringLiteral("Stop Timer"));
    QCOMPARE(b.slot(0).startTime, firstStart);
    QCOMPARE(b.slot(0).stopTime, QStringLiteral("0"));
    QCOMPARE(b.runningCount(), 1);

    advanceTo(QTime(9, 30, 15));
    b.toggleRun(0);
    QVERIFY(!b.slot(0).ticking);
    QCOMPARE(b.slot(0).statusText(), QStringLiteral("Disenabled"));
    QCOMPARE(b.slot(0).runCaption(), QStringLiteral("Start Timer"));
    QCOMPARE(b.slot(0).startTime, firstStart);
    QCOMPARE(b.slot(0).stopTime, timeOfDayText(m_now));
    QCOMPARE(b.runningCount(), 0);

    // A restart keeps the first start time; every stop overwrites the stop time.
    advanceTo(QTime(10, 0, 0));
    // The stop time is not cleared by a restart: while the timer runs again it still reads
    // 9:30:15, the time of the stop before.
    b.toggleRun(0);
    QCOMPARE(b.slot(0).startTime, firstStart);
    QCOMPARE(b.slot(0).stopTime, timeOfDayText(QDateTime(m_now.date(), QTime(9, 30, 15))));
    advanceTo(QTime(10, 45, 59));
    b.toggleRun(0);
    QCOMPARE(b.slot(0).stopTime, timeOfDayText(m_now));

    // After a reset the next start records a new start time.
    b.resetTimer(0);
    advanceTo(QTime(11, 1, 2));
    b.toggleRun(0);
    QCOMPARE(b.slot(0).startTime, timeOfDayText(m_now));
    // The reset put the stop time back to "0", and the start that followed it does not touch it.
    QCOMPARE(b.slot(0).stopTime, QStringLiteral("0"));
}

// The start time is compared as text with exactly "0" and not as a number. "00", an empty text and
// " 0" would all pass for zero as numbers, yet they count as something the user entered and are
// kept.
void TestTimerBoard::startSetsStartTimeOnlyWhenExactlyZero_data()
{
    QTest::addColumn<QString>("startTime");
    QTest::addColumn<bool>("replaced");

    QTest::newRow("\"0\" means not started: replaced") << QStringLiteral("0") << true;
    QTest::newRow("\"00\" typed by the user: kept") << QStringLiteral("00") << false;
    QTest::newRow("cleared field: kept") << QString() << false;
    QTest::newRow("\" 0\" with a blank: kept") << QStringLiteral(" 0") << false;
    QTest::newRow("an edited time: kept") << QStringLiteral("8:15:00") << false;
}

// The text goes in before the first press, so this one start decides: it records 9:00:00 or leaves
// the field as it was set.
void TestTimerBoard::startSetsStartTimeOnlyWhenExactlyZero()
{
    QFETCH(QString, startTime);
    QFETCH(bool, replaced);
    TimerBoard& b = *m_board;
    b.addTimer(QStringLiteral("t"));
    b.setText(0, &TimerSlot::startTime, startTime);
    b.toggleRun(0);
    QCOMPARE(b.slot(0).startTime, replaced ? timeOfDayText(StartOfDay) : startTime);
}

// A reset stops the tick and clears times and digits, but the status and the caption stay those of
// a running timer. The slot then ticks no more while still counting as running, and its next press
// is a stop.
void TestTimerBoard::resetOfRunningSlotKeepsStatusAndCaption()
{
    TimerBoard& b = *m_board;
    b.addTimer(QStringLiteral("Report"));
    b.toggleRun(0);
    b.setText(0, &TimerSlot::hours, QStringLiteral("03"));
    b.setText(0, &TimerSlot::minutes, QStringLiteral("07"));
    b.setText(0, &TimerSlot::seconds, QStringLiteral("41"));
    b.setText(0, &TimerSlot::stopTime, QStringLiteral("8:00:00"));

    // Moves the clock to the next day, because the reset also renews the date and on the same day
    // that could not be seen.
    m_now = QDateTime(QDate(2011, 3, 15), QTime(12, 0, 0));
    b.resetTimer(0);
    // A reference into the board and not a copy: the checks after the next toggleRun read the
    // changed slot through it.
    const TimerSlot& s = b.slot(0);
    QVERIFY(!s.ticking);
    QCOMPARE(s.statusText(), QStringLiteral("Enabled"));
    QCOMPARE(s.runCaption(), QStringLiteral("Stop Timer"));
    QCOMPARE(s.hours, QStringLiteral("0"));
    QCOMPARE(s.minutes, QStringLiteral("0"));
    QCOMPARE(s.seconds, QStringLiteral("0"));
    QCOMPARE(s.date, shortDateText(m_now));
    // Guards the comparison above: if both days gave the same short text, it would pass without
    // the date having been renewed.
    QVERIFY(s.date != shortDateText(StartOfDay));
    QCOMPARE(s.startTime, QStringLiteral("0"));
    QCOMPARE(s.stopTime, QStringLiteral("0"));
    QCOMPARE(s.title, QStringLiteral("Report"));
    QVERIFY(s.inUse);
    // The count goes by the status text, so it stays at 1 although nothing ticks.
    QCOMPARE(b.runningCount(), 1);
    QCOMPARE(b.lastIndex(), 0);

    // The next press is a stop: it records a stop time and leaves the start time alone.
    advanceTo(QTime(12, 5, 0));
    b.toggleRun(0);
    QVERIFY(!s.ticking);
    QCOMPARE(s.statusText(), QStringLiteral("Disenabled"));
    QCOMPARE(s.runCaption(), QStringLiteral("Start Timer"));
    QCOMPARE(s.stopTime, timeOfDayText(m_now));
    QCOMPARE(s.startTime, QStringLiteral("0"));
    QCOMPARE(b.runningCount(), 0);
}

// The counterpart for a timer that was stopped first: the caption already says start, so the next
// press starts the tick, and it records a start time because the reset restored the "0".
void TestTimerBoard::resetOfStoppedSlot()
{
    TimerBoard& b = *m_board;
    b.addTimer(QStringLiteral("Report"));
    b.toggleRun(0);
    b.toggleRun(0);
    b.resetTimer(0);
    QCOMPARE(b.slot(0).statusText(), QStringLiteral("Disenabled"));
    QCOMPARE(b.slot(0).runCaption(), QStringLiteral("Start Timer"));
    QCOMPARE(b.slot(0).stopTime, QStringLiteral("0"));
    b.toggleRun(0);
    QVERIFY(b.slot(0).ticking);
    QCOMPARE(b.slot(0).startTime, timeOfDayText(StartOfDay));
}

// The delete hits a running timer with every digit field filled. Afterwards the texts are cleared,
// but two things outlast it: the date of the add and the "Stop Timer" caption.
void TestTimerBoard::deleteFreesSlotButKeepsDateAndCaption()
{
    TimerBoard& b = *m_board;
    b.addTimer(QStringLiteral("first"));
    b.addTimer(QStringLiteral("second"));
    b.toggleRun(1);
    b.setText(1, &TimerSlot::hours, QStringLiteral("2"));
    b.setText(1, &TimerSlot::minutes, QStringLiteral("14"));
    b.setText(1, &TimerSlot::seconds, QStringLiteral("9"));
    b.setText(1, &TimerSlot::stopTime, QStringLiteral("7:00:00"));
    const QString date = b.slot(1).date;

    // Moved to another year so that a date rewritten by the delete would differ from the one
    // remembered above.
    m_now = QDateTime(QDate(2012, 1, 2), QTime(8, 0, 0));
    b.deleteTimer(1);
    const TimerSlot& s = b.slot(1);
    QVERIFY(!s.inUse);
    QVERIFY(!s.ticking);
    QCOMPARE(s.title, QString());
    QCOMPARE(s.hours, QStringLiteral("0"));
    QCOMPARE(s.minutes, QStringLiteral("0"));
    QCOMPARE(s.seconds, QStringLiteral("0"));
    // A deleted slot reads "0" here, not empty as at the start, so it does not equal a default
    // TimerSlot.
    QCOMPARE(s.statusText(), QStringLiteral("0"));
    QCOMPARE(s.startTime, QStringLiteral("0"));
    QCOMPARE(s.stopTime, QStringLiteral("0"));
    QCOMPARE(s.date, date);
    QCOMPARE(s.runCaption(), QStringLiteral("Stop Timer"));
    QVERIFY(b.isReusable(1));
    QCOMPARE(b.lastIndex(), 0);
    QCOMPARE(b.runningCount(), 0);
    QCOMPARE(b.slot(0).title, QStringLiteral("first"));
    checkInvariant();
}

// The caption a delete leaves behind even outlasts the next add: the new timer is "Disenabled" and
// not ticking, yet it offers "Stop Timer". The date, by contrast, is the new one.
void TestTimerBoard::deleteOfRunningSlotThenAdd()
{
    TimerBoard& b = *m_board;
    b.addTimer(QStringLiteral("old"));
    b.toggleRun(0);
    b.deleteTimer(0);

    m_now = QDateTime(QDate(2011, 3, 20), QTime(14, 0, 0));
    QCOMPARE(b.addTimer(QStringLiteral("new")), 0);
    const TimerSlot& s = b.slot(0);
    QCOMPARE(s.statusText(), QStringLiteral("Disenabled"));
    QCOMPARE(s.runCaption(), QStringLiteral("Stop Timer"));
    QVERIFY(!s.ticking);
    QCOMPARE(s.date, shortDateText(m_now));
    QCOMPARE(s.startTime, QStringLiteral("0"));
    QCOMPARE(b.runningCount(), 0);

    // The caption alone decides: the first press stops.
    advanceTo(QTime(14, 0, 30));
    b.toggleRun(0);
    QVERIFY(!s.ticking);
    QCOMPARE(s.runCaption(), QStringLiteral("Start Timer"));
    QCOMPARE(s.stopTime, timeOfDayText(m_now));
    QCOMPARE(s.startTime, QStringLiteral("0"));
    // The first press only brought the caption back in step. This second one starts the timer, and
    // as the start time is still "0" it records 14:00:30.
    b.toggleRun(0);
    QVERIFY(s.ticking);
    QCOMPARE(s.startTime, timeOfDayText(m_now));
}

void TestTimerBoard::runningCountFollowsStatusText()
{
    TimerBoard& b = *m_board;
    for (int i = 0; i < 4; ++i)
        b.addTimer(QString::number(i));
    b.toggleRun(0);
    b.toggleRun(2);
    b.toggleRun(3);
    QCOMPARE(b.runningCount(), 3);
    b.resetTimer(2); // stops the tick, still "Enabled"
    QCOMPARE(b.runningCount(), 3);
    b.toggleRun(3);
    QCOMPARE(b.runningCount(), 2);
    b.deleteTimer(0);
    // Of the three started timers slot 3 was stopped and slot 0 deleted. The one still counted is
    // slot 2, whose tick the reset has already ended.
    QCOMPARE(b.runningCount(), 1);
}

// The object handed over claims to be unused, running, ticking and about to stop. None of this may
// reach the board: a loaded timer is in use and stopped, whatever the caller left in those four
// members.
void TestTimerBoard::loadSlotTakesOnlyTheFileFields()
{
    TimerBoard& b = *m_board;
    TimerSlot fields;
    fields.inUse = false;
    fields.title = QStringLiteral("Report");
    fields.hours = QStringLiteral("01");
    fields.minutes = QStringLiteral("05");
    fields.seconds = QStringLiteral("30");
    fields.runState = TimerSlot::RunState::Running;
    fields.date = QStringLiteral("3/14/2011");
    fields.startTime = QStringLiteral("9:00:00 AM");
    fields.stopTime = QStringLiteral("10:05:30 AM");
    fields.ticking = true;
    fields.nextPressStops = true;

    // Marked first so that the load has a mark to clear; if it stayed, the next add would
    // overwrite the loaded timer.
    b.markReusable(4);
    QSignalSpy counts(&b, &TimerBoard::countChanged);
    QSignalSpy slotsChanged(&b, &TimerBoard::slotChanged);
    b.loadSlot(4, fields);

    const TimerSlot& s = b.slot(4);
    QVERIFY(s.inUse);
    QCOMPARE(s.title, fields.title);
    QCOMPARE(s.hours, fields.hours);
    QCOMPARE(s.minutes, fields.minutes);
    QCOMPARE(s.seconds, fields.seconds);
    QCOMPARE(s.date, fields.date);
    QCOMPARE(s.startTime, fields.startTime);
    QCOMPARE(s.stopTime, fields.stopTime);
    QCOMPARE(s.statusText(), QStringLiteral("Disenabled"));
    QVERIFY(!s.ticking);
    QCOMPARE(s.runCaption(), QStringLiteral("Start Timer"));
    QVERIFY(!b.isReusable(4));
    QCOMPARE(b.lastIndex(), 0);
    // The count signal says 0, for the first timer in use, while the slot signal says 4.
    QCOMPARE(intArguments(counts), QList<int>{0});
    QCOMPARE(intArguments(slotsChanged), QList<int>{4});
    QCOMPARE(b.runningCount(), 0);
}

// The field is chosen by a pointer to member, and its text is stored as given: line breaks and
// letters in a number field are not changed or refused here. Two real changes give two slot
// signals.
void TestTimerBoard::setTextWritesOneField()
{
    TimerBoard& b = *m_board;
    b.addTimer(QStringLiteral("t"));
    QSignalSpy slotsChanged(&b, &TimerBoard::slotChanged);
    b.setText(0, &TimerSlot::title, QStringLiteral("Two\r\nlines"));
    QCOMPARE(b.slot(0).title, QStringLiteral("Two\r\nlines"));
    b.setText(0, &TimerSlot::minutes, QStringLiteral("abc"));
    QCOMPARE(b.slot(0).minutes, QStringLiteral("abc"));
    QCOMPARE(b.slot(0).hours, QStringLiteral("0"));
    QCOMPARE(intArguments(slotsChanged), QList<int>({0, 0}));
}

// Every operation on a board with slots 0, 1 and 2 in use and slot 1 started.
void TestTimerBoard::notifications_data()
{
    // Columns: the operation, the slotChanged arguments it must cause and the countChanged
    // arguments, both in order of emission. The board begins with lastIndex() 2.
    QTest::addColumn<BoardAction>("action");
    QTest::addColumn<QList<int>>("changedSlots");
    QTest::addColumn<QList<int>>("counts");

    QTest::newRow("add: the new slot and the raised count")
        << BoardAction([](TimerBoard& b) { b.addTimer(QStringLiteral("new")); }) << QList<int>{3}
        << QList<int>{3};
    // Two operations in one action: the delete reports slot 0 and count 1, the add then reports
    // slot 0 again and count 2.
    QTest::newRow("add into a freed slot: that slot and the raised count")
        << BoardAction([](TimerBoard& b) {
               b.deleteTimer(0);
               b.addTimer(QStringLiteral("new"));
           })
        << QList<int>{0, 0} << QList<int>{1, 2};
    QTest::newRow("start: its slot only")
        << BoardAction([](TimerBoard& b) { b.toggleRun(2); }) << QList<int>{2} << QList<int>{};
    QTest::newRow("stop: its slot only")
        << BoardAction([](TimerBoard& b) { b.toggleRun(1); }) << QList<int>{1} << QList<int>{};
    QTest::newRow("reset: its slot only")
        << BoardAction([](TimerBoard& b) { b.resetTimer(1); }) << QList<int>{1} << QList<int>{};
    QTest::newRow("delete: its slot and the lowered count")
        << BoardAction([](TimerBoard& b) { b.deleteTimer(0); }) << QList<int>{0} << QList<int>{1};
    // A tick alters the digits without slotChanged, so a view that listens to that signal alone
    // does not see the time advance.
    QTest::newRow("tick: nothing, ticked is its signal")
        << BoardAction([](TimerBoard& b) { b.tick(1); }) << QList<int>{} << QList<int>{};
    QTest::newRow("edit of a field: its slot only")
        << BoardAction([](TimerBoard& b) { b.setText(2, &TimerSlot::title, QStringLiteral("x")); })
        << QList<int>{2} << QList<int>{};
    // setText sends nothing when the text stays the same, so a view that writes back what it was
    // just told does not set off another round.
    QTest::newRow("edit to the same text: nothing")
        << BoardAction([](TimerBoard& b) { b.setText(2, &TimerSlot::title, b.slot(2).title); })
        << QList<int>{} << QList<int>{};
    // Marking changes neither the count nor a field a view could show; slot 7 is still unused
    // afterwards.
    QTest::newRow("mark reusable: nothing")
        << BoardAction([](TimerBoard& b) { b.markReusable(7); }) << QList<int>{} << QList<int>{};
    QTest::newRow("load a slot: that slot and the raised count") << BoardAction([](TimerBoard& b) {
        TimerSlot fields;
        fields.title = QStringLiteral("loaded");
        b.loadSlot(3, fields);
    }) << QList<int>{3} << QList<int>{3};
}

// Builds the board first and attaches the spies afterwards, so that the signals of the three adds
// and the start are not counted.
void TestTimerBoard::notifications()
{
    QFETCH(BoardAction, action);
    QFETCH(QList<int>, changedSlots);
    QFETCH(QList<int>, counts);
    TimerBoard& b = *m_board;
    b.addTimer(QStringLiteral("a"));
    b.addTimer(QStringLiteral("b"));
    b.addTimer(QStringLiteral("c"));
    b.toggleRun(1);

    QSignalSpy countSpy(&b, &TimerBoard::countChanged);
    QSignalSpy slotSpy(&b, &TimerBoard::slotChanged);
    // A view that reads the board when told must find the count already consistent.
    QList<bool> consistentAtSignal;
    // Runs inside the emission and not after the action, so it catches a board that sends
    // countChanged before the slot's flag and lastIndex() both have their new values.
    connect(&b, &TimerBoard::countChanged, this, [&](int count) {
        consistentAtSignal << (count == b.lastIndex() && b.lastIndex() == inUseCount(b) - 1);
    });

    action(b);
    QCOMPARE(intArguments(slotSpy), changedSlots);
    QCOMPARE(intArguments(countSpy), counts);
    // Expects one true for each count signal. A row without count signals expects an empty list.
    QCOMPARE(consistentAtSignal, QList<bool>(counts.size(), true));
    checkInvariant();
}

void TestTimerBoard::localeTextsInTheCLocale()
{
    if (QLocale::system().name() != QLatin1String("C"))
        QSKIP("Expects the C locale that ctest sets with LANG=C.UTF-8");
    const QDateTime t(QDate(2011, 3, 14), QTime(9, 0, 7));
    QCOMPARE(timeOfDayText(t), QStringLiteral("09:00:07"));
    QCOMPARE(shortDateText(t), QStringLiteral("14 Mar 2011"));
    QCOMPARE(longDateText(t), QStringLiteral("Monday, 14 March 2011"));

    // The texts follow the system locale, not the application's default locale.
    const QLocale before;
    // With this default a plain QLocale() would format in German, so unchanged texts below show
    // that the system locale is the one asked.
    QLocale::setDefault(QLocale(QLocale::German, QLocale::Germany));
    const QString time = timeOfDayText(t);
    const QString date = shortDateText(t);
    // Restored before the comparisons, because a failing QCOMPARE leaves the function at once and
    // would hand the German default to the tests after this one.
    QLocale::setDefault(before);
    QCOMPARE(time, QStringLiteral("09:00:07"));
    QCOMPARE(date, QStringLiteral("14 Mar 2011"));
}

// The system locale is fixed when the process starts, so other locales are tried in a
// child process that prints the three texts for 2011-03-14 09:00:07.
void TestTimerBoard::timeOfDayHasSecondsAndNoZone_data()
{
    // Columns: the locale for the child process and the two texts it must print. The expected
    // texts follow the locale data QLocale works with, so they can change along with that data.
    QTest::addColumn<QString>("locale");
    QTest::addColumn<QString>("expectedTime");
    QTest::addColumn<QString>("expectedShortDate");

    QTest::newRow("en_US: 12-hour time without its zone")
        << QStringLiteral("en_US") << QStringLiteral("9:00:07 AM") << QStringLiteral("3/14/11");
    QTest::newRow("de_DE") << QStringLiteral("de_DE") << QStringLiteral("09:00:07")
                           << QStringLiteral("14.03.11");
    QTest::newRow("fi_FI: dots between the fields")
        << QStringLiteral("fi_FI") << QStringLiteral("9.00.07") << QStringLiteral("14.3.2011");
    QTest::newRow("ja_JP: unit words between the fields")
        << QStringLiteral("ja_JP") << QStringLiteral("9時00分07秒") << QStringLiteral("2011/03/14");
    QTest::newRow("C") << QStringLiteral("C") << QStringLiteral("09:00:07")
                       << QStringLiteral("14 Mar 2011");
    QTest::newRow("ca_ES: zone in brackets leaves no brackets")
        << QStringLiteral("ca_ES") << QStringLiteral("9:00:07") << QStringLiteral("14/3/11");
    QTest::newRow("be_BY: zone after a comma leaves no comma")
        << QStringLiteral("be_BY") << QStringLiteral("09:00:07") << QStringLiteral("14.03.11");
    QTest::newRow("nds_DE: quoted word kept, bracketed zone dropped")
        << QStringLiteral("nds_DE") << QStringLiteral("Klock 9.00:07")
        << QStringLiteral("14.03.11");
}

void TestTimerBoard::timeOfDayHasSecondsAndNoZone()
{
    QFETCH(QString, locale);
    QFETCH(QString, expectedTime);
    QFETCH(QString, expectedShortDate);

    // The child inherits the whole environment except what decides its locale and time zone, so
    // that it can still find its libraries.
    QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
    // keys() returns a list of its own, so removing variables inside the loop does not disturb it.
    // LC_ variables and LANGUAGE go because they take precedence over LANG, and one left in place
    // would override the row's locale.
    for (const QString& name : environment.keys()) {
        if (name.startsWith(QLatin1String("LC_")) || name == QLatin1String("LANGUAGE"))
            environment.remove(name);
    }
    environment.insert(QStringLiteral("LANG"), locale + QStringLiteral(".UTF-8"));
    // Fixes the zone so that its name is known: the check further down looks for "UTC" in the time
    // text.
    environment.insert(QStringLiteral("TZ"), QStringLiteral("UTC"));
    QProcess probe;
    probe.setProcessEnvironment(environment);
    probe.start(QStringLiteral(LOCALE_PROBE), {});
    // Also fails when the program could not be started, in which case errorString() gives the
    // cause.
    QVERIFY2(probe.waitForFinished(30000), qPrintable(probe.errorString()));
    QCOMPARE(probe.exitCode(), 0);
    const QStringList lines = QString::fromUtf8(probe.readAllStandardOutput()).split(u'\n');
    // Four printed lines, each with its line end, split into five parts, the last one empty.
    QCOMPARE(lines.size(), 5); // name, time, long-format time, short date, trailing end

    // Confirms that the child really took on the requested locale before its texts are judged.
    QCOMPARE(lines.at(0), locale);
    const QString time = lines.at(1);
    const QString timeWithZone = lines.at(2);
    QCOMPARE(time, expectedTime);
    QCOMPARE(lines.at(3), expectedShortDate);
    QVERIFY2(!time.contains(QLatin1String("UTC")), qPrintable(time));
    QVERIFY2(time.contains(QLatin1String("07")), qPrintable(time));
    // simplified() strips blanks at both ends and joins runs of them, so equality shows that
    // removing the zone left no stray space.
    QCOMPARE(time, time.simplified());
    // The time must be the beginning of the long form: what is dropped stands at the end, and
    // nothing before it is altered.
    QVERIFY2(timeWithZone.startsWith(time), qPrintable(timeWithZone));
}

QTEST_GUILESS_MAIN(TestTimerBoard)
#include "test_timerboard.moc"
