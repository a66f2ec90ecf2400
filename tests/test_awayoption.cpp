// SPDX-License-Identifier: GPL-3.0-or-later
// SPDX-FileCopyrightText: 2026 The Tallywick developers

#include "IsolatedSettings.h"
#include "MainWindowFixture.h"
#include "TestFiles.h"
#include "TimersLines.h"
#include "day/WorkingDay.h"
#include "idle/IdleWatchers.h"
#include "windows/Announcer.h"
#include "windows/AwayOption.h"
#include "windows/AwayQuestionWindow.h"
#include "windows/Translations.h"

#include <QCheckBox>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QSignalSpy>
#include <QSpinBox>
#include <QTemporaryDir>
#include <QTest>

namespace {

// Stands in for the desktop, whose real watchers are tested against real X servers and
// buses: it keeps the thresholds it was asked for and tells what the test says.
class DesktopStandIn : public IdleWatcher
{
public:
    // Records the request and starts nothing; a time away happens here when a test calls the
    // inherited awayBegan and awayEnded. The list keeps the order of the calls, and a threshold of
    // 0 is how the day ends the watching.
    void watch(qint64 thresholdMs) override { thresholds << thresholdMs; }
    QList<qint64> thresholds;
};

// A day with the option on a window of its own, on a clock that moves when the test says.
struct AwayDay
{
    // Gives the board and the away tracker the same hand-driven clock, the board as date and time,
    // the tracker as milliseconds. The lambdas read the members at each call, so a test may change
    // now or whyNone after construction.
    AwayDay()
    {
        day.board().setClock([this] { return now; });
        day.away().setClock([this] { return now.toMSecsSinceEpoch(); });
        // The function in the offer runs when the day wants a watcher, not here: until then made
        // stays 0 and desktop null.
        day.idleWatch().setOffer({{}, [this] {
                                      ++made;
                                      if (!whyNone.isEmpty())
                                          return IdleWatchers::Choice{nullptr, whyNone};
                                      auto standIn = std::make_unique<DesktopStandIn>();
                                      desktop = standIn.get();
                                      return IdleWatchers::Choice{std::move(standIn), {}};
                                  }});
        option = new AwayOption(day, &window);
    }

    template <class T> T* find(const Layout::Control& control) const
    {
        return window.findChild<T*>(QLatin1String(control.name));
    }
    // Plays the seconds without waiting, by ticking the board by hand. Whether a slot ticks is
    // asked anew each second, so one that stops within the run gets no further ticks.
    void run(int seconds)
    {
        for (; seconds > 0; --seconds) {
            // The clock moves before the ticks, so a tick carries the time at the end of its
            // second: the first one after 12:00:00 happens at 12:00:01.
            now = now.addSecs(1);
            for (int i = 0; i < TimerBoard::SlotCount; ++i) {
                if (day.board().slot(i).ticking)
                    day.board().tick(i);
            }
        }
    }
    // Report runs ten minutes, input stops, the desktop tells a minute later, and the user
    // is back five minutes after input stopped.
    void workThenAway()
    {
        day.startUp();
        // Has to come before desktop is used below: switching the option on is what gets the
        // watcher made, and desktop is null until then.
        day.setIdleMinutes(1);
        day.board().toggleRun(day.board().addTimer(QStringLiteral("Report")));
        run(600);
        // 12:10, kept because the clock stands at 12:11 when the desktop tells: the time away
        // begins when input stopped, not at the notice.
        const QDateTime left = now;
        run(60);
        desktop->awayBegan(left);
        run(240);
        // 12:15, after 60 + 240 seconds away. Report has counted 900 seconds by now, 300 of them
        // in the time away.
        desktop->awayEnded(now);
    }
    int reportSeconds() const
    {
        const TimerSlot& s = day.board().slot(0);
        return s.hours.toInt() * 3600 + s.minutes.toInt() * 60 + s.seconds.toInt();
    }

