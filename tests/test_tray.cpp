// SPDX-License-Identifier: GPL-3.0-or-later
// SPDX-FileCopyrightText: 2026 The Tallywick developers

#include "MainWindowFixture.h"
#include "MessageBoxAnswerer.h"
#include "TestFiles.h"
#include "Waits.h"
#include "XTools.h"
#include "board/LocaleTexts.h"
#include "day/WorkingDay.h"
#include "windows/AppIcons.h"
#include "windows/MainWindow.h"
#include "windows/TrayIcon.h"

#include <QLineEdit>
#include <QPushButton>
#include <QSignalSpy>
#include <QSystemTrayIcon>
#include <QTemporaryDir>
#include <QTest>

#include <memory>

namespace {

QImage imageOf(const QIcon& icon)
{
    return icon.pixmap(32, 32).toImage().convertToFormat(QImage::Format_ARGB32);
}

qint64 ownPid()
{
    return QCoreApplication::applicationPid();
}

bool isMapped(const QWidget& window)
{
    return XTools::visibleWindows(QStringLiteral("^Tallywick$")).contains(window.winId());
}

void clickButton(MainWindow& form, const QString& name)
{
    auto* button = form.findChild<QPushButton*>(name);
    QVERIFY2(button, qPrintable(name));
    QTest::mouseClick(button, Qt::LeftButton);
}

} // namespace

// The tray icon on a real desktop tray (Xvfb with trayer): it embeds at start-up, Hide
// changes it and hides the window, and a real click on it brings the window back.
class TestTray : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase();
    void init();
    void cleanup();
    void iconEmbedsAtStartUp();
    void hideShowsIconAndTooltip_data();
    void hideShowsIconAndTooltip();
    void hideUnmapsWindowWhileItGoesOnTicking();
    void clickOnIconRestores_data();
    void clickOnIconRestores();
    void hideWritesTimersFile();
    void shownAgainAtOnceFinishesTimeEdits();
    void unloadRemovesIcon();

private:
    std::unique_ptr<MainWindowFixture> m_fixture;
    MainWindow* m_form = nullptr;
};

void TestTray::initTestCase()
{
    // The test command always provides a tray host; without one these cases mean nothing.
    QVERIFY2(XTools::onOwnDisplay(), XTools::NotOwnDisplay);
    QTRY_VERIFY2_WITH_TIMEOUT(QSystemTrayIcon::isSystemTrayAvailable(),
                              "no system tray on the test's display (trayer)", 5000);
    QVERIFY(imageOf(AppIcons::running()) != imageOf(AppIcons::stopped()));
}

// Every case starts the main window on a data directory of its own and waits until the
// tray host has embedded its icon; a case runs only when that worked.
void TestTray::init()
{
    m_fixture = std::make_unique<MainWindowFixture>();
    QVERIFY(m_fixture->isValid());
    m_form = &m_fixture->start();
    QTRY_VERIFY_WITH_TIMEOUT(XTools::embeddedIcons(ownPid()).size() == 1, Waits::OutcomeMs);
    QTRY_VERIFY_WITH_TIMEOUT(!m_form->trayIcon().systemTrayIcon().geometry().isEmpty(),
                             Waits::OutcomeMs);
    QTRY_VERIFY_WITH_TIMEOUT(isMapped(*m_form), Waits::OutcomeMs);
}

void TestTray::cleanup()
{
    m_form = nullptr;
    m_fixture.reset();
}

void TestTray::iconEmbedsAtStartUp()
{
    QSystemTrayIcon& icon = m_form->trayIcon().systemTrayIcon();
    QVERIFY(icon.isVisible());

    // Qt's idea of the icon's place is where the tray host put the icon window, inside the
    // host's panel at the top right of the screen. The host may still move or re-embed the
    // icon just after start-up.
    const auto placedByHost = [] {
        const QList<quint64> icons = XTools::embeddedIcons(ownPid());
        return icons.size() == 1 ? XTools::geometry(icons.constFirst()) : QRect();
    };
    QTRY_COMPARE_WITH_TIMEOUT(icon.geometry(), placedByHost(), Waits::OutcomeMs);
    const QRect placed = icon.geometry();
    QVERIFY2(placed.top() < 32 && placed.left() >= 1280 - 200,
             qPrintable(QStringLiteral("icon at %1,%2").arg(placed.x()).arg(placed.y())));

    QCOMPARE(imageOf(icon.icon()), imageOf(AppIcons::application()));
    QCOMPARE(icon.toolTip(), QStringLiteral("Tallywick - Stopped"));
}

