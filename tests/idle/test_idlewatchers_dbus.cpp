// SPDX-License-Identifier: GPL-3.0-or-later
// SPDX-FileCopyrightText: 2026 The Tallywick developers

#include "idle/IdleWatchers.h"
#include "idle/MutterIdleWatcher.h"
#include "idle/ScreenSaverIdleWatcher.h"

#include <QDBusConnection>
#include <QDBusMessage>
#include <QProcess>
#include <QSignalSpy>
#include <QTest>

#include <memory>

// The session-bus watchers against a small desktop of the test's own
// (fake_idle_desktop.py) on a private bus: ctest runs this under dbus-run-session.
class TestIdleWatchersDBus : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase();
    void cleanup();
    void mutterWatchesFire();
    void screenSaverIsTheTimeAway();
    void choiceOnWayland_data();
    void choiceOnWayland();

private:
    bool startDesktop(const QStringList& services);
    bool input();
    bool setScreenSaverActive(bool active);

    // The fake desktop of the case that is running. startDesktop() sets it and cleanup() ends it,
    // so no two cases share one.
    std::unique_ptr<QProcess> m_desktop;
};

// When a check fails here, QTest runs none of the cases, so none of them gets to call a bus that
// is not the test's own.
void TestIdleWatchersDBus::initTestCase()
{
    // Never the bus of the desktop the test was started from.
    QVERIFY2(qEnvironmentVariableIsSet("TALLYWICK_PRIVATE_BUS"),
             "run under dbus-run-session, as ctest does");
    QVERIFY(QDBusConnection::sessionBus().isConnected());
}

// QTest calls this after each data row, also after one that failed half way, so a desktop does not
// outlive its case.
void TestIdleWatchersDBus::cleanup()
{
    if (m_desktop) {
        m_desktop->terminate();
        // A process that has not ended after five seconds is killed by the QProcess destructor,
        // which reset() runs.
        m_desktop->waitForFinished(5000);
        m_desktop.reset();
    }
    // Its names leave the bus before the next case looks for them.
    QTRY_VERIFY(!MutterIdleWatcher::isOffered(QDBusConnection::sessionBus()));
    QTRY_VERIFY(!ScreenSaverIdleWatcher::isOffered(QDBusConnection::sessionBus()));
}

// Starts the fake desktop with the given services and returns only once it has said "ready", so
// callers can look for its names at once. False means that it ended or kept silent for ten
// seconds.
bool TestIdleWatchersDBus::startDesktop(const QStringList& services)
{
    m_desktop = std::make_unique<QProcess>();
    // Errors go straight to the test's own error output, while standard output stays readable for
    // the "ready" below.
    m_desktop->setProcessChannelMode(QProcess::ForwardedErrorChannel);
    m_desktop->start(QStringLiteral(SYSTEM_PYTHON3),
                     QStringList{QStringLiteral(FAKE_DESKTOP)} + services);
    QByteArray said;
    // The word may arrive in pieces, so the output is gathered and searched as a whole. The ten
    // seconds hold for each wait, not for the loop.
    while (!said.contains("ready") && m_desktop->waitForReadyRead(10000))
        said += m_desktop->readAllStandardOutput();
    return said.contains("ready");
}

// Blocks until the desktop replies; an error or a timeout gives false. The reply does not show
// that a watcher has heard its signal yet, so the cases wait for that separately.
bool TestIdleWatchersDBus::input()
{
    const QDBusMessage reply = QDBusConnection::sessionBus().call(QDBusMessage::createMethodCall(
        QStringLiteral("org.tallywick.FakeDesktop"), QStringLiteral("/FakeDesktop"),
        QStringLiteral("org.tallywick.FakeDesktop"), QStringLiteral("Input")));
    return reply.type() == QDBusMessage::ReplyMessage;
}

bool TestIdleWatchersDBus::setScreenSaverActive(bool active)
{
    QDBusMessage call = QDBusMessage::createMethodCall(
        QStringLiteral("org.tallywick.FakeDesktop"), QStringLiteral("/FakeDesktop"),
        QStringLiteral("org.tallywick.FakeDesktop"), QStringLiteral("SetScreenSaverActive"));
    call << active;
    return QDBusConnection::sessionBus().call(call).type() == QDBusMessage::ReplyMessage;
}