    QTemporaryDir dir;
    IsolatedSettings settings;
    QDateTime now = QDateTime(QDate(2026, 3, 14), QTime(12, 0));
    // Declared after dir and settings because it is built from both: members are destroyed in
    // reverse order, so the folder and the store outlast the day.
    WorkingDay day{dir.path(), settings.store()};
    QWidget window;
    DesktopStandIn* desktop = nullptr;
    // How often the day had the desktop's watcher made.
    int made = 0;
    // Set: the desktop, once asked, has no watcher, for this reason.
    QString whyNone;
    AwayOption* option = nullptr;
};

// One time away from 12:10, all of which each timer counted.
AwayTracker::Question questionOf(qint64 awaySeconds, const QStringList& titles)
{
    const QDateTime from(QDate(2026, 3, 14), QTime(12, 10));
    AwayTracker::Question question;
    question.periods << AwayTracker::Period{from, from.addSecs(awaySeconds)};
    question.awaySeconds = awaySeconds;
    // The size of the list before each append numbers the slots from 0: Report and Email become
    // slots 0 and 1, each with the full awaySeconds as its share.
    for (const QString& title : titles)
        question.shares << AwayTracker::Share{int(question.shares.size()), title, awaySeconds};
    return question;
}

// The away question as the main window of the fixture shows it: Report ran through two
// minutes away, and counted its two ticks on the fixture's still clock in them.
AwayQuestionWindow* askAfterTwoMinutes(MainWindowFixture& fixture)
{
    WorkingDay& day = fixture.day();
    // Puts the tracker on the clock from which the times below are taken; on another clock the two
    // ticks could fall outside the time away.
    day.away().setClock([&fixture] { return fixture.now().toMSecsSinceEpoch(); });
    day.setIdleMinutes(1);
    day.board().toggleRun(day.board().addTimer(QStringLiteral("Report")));
    day.board().tick(0);
    const QDateTime left = fixture.now();
    // One second back because the first tick came at this very moment: with the start before it,
    // both ticks lie in the time away. The period is then 121 seconds long, past the one minute
    // set above.
    day.away().awayBegan(left.addSecs(-1));
    day.board().tick(0);
    day.away().awayEnded(left.addSecs(120));
    return fixture.window().findChild<AwayQuestionWindow*>();
}

Announcer* mainAnnouncer(MainWindowFixture& fixture)
{
    // The question window has an announcer of its own and is a descendant of the main window;
    // looking at direct children only keeps that one out of the search.
    return fixture.window().findChild<Announcer*>(QString(), Qt::FindDirectChildrenOnly);
}

} // namespace

// Qt Test runs the private slots as tests; a slot ending in _data fills the table for the slot it
// is named after, which then runs once for each row. Tests that need a day build their own AwayDay
// or MainWindowFixture, so they share nothing but the English translation.
class TestAwayOption : public QObject
{
    Q_OBJECT

    // English takes its singular and plural from its translation, as the program does.
    Translations m_english{{QStringLiteral("en")}};

private slots:
    void firstTickOffersFifteenMinutes();
    void questionWording_data();
    void questionWording();
    void storedMinutesAreShownAndSaved_data();
    void storedMinutesAreShownAndSaved();
    void desktopWithoutWatcherDisablesIt();
    void watcherOnlyOnceTheWindowIsUp_data();
    void watcherOnlyOnceTheWindowIsUp();
    void desktopFoundWithoutWatcherWhenTicked();
    void answers_data();
    void answers();
    void questionShowsWithoutTheHiddenWindow();
    void answeredElsewhereTheWindowGoes();
    void answerCaptions_data();
    void answerCaptions();
    void answerText_data();
    void answerText();
    void keyBringsTheQuestionAndTheAnswerIsSaid();
    void keyWithoutQuestionSaysSo();
    void questionGrownWhileInItIsSaidWhole();
};

