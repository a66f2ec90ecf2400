/*
 * Exercises TrayIcon and its TrayRecord on plain QWidgets, then once through a whole MainWindow,
 * on a platform where Qt reports no system tray. The _data functions fill tables, and Qt Test runs
 * the matching test function once per row, so each row builds its own windows and tray. What a
 * tray host would deliver is supplied by hand: message numbers go straight into restore(), and
 * activated() is emitted from the test. Results are read back from the record, the
 * QSystemTrayIcon, the window state and, for the main window, the saved file.
 */
#include "TestFiles.h"
#include "windows/AppIcons.h"
#include "windows/MainWindow.h"
#include "windows/TrayIcon.h"

#include <QPushButton>
#include <QSystemTrayIcon>
#include <QTemporaryDir>
#include <QTest>

using TrayMod::TrayIcon;
using TrayMod::TrayRecord;

namespace {

// QIcon has no equality operator, so icons are compared as pixels. One size and one pixel format
// for both sides keep a difference in format from counting as a difference in picture.
QImage imageOf(const QIcon& icon)
{
    return icon.pixmap(32, 32).toImage().convertToFormat(QImage::Format_ARGB32);
}

} // namespace

// The tray record and the tray's reactions that need no tray host: the fixed record
// values, the tooltip field, which messages bring the window back, and Hide on a desktop
// without a tray.
class TestTrayRecord : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase();
    void fixedValuesHoldAfterEveryUse_data();
    void fixedValuesHoldAfterEveryUse();
    void tipFieldIsTextNulThenSpaces_data();
    void tipFieldIsTextNulThenSpaces();
    void hideSetsIconAndTooltip_data();
    void hideSetsIconAndTooltip();
    void onlyButtonReleasesRestore_data();
    void onlyButtonReleasesRestore();
    void trayActivationsMapToMessages_data();
    void trayActivationsMapToMessages();
    void hideWithoutTraySavesAndMinimises();

private:
    // A member, so the directory outlives all the cases; QTemporaryDir deletes it on destruction.
    QTemporaryDir m_config;
};

void TestTrayRecord::initTestCase()
{
    QVERIFY(m_config.isValid());
    // MainWindow keeps its options in the user's settings; keep them out of the real ones.
    qputenv("XDG_CONFIG_HOME", m_config.path().toLocal8Bit());
    // A failure in initTestCase makes Qt Test skip all the cases. With a tray present, Hide would
    // not minimise the window, which the last case relies on.
    QVERIFY2(!QSystemTrayIcon::isSystemTrayAvailable(),
             "these cases are about a desktop without a tray; run them offscreen");
}

void TestTrayRecord::fixedValuesHoldAfterEveryUse_data()
{
    // The keyword selects the call made after add(). "add" matches no branch in the test, so that
    // row checks the record straight after add().
    QTest::addColumn<QString>("use");
    QTest::newRow("after add at start-up") << "add";
    QTest::newRow("after Hide with none running") << "hide0";
    QTest::newRow("after Hide with three running") << "hide3";
    QTest::newRow("after a restoring click") << "restore";
    QTest::newRow("after remove at unload") << "remove";
}

void TestTrayRecord::fixedValuesHoldAfterEveryUse()
{
    QFETCH(QString, use);
    QWidget window;
    TrayIcon tray(&window);
    tray.add();
    if (use == QLatin1String("hide0"))
        tray.hideToTray(0);
    else if (use == QLatin1String("hide3"))
        tray.hideToTray(3);
    else if (use == QLatin1String("restore"))
        tray.restore(TrayIcon::LeftButtonUp);
    else if (use == QLatin1String("remove"))
        tray.remove();

    const TrayRecord& record = tray.record();
    QCOMPARE(record.recordSize, 88u);
    QCOMPARE(record.window, &window);
    QCOMPARE(record.iconId, 1u);
    QCOMPARE(record.flags, 7u);
    QCOMPARE(record.callbackMessage, 512u);
    // The cast gives both sides of QCOMPARE the same type.
    QCOMPARE(int(record.tip.size()), 64);
}