void TestIdleWatchersDBus::mutterWatchesFire()
{
    QVERIFY(startDesktop({QStringLiteral("--mutter")}));
    MutterIdleWatcher watcher(QDBusConnection::sessionBus());
    QSignalSpy began(&watcher, &IdleWatcher::awayBegan);
    QSignalSpy ended(&watcher, &IdleWatcher::awayEnded);

    QVERIFY(input());
    watcher.watch(1000);
    // Input before the threshold: nothing.
    QTest::qWait(600);
    QVERIFY(input());
    // The start that the first period must report, since no input follows until that period has
    // begun.
    const QDateTime secondInput = QDateTime::currentDateTime();
    // By the end of this wait about 1200 ms have passed since watch(1000) but only 600 since the
    // last input, so a watcher that did not start over at input would have fired.
    QTest::qWait(600);
    QCOMPARE(began.count(), 0);

    // The second round calls no watch() again: the watcher has to be ready for another period by
    // itself.
    for (int period = 0; period < 2; ++period) {
        QTRY_COMPARE_WITH_TIMEOUT(began.count(), period + 1, 5000);
        // The idle time the monitor gives, not the moment of the signal.
        const QDateTime stopped = began.at(period).at(0).toDateTime();
        // Nobody touches anything between the rounds, so the second time away starts at the input
        // that ended the first.
        const QDateTime expected = period == 0 ? secondInput : ended.at(0).at(0).toDateTime();
        // The moment of the signal would lie about 1000 ms after the last input and fail this
        // limit of 300.
        QVERIFY2(qAbs(stopped.msecsTo(expected)) < 300,
                 qPrintable(stopped.toString(Qt::ISODateWithMs)));
        QCOMPARE(ended.count(), period);
        QVERIFY(input());
        QTRY_COMPARE_WITH_TIMEOUT(ended.count(), period + 1, 3000);
    }

    // Off: the watches are removed, nothing fires any more.
    watcher.watch(0);
    // Longer than the threshold of 1000 ms, so a watch left behind would have fired by now.
    QTest::qWait(1500);
    QCOMPARE(began.count(), 2);
}

void TestIdleWatchersDBus::screenSaverIsTheTimeAway()
{
    QVERIFY(startDesktop({QStringLiteral("--screensaver")}));
    ScreenSaverIdleWatcher watcher(QDBusConnection::sessionBus());
    QSignalSpy began(&watcher, &IdleWatcher::awayBegan);
    QSignalSpy ended(&watcher, &IdleWatcher::awayEnded);

    // Not watching: the saver comes and goes unheard.
    QVERIFY(setScreenSaverActive(true));
    QVERIFY(setScreenSaverActive(false));
    // Gives the bus time to deliver both changes; without the wait, a count of zero would prove
    // nothing.
    QTest::qWait(500);
    QCOMPARE(began.count(), 0);
    // The signal below is expected far sooner than this minute: the saver coming on is what
    // counts, not the threshold.
    watcher.watch(60000);
    QVERIFY(setScreenSaverActive(true));
    QTRY_COMPARE(began.count(), 1);
    QCOMPARE(ended.count(), 0);
    QVERIFY(setScreenSaverActive(false));
    QTRY_COMPARE(ended.count(), 1);
    QCOMPARE(began.count(), 1);
}

void TestIdleWatchersDBus::choiceOnWayland_data()
{
    QTest::addColumn<QString>("platform");
    QTest::addColumn<QStringList>("services");
    QTest::addColumn<QString>("watcher");

    const QString wayland = QStringLiteral("wayland");
    // Qt's X11 platform with WAYLAND_DISPLAY set: the X server is XWayland.
    const QString xwayland = QStringLiteral("xcb");
    QTest::newRow("GNOME: its idle monitor, even beside a screen saver")
        << wayland << QStringList{QStringLiteral("--mutter"), QStringLiteral("--screensaver")}
        << QStringLiteral("MutterIdleWatcher");
    QTest::newRow("only the freedesktop screen saver")
        << wayland << QStringList{QStringLiteral("--screensaver")}
        << QStringLiteral("ScreenSaverIdleWatcher");
    // An empty name stands for no watcher, and choiceOnWayland() then expects a reason instead.
    QTest::newRow("neither: no watcher, and why") << wayland << QStringList{} << QString();
    QTest::newRow("XWayland under GNOME: the idle monitor, not the X server's counter")
        << xwayland << QStringList{QStringLiteral("--mutter")}
        << QStringLiteral("MutterIdleWatcher");
    QTest::newRow("XWayland with neither: none, since X sees only X programs' input")
        << xwayland << QStringList{} << QString();
}

void TestIdleWatchersDBus::choiceOnWayland()
{
    QFETCH(QString, platform);
    QFETCH(QStringList, services);
    QFETCH(QString, watcher);
    QVERIFY(startDesktop(services));
    // Only the variable's presence is read; no compositor is reached.
    qputenv("WAYLAND_DISPLAY", "tallywick-test-wayland");
    const IdleWatchers::Choice choice = IdleWatchers::forPlatform(platform);
    // Unset before the comparisons, because a failing QCOMPARE leaves the function at once and the
    // variable would stay set for later rows.
    qunsetenv("WAYLAND_DISPLAY");
    QCOMPARE(choice.watcher ? QString::fromLatin1(choice.watcher->metaObject()->className())
                            : QString(),
             watcher);
    // A reason is given exactly when there is no watcher.
    QCOMPARE(choice.whyNone.isEmpty(), !watcher.isEmpty());
}

QTEST_GUILESS_MAIN(TestIdleWatchersDBus)
#include "test_idlewatchers_dbus.moc"
