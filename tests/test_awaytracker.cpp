// SPDX-License-Identifier: GPL-3.0-or-later
// SPDX-FileCopyrightText: 2026 The Tallywick developers

#include "board/AwayTracker.h"
#include "board/LocaleTexts.h"
#include "board/TimerBoard.h"

#include <QSignalSpy>
#include <QTest>

// A board on a clock of the test's own, with a tiny script to drive it: each step is one
// of "start TITLE", "stop TITLE", "reset TITLE", "delete TITLE", "run N" (N seconds: the
// clock moves one second and every ticking slot ticks), "idle" (input stops now), "notice"
// (the desktop tells the tracker, with the time input stopped) and "back" (input comes
// back now).
class AwayFixture
{
public:
    // Both clocks read m_now, the tracker's as milliseconds, so ticks and times away are measured
    // alike. The minutes are the shortest time away that leads to a question.
    explicit AwayFixture(int minutes)
    {
        m_board.setClock([this] { return m_now; });
        m_tracker.setClock([this] { return m_now.toMSecsSinceEpoch(); });
        m_tracker.setMinutes(minutes);
    }

    TimerBoard& board() { return m_board; }
    AwayTracker& tracker() { return m_tracker; }
    QDateTime now() const { return m_now; }
    // When the last "idle" step happened; the next one overwrites it, so a test that needs the
    // earlier time copies it first.
    QDateTime idleAt() const { return m_idleAt; }

    // A failed check leaves this function and not the test that called it: the remaining steps are
    // skipped and the test goes on, marked as failed.
    void run(const QStringList& steps)
    {
        for (const QString& step : steps) {
            const QString word = step.section(u' ', 0, 0);
            const QString rest = step.section(u' ', 1);
            if (word == u"start" || word == u"stop") {
                const int slot = slotOf(rest);
                // A title that no slot has gets a new timer, so "start" both adds and starts it.
                const int i = slot < 0 ? m_board.addTimer(rest) : slot;
                // Start and stop press the same toggle. This makes sure the press does what the
                // step says, so a wrong script fails here and not in a later sum.
                QCOMPARE(m_board.slot(i).nextPressStops, word == u"stop");
                m_board.toggleRun(i);
            } else if (word == u"reset") {
                m_board.resetTimer(slotOf(rest));
            } else if (word == u"delete") {
                m_board.deleteTimer(slotOf(rest));
            } else if (word == u"run") {
                for (int n = rest.toInt(); n > 0; --n) {
                    // The clock moves before the ticks, so the first tick after "idle" is already
                    // later than the moment input stopped.
                    m_now = m_now.addSecs(1);
                    for (int i = 0; i < TimerBoard::SlotCount; ++i) {
                        if (m_board.slot(i).ticking)
                            m_board.tick(i);
                    }
                }
            } else if (word == u"idle") {
                // Only remembered here: the tracker hears of it at "notice", as a desktop tells
                // some time after input stopped.
                m_idleAt = m_now;
            } else if (word == u"notice") {
                m_tracker.awayBegan(m_idleAt);
            } else if (word == u"back") {
                m_tracker.awayEnded(m_now);
            } else {
                QFAIL(qPrintable(QStringLiteral("unknown step ") + step));
            }
        }
    }

    // Deleted timers are passed over by inUse. An unknown title gives -1, so "reset", "delete" and
    // state need a title that has a timer.
    int slotOf(const QString& title) const
    {
        for (int i = 0; i < TimerBoard::SlotCount; ++i) {
            if (m_board.slot(i).inUse && m_board.slot(i).title == title)
                return i;
        }
        return -1;
    }

    // "Report 0:10:05 running" for a timer: its time as the tick reads it.
    QString state(const QString& title) const
    {
        const TimerSlot& s = m_board.slot(slotOf(title));
        // Added up and split again for the text: 0 hours, 15 minutes and 5 seconds are 905,
        // printed as 0:15:05.
        const int seconds = s.hours.toInt() * 3600 + s.minutes.toInt() * 60 + s.seconds.toInt();
        return QStringLiteral("%1 %2:%3:%4 %5")
            .arg(title)
            .arg(seconds / 3600)
            .arg(seconds % 3600 / 60, 2, 10, QLatin1Char('0'))
            .arg(seconds % 60, 2, 10, QLatin1Char('0'))
            .arg(s.ticking ? QStringLiteral("running") : QStringLiteral("stopped"));
    }

private:
    QDateTime m_now = QDateTime(QDate(2026, 3, 14), QTime(12, 0));
    QDateTime m_idleAt;
    TimerBoard m_board;
    // Declared after the board it refers to, so it is destroyed first.
    AwayTracker m_tracker{m_board};
};

