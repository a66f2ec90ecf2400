// SPDX-License-Identifier: GPL-3.0-or-later
// SPDX-FileCopyrightText: 2026 The Tallywick developers

#include "CommandRun.h"
#include "ProgramProcess.h"
#include "Waits.h"
#include "XTools.h"

#include <QDeadlineTimer>
#include <QFile>
#include <QImage>
#include <QProcess>
#include <QTemporaryDir>
#include <QTest>

#include <memory>

using namespace ProgramProcess;

namespace {

// The Save-As window's client area in pixels, and its Close button's centre.
const QSize SaveAsSize = Layout::SaveAs::window.pixels().size();
const QPoint SaveAsCloseButton = Layout::SaveAs::closeButton.place.pixelCentre();

quint64 saveAsWindow(qint64 pid)
{
    return ProgramProcess::shownWindow(pid, QStringLiteral("^Save As$"), SaveAsSize);
}

// What the tray shows in an icon's window: the running icon has a green dial, the stopped
// one a red dial (both in a white frame).
enum class IconLook
{
    Running,
    Stopped,
    Neither,
};

IconLook lookOf(quint64 window)
{
    QProcess import;
    import.start(QStringLiteral("import"),
                 {QStringLiteral("-window"), QString::number(window), QStringLiteral("png:-")});
    if (!import.waitForFinished(Waits::OutcomeMs))
        return IconLook::Neither;
    const QImage image = QImage::fromData(import.readAllStandardOutput(), "PNG");
    int green = 0;
    int red = 0;
    for (int y = 0; y < image.height(); ++y) {
        for (int x = 0; x < image.width(); ++x) {
            const QColor c = image.pixelColor(x, y);
            green += c.green() > c.red() + 60 && c.green() > c.blue() + 60;
            red += c.red() > c.green() + 60 && c.red() > c.blue() + 60;
        }
    }
    if (green > 10 && red == 0)
        return IconLook::Running;
    if (red > 10 && green == 0)
        return IconLook::Stopped;
    return IconLook::Neither;
}

} // namespace

// The real program on a display with a tray: hidden to the tray it keeps running, even
// when its last shown window closes, and it ends by itself once the main window closes.
class TestTrayProgram : public QObject
{
    Q_OBJECT

private slots:
    void init();
    void cleanup();
    void hiddenWindowKeepsProgramRunning();
    void programEndsWhenSaveAsClosesAfterMainWindow();
    void trayFollowsTheCommandLine();

private:
    QProcess* startProgram();
    bool command(const QStringList& arguments);

    QTemporaryDir m_home;
    std::unique_ptr<QTemporaryDir> m_programDir;
    QList<QProcess*> m_processes;
};

void TestTrayProgram::init()
{
    QVERIFY(m_home.isValid());
    QVERIFY2(XTools::onOwnDisplay(), XTools::NotOwnDisplay);
    QTRY_VERIFY2_WITH_TIMEOUT(!XTools::run(QStringLiteral("xdotool"),
                                           {QStringLiteral("search"), QStringLiteral("--classname"),
                                            QStringLiteral("^panel$")})
                                   .isEmpty(),
                              "no tray host (trayer) on the test's display", 5000);
    m_programDir = std::make_unique<QTemporaryDir>();
    QVERIFY(m_programDir->isValid());
}

void TestTrayProgram::cleanup()
{
    ProgramProcess::killAll(m_processes);
    m_programDir.reset();
}

// Starts a copy of the program from the case's own directory and waits until its window is
// shown and its icon is in the tray.
QProcess* TestTrayProgram::startProgram()
{
    const QString copy =
        ProgramProcess::installCopy(QStringLiteral(TALLYWICK_EXECUTABLE), m_programDir->path());
    if (copy.isEmpty())
        return nullptr;
    auto* process = new QProcess;
    m_processes << process;
    process->setProcessEnvironment(ProgramProcess::environment(m_home.path()));
    process->setProcessChannelMode(QProcess::ForwardedErrorChannel);
    process->start(copy, {});
    if (!process->waitForStarted(Waits::OutcomeMs))
        return nullptr;
    QDeadlineTimer deadline(Waits::OutcomeMs);
    while (!deadline.hasExpired() && (mainWindow(process->processId()) == 0 ||
                                      XTools::embeddedIcons(process->processId()).size() != 1))
        QTest::qWait(20);
    return process;
}