// Follows the option through its changes: the box offers 15 minutes where none were stored, the
// number box changes the minutes in force, and clearing the box sets them to 0.
void TestAwayOption::firstTickOffersFifteenMinutes()
{
    AwayDay away;
    away.day.startUp();
    auto* box = away.find<QCheckBox>(Layout::Main::awayBox);
    auto* minutes = away.find<QSpinBox>(Layout::Main::awayMinutesBox);
    QVERIFY(box && minutes);
    QVERIFY(box->isEnabled());
    QVERIFY(!box->isChecked());
    QVERIFY(!minutes->isEnabled());
    QVERIFY(!away.desktop);

    QCOMPARE(box->accessibleName(), QStringLiteral("Ask after 15 minutes away"));
    box->click();
    QCOMPARE(away.day.idleMinutes(), 15);
    QVERIFY(minutes->isEnabled());
    minutes->setValue(30);
    QCOMPARE(away.day.idleMinutes(), 30);
    QCOMPARE(box->accessibleName(), QStringLiteral("Ask after 30 minutes away"));
    QCOMPARE(away.day.away().minutes(), 30);
    box->click();
    QCOMPARE(away.day.idleMinutes(), 0);
    QVERIFY(!minutes->isEnabled());
    // The desktop is asked for exactly the minutes in force.
    QCOMPARE(away.desktop->thresholds, (QList<qint64>{15 * 60000, 30 * 60000, 0}));
    // The three thresholds went to a single watcher: new minutes reach it by another watch call
    // and do not make a second one.
    QCOMPARE(away.made, 1);
    // One minute is a singular in the sentence, as it is said.
    minutes->setValue(1);
    QCOMPARE(box->accessibleName(), QStringLiteral("Ask after 1 minute away"));
    QCOMPARE(away.find<QLabel>(Layout::Main::awayMinutesLabel)->text(),
             QStringLiteral("minute away"));
    // The range starts at 1 because 0 minutes mean off, which is what the check box is for.
    QCOMPARE(minutes->minimum(), 1);
    QCOMPARE(minutes->maximum(), 240);
}

void TestAwayOption::storedMinutesAreShownAndSaved_data()
{
    QTest::addColumn<QString>("stored");
    QTest::addColumn<bool>("timersFile");
    QTest::addColumn<int>("shown");

    QTest::newRow("45 minutes") << QStringLiteral("45") << true << 45;
    QTest::newRow("not a number: off") << QStringLiteral("soon") << true << 0;
    // The idle minutes are not among the options a timers file read short leaves unread.
    QTest::newRow("no timers file: the minutes are read all the same")
        << QStringLiteral("45") << false << 45;
}

void TestAwayOption::storedMinutesAreShownAndSaved()
{
    QFETCH(QString, stored);
    QFETCH(bool, timersFile);
    QFETCH(int, shown);

    AwayDay away;
    QVERIFY(away.dir.isValid() && away.settings.isValid());
    away.settings.write(QStringLiteral("0"), QStringLiteral("0"));
    // A second settings object adds the key to the same file. It is a temporary, destroyed at the
    // end of the statement, and so has written the file before the day reads it.
    QSettings(away.settings.path(), QSettings::IniFormat)
        .setValue(QStringLiteral("Settings/IdleMinutes"), stored);
    if (timersFile)
        QVERIFY(TestFiles::write(QDir(away.dir.path()).filePath(QStringLiteral("Tallywick.txt")),
                                 TimersLines::withLineEnds(TimersLines::tenLines({}))));
    away.day.startUp();
    QCOMPARE(away.find<QCheckBox>(Layout::Main::awayBox)->isChecked(), shown > 0);
    // With the option off the number box is not compared: its minimum is 1, so it cannot show the
    // 0.
    if (shown > 0)
        QCOMPARE(away.find<QSpinBox>(Layout::Main::awayMinutesBox)->value(), shown);
    QCOMPARE(away.day.away().minutes(), shown);
    // Written with the other two options.
    QVERIFY(away.day.save());
    // The number in force is what gets written, so a stored "soon" is replaced by "0".
    QCOMPARE(away.settings.value(QStringLiteral("IdleMinutes")).toString(), QString::number(shown));
}

void TestAwayOption::desktopWithoutWatcherDisablesIt()
{
    // The offscreen platform tells nothing about input.
    MainWindowFixture fixture;
    QVERIFY(fixture.isValid());
    fixture.start();
    auto* box = fixture.find<QCheckBox>(Layout::Main::awayBox);
    QVERIFY(box);
    QVERIFY(!box->isEnabled());
    QCOMPARE(box->toolTip(), QStringLiteral("This display tells programs nothing about input."));
    QVERIFY(!fixture.find<QSpinBox>(Layout::Main::awayMinutesBox)->isEnabled());
    // Right of Add Timer, inside the window, in the title row.
    const QRect add = fixture.find<QPushButton>(Layout::Main::addTimerButton)->geometry();
    const QRect label = fixture.find<QLabel>(Layout::Main::awayMinutesLabel)->geometry();
    QVERIFY(box->geometry().left() > add.right());
    QVERIFY(label.right() < fixture.window().width());
    // The strip is as high as Add Timer and far wider than the window, so crossing it comes down
    // to sharing some height with the button.
    QVERIFY(box->geometry().intersects(QRect(0, add.top(), 10000, add.height())));
}

