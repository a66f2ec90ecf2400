// SPDX-License-Identifier: GPL-3.0-or-later
// SPDX-FileCopyrightText: 2026 The Tallywick developers

#include "IsolatedSettings.h"
#include "TestFiles.h"
#include "day/WorkingDay.h"
#include "windows/Announcer.h"
#include "windows/Translations.h"

#include <QDir>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QTest>
#include <QWidget>

#include <functional>

// What the day says a screen reader should hear: one announcement for each outcome of its
// commands and of the board's changes, in words that say what happened, and none for what the
// timers file brought in at start-up.
class TestAnnouncements : public QObject
{
    Q_OBJECT

    // English takes its singular and plural from its translation, as the program does.
    Translations m_english{{QStringLiteral("en")}};

private slots:
    void outcomes_data();
    void outcomes();
    void startUpSaysNothing();
    void messageIsNotSaidAgain();
};

using Operation = std::function<void(WorkingDay&)>;
// Makes the std::function type known to Qt's metatype system, through which addColumn and QFETCH
// store and read the table's values.
Q_DECLARE_METATYPE(Operation)

void TestAnnouncements::outcomes_data()
{
    // Each row is a set-up step, the step under test and the texts expected from the second step
    // alone; what the set-up announces is not counted.
    QTest::addColumn<Operation>("before");
    QTest::addColumn<Operation>("operation");
    QTest::addColumn<QStringList>("heard");
    const Operation nothing = [](WorkingDay&) {};
    const Operation addReport = [](WorkingDay& day) { day.addTimer(QStringLiteral("Report")); };
    QTest::newRow("add a timer") << nothing << addReport << QStringList{"Report added"};
    QTest::newRow("add a timer without a title")
        << nothing << Operation([](WorkingDay& day) { day.addTimer(QString()); })
        << QStringList{"Row 1 added"};
    QTest::newRow("start a timer")
        << addReport << Operation([](WorkingDay& day) { day.board().toggleRun(0); })
        << QStringList{"Report started"};
    // Builds a step that adds a timer, writes the given time into row 0 and starts it, so a later
    // stop has a known count. The lambda copies only the pointers, which stay valid because the
    // rows pass string literals. It needs an empty board, or row 0 would be another timer.
    const auto runningFor = [](const char* hours, const char* minutes, const char* seconds) {
        return Operation([=](WorkingDay& day) {
            day.addTimer(QStringLiteral("Report"));
            TimerBoard& board = day.board();
            board.setText(0, &TimerSlot::hours, QLatin1String(hours));
            board.setText(0, &TimerSlot::minutes, QLatin1String(minutes));
            board.setText(0, &TimerSlot::seconds, QLatin1String(seconds));
            board.toggleRun(0);
        });
    };
    const Operation stop = [](WorkingDay& day) { day.board().toggleRun(0); };
    // From a minute upwards the seconds are left out: 1:05:12 is heard as "1 hour 5 minutes".
    QTest::newRow("stop says the time counted")
        << runningFor("1", "5", "12") << stop << QStringList{"Report stopped at 1 hour 5 minutes"};
    // A part that is zero is dropped, so there is no "0 minutes" after the hours.
    QTest::newRow("stop at whole hours")
        << runningFor("2", "0", "0") << stop << QStringList{"Report stopped at 2 hours"};
    // The seconds are cut off, not rounded: 0:01:59 is one minute, in the singular.
    QTest::newRow("stop at one minute")
        << runningFor("0", "1", "59") << stop << QStringList{"Report stopped at 1 minute"};
    QTest::newRow("stop under a minute says the seconds")
        << runningFor("0", "0", "1") << stop << QStringList{"Report stopped at 1 second"};
    QTest::newRow("stop at nothing counted")
        << runningFor("0", "0", "0") << stop << QStringList{"Report stopped at 0 seconds"};
    const Operation reset = [](WorkingDay& day) { day.resetTimer(0); };
    QTest::newRow("reset a stopped timer") << addReport << reset << QStringList{"Report reset"};
    // Reset keeps a running timer running (its button still stops it): it is not stopped.
    QTest::newRow("reset a running timer")
        << runningFor("0", "3", "0") << reset << QStringList{"Report reset"};
    // The reset belongs to the set-up, so only the stop is heard. The same toggleRun would
    // announce a start if the reset had stopped the timer.
    QTest::newRow("stop a reset running timer") << Operation([=](WorkingDay& day) {
        runningFor("0", "3", "0")(day);
        day.resetTimer(0);
    }) << stop << QStringList{"Report stopped at 0 seconds"};
    QTest::newRow("delete a timer")
        << addReport << Operation([](WorkingDay& day) { day.board().deleteTimer(0); })
        << QStringList{"Report deleted"};
    // Fills the board through canAdd, so the row holds for any number of slots. The refused title
    // does not appear in the message.
    QTest::newRow("a full board") << Operation([](WorkingDay& day) {
        while (day.board().canAdd())
            day.addTimer(QStringLiteral("Busy"));
    }) << addReport << QStringList{"The board is full"};
    QTest::newRow("save") << addReport << Operation([](WorkingDay& day) { day.save(); })
                          << QStringList{"Timers saved"};
    // The directory is made after startUp has run, so only the save meets it.
    QTest::newRow("a failed save") << Operation([](WorkingDay& day) {
        // A directory where the timers file should be: it cannot be replaced.
        QDir(day.dataDir()).mkdir(QStringLiteral("Tallywick.txt"));
    }) << Operation([](WorkingDay& day) { day.save(); })
                                   << QStringList{"The timers could not be saved"};
    QTest::newRow("hide, in one announcement")
        << addReport << Operation([](WorkingDay& day) { day.hide(WorkingDay::Asker::Nobody); })
        << QStringList{"Timers saved, hidden to the tray"};
}