class TestAwayTracker : public QObject
{
    Q_OBJECT

private slots:
    void answers_data();
    void answers();
    void asksOnlyAfterTheMinutesWithATimerCounting_data();
    void asksOnlyAfterTheMinutesWithATimerCounting();
    void periodsAddUpToOneQuestion();
    void resetOrDeletedTimerLosesItsShare();
    void removeAndStopSetsTheStopTimeToWhenTheUserLeft();
    void removeAndStopWhileAwayAgainAsksNoMore();
    void offForgetsTheTicksItWasWatching();
    void anOpenQuestionKeepsCountingWithTheOptionOff();
    void digitsOfTheFieldsAreKept();
};

// Ten minutes of work, input stops, the desktop tells a minute later, the user comes back
// five minutes after input stopped, and five seconds pass before the answer.
const QStringList WorkThenAway = {"start Report", "start Email", "run 600", "idle", "run 60",
                                  "notice",       "run 240",     "back",    "run 5"};

void TestAwayTracker::answers_data()
{
    QTest::addColumn<QStringList>("steps");
    QTest::addColumn<int>("answer");
    QTest::addColumn<QStringList>("expected");

    const auto keep = int(AwayTracker::Answer::Keep);
    const auto remove = int(AwayTracker::Answer::Remove);
    const auto stop = int(AwayTracker::Answer::RemoveAndStop);

    // 600 + 60 + 240 + 5 seconds make 905, all of them kept. Removing takes off the 300 away and
    // leaves 605.
    QTest::newRow("keep: nothing changes")
        << WorkThenAway << keep << QStringList{"Report 0:15:05 running", "Email 0:15:05 running"};
    QTest::newRow("remove: the five minutes from when input stopped, still running")
        << WorkThenAway << remove << QStringList{"Report 0:10:05 running", "Email 0:10:05 running"};
    // Stopping also takes off the 5 seconds since the return: 905 - 300 - 5 = 600.
    QTest::newRow("remove and stop: stopped with the time it had when the user left")
        << WorkThenAway << stop << QStringList{"Report 0:10:00 stopped", "Email 0:10:00 stopped"};
    // Report counted 765 seconds and loses 60 + 100; Email counted 105 and loses the 100 up to the
    // return.
    QTest::newRow("a timer started while away loses only its part")
        << QStringList{"start Report", "run 600", "idle", "run 60", "notice",
                       "start Email",  "run 100", "back", "run 5"}
        << remove << QStringList{"Report 0:10:05 running", "Email 0:00:05 running"};
    // Email was stopped 90 seconds into the time away, so it loses those: 690 - 90 = 600.
    QTest::newRow("a timer stopped while away loses only its part")
        << QStringList{"start Report", "start Email", "run 600", "idle", "run 60", "notice",
                       "run 30",       "stop Email",  "run 210", "back", "run 5"}
        << remove << QStringList{"Report 0:10:05 running", "Email 0:10:00 stopped"};
    QTest::newRow("a timer stopped before input stopped is not touched")
        << QStringList{"start Report", "start Email", "run 300", "stop Email", "run 300",
                       "idle",         "run 60",      "notice",  "run 240",    "back"}
        << stop << QStringList{"Report 0:10:00 stopped", "Email 0:05:00 stopped"};
    // Report loses the 300 seconds away and the 30 since the return. Email has no share in the
    // question, so Remove and Stop passes it by.
    QTest::newRow("a timer started after the return keeps every second")
        << QStringList{"start Report", "run 600", "idle",        "run 300",
                       "notice",       "back",    "start Email", "run 30"}
        << stop << QStringList{"Report 0:10:00 stopped", "Email 0:00:30 running"};
}

void TestAwayTracker::answers()
{
    QFETCH(QStringList, steps);
    QFETCH(int, answer);
    QFETCH(QStringList, expected);

    AwayFixture day(1);
    day.run(steps);
    QVERIFY(day.tracker().hasQuestion());
    QSignalSpy answered(&day.tracker(), &AwayTracker::answered);
    day.tracker().answer(AwayTracker::Answer(answer));
    QCOMPARE(answered.count(), 1);
    QVERIFY(!day.tracker().hasQuestion());
    QStringList states;
    // The first word of the line is the title, so titles in this table have to be single words.
    for (const QString& line : expected)
        states << day.state(line.section(u' ', 0, 0));
    QCOMPARE(states, expected);
    // The board goes on counting from there.
    const int report = day.slotOf(QStringLiteral("Report"));
    const QString before = day.board().slot(report).seconds;
    day.run({"run 1"});
    // One more second has to change the seconds of a running timer and leave those of a stopped
    // one.
    QCOMPARE(day.board().slot(report).seconds != before, day.board().slot(report).ticking);
}