void TestAwayOption::watcherOnlyOnceTheWindowIsUp_data()
{
    QTest::addColumn<QString>("stored");
    QTest::addColumn<QList<qint64>>("thresholds");

    // The empty list stands for no watcher; the test derives the expected number of watchers from
    // it, 0 here and 1 for the next row.
    QTest::newRow("option off: never made") << QStringLiteral("0") << QList<qint64>{};
    QTest::newRow("45 minutes: made after start-up, stopped at the end")
        << QStringLiteral("45") << QList<qint64>{45 * 60000, 0};
}

// The watcher connects to the desktop: not before the first window is shown, and not at all
// while the option is off.
void TestAwayOption::watcherOnlyOnceTheWindowIsUp()
{
    QFETCH(QString, stored);
    QFETCH(QList<qint64>, thresholds);

    AwayDay away;
    QVERIFY(away.dir.isValid() && away.settings.isValid());
    away.settings.write(QStringLiteral("0"), QStringLiteral("0"));
    QSettings(away.settings.path(), QSettings::IniFormat)
        .setValue(QStringLiteral("Settings/IdleMinutes"), stored);
    QSignalSpy opened(&away.day, &WorkingDay::opened);
    away.day.startUp();
    QCOMPARE(opened.count(), 1);
    // Start-up makes no watcher even with 45 minutes stored: that is put off to the event loop,
    // which has not run yet. A click on the box, in contrast, has it made at once.
    QCOMPARE(away.made, 0);
    // Runs the event loop until the number fits or the time is up. With the option off it fits at
    // once, so a watcher made late would show only after the events processed below.
    QTRY_COMPARE(away.made, thresholds.isEmpty() ? 0 : 1);
    // A turn of the event loop later nothing more is made.
    QCoreApplication::processEvents();
    QCOMPARE(away.made, thresholds.isEmpty() ? 0 : 1);
    QVERIFY(away.day.close(WorkingDay::Asker::Nobody));
    QCOMPARE(away.desktop ? away.desktop->thresholds : QList<qint64>{}, thresholds);
}

// Covers a desktop whose lack of a watcher comes out on first use: the box is enabled at start,
// and the click makes the offer's function return the reason, which disables both controls.
void TestAwayOption::desktopFoundWithoutWatcherWhenTicked()
{
    AwayDay away;
    away.whyNone = QStringLiteral("This X server tells programs nothing about input: it has "
                                  "neither the SYNC nor the MIT-SCREEN-SAVER extension.");
    away.day.startUp();
    auto* box = away.find<QCheckBox>(Layout::Main::awayBox);
    auto* minutes = away.find<QSpinBox>(Layout::Main::awayMinutesBox);
    QVERIFY(box->isEnabled());
    box->click();
    QCOMPARE(away.made, 1);
    QVERIFY(!box->isEnabled());
    QVERIFY(!minutes->isEnabled());
    QCOMPARE(box->toolTip(), away.whyNone);
    QCOMPARE(minutes->toolTip(), away.whyNone);
    // The user's choice stays, for a desktop that has a watcher.
    QVERIFY(box->isChecked());
    QCOMPARE(away.day.idleMinutes(), 15);
}

// The first column is the object name of a button, empty for the Escape key. The timer has counted
// 900 seconds, 300 of them away, so removing leaves 600 and keeping leaves 900.
void TestAwayOption::answers_data()
{
    QTest::addColumn<QString>("button");
    QTest::addColumn<int>("seconds");
    QTest::addColumn<bool>("running");

    QTest::newRow("Remove Them: the five minutes away go, it keeps running")
        << QStringLiteral("removeButton") << 600 << true;
    // The same 600 seconds as with plain removing, because nothing is counted between the return
    // and the answer; the difference shows in the running column.
    QTest::newRow("Remove Them and Stop the Timers: stopped as it was when the user left")
        << QStringLiteral("removeAndStopButton") << 600 << false;
    QTest::newRow("Keep Them") << QStringLiteral("keepButton") << 900 << true;
    QTest::newRow("Escape keeps them") << QString() << 900 << true;
}