void TestTrayProgram::hiddenWindowKeepsProgramRunning()
{
    QProcess* program = startProgram();
    QVERIFY(program);
    const qint64 pid = program->processId();
    const quint64 main = mainWindow(pid);
    QVERIFY2(main != 0, "the main window did not show");
    QCOMPARE(XTools::embeddedIcons(pid).size(), 1);
    const QPoint mainAt = XTools::geometry(main).topLeft();
    // Centred on the 1280 x 800 screen.
    QCOMPARE(mainAt, QPoint((1280 - 668) / 2, (800 - 444) / 2));

    // 1. Save Timers As... opens the Save-As window, centred on the screen.
    QVERIFY2(XTools::clickUntil(
                 mainAt + SaveTimersAsButton, 1, [pid] { return saveAsWindow(pid) != 0; }, 3000),
             "the Save-As window did not open");
    QCOMPARE(XTools::visibleWindows(QStringLiteral("^Save As$"), pid).size(), 1);
    const quint64 saveAs = saveAsWindow(pid);
    const QPoint saveAsAt = XTools::geometry(saveAs).topLeft();
    QCOMPARE(saveAsAt, QPoint((1280 - 250) / 2, (800 - 173) / 2));

    // 2. Hide: the main window goes, the Save-As window stays.
    QVERIFY2(XTools::clickUntil(mainAt + HideButton, 1, [pid] { return mainWindow(pid) == 0; }),
             "Hide did not hide the main window");
    QVERIFY(saveAsWindow(pid) != 0);
    QVERIFY(QFile::exists(m_programDir->filePath(QStringLiteral("Tallywick.txt"))));

    // 3. Closing the Save-As window leaves no window shown, and the program goes on.
    QVERIFY2(XTools::clickUntil(saveAsAt + SaveAsCloseButton, 1,
                                [pid] { return saveAsWindow(pid) == 0; }),
             "the Save-As window did not close");
    QTest::qWait(1000);
    QCOMPARE(program->state(), QProcess::Running);
    QCOMPARE(XTools::embeddedIcons(pid).size(), 1);

    // 4. A click on the tray icon brings the main window back where it was.
    const QList<quint64> icons = XTools::embeddedIcons(pid);
    QCOMPARE(icons.size(), 1);
    const QPoint iconCentre = XTools::geometry(icons.constFirst()).center();
    QVERIFY2(XTools::clickUntil(iconCentre, 1, [pid] { return mainWindow(pid) != 0; }),
             "the tray icon did not restore the window");
    QCOMPARE(XTools::geometry(mainWindow(pid)).topLeft(), mainAt);

    // 5. Close ends the program by itself.
    QVERIFY2(
        XTools::clickUntil(mainAt + MainCloseButton, 1, [pid] { return mainWindow(pid) == 0; }),
        "Close did not close the main window");
    QVERIFY2(program->waitForFinished(Waits::OutcomeMs), "the program did not end after Close");
    QCOMPARE(program->exitStatus(), QProcess::NormalExit);
    QCOMPARE(program->exitCode(), 0);
}

void TestTrayProgram::programEndsWhenSaveAsClosesAfterMainWindow()
{
    QProcess* program = startProgram();
    QVERIFY(program);
    const qint64 pid = program->processId();
    const quint64 main = mainWindow(pid);
    QVERIFY2(main != 0, "the main window did not show");
    const QPoint mainAt = XTools::geometry(main).topLeft();

    QVERIFY2(XTools::clickUntil(
                 mainAt + SaveTimersAsButton, 1, [pid] { return saveAsWindow(pid) != 0; }, 3000),
             "the Save-As window did not open");
    const QPoint saveAsAt = XTools::geometry(saveAsWindow(pid)).topLeft();

    // Closing the main window removes the tray icon but leaves the Save-As window open,
    // and the program waits for it.
    QVERIFY2(
        XTools::clickUntil(mainAt + MainCloseButton, 1, [pid] { return mainWindow(pid) == 0; }),
        "Close did not close the main window");
    QTRY_VERIFY_WITH_TIMEOUT(XTools::embeddedIcons(pid).isEmpty(), Waits::OutcomeMs);
    QTest::qWait(1000);
    QCOMPARE(program->state(), QProcess::Running);
    QVERIFY(saveAsWindow(pid) != 0);

    QVERIFY2(XTools::clickUntil(saveAsAt + SaveAsCloseButton, 1,
                                [program] { return program->state() == QProcess::NotRunning; }),
             "the program did not end when its last window closed");
    QCOMPARE(program->exitStatus(), QProcess::NormalExit);
    QCOMPARE(program->exitCode(), 0);
}

bool TestTrayProgram::command(const QStringList& arguments)
{
    const CommandRun::Result result =
        CommandRun::run(m_programDir->filePath(QStringLiteral("tallywick")), arguments,
                        ProgramProcess::environment(m_home.path()));
    if (!result.finished || result.exitCode != 0)
        qWarning("tallywick %s: exit %d, %s", qPrintable(arguments.join(u' ')), result.exitCode,
                 result.err.constData());
    return result.finished && result.exitCode == 0;
}

// Hidden or shown, the tray icon follows a timer started or stopped from the command line
// within a second.
void TestTrayProgram::trayFollowsTheCommandLine()
{
    QProcess* program = startProgram();
    QVERIFY(program);
    const qint64 pid = program->processId();
    QVERIFY2(mainWindow(pid) != 0, "the main window did not show");

    QVERIFY(command({QStringLiteral("--hide")}));
    QTRY_COMPARE_WITH_TIMEOUT(mainWindow(pid), quint64(0), Waits::OutcomeMs);
    const auto icon = [pid] {
        const QList<quint64> icons = XTools::embeddedIcons(pid);
        return icons.size() == 1 ? lookOf(icons.constFirst()) : IconLook::Neither;
    };
    QTRY_COMPARE_WITH_TIMEOUT(icon(), IconLook::Stopped, Waits::OutcomeMs);

    QVERIFY(command({QStringLiteral("--start"), QStringLiteral("Report")}));
    QTRY_COMPARE_WITH_TIMEOUT(icon(), IconLook::Running, Waits::OutcomeMs);
    QVERIFY(command({QStringLiteral("--stop"), QStringLiteral("Report")}));
    QTRY_COMPARE_WITH_TIMEOUT(icon(), IconLook::Stopped, Waits::OutcomeMs);

    QVERIFY(command({QStringLiteral("--show")}));
    QTRY_VERIFY_WITH_TIMEOUT(mainWindow(pid) != 0, Waits::OutcomeMs);
    QVERIFY(command({QStringLiteral("--start"), QStringLiteral("Report")}));
    QTRY_COMPARE_WITH_TIMEOUT(icon(), IconLook::Running, Waits::OutcomeMs);

    QVERIFY(command({QStringLiteral("--quit")}));
    QVERIFY2(program->waitForFinished(Waits::OutcomeMs), "the program did not end after --quit");
}

QTEST_GUILESS_MAIN(TestTrayProgram)
#include "test_tray_program.moc"