void TestTrayRecord::tipFieldIsTextNulThenSpaces_data()
{
    QTest::addColumn<QString>("text");
    // Holds only the text expected to survive; the test appends the NUL and the padding itself.
    QTest::addColumn<QByteArray>("kept");
    QTest::newRow("stopped tooltip") << "Tallywick - Stopped" << QByteArray("Tallywick - Stopped");
    QTest::newRow("running tooltip with two digits")
        << "Tallywick - 10 Running" << QByteArray("Tallywick - 10 Running");
    QTest::newRow("empty text is a NUL and 63 spaces") << "" << QByteArray();
    const QByteArray full(63, 'x');
    QTest::newRow("63 characters leave just the NUL") << QString::fromLatin1(full) << full;
    QTest::newRow("a longer text is cut to leave room for the NUL")
        << QString(70, u'y') << QByteArray(63, 'y');
}

void TestTrayRecord::tipFieldIsTextNulThenSpaces()
{
    QFETCH(QString, text);
    QFETCH(QByteArray, kept);
    TrayRecord record;
    // A previous, longer text must not show through the new one.
    record.setTip(QString(63, u'#'));
    record.setTip(text);

    QByteArray expected = kept + '\0';
    // Pads to the full 64 bytes: "Tallywick - Stopped" has 19 characters, so with the NUL it makes
    // 20 and 44 spaces follow. With 63 characters kept, no padding is left.
    expected += QByteArray(64 - expected.size(), ' ');
    // The explicit length matters: without it QByteArray would stop at the NUL and the padding
    // would go unchecked.
    QCOMPARE(QByteArray(record.tip.data(), int(record.tip.size())), expected);
    QCOMPARE(record.tipText(), QString::fromLatin1(kept));
}

void TestTrayRecord::hideSetsIconAndTooltip_data()
{
    QTest::addColumn<int>("running");
    QTest::addColumn<QString>("tooltip");
    QTest::addColumn<bool>("runningIcon");
    QTest::newRow("none running") << 0 << "Tallywick - Stopped" << false;
    QTest::newRow("one running") << 1 << "Tallywick - 1 Running" << true;
    QTest::newRow("two running") << 2 << "Tallywick - 2 Running" << true;
    QTest::newRow("all ten running") << 10 << "Tallywick - 10 Running" << true;
}

void TestTrayRecord::hideSetsIconAndTooltip()
{
    QFETCH(int, running);
    QFETCH(QString, tooltip);
    QFETCH(bool, runningIcon);
    // The three icons must differ pairwise, or the comparisons below could pass with the wrong
    // icon set.
    QVERIFY(imageOf(AppIcons::running()) != imageOf(AppIcons::stopped()));
    QVERIFY(imageOf(AppIcons::application()) != imageOf(AppIcons::stopped()));
    QVERIFY(imageOf(AppIcons::application()) != imageOf(AppIcons::running()));

    QWidget window;
    TrayIcon tray(&window);
    tray.add();
    QCOMPARE(imageOf(tray.record().icon), imageOf(AppIcons::application()));
    QCOMPARE(tray.record().tipText(), QStringLiteral("Tallywick - Stopped"));

    window.show();
    tray.hideToTray(running);
    const QImage expected = imageOf(runningIcon ? AppIcons::running() : AppIcons::stopped());
    QCOMPARE(imageOf(tray.record().icon), expected);
    // The record and the QSystemTrayIcon hold the icon and tooltip separately, so both are checked
    // to catch one being updated without the other.
    QCOMPARE(imageOf(tray.systemTrayIcon().icon()), expected);
    QCOMPARE(tray.record().tipText(), tooltip);
    QCOMPARE(tray.systemTrayIcon().toolTip(), tooltip);
}

void TestTrayRecord::onlyButtonReleasesRestore_data()
{
    QTest::addColumn<int>("message");
    QTest::addColumn<bool>("restores");
    QTest::newRow("left button up") << 514 << true;
    QTest::newRow("right button up") << 517 << true;
    QTest::newRow("mouse move") << 512 << false;
    QTest::newRow("left button down") << 513 << false;
    QTest::newRow("left double click") << 515 << false;
    QTest::newRow("right button down") << 516 << false;
    QTest::newRow("middle button up") << 520 << false;
    QTest::newRow("no message") << 0 << false;
}