void TestAwayOption::answers()
{
    QFETCH(QString, button);
    QFETCH(int, seconds);
    QFETCH(bool, running);

    AwayDay away;
    away.workThenAway();
    AwayQuestionWindow* question = away.option->questionWindow();
    QVERIFY(question);
    QVERIFY(question->isVisible());
    QCOMPARE(question->findChild<QLabel*>(QStringLiteral("awayQuestionText"))->text(),
             QStringLiteral("You were away from 12:10 to 12:15 (5 minutes) while Report was "
                            "running. What should happen to those 5 minutes?"));
    // Not focused: a screen reader reads the question with its window, and is told the key
    // that brings the keyboard there.
    QCOMPARE(question->findChild<Announcer*>()->lastSaid(),
             QStringLiteral("Press Ctrl+I to answer."));
    if (button.isEmpty())
        QTest::keyClick(question, Qt::Key_Escape);
    else
        QTest::mouseClick(question->findChild<QPushButton*>(button), Qt::LeftButton);
    // The answer hides the window but must not delete it at once, as the pointer is used again
    // here.
    QVERIFY(!question->isVisible());
    QVERIFY(!away.day.away().hasQuestion());
    QCOMPARE(away.reportSeconds(), seconds);
    QCOMPARE(away.day.board().slot(0).ticking, running);
}

// The question window is a descendant of the main window, yet it has to show while that one is
// hidden, and without bringing it back.
void TestAwayOption::questionShowsWithoutTheHiddenWindow()
{
    MainWindowFixture fixture;
    QVERIFY(fixture.isValid());
    fixture.start();
    fixture.window().hide();
    AwayQuestionWindow* question = askAfterTwoMinutes(fixture);
    QVERIFY(question);
    QVERIFY(question->isVisible());
    QVERIFY(!question->isModal());
    QVERIFY(!fixture.window().isVisible());
    // The board goes on ticking while it waits.
    QVERIFY(fixture.tickTimer(0)->isActive());
}

// Answers through the day and not through a button: the question window has to follow when the
// question is settled without it. The second answer is refused, so the 300 seconds are not taken
// off twice.
void TestAwayOption::answeredElsewhereTheWindowGoes()
{
    AwayDay away;
    away.workThenAway();
    QVERIFY(away.option->questionWindow()->isVisible());
    QVERIFY(away.day.answerAway(AwayTracker::Answer::Remove));
    QVERIFY(!away.option->questionWindow()->isVisible());
    QCOMPARE(away.reportSeconds(), 600);
    QVERIFY(!away.day.answerAway(AwayTracker::Answer::Remove));
}

// The end of each time away is 12:10 plus the seconds: 60 gives 12:11, 120 gives 12:12 and 300
// gives 12:15.
void TestAwayOption::questionWording_data()
{
    QTest::addColumn<int>("seconds");
    QTest::addColumn<QStringList>("titles");
    QTest::addColumn<QString>("text");
    QTest::newRow("one minute, one timer")
        << 60 << QStringList{"Report"}
        << "You were away from 12:10 to 12:11 (1 minute) while Report was running. What should "
           "happen to that minute?";
    QTest::newRow("two timers are joined by and")
        << 300 << QStringList{"Report", "Meetings"}
        << "You were away from 12:10 to 12:15 (5 minutes) while Report and Meetings were "
           "running. What should happen to those 5 minutes?";
    QTest::newRow("three timers: commas, then and")
        << 120 << QStringList{"Report", "Email", "Meetings"}
        << "You were away from 12:10 to 12:12 (2 minutes) while Report, Email and Meetings were "
           "running. What should happen to those 2 minutes?";
}

// The question says one minute and many as English does, and lists its timers as a sentence.
void TestAwayOption::questionWording()
{
    QFETCH(int, seconds);
    QFETCH(QStringList, titles);
    QFETCH(QString, text);
    QCOMPARE(AwayQuestionWindow::questionText(questionOf(seconds, titles)), text);
}

