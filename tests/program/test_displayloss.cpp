// SPDX-License-Identifier: GPL-3.0-or-later
// SPDX-FileCopyrightText: 2026 The Tallywick developers

#include "IsolatedSettings.h"
#include "Waits.h"

#include "app/window/DisplayLoss.h"
#include "day/WorkingDay.h"

#include <QDir>
#include <QFile>
#include <QRegularExpression>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QTest>

#include <atomic>
#include <chrono>
#include <thread>

namespace {

QByteArray readFile(const QString& path)
{
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

} // namespace

// Qt's warning that the display's connection broke comes just before Qt ends the program:
// the day must have ended, saved, by the time the warning returns, on whichever thread it
// came. The real servers killed under a real board are test_display_loss.
class TestDisplayLoss : public QObject
{
    Q_OBJECT

private slots:
    void lossEndsTheDayBeforeTheWarningReturns_data();
    void lossEndsTheDayBeforeTheWarningReturns();
    void mainThreadThatSeesItTooEndsTheDayAtOnce();
    void otherMessagesGoOnToTheirHandler();
};

void TestDisplayLoss::lossEndsTheDayBeforeTheWarningReturns_data()
{
    QTest::addColumn<QString>("warning");
    QTest::addColumn<bool>("fromAnotherThread");

    QTest::newRow("X11, in the event loop")
        << QStringLiteral("The X11 connection broke (error 1). Did the X11 server die?") << false;
    QTest::newRow("Wayland, from its event thread")
        << QStringLiteral("The Wayland connection broke. Did the Wayland compositor die?") << true;
    QTest::newRow("a Wayland protocol error, from its event thread")
        << QStringLiteral("The Wayland connection experienced a fatal error: Protocol error")
        << true;
    QTest::newRow("Wayland, seen by the main thread")
        << QStringLiteral("The Wayland connection broke. Did the Wayland compositor die?") << false;
}

void TestDisplayLoss::lossEndsTheDayBeforeTheWarningReturns()
{
    QFETCH(QString, warning);
    QFETCH(bool, fromAnotherThread);
    QTemporaryDir dir;
    IsolatedSettings settings;
    QVERIFY(dir.isValid() && settings.isValid());
    WorkingDay day(dir.path(), settings.store());
    day.startUp();
    day.board().addTimer(QStringLiteral("Lost"));
    day.board().toggleRun(0);
    const DisplayLoss loss(day);
    QSignalSpy ended(&loss, &DisplayLoss::dayEnded);
    // Said in the program's own words, never passed on as Qt's.
    QTest::failOnWarning(QRegularExpression(QStringLiteral("connection (broke|experienced)")));

    std::atomic<bool> endedWhenItReturned{false};
    if (fromAnotherThread) {
        std::atomic<bool> done{false};
        std::thread eventThread([&] {
            qWarning("%s", qPrintable(warning));
            endedWhenItReturned = ended.count() == 1;
            done = true;
        });
        QTRY_VERIFY_WITH_TIMEOUT(done, Waits::OutcomeMs);
        eventThread.join();
    } else {
        qWarning("%s", qPrintable(warning));
        endedWhenItReturned = ended.count() == 1;
    }
    QVERIFY(endedWhenItReturned);
    QVERIFY(day.hasEnded());
    QVERIFY2(
        readFile(QDir(dir.path()).filePath(QStringLiteral("Tallywick.txt"))).startsWith("Lost||"),
        "the timers were not saved");
    QCOMPARE(settings.value(QStringLiteral("AutoReset")).toString(), QStringLiteral("0"));

    // Qt may come upon the broken connection again as it goes on: the day ends once.
    qWarning("%s", qPrintable(warning));
    QCOMPARE(ended.count(), 1);
}

// Wayland's event thread has asked the main thread to end the day, and waits; before the
// main thread gets to that, it comes upon the broken connection itself, after which Qt ends
// the program there: the day must end right then.
void TestDisplayLoss::mainThreadThatSeesItTooEndsTheDayAtOnce()
{
    QTemporaryDir dir;
    IsolatedSettings settings;
    QVERIFY(dir.isValid() && settings.isValid());
    WorkingDay day(dir.path(), settings.store());
    day.startUp();
    day.board().addTimer(QStringLiteral("Lost"));
    const DisplayLoss loss(day);
    QSignalSpy ended(&loss, &DisplayLoss::dayEnded);
    const char* const broke = "The Wayland connection broke. Did the Wayland compositor die?";

    std::thread eventThread([&] { qWarning("%s", broke); });
    // No event is handled meanwhile, so the thread's request waits in the queue.
    std::this_thread::sleep_for(std::chrono::milliseconds(200));
    qWarning("%s", broke);
    QCOMPARE(ended.count(), 1);
    QVERIFY(day.hasEnded());
    eventThread.join();
    QCoreApplication::processEvents();
    QCOMPARE(ended.count(), 1);
}

void TestDisplayLoss::otherMessagesGoOnToTheirHandler()
{
    QTemporaryDir dir;
    IsolatedSettings settings;
    QVERIFY(dir.isValid() && settings.isValid());
    WorkingDay day(dir.path(), settings.store());
    const DisplayLoss loss(day);
    QTest::ignoreMessage(QtWarningMsg, "The X11 server is fine");
    QTest::ignoreMessage(QtCriticalMsg, "The X11 connection broke, said as a critical");
    qWarning("The X11 server is fine");
    qCritical("The X11 connection broke, said as a critical");
    QVERIFY(!day.hasEnded());
}

QTEST_GUILESS_MAIN(TestDisplayLoss)
#include "test_displayloss.moc"