// Runs one row on a fresh day with its own folder and settings, so no timers or options carry over
// between rows.
void TestAnnouncements::outcomes()
{
    QFETCH(Operation, before);
    QFETCH(Operation, operation);
    QFETCH(QStringList, heard);
    QTemporaryDir dir;
    QVERIFY(dir.isValid());
    IsolatedSettings settings;
    QVERIFY(settings.isValid());
    WorkingDay day(dir.path(), settings.store());
    day.startUp();
    before(day);
    // The spy is attached after the start-up and the set-up, which keeps their announcements out
    // of the list.
    QSignalSpy said(&day, &WorkingDay::announcement);
    operation(day);
    QStringList texts;
    for (const QList<QVariant>& announcement : said)
        texts << announcement.first().toString();
    // Comparing whole lists also catches an extra announcement or a wrong order.
    QCOMPARE(texts, heard);
}

void TestAnnouncements::startUpSaysNothing()
{
    QTemporaryDir dir;
    QVERIFY(dir.isValid());
    IsolatedSettings settings;
    QVERIFY(settings.isValid());
    {
        WorkingDay first(dir.path(), settings.store());
        first.startUp();
        first.addTimer(QStringLiteral("Report"));
        first.addTimer(QStringLiteral("Email"));
        QVERIFY(first.save());
    }
    WorkingDay day(dir.path(), settings.store());
    // Here the spy comes before startUp, since the start-up itself is what must stay silent.
    QSignalSpy said(&day, &WorkingDay::announcement);
    day.startUp();
    // Shows that the saved timers really were loaded; without it, a start-up that read nothing
    // would pass as silent too.
    QCOMPARE(day.board().slot(1).title, QStringLiteral("Email"));
    QCOMPARE(said.count(), 0);
}

// A screen reader speaks the announcer when it is shown: a window that comes back (from the
// tray) must not bring back its last message, nor one said while it was away.
void TestAnnouncements::messageIsNotSaidAgain()
{
    QWidget window;
    auto* announcer = new Announcer(&window);
    window.show();
    announcer->say(QStringLiteral("Timers saved, hidden to the tray"));
    QVERIFY(announcer->isVisible());
    window.hide();
    window.show();
    // A child is visible only if it and its parent are shown. The window is back, so this means
    // the announcer itself was hidden.
    QVERIFY(!announcer->isVisible());

    window.hide();
    announcer->say(QStringLiteral("Report started"));
    window.show();
    QVERIFY(!announcer->isVisible());
    // The text is still recorded although the announcer stayed hidden.
    QCOMPARE(announcer->lastSaid(), QStringLiteral("Report started"));
    // A message said while the window is shown makes the announcer visible again, so the earlier
    // hiding does not last.
    announcer->say(QStringLiteral("Report stopped at 1 minute"));
    QVERIFY(announcer->isVisible());
}

QTEST_MAIN(TestAnnouncements)
#include "test_announcements.moc"