void TestTrayRecord::onlyButtonReleasesRestore()
{
    QFETCH(int, message);
    QFETCH(bool, restores);

    // Hidden and minimised windows need separate checks: a minimised one still counts as visible
    // in Qt, so only its window state shows whether it was restored.
    QWidget hidden;
    TrayIcon forHidden(&hidden);
    forHidden.add();
    hidden.show();
    hidden.hide();
    forHidden.restore(message);
    QCOMPARE(hidden.isVisible(), restores);
    if (restores)
        QCOMPARE(hidden.windowState() & Qt::WindowMinimized, Qt::WindowNoState);

    QWidget minimised;
    TrayIcon forMinimised(&minimised);
    forMinimised.add();
    minimised.showMinimized();
    forMinimised.restore(message);
    QCOMPARE(bool(minimised.windowState() & Qt::WindowMinimized), !restores);

    // Restoring leaves what the last Hide set.
    QCOMPARE(forHidden.record().tipText(), QStringLiteral("Tallywick - Stopped"));
    // No hideToTray() ran here, so the expected icon and tooltip are those that add() set.
    QCOMPARE(imageOf(forHidden.record().icon), imageOf(AppIcons::application()));
}

void TestTrayRecord::trayActivationsMapToMessages_data()
{
    QTest::addColumn<QSystemTrayIcon::ActivationReason>("reason");
    QTest::addColumn<bool>("restores");
    QTest::newRow("left click") << QSystemTrayIcon::Trigger << true;
    QTest::newRow("right click") << QSystemTrayIcon::Context << true;
    QTest::newRow("double click alone") << QSystemTrayIcon::DoubleClick << false;
    QTest::newRow("middle click") << QSystemTrayIcon::MiddleClick << false;
    QTest::newRow("unknown") << QSystemTrayIcon::Unknown << false;
}

void TestTrayRecord::trayActivationsMapToMessages()
{
    QFETCH(QSystemTrayIcon::ActivationReason, reason);
    QFETCH(bool, restores);
    QWidget window;
    TrayIcon tray(&window);
    tray.add();
    window.show();
    window.hide();

    // No event loop runs before the check, so the window has to be shown within the emit itself.
    emit tray.systemTrayIcon().activated(reason);
    QCOMPARE(window.isVisible(), restores);
}

void TestTrayRecord::hideWithoutTraySavesAndMinimises()
{
    QTemporaryDir dir;
    QVERIFY(dir.isValid());
    // The clock lambda holds a reference to this variable, so it is declared before the form and
    // outlives it.
    QDateTime now(QDate(2011, 3, 14), QTime(9, 0, 0));
    MainWindow form(dir.path());
    form.board().setClock([&now] { return now; });
    form.startUp();
    QVERIFY(form.isVisible());
    const int slot = form.board().addTimer(QStringLiteral("Report"));
    form.board().toggleRun(slot);
    // Moves the clock on by 3930 seconds, from 09:00:00 to 10:05:30, after toggleRun() has taken
    // the start time.
    now = now.addSecs(3600 + 5 * 60 + 30);

    auto* hide = form.findChild<QPushButton*>(QStringLiteral("hideButton"));
    QVERIFY(hide);
    QTest::mouseClick(hide, Qt::LeftButton);

    QVERIFY(form.windowState() & Qt::WindowMinimized);
    QVERIFY(form.isVisible());
    QCOMPARE(form.trayIcon().record().tipText(), QStringLiteral("Tallywick - 1 Running"));
    const QByteArray saved = TestFiles::read(dir.filePath(QStringLiteral("Tallywick.txt")));
    // The timer is still running, so the last field is the time of saving, not of a stop. Only the
    // start of the file is compared, as the other slots follow.
    QVERIFY(saved.startsWith("Report||0||0||0||0||14 Mar 2011||09:00:00||10:05:30\r\n"));

    // The minimised window comes back like a hidden one.
    form.trayIcon().restore(TrayIcon::RightButtonUp);
    QCOMPARE(form.windowState() & Qt::WindowMinimized, Qt::WindowNoState);
}

// Supplies main() with the QApplication that widgets need. The moc include after it is required
// because the Q_OBJECT class is defined in a .cpp file.
QTEST_MAIN(TestTrayRecord)
#include "test_trayrecord.moc"