// The minutes decide between It and Them, the number of timers between Timer and Timers; the
// English rows go through the four combinations. The German captions do not mention the minutes,
// so those two rows differ in the article before Timer.
void TestAwayOption::answerCaptions_data()
{
    QTest::addColumn<QString>("language");
    QTest::addColumn<int>("seconds");
    QTest::addColumn<QStringList>("titles");
    QTest::addColumn<QStringList>("captions");

    const QStringList one{"Report"};
    const QStringList two{"Report", "Email"};
    QTest::newRow("one minute, one timer: it and the timer")
        << "en" << 60 << one << QStringList{"Remove It", "Remove It and Stop the Timer", "Keep It"};
    QTest::newRow("five minutes, two timers: them and the timers")
        << "en" << 300 << two
        << QStringList{"Remove Them", "Remove Them and Stop the Timers", "Keep Them"};
    QTest::newRow("one minute, two timers: it and the timers")
        << "en" << 60 << two
        << QStringList{"Remove It", "Remove It and Stop the Timers", "Keep It"};
    QTest::newRow("five minutes, one timer: them and the timer")
        << "en" << 300 << one
        << QStringList{"Remove Them", "Remove Them and Stop the Timer", "Keep Them"};
    QTest::newRow("German, one timer: den Timer")
        << "de" << 60 << one
        << QStringList{"Abziehen", "Abziehen und den Timer anhalten", "Behalten"};
    QTest::newRow("German, two timers: die Timer")
        << "de" << 300 << two
        << QStringList{"Abziehen", "Abziehen und die Timer anhalten", "Behalten"};
}

// The buttons speak of the minute or minutes asked about, and of the timer or timers.
void TestAwayOption::answerCaptions()
{
    QFETCH(QString, language);
    QFETCH(int, seconds);
    QFETCH(QStringList, titles);
    QFETCH(QStringList, captions);

    // Made before the window and held in a named variable, so the row's language is in force while
    // the captions are set and read.
    const Translations translations{{language}};
    AwayQuestionWindow window;
    window.showQuestion(questionOf(seconds, titles));
    QStringList shown;
    for (const char* name : {"removeButton", "removeAndStopButton", "keepButton"})
        shown << window.findChild<QPushButton*>(QLatin1String(name))->text();
    QCOMPARE(shown, captions);
}

// The removed column has one number of seconds for each title, in the same order, and is empty
// where nothing was removed.
void TestAwayOption::answerText_data()
{
    QTest::addColumn<QString>("language");
    QTest::addColumn<AwayTracker::Answer>("answer");
    QTest::addColumn<QStringList>("titles");
    QTest::addColumn<QList<qint64>>("removed");
    QTest::addColumn<QString>("text");

    using Answer = AwayTracker::Answer;
    QTest::newRow("one minute taken off one timer")
        << "en" << Answer::Remove << QStringList{"Report"} << QList<qint64>{60}
        << "1 minute taken off Report";
    QTest::newRow("each timer its own time, seconds under a minute")
        << "en" << Answer::Remove << QStringList{"Report", "Email"} << QList<qint64>{300, 20}
        << "5 minutes taken off Report and 20 seconds taken off Email";
    QTest::newRow("removed and stopped")
        << "en" << Answer::RemoveAndStop << QStringList{"Report"} << QList<qint64>{120}
        << "2 minutes taken off Report. Report stopped";
    QTest::newRow("kept on both") << "en" << Answer::Keep << QStringList{"Report", "Email"}
                                  << QList<qint64>{} << "The time away stays on Report and Email";
    QTest::newRow("German: one minute") << "de" << Answer::Remove << QStringList{"Report"}
                                        << QList<qint64>{60} << "1 Minute von Report abgezogen";
    QTest::newRow("German: two seconds, stopped")
        << "de" << Answer::RemoveAndStop << QStringList{"Report"} << QList<qint64>{2}
        << "2 Sekunden von Report abgezogen. Report angehalten";
}

