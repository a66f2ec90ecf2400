// SPDX-License-Identifier: GPL-3.0-or-later
// SPDX-FileCopyrightText: 2026 The Tallywick developers

#include "MainWindowFixture.h"
#include "TestFiles.h"
#include "windows/AppIcons.h"
#include "windows/MainWindow.h"
#include "windows/TrayIcon.h"

#include <QPushButton>
#include <QSignalSpy>
#include <QSystemTrayIcon>
#include <QTemporaryDir>
#include <QTest>

namespace {

QImage imageOf(const QIcon& icon)
{
    return icon.pixmap(32, 32).toImage().convertToFormat(QImage::Format_ARGB32);
}

} // namespace

// The tray icon's reactions that need no tray host: its icon and tooltip, which clicks ask
// for the window back and when, and Hide on a desktop without a tray.
class TestTrayIcon : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase();
    void showsIconAndTooltip_data();
    void showsIconAndTooltip();
    void activationsRequestRestore_data();
    void activationsRequestRestore();
    void clickRestoresOnRelease_data();
    void clickRestoresOnRelease();
    void hideWithoutTraySavesAndMinimises();
};

void TestTrayIcon::initTestCase()
{
    QVERIFY2(!QSystemTrayIcon::isSystemTrayAvailable(),
             "these cases are about a desktop without a tray; run them offscreen");
}

void TestTrayIcon::showsIconAndTooltip_data()
{
    QTest::addColumn<int>("running");
    QTest::addColumn<QString>("tooltip");
    QTest::addColumn<bool>("runningIcon");
    QTest::newRow("none running") << 0 << "Tallywick - Stopped" << false;
    QTest::newRow("one running") << 1 << "Tallywick - 1 Running" << true;
    QTest::newRow("two running") << 2 << "Tallywick - 2 Running" << true;
    QTest::newRow("all ten running") << 10 << "Tallywick - 10 Running" << true;
}

void TestTrayIcon::showsIconAndTooltip()
{
    QFETCH(int, running);
    QFETCH(QString, tooltip);
    QFETCH(bool, runningIcon);
    QVERIFY(imageOf(AppIcons::running()) != imageOf(AppIcons::stopped()));
    QVERIFY(imageOf(AppIcons::application()) != imageOf(AppIcons::stopped()));
    QVERIFY(imageOf(AppIcons::application()) != imageOf(AppIcons::running()));

    TrayIcon tray;
    tray.showAtStartUp();
    QCOMPARE(imageOf(tray.systemTrayIcon().icon()), imageOf(AppIcons::application()));
    QCOMPARE(tray.systemTrayIcon().toolTip(), QStringLiteral("Tallywick - Stopped"));

    // A longer tooltip before must not show through a shorter one.
    tray.showRunningCount(10);
    tray.showRunningCount(running);
    const QImage expected = imageOf(runningIcon ? AppIcons::running() : AppIcons::stopped());
    QCOMPARE(imageOf(tray.systemTrayIcon().icon()), expected);
    QCOMPARE(tray.systemTrayIcon().toolTip(), tooltip);
    QVERIFY(tray.systemTrayIcon().isVisible());

    tray.remove();
    QVERIFY(!tray.systemTrayIcon().isVisible());
}

void TestTrayIcon::activationsRequestRestore_data()
{
    QTest::addColumn<QSystemTrayIcon::ActivationReason>("reason");
    QTest::addColumn<bool>("restores");
    QTest::newRow("left click") << QSystemTrayIcon::Trigger << true;
    QTest::newRow("right click") << QSystemTrayIcon::Context << true;
    QTest::newRow("double click alone") << QSystemTrayIcon::DoubleClick << false;
    QTest::newRow("middle click") << QSystemTrayIcon::MiddleClick << false;
    QTest::newRow("unknown") << QSystemTrayIcon::Unknown << false;
}

// A tray that reports whole clicks (no button is down when it tells): restore at once.
void TestTrayIcon::activationsRequestRestore()
{
    QFETCH(QSystemTrayIcon::ActivationReason, reason);
    QFETCH(bool, restores);
    TrayIcon tray;
    tray.showAtStartUp();
    QSignalSpy restoreRequests(&tray, &TrayIcon::restoreRequested);

    emit tray.systemTrayIcon().activated(reason);
    QCOMPARE(restoreRequests.count(), restores ? 1 : 0);
    // Asking for the window leaves what the tray shows.
    QCOMPARE(tray.systemTrayIcon().toolTip(), QStringLiteral("Tallywick - Stopped"));
    QCOMPARE(imageOf(tray.systemTrayIcon().icon()), imageOf(AppIcons::application()));
}

void TestTrayIcon::clickRestoresOnRelease_data()
{
    QTest::addColumn<Qt::MouseButton>("button");
    QTest::addColumn<QSystemTrayIcon::ActivationReason>("reason");
    QTest::newRow("left click") << Qt::LeftButton << QSystemTrayIcon::Trigger;
    QTest::newRow("right click") << Qt::RightButton << QSystemTrayIcon::Context;
}

// An X tray reports a click as the button goes down: the request waits for the release.
void TestTrayIcon::clickRestoresOnRelease()
{
    QFETCH(Qt::MouseButton, button);
    QFETCH(QSystemTrayIcon::ActivationReason, reason);
    QWidget pressed;
    pressed.resize(40, 40);
    pressed.show();
    QVERIFY(QTest::qWaitForWindowExposed(&pressed));
    TrayIcon tray;
    tray.showAtStartUp();
    QSignalSpy restoreRequests(&tray, &TrayIcon::restoreRequested);

    QTest::mousePress(&pressed, button);
    QVERIFY(QGuiApplication::mouseButtons() & button);
    emit tray.systemTrayIcon().activated(reason);
    // A second activation during the same press asks only once.
    emit tray.systemTrayIcon().activated(reason);
    QCOMPARE(restoreRequests.count(), 0);

    QTest::mouseRelease(&pressed, button);
    QCOMPARE(restoreRequests.count(), 1);

    // Later releases without an activation ask for nothing.
    QTest::mouseClick(&pressed, button);
    QCOMPARE(restoreRequests.count(), 1);
}

void TestTrayIcon::hideWithoutTraySavesAndMinimises()
{
    MainWindowFixture w;
    QVERIFY(w.isValid());
    MainWindow& form = w.start();
    QVERIFY(form.isVisible());
    const int slot = form.board().addTimer(QStringLiteral("Report"));
    form.board().toggleRun(slot);
    w.setTime(QTime(10, 5, 30));

    auto* hide = form.findChild<QPushButton*>(QStringLiteral("hideButton"));
    QVERIFY(hide);
    QTest::mouseClick(hide, Qt::LeftButton);

    QVERIFY(form.windowState() & Qt::WindowMinimized);
    QVERIFY(form.isVisible());
    QCOMPARE(form.trayIcon().systemTrayIcon().toolTip(), QStringLiteral("Tallywick - 1 Running"));
    const QByteArray saved = TestFiles::read(w.timersPath());
    QVERIFY(saved.startsWith("Report||0||0||0||0||14 Mar 2011||09:00:00||10:05:30\r\n"));

    // The minimised window comes back like a hidden one.
    emit form.trayIcon().systemTrayIcon().activated(QSystemTrayIcon::Context);
    QCOMPARE(form.windowState() & Qt::WindowMinimized, Qt::WindowNoState);
}

QTEST_MAIN(TestTrayIcon)
#include "test_trayicon.moc"
