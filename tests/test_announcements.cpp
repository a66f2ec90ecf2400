/*
 * Drives a WorkingDay with no window and records its announcement signal in a QSignalSpy. The
 * table test gives each row two operations: the first brings the day to a state before the spy
 * exists, the second runs under it, so the list holds just what the second one caused. The other
 * test saves two timers with one day, then loads them in another whose spy is in place before
 * startUp().
 */
#include "IsolatedSettings.h"
#include "TestFiles.h"
#include "day/WorkingDay.h"

#include <QDir>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QTest>

#include <functional>

// What the day says a screen reader should hear: one announcement for each outcome of its
// commands and of the board's changes, in words that say what happened, and none for what the
// timers file brought in at start-up.
class TestAnnouncements : public QObject
{
    Q_OBJECT

private slots:
    void outcomes_data();
    void outcomes();
    void startUpSaysNothing();
};

using Operation = std::function<void(WorkingDay&)>;
// QVariant carries the table's cells, so the function type has to be a known metatype, declared at
// file scope before the first addColumn<Operation>().
Q_DECLARE_METATYPE(Operation)

void TestAnnouncements::outcomes_data()
{
    QTest::addColumn<Operation>("before");
    QTest::addColumn<Operation>("operation");
    QTest::addColumn<QStringList>("heard");
    // A callable that does nothing, since calling an empty std::function would throw.
    const Operation nothing = [](WorkingDay&) {};
    const Operation addReport = [](WorkingDay& day) { day.addTimer(QStringLiteral("Report")); };
    QTest::newRow("add a timer") << nothing << addReport << QStringList{"Report added"};
    // A lambda has a type of its own; wrapping it in Operation makes the cell match its column.
    QTest::newRow("add a timer without a title")
        << nothing << Operation([](WorkingDay& day) { day.addTimer(QString()); })
        << QStringList{"Row 1 added"};
    QTest::newRow("start a timer")
        << addReport << Operation([](WorkingDay& day) { day.board().toggleRun(0); })
        << QStringList{"Report started"};
    // The first toggle falls before the spy, so "Report started" is not in the list.
    QTest::newRow("stop a timer") << Operation([](WorkingDay& day) {
        day.addTimer(QStringLiteral("Report"));
        day.board().toggleRun(0);
    }) << Operation([](WorkingDay& day) { day.board().toggleRun(0); })
                                  << QStringList{"Report stopped"};
    QTest::newRow("delete a timer")
        << addReport << Operation([](WorkingDay& day) { day.board().deleteTimer(0); })
        << QStringList{"Report deleted"};
    // Fills every free slot, so that the add under test is refused.
    QTest::newRow("a full board") << Operation([](WorkingDay& day) {
        while (day.board().canAdd())
            day.addTimer(QStringLiteral("Busy"));
    }) << addReport << QStringList{"The board is full"};
    QTest::newRow("save") << addReport << Operation([](WorkingDay& day) { day.save(); })
                          << QStringList{"Timers saved"};
    QTest::newRow("a failed save") << Operation([](WorkingDay& day) {
        // A directory where the timers file should be: it cannot be replaced.
        QDir(day.dataDir()).mkdir(QStringLiteral("Tallywick.txt"));
    }) << Operation([](WorkingDay& day) { day.save(); })
                                   << QStringList{"The timers could not be saved"};
    QTest::newRow("hide, in one announcement")
        << addReport << Operation([](WorkingDay& day) { day.hide(WorkingDay::Asker::Nobody); })
        << QStringList{"Timers saved, hidden to the tray"};
}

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
    // Attached only now, to leave out what startUp() and the preparation said.
    QSignalSpy said(&day, &WorkingDay::announcement);
    operation(day);
    QStringList texts;
    for (const QList<QVariant>& announcement : said)
        texts << announcement.first().toString();
    // Comparing whole lists also catches an extra, missing or reordered announcement.
    QCOMPARE(texts, heard);
}

void TestAnnouncements::startUpSaysNothing()
{
    QTemporaryDir dir;
    QVERIFY(dir.isValid());
    IsolatedSettings settings;
    QVERIFY(settings.isValid());
    {
        // The inner scope ends this day before the next one opens the same directory.
        WorkingDay first(dir.path(), settings.store());
        first.startUp();
        first.addTimer(QStringLiteral("Report"));
        first.addTimer(QStringLiteral("Email"));
        QVERIFY(first.save());
    }
    WorkingDay day(dir.path(), settings.store());
    QSignalSpy said(&day, &WorkingDay::announcement);
    day.startUp();
    // Shows that the file was really loaded; an empty board would be silent too.
    QCOMPARE(day.board().slot(1).title, QStringLiteral("Email"));
    QCOMPARE(said.count(), 0);
}

QTEST_GUILESS_MAIN(TestAnnouncements)
#include "test_announcements.moc"