// What a screen reader is told once the question is answered.
void TestAwayOption::answerText()
{
    QFETCH(QString, language);
    QFETCH(AwayTracker::Answer, answer);
    QFETCH(QStringList, titles);
    QFETCH(QList<qint64>, removed);
    QFETCH(QString, text);

    const Translations translations{{language}};
    // The question is 300 seconds long in every row, while rows remove amounts such as 60 or 20:
    // the text has to take its times from the shares removed.
    const AwayTracker::Question asked = questionOf(300, titles);
    QList<AwayTracker::Share> shares;
    // Runs over the removed seconds and not the titles, so the Keep row passes an empty list and
    // its timers can be named only from the question.
    for (int i = 0; i < removed.size(); ++i)
        shares << AwayTracker::Share{i, titles.at(i), removed.at(i)};
    QCOMPARE(AwayQuestionWindow::answerText(answer, asked, shares), text);
}

// The question does not take the keyboard as it appears; Ctrl+I from the board does, on
// its default answer, and the answer is said in the board.
void TestAwayOption::keyBringsTheQuestionAndTheAnswerIsSaid()
{
    MainWindowFixture fixture;
    QVERIFY(fixture.isValid());
    fixture.start();
    QVERIFY(QTest::qWaitForWindowActive(&fixture.window()));
    QLineEdit* titleBox = fixture.find<QLineEdit>(Layout::Main::titleBox);
    titleBox->setFocus(Qt::OtherFocusReason);
    AwayQuestionWindow* question = askAfterTwoMinutes(fixture);
    QVERIFY(question && question->isVisible());
    QVERIFY(!question->isActiveWindow());
    // Return still belongs to the title box: if the question heard it, its default button would
    // answer unasked.
    QTest::keyClick(titleBox, Qt::Key_Return);
    QVERIFY(question->isVisible());

    QTest::keySequence(titleBox, AwayQuestionWindow::answerKey());
    // Activation arrives through the event loop, so it is waited for and not checked at once.
    QTRY_VERIFY(question->isActiveWindow());
    auto* remove = question->findChild<QPushButton*>(QStringLiteral("removeButton"));
    QCOMPARE(question->focusWidget(), remove);
    QTest::keyClick(remove, Qt::Key_Return);
    QVERIFY(!question->isVisible());
    // The two ticks were the whole count, so taking off 2 seconds leaves 0. The cast gives both
    // sides the same type, as QCOMPARE needs.
    QCOMPARE(fixture.day().board().countedSeconds(0), qint64(0));
    QCOMPARE(mainAnnouncer(fixture)->lastSaid(), QStringLiteral("2 seconds taken off Report"));
}

// The shortcut works without a question too: it says that nothing waits, and no question window is
// made for it.
void TestAwayOption::keyWithoutQuestionSaysSo()
{
    MainWindowFixture fixture;
    QVERIFY(fixture.isValid());
    fixture.start();
    QVERIFY(QTest::qWaitForWindowActive(&fixture.window()));
    QLineEdit* titleBox = fixture.find<QLineEdit>(Layout::Main::titleBox);
    titleBox->setFocus(Qt::OtherFocusReason);
    QTest::keySequence(titleBox, AwayQuestionWindow::answerKey());
    QCOMPARE(mainAnnouncer(fixture)->lastSaid(),
             QStringLiteral("No time away waits for an answer"));
    QVERIFY(!fixture.window().findChild<AwayQuestionWindow*>());
}

// With the keyboard in the question, a screen reader does not read the window again as the
// question grows by another time away: the announcement says the whole question.
void TestAwayOption::questionGrownWhileInItIsSaidWhole()
{
    AwayDay away;
    away.workThenAway();
    AwayQuestionWindow* question = away.option->questionWindow();
    question->bringForward();
    QVERIFY(QTest::qWaitForWindowActive(question));
    // The second time away starts at 12:15, where the first ended. The notice comes 120 seconds
    // later and the return after 60 more, which adds 3 minutes to the 5.
    const QDateTime left = away.now;
    away.run(120);
    away.desktop->awayBegan(left);
    away.run(60);
    away.desktop->awayEnded(away.now);
    const QString text = question->findChild<QLabel*>(QStringLiteral("awayQuestionText"))->text();
    QVERIFY2(text.contains(QStringLiteral("(8 minutes)")), qPrintable(text));
    QCOMPARE(question->findChild<Announcer*>()->lastSaid(), text);
}

// Provides a main with a QApplication, which the widgets need. The include after it brings in the
// moc code for the Q_OBJECT class defined in this source file.
QTEST_MAIN(TestAwayOption)
#include "test_awayoption.moc"