void TestAwayTracker::asksOnlyAfterTheMinutesWithATimerCounting_data()
{
    QTest::addColumn<QStringList>("steps");
    QTest::addColumn<bool>("asks");

    QTest::newRow("input back before the minute: the desktop never told")
        << QStringList{"start Report", "run 60", "idle", "run 50", "back"} << false;
    // The notice comes before the minute is up, so the tracker itself has to measure 50 seconds
    // against the 60.
    QTest::newRow("told, but back in less than the minute")
        << QStringList{"start Report", "run 60", "idle", "notice", "run 50", "back"} << false;
    // Reaching the limit is enough: 60 seconds away ask with the option at one minute.
    QTest::newRow("exactly the minute")
        << QStringList{"start Report", "run 60", "idle", "run 60", "notice", "back"} << true;
    QTest::newRow("away long enough, no timer counting")
        << QStringList{"start Report", "run 60", "stop Report", "idle", "run 120", "notice", "back"}
        << false;
    // A return without a notice has no start to measure from, so it must change nothing.
    QTest::newRow("input back without a notice of idle")
        << QStringList{"start Report", "back", "run 10"} << false;
}

void TestAwayTracker::asksOnlyAfterTheMinutesWithATimerCounting()
{
    QFETCH(QStringList, steps);
    QFETCH(bool, asks);

    AwayFixture day(1);
    QSignalSpy changed(&day.tracker(), &AwayTracker::questionChanged);
    day.run(steps);
    QCOMPARE(day.tracker().hasQuestion(), asks);
    QCOMPARE(changed.count(), asks ? 1 : 0);
    // The answer gives back the shares it removed: an empty list without a question, Report's
    // share otherwise.
    QVERIFY(day.tracker().answer(AwayTracker::Answer::Remove).isEmpty() != asks);
}

void TestAwayTracker::periodsAddUpToOneQuestion()
{
    AwayFixture day(1);
    day.run(WorkThenAway);
    // Copied now, as the "idle" step below moves idleAt.
    const QDateTime firstFrom = day.idleAt();
    // Back for ten minutes without answering, then away again for two.
    day.run({"run 600", "idle", "run 60", "notice", "run 60", "back", "run 3"});

    const AwayTracker::Question q = day.tracker().question();
    QCOMPARE(q.periods.size(), 2);
    QCOMPARE(q.periods.first().from, firstFrom);
    QCOMPARE(q.periods.last().from, day.idleAt());
    // The periods are 12:10:00 to 12:15:00 and 12:25:05 to 12:27:05; the time between them, with
    // the user back, is not in the sum.
    QCOMPARE(q.awaySeconds, 300 + 120);
    QCOMPARE(q.shares.size(), 2);
    QCOMPARE(q.shares.first().title, QStringLiteral("Report"));
    QCOMPARE(q.shares.first().seconds, 420);

    QSignalSpy corrected(&day.board(), &TimerBoard::timeCorrected);
    const QList<AwayTracker::Share> removed = day.tracker().answer(AwayTracker::Answer::Remove);
    QCOMPARE(removed.size(), 2);
    QCOMPARE(removed.first().seconds, 420);
    // Each timer's loss is its correction, once.
    QCOMPARE(corrected.count(), 2);
    QCOMPARE(corrected.at(0).at(0).toInt(), removed.at(0).slot);
    // The signal carries the slot and the change in seconds, negative for time taken off.
    QCOMPARE(corrected.at(0).at(1).toLongLong(), -420);
    // 10 + 5 + 0:05 + 10 + 2 + 0:03 minutes counted, seven away.
    QCOMPARE(day.state(QStringLiteral("Report")), QStringLiteral("Report 0:20:08 running"));
}

void TestAwayTracker::resetOrDeletedTimerLosesItsShare()
{
    AwayFixture day(1);
    day.run(WorkThenAway);
    QSignalSpy changed(&day.tracker(), &AwayTracker::questionChanged);
    // The reset drops Email's share, the one change counted below; the restart and the 400 ticks
    // leave the question alone. Email must go on running through the reset, or the "stop" step
    // would fail.
    day.run({"reset Email", "stop Email", "start Email", "run 400"});
    QCOMPARE(changed.count(), 1);
    QCOMPARE(day.tracker().question().shares.size(), 1);
    // Report held the last share, so the question goes with it.
    day.run({"delete Report"});
    QVERIFY(!day.tracker().hasQuestion());
    QCOMPARE(changed.count(), 2);
    // Without a question the answer takes nothing off, so Email keeps the 400 seconds counted
    // since its reset.
    QVERIFY(day.tracker().answer(AwayTracker::Answer::Remove).isEmpty());
    QCOMPARE(day.state(QStringLiteral("Email")), QStringLiteral("Email 0:06:40 running"));
}