void TestTray::hideShowsIconAndTooltip_data()
{
    QTest::addColumn<int>("timers");
    QTest::addColumn<QList<int>>("started");
    QTest::addColumn<QList<int>>("reset");
    QTest::addColumn<QString>("tooltip");
    QTest::addColumn<bool>("runningIcon");
    QTest::newRow("empty board") << 0 << QList<int>() << QList<int>() << "Tallywick - Stopped"
                                 << false;
    QTest::newRow("no timer running")
        << 2 << QList<int>() << QList<int>() << "Tallywick - Stopped" << false;
    QTest::newRow("two of three running")
        << 3 << QList<int>{0, 2} << QList<int>() << "Tallywick - 2 Running" << true;
    QTest::newRow("a timer reset while running still counts")
        << 2 << QList<int>{0, 1} << QList<int>{1} << "Tallywick - 2 Running" << true;
}

void TestTray::hideShowsIconAndTooltip()
{
    QFETCH(int, timers);
    QFETCH(QList<int>, started);
    QFETCH(QList<int>, reset);
    QFETCH(QString, tooltip);
    QFETCH(bool, runningIcon);
    for (int i = 0; i < timers; ++i)
        m_form->board().addTimer(QStringLiteral("Task %1").arg(i));
    for (int slot : started)
        m_form->board().toggleRun(slot);
    for (int slot : reset)
        m_form->board().resetTimer(slot);

    clickButton(*m_form, QStringLiteral("hideButton"));

    const QImage expected = imageOf(runningIcon ? AppIcons::running() : AppIcons::stopped());
    QSystemTrayIcon& icon = m_form->trayIcon().systemTrayIcon();
    QCOMPARE(imageOf(icon.icon()), expected);
    QCOMPARE(icon.toolTip(), tooltip);
    // Hide changes the icon in place: it stays in the tray.
    QVERIFY(icon.isVisible());
    QCOMPARE(XTools::embeddedIcons(ownPid()).size(), 1);
}

void TestTray::hideUnmapsWindowWhileItGoesOnTicking()
{
    const int slot = m_form->board().addTimer(QStringLiteral("Report"));
    m_form->board().toggleRun(slot);
    QVERIFY(isMapped(*m_form));

    clickButton(*m_form, QStringLiteral("hideButton"));
    QVERIFY(!m_form->isVisible());
    QTRY_VERIFY_WITH_TIMEOUT(!isMapped(*m_form), Waits::OutcomeMs);

    const QString before = m_form->board().slot(slot).seconds;
    QTRY_VERIFY_WITH_TIMEOUT(m_form->board().slot(slot).seconds != before, Waits::OutcomeMs);
    QVERIFY(m_form->board().slot(slot).ticking);
    QVERIFY(!m_form->isVisible());
}

void TestTray::clickOnIconRestores_data()
{
    QTest::addColumn<int>("button");
    QTest::newRow("left click") << 1;
    QTest::newRow("right click") << 3;
}

void TestTray::clickOnIconRestores()
{
    QFETCH(int, button);
    for (int i = 0; i < 3; ++i)
        m_form->board().addTimer(QStringLiteral("Task %1").arg(i));
    m_form->board().toggleRun(0);
    m_form->board().toggleRun(2);

    clickButton(*m_form, QStringLiteral("hideButton"));
    QTRY_VERIFY_WITH_TIMEOUT(!isMapped(*m_form), Waits::OutcomeMs);

    const QList<quint64> icons = XTools::embeddedIcons(ownPid());
    QCOMPARE(icons.size(), 1);
    const QRect iconPlace = XTools::geometry(icons.constFirst());
    QVERIFY(!iconPlace.isEmpty());
    // The window comes back when the button goes up, not while it is down.
    XTools::press(iconPlace.center(), button);
    QTest::qWait(300);
    QVERIFY(!m_form->isVisible());
    XTools::release(button);

    QTRY_VERIFY_WITH_TIMEOUT(m_form->isVisible(), Waits::OutcomeMs);
    QCOMPARE(m_form->windowState(), Qt::WindowNoState);
    QTRY_VERIFY_WITH_TIMEOUT(isMapped(*m_form), Waits::OutcomeMs);

    // With the window shown the icon still follows the board.
    m_form->board().toggleRun(0);
    QCOMPARE(m_form->trayIcon().systemTrayIcon().toolTip(),
             QStringLiteral("Tallywick - 1 Running"));
    m_form->board().toggleRun(2);
    QCOMPARE(m_form->board().runningCount(), 0);
    QCOMPARE(m_form->trayIcon().systemTrayIcon().toolTip(), QStringLiteral("Tallywick - Stopped"));
    QCOMPARE(imageOf(m_form->trayIcon().systemTrayIcon().icon()), imageOf(AppIcons::stopped()));
}

