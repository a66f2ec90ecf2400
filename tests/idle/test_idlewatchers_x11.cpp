// SPDX-License-Identifier: GPL-3.0-or-later
// SPDX-FileCopyrightText: 2026 The Tallywick developers

#include "PrivateXServer.h"
#include "idle/X11ScreenSaverIdleWatcher.h"
#include "idle/X11SyncIdleWatcher.h"

#include <QSignalSpy>
#include <QTest>

#include <functional>
#include <memory>

using WatcherMaker = std::function<std::unique_ptr<IdleWatcher>(const QByteArray&)>;
// Lets a data column carry the function that makes the watcher, so one test body serves both
// kinds.
Q_DECLARE_METATYPE(WatcherMaker)

// Both X11 watchers against a real X server: the SYNC alarms and the MIT-SCREEN-SAVER
// fallback, with input made by xdotool.
class TestIdleWatchersX11 : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase();
    void awayAndBack_data();
    void awayAndBack();
    void inputBeforeTheThresholdTellsNothing_data();
    void inputBeforeTheThresholdTellsNothing();
    void noDisplayNoWatcher();

private:
    void addWatchers();
    // Started once and shared by all cases. The pointer's place and the idle time therefore carry
    // over from one case to the next, which is why each case that watches moves the mouse first.
    std::unique_ptr<PrivateXServer> m_server;
};

void TestIdleWatchersX11::initTestCase()
{
    m_server = std::make_unique<PrivateXServer>();
    QVERIFY2(!m_server->display().isEmpty(), "Xvfb did not start");
}

// Fills the same table for both data functions, so each test runs once for each watcher.
void TestIdleWatchersX11::addWatchers()
{
    QTest::addColumn<WatcherMaker>("make");
    // The lambda is wrapped explicitly because QTest wants the exact type of the column, and a
    // bare lambda has a type of its own.
    QTest::newRow("SYNC's IDLETIME alarms") << WatcherMaker([](const QByteArray& display) {
        return std::unique_ptr<IdleWatcher>(X11SyncIdleWatcher::create(display));
    });
    QTest::newRow("MIT-SCREEN-SAVER") << WatcherMaker([](const QByteArray& display) {
        return std::unique_ptr<IdleWatcher>(X11ScreenSaverIdleWatcher::create(display));
    });
}

void TestIdleWatchersX11::awayAndBack_data()
{
    addWatchers();
}

void TestIdleWatchersX11::awayAndBack()
{
    QFETCH(WatcherMaker, make);
    std::unique_ptr<IdleWatcher> watcher = make(m_server->display().toLatin1());
    QVERIFY(watcher);
    QSignalSpy began(watcher.get(), &IdleWatcher::awayBegan);
    QSignalSpy ended(watcher.get(), &IdleWatcher::awayEnded);

    for (int period = 0; period < 2; ++period) {
        QVERIFY(m_server->xdotool(
            {QStringLiteral("mousemove"), QString::number(10 + period), QStringLiteral("10")}));
        const QDateTime lastInput = QDateTime::currentDateTime();
        // Called in the first round only, and after the input. The second round shows that the
        // watcher tells again without a new call.
        if (period == 0)
            watcher->watch(1500);
        QTRY_COMPARE_WITH_TIMEOUT(began.count(), period + 1, 5000);
        const QDateTime told = QDateTime::currentDateTime();
        // When input stopped comes from the server's idle time, not from when it told.
        const QDateTime inputStopped = began.at(period).at(0).toDateTime();
        QVERIFY2(qAbs(inputStopped.msecsTo(lastInput)) < 300,
                 qPrintable(inputStopped.toString(Qt::ISODateWithMs) + u' ' +
                            lastInput.toString(Qt::ISODateWithMs)));
        // Slightly under the threshold of 1500, since lastInput is read after xdotool has returned
        // and so lies a little later than the input itself.
        QVERIFY(lastInput.msecsTo(told) >= 1400);
        QCOMPARE(ended.count(), period);

        QTest::qWait(300);
        // Read before xdotool starts, so the time the tool takes falls within the limit of 1200 ms
        // below.
        const QDateTime input = QDateTime::currentDateTime();
        QVERIFY(m_server->xdotool(
            {QStringLiteral("mousemove"), QStringLiteral("200"), QString::number(200 + period)}));
        QTRY_COMPARE_WITH_TIMEOUT(ended.count(), period + 1, 3000);
        const QDateTime back = ended.at(period).at(0).toDateTime();
        QVERIFY2(qAbs(back.msecsTo(input)) < 1200, qPrintable(back.toString(Qt::ISODateWithMs)));
    }
    watcher->watch(0);
    // Longer than the threshold of 1500 ms, so a watcher that was still on would have told a third
    // time.
    QTest::qWait(2000);
    QCOMPARE(began.count(), 2);
}

void TestIdleWatchersX11::inputBeforeTheThresholdTellsNothing_data()
{
    addWatchers();
}

void TestIdleWatchersX11::inputBeforeTheThresholdTellsNothing()
{
    QFETCH(WatcherMaker, make);
    std::unique_ptr<IdleWatcher> watcher = make(m_server->display().toLatin1());
    QVERIFY(watcher);
    QSignalSpy began(watcher.get(), &IdleWatcher::awayBegan);
    QSignalSpy ended(watcher.get(), &IdleWatcher::awayEnded);
    // Idle long enough already, it would tell at once.
    QVERIFY(m_server->xdotool(
        {QStringLiteral("mousemove"), QStringLiteral("99"), QStringLiteral("100")}));
    watcher->watch(2000);
    // Eight moves 500 ms apart last about four seconds, twice the threshold, while no single pause
    // comes near it. A watcher that counted from watch() would have told half way.
    for (int i = 0; i < 8; ++i) {
        // The place differs each time, from 99 to 100 and on to 107, so each call really moves the
        // pointer.
        QVERIFY(m_server->xdotool(
            {QStringLiteral("mousemove"), QString::number(100 + i), QStringLiteral("100")}));
        QTest::qWait(500);
    }
    QCOMPARE(began.count(), 0);
    QCOMPARE(ended.count(), 0);
    // And it still tells once input stops.
    QTRY_COMPARE_WITH_TIMEOUT(began.count(), 1, 5000);
}

// create() must give null when it cannot reach a display, not a watcher that stays silent. The
// checks after make() in the other cases rely on this.
void TestIdleWatchersX11::noDisplayNoWatcher()
{
    QVERIFY(!X11SyncIdleWatcher::create("not-a-display:99"));
    QVERIFY(!X11ScreenSaverIdleWatcher::create("not-a-display:99"));
}

QTEST_GUILESS_MAIN(TestIdleWatchersX11)
#include "test_idlewatchers_x11.moc"