void TestAwayTracker::removeAndStopSetsTheStopTimeToWhenTheUserLeft()
{
    AwayFixture day(1);
    day.run(WorkThenAway);
    const QDateTime left = day.idleAt();
    day.tracker().answer(AwayTracker::Answer::RemoveAndStop);
    const TimerSlot& report = day.board().slot(day.slotOf(QStringLiteral("Report")));
    // Answered at 12:15:05, yet the stop time is 12:10:00, when input stopped, and so fits the
    // time left on the timer.
    QCOMPARE(report.stopTime, timeOfDayText(left));
    QCOMPARE(report.runState, TimerSlot::RunState::Stopped);
    QVERIFY(!report.nextPressStops);
}

// The command line can answer while the user is away again: what Remove and Stop took off
// is not asked about a second time.
void TestAwayTracker::removeAndStopWhileAwayAgainAsksNoMore()
{
    AwayFixture day(1);
    day.run(WorkThenAway);
    day.run({"run 60", "idle", "run 60", "notice", "run 30"});
    // Falls in the middle of the second time away. Of 1055 seconds counted, the 300 away and the 5
    // + 60 + 60 + 30 since the return go, which leaves 600.
    day.tracker().answer(AwayTracker::Answer::RemoveAndStop);
    day.run({"run 30", "back"});
    // The second time away lasted 120 seconds, long enough to ask, but no timer has a tick left in
    // it.
    QVERIFY(!day.tracker().hasQuestion());
    QCOMPARE(day.state(QStringLiteral("Report")), QStringLiteral("Report 0:10:00 stopped"));
}

void TestAwayTracker::offForgetsTheTicksItWasWatching()
{
    AwayFixture day(1);
    day.run({"start Report", "run 600", "idle", "run 60", "notice"});
    // Switching off drops the time away that had begun, so the return after 300 seconds asks
    // nothing.
    day.tracker().setMinutes(0);
    day.run({"run 240", "back"});
    QVERIFY(!day.tracker().hasQuestion());
    // Switched on again: only what happens from now on counts.
    day.tracker().setMinutes(1);
    day.run({"idle", "run 60", "notice", "run 60", "back"});
    // The 60 + 60 seconds of the new time away; with the earlier 300 it would be 420.
    QCOMPARE(day.tracker().question().shares.first().seconds, 120);
}

// Switched off while its question is open, the tracker still hears the ticks since the
// return: Remove and Stop takes them off too.
void TestAwayTracker::anOpenQuestionKeepsCountingWithTheOptionOff()
{
    AwayFixture day(1);
    day.run(WorkThenAway);
    day.tracker().setMinutes(0);
    day.run({"run 30"});
    QVERIFY(day.tracker().hasQuestion());
    // Of 935 seconds counted, the 300 away and the 5 + 30 since the return go, which leaves 600.
    day.tracker().answer(AwayTracker::Answer::RemoveAndStop);
    QCOMPARE(day.state(QStringLiteral("Report")), QStringLiteral("Report 0:10:00 stopped"));
    // Answered, with the option off, ticks are its business no more: the board counts on.
    day.run({"start Report", "run 5"});
    QCOMPARE(day.state(QStringLiteral("Report")), QStringLiteral("Report 0:10:05 running"));
}

void TestAwayTracker::digitsOfTheFieldsAreKept()
{
    AwayFixture day(1);
    day.run({"start Report"});
    const int report = day.slotOf(QStringLiteral("Report"));
    // Typed in Persian digits: 2 hours.
    day.board().setText(report, &TimerSlot::hours, QStringLiteral("۲"));
    day.run({"run 10", "idle", "run 70", "notice", "back"});
    day.tracker().answer(AwayTracker::Answer::Remove);
    // 2:00:00 plus 80 ticks less the 70 away is 2:00:10. The hours keep the single digit that was
    // typed, while minutes and seconds are written with two Persian digits.
    QCOMPARE(day.board().slot(report).hours, QStringLiteral("۲"));
    QCOMPARE(day.board().slot(report).minutes, QStringLiteral("۰۰"));
    QCOMPARE(day.board().slot(report).seconds, QStringLiteral("۱۰"));
}

// There are no widgets here, so a QCoreApplication is enough and the tests need no display.
QTEST_GUILESS_MAIN(TestAwayTracker)
#include "test_awaytracker.moc"