// Brought back from the tray before the desktop has told it that it lost the keyboard, the
// window still takes it: a time typed into a box there and left is recorded.
void TestTray::shownAgainAtOnceFinishesTimeEdits()
{
    const int slot = m_form->board().addTimer(QStringLiteral("Report"));
    m_form->activateWindow();
    QTRY_VERIFY_WITH_TIMEOUT(m_form->isActiveWindow(), Waits::OutcomeMs);

    // As --hide and --show from the command line, one right after the other.
    m_fixture->day().hide(WorkingDay::Asker::Nobody);
    m_fixture->day().show();
    QTRY_VERIFY_WITH_TIMEOUT(isMapped(*m_form), Waits::OutcomeMs);
    QTRY_VERIFY_WITH_TIMEOUT(m_form->isActiveWindow(), Waits::OutcomeMs);

    QSignalSpy corrected(&m_form->board(), &TimerBoard::timeCorrected);
    auto* box = m_form->findChild<QLineEdit*>(QStringLiteral("secondsBox_%1").arg(slot));
    QVERIFY(box);
    box->setFocus();
    QTRY_VERIFY_WITH_TIMEOUT(box->hasFocus(), Waits::OutcomeMs);
    box->selectAll();
    QTest::keyClicks(box, QStringLiteral("42"));
    QTest::keyClick(box, Qt::Key_Tab);
    QTRY_COMPARE_WITH_TIMEOUT(corrected.size(), 1, Waits::OutcomeMs);
    QCOMPARE(corrected.constFirst().at(0).toInt(), slot);
}

void TestTray::hideWritesTimersFile()
{
    QDateTime now(QDate(2011, 3, 14), QTime(9, 0, 0));
    m_form->board().setClock([&now] { return now; });
    m_form->board().addTimer(QStringLiteral("Running"));
    m_form->board().addTimer(QStringLiteral("Stopped"));
    m_form->board().toggleRun(0);
    m_form->board().toggleRun(1);
    now = now.addSecs(10 * 60);
    m_form->board().toggleRun(1);
    now = QDateTime(QDate(2011, 3, 14), QTime(10, 20, 30));

    clickButton(*m_form, QStringLiteral("hideButton"));

    const QString path = m_fixture->timersPath();
    const QByteArray atHide = TestFiles::read(path);
    const QList<QByteArray> lines = atHide.split('\n');
    QCOMPARE(lines.size(), 11); // ten lines, each ended by CR LF
    // The running slot carries the time of saving as its stop time; the slot itself
    // keeps its own.
    QVERIFY2(lines.at(0).endsWith("||09:00:00||10:20:30\r"), lines.at(0).constData());
    QVERIFY2(lines.at(1).endsWith("||09:00:00||09:10:00\r"), lines.at(1).constData());
    QCOMPARE(lines.at(2), QByteArray("||0||0||0||0||0||0||0\r"));
    QCOMPARE(m_form->board().slot(0).stopTime, QStringLiteral("0"));

    // A later close from the frame answered No does not save: the file stays as it was at Hide.
    m_form->day().show();
    QTRY_VERIFY_WITH_TIMEOUT(m_form->isVisible(), Waits::OutcomeMs);
    m_form->board().addTimer(QStringLiteral("After hiding"));
    MessageBoxAnswerer answerer(QMessageBox::No);
    m_form->close();
    answerer.answerOpenBoxes();
    QVERIFY(m_form->day().hasEnded());
    QCOMPARE(answerer.boxes().size(), 1);
    QCOMPARE(TestFiles::read(path), atHide);
}

void TestTray::unloadRemovesIcon()
{
    QVERIFY(m_form->trayIcon().systemTrayIcon().isVisible());

    MessageBoxAnswerer answerer(QMessageBox::No);
    QVERIFY(m_form->close());
    QVERIFY(m_form->day().hasEnded());
    QVERIFY(!m_form->trayIcon().systemTrayIcon().isVisible());
    QTRY_VERIFY_WITH_TIMEOUT(XTools::embeddedIcons(ownPid()).isEmpty(), Waits::OutcomeMs);
}

QTEST_MAIN(TestTray)
#include "test_tray.moc"
