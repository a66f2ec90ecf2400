// SPDX-License-Identifier: GPL-3.0-or-later
// SPDX-FileCopyrightText: 2026 The Tallywick developers

#include "MainWindowFixture.h"
#include "MessageBoxAnswerer.h"
#include "TestFiles.h"
#include "TimersLines.h"
#include "Waits.h"
#include "board/LocaleTexts.h"
#include "board/TimerBoard.h"
#include "storage/TimersFile.h"
#include "windows/MainWindow.h"
#include "windows/NotesWindow.h"
#include "windows/SaveAsWindow.h"

#include <QCheckBox>
#include <QDir>
#include <QFile>
#include <QFileSystemModel>
#include <QImage>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPointer>
#include <QPrinter>
#include <QPrinterInfo>
#include <QProcess>
#include <QPushButton>
#include <QRegularExpression>
#include <QSet>
#include <QSettings>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <QTest>
#include <QTimer>

#include <memory>

#if defined(__SANITIZE_ADDRESS__)
// Fill freed memory: a window that still reads the main window after it is gone then
// reads garbage and fails, also where the read happens inside Qt, which is not
// instrumented.
extern "C" const char* __asan_default_options()
{
    // The option is 0 by default, which leaves freed bytes as they were. With 65536, up to the
    // first 64 KiB of a freed block are overwritten. The sanitizer runtime calls this function at
    // start-up, and ASAN_OPTIONS in the environment can still override it.
    return "max_free_fill_size=65536";
}
#endif

using namespace TimersLines;

namespace {

// Failure text for QVERIFY2 when the fixture finds no tick timer for a row.
const char* const NoTickTimer = "the row's QTimer tickTimer_<i> is not a child of the window";

// Save Timers As... clicked: the Save-As window it opened, or null.
QPointer<SaveAsWindow> openSaveAs(MainWindow& form)
{
    auto* saveAsButton = form.findChild<QPushButton*>(QStringLiteral("saveAsButton"));
    if (!saveAsButton)
        return nullptr;
    saveAsButton->click();
    for (QWidget* window : QApplication::topLevelWidgets()) {
        if (auto* found = qobject_cast<SaveAsWindow*>(window))
            return found;
    }
    return nullptr;
}

} // namespace

// The command bar and the unload: Save Timers, Close, a close from the frame, a failed
// save, and the Save-As window they open.
class TestMainWindowCommands : public QObject
{
    Q_OBJECT

private slots:
    void closeBoxAsksWhenUnsaved_data();
    void closeBoxAsksWhenUnsaved();
    void closeButtonSavesThenCloses();
    void failedSaveTimersIsReported();
    void failedSaveOnClose_data();
    void failedSaveOnClose();
    void windowsOffScreenWaitForFirstUse();
    void oneSaveAsWindowAtATime();
    void saveAsOutlivesMainWindow();
    void fileSavedBoxLeavesBoardRunning();
};

// The close box: with nothing unsaved it closes at once; otherwise Yes is the Close button,
// No ends without writing the timers file (the options are written), Cancel stays. On Yes
// and No the recovery file goes: the person chose.
void TestMainWindowCommands::closeBoxAsksWhenUnsaved_data()
{
    QTest::addColumn<bool>("unsaved");
    QTest::addColumn<QMessageBox::StandardButton>("answer");
    QTest::addColumn<bool>("timersSaved");
    QTest::addColumn<bool>("closes");
    // NoButton is a filler here: this row expects no box at all, so the answer is not used.
    QTest::newRow("nothing unsaved closes without a question")
        << false << QMessageBox::NoButton << false << true;
    QTest::newRow("Yes saves and closes") << true << QMessageBox::Yes << true << true;
    QTest::newRow("No closes without saving the timers")
        << true << QMessageBox::No << false << true;
    QTest::newRow("Cancel stays") << true << QMessageBox::Cancel << false << false;
}

void TestMainWindowCommands::closeBoxAsksWhenUnsaved()
{
    QFETCH(bool, unsaved);
    QFETCH(QMessageBox::StandardButton, answer);
    QFETCH(bool, timersSaved);
    QFETCH(bool, closes);
    MainWindowFixture w;
    QVERIFY(w.isValid());
    const QByteArray saved = withLineEnds(tenLines({timerLine(QStringLiteral("Saved"))}));
    QVERIFY(TestFiles::write(w.timersPath(), saved));
    MainWindow& form = w.start();
    QTest::mouseClick(w.find<QCheckBox>(Layout::Main::askToResetNoteBox), Qt::LeftButton);
    const QString recovery = QDir(w.dir()).filePath(QStringLiteral(".Tallywick.recovery"));
    if (unsaved) {
        w.addByButton(QStringLiteral("Unsaved"));
        QVERIFY(QFile::exists(recovery));
    }
    QCOMPARE(form.day().hasUnsavedChanges(), unsaved);

    MessageBoxAnswerer answerer(answer);
    // A question is answered after the close box has returned.
    const bool closedAtOnce = form.close();
    QCOMPARE(closedAtOnce, closes && !unsaved);
    answerer.answerOpenBoxes();
    QCOMPARE(answerer.boxes().size(), unsaved ? 1 : 0);
    if (unsaved) {
        const MessageBoxAnswerer::Box& box = answerer.boxes().first();
        QCOMPARE(box.text, QStringLiteral("Save the timers before closing?"));
        QCOMPARE(box.buttons, QMessageBox::Yes | QMessageBox::No | QMessageBox::Cancel);
        QCOMPARE(box.defaultButton, QMessageBox::Yes);
    }
    QCOMPARE(form.day().hasEnded(), closes);
    QCOMPARE(form.isVisible(), !closes);
    QCOMPARE(form.trayIcon().systemTrayIcon().isVisible(), !closes);
    QCOMPARE(TestFiles::read(w.timersPath()).contains("Unsaved||"), timersSaved);
    QCOMPARE(QFile::exists(recovery), unsaved && !closes);
    const QString askFirst = w.settings().value(QStringLiteral("AskFirst")).toString();
    QCOMPARE(askFirst, closes ? QStringLiteral("1") : QString());
}

// A timer that is still running when Close saves gets the current time as its stop time in the
// file, and the next start shows it as stopped.
void TestMainWindowCommands::closeButtonSavesThenCloses()
{
    MainWindowFixture w;
    QVERIFY(w.isValid());
    MainWindow& form = w.start();
    w.addByButton(QStringLiteral("Report"));
    w.addByButton(QStringLiteral("Email"));
    QTest::mouseClick(w.row(0).run, Qt::LeftButton);
    QTest::mouseClick(w.find<QCheckBox>(Layout::Main::autoResetBox), Qt::LeftButton);
    // The clock moves while the first row runs, so its stop time (9:45) differs from its start
    // time (9:00) and a mix-up of the two would show.
    w.setTime(QTime(9, 45, 0));

    QTest::mouseClick(w.find<QPushButton>(Layout::Main::closeButton), Qt::LeftButton);
    QVERIFY(form.day().hasEnded());
    QVERIFY(!form.isVisible());
    QVERIFY(!form.trayIcon().systemTrayIcon().isVisible());

    const QString date = shortDateText(w.now());
    const QString started = timeOfDayText(QDateTime(w.now().date(), QTime(9, 0, 0)));
    // Report was started, so its line ends in 9:00 and 9:45. Email never ran, so both of its times
    // are "0".
    const QStringList expected = tenLines({
        QStringList{"Report", "0", "0", "0", "0", date, started, timeOfDayText(w.now())}.join(
            QStringLiteral("||")),
        QStringList{"Email", "0", "0", "0", "0", date, "0", "0"}.join(QStringLiteral("||")),
    });
    QCOMPARE(fileLines(w.timersPath()), expected);
    // Saving a running timer does not stop it on the board.
    QCOMPARE(form.board().slot(0).stopTime, QStringLiteral("0"));
    // Closing writes both options, the one that was clicked and the one left alone, which is
    // stored as "0".
    QCOMPARE(w.settings().value(QStringLiteral("AutoReset")).toString(), QStringLiteral("1"));
    QCOMPARE(w.settings().value(QStringLiteral("AskFirst")).toString(), QStringLiteral("0"));

    // A second start on the same fixture reads back what Close wrote. Two timers give a last index
    // of 1, and the row widgets are fetched again because they belong to the new window.
    MainWindow& next = w.start();
    QCOMPARE(next.board().lastIndex(), 1);
    Row row = w.row(0);
    QCOMPARE(row.title->toPlainText(), QStringLiteral("Report"));
    QCOMPARE(row.status->text(), QStringLiteral("Disenabled"));
    QCOMPARE(row.run->text(), QStringLiteral("Start Timer"));
    QCOMPARE(row.stopTime->text(), timeOfDayText(QDateTime(w.now().date(), QTime(9, 45, 0))));
    QTimer* timer = w.tickTimer(0);
    QVERIFY2(timer, NoTickTimer);
    QVERIFY(!timer->isActive());
    QVERIFY(w.find<QCheckBox>(Layout::Main::autoResetBox)->isChecked());
}

void TestMainWindowCommands::failedSaveTimersIsReported()
{
    MainWindowFixture w;
    QVERIFY(w.isValid());
    MainWindow& form = w.start();
    w.addByButton(QStringLiteral("Report"));
    // A directory where the timers file belongs: the new file cannot replace it.
    QVERIFY(QDir(w.dir()).mkdir(QStringLiteral("Tallywick.txt")));
    TimersFile probe(w.dir());
    QVERIFY(!probe.save(form.board()));
    const QString reason = probe.errorString();
    QVERIFY(!reason.isEmpty());

    MessageBoxAnswerer answerer(QMessageBox::Ok);
    QTest::mouseClick(w.find<QPushButton>(Layout::Main::saveButton), Qt::LeftButton);
    answerer.answerOpenBoxes();
    QCOMPARE(answerer.boxes().size(), 1);
    const MessageBoxAnswerer::Box& box = answerer.boxes().first();
    QCOMPARE(box.title, QStringLiteral("Tallywick"));
    QCOMPARE(box.icon, QMessageBox::Warning);
    QVERIFY2(box.text.contains(w.timersPath()), qPrintable(box.text));
    QVERIFY2(box.text.contains(reason), qPrintable(box.text));
    QVERIFY(form.isVisible());
    QVERIFY(!form.day().hasEnded());
    QCOMPARE(form.board().slot(0).title, QStringLiteral("Report"));

    // Once the way is clear again, Save Timers saves without a word.
    QVERIFY(QDir(w.dir()).rmdir(QStringLiteral("Tallywick.txt")));
    QTest::mouseClick(w.find<QPushButton>(Layout::Main::saveButton), Qt::LeftButton);
    QCOMPARE(answerer.boxes().size(), 1);
    QCOMPARE(fileLines(w.timersPath()).first().section(QStringLiteral("||"), 0, 0),
             QStringLiteral("Report"));
}

void TestMainWindowCommands::failedSaveOnClose_data()
{
    QTest::addColumn<QMessageBox::StandardButton>("answer");
    QTest::addColumn<bool>("closes");
    QTest::newRow("No keeps the window open") << QMessageBox::No << false;
    QTest::newRow("Yes closes anyway") << QMessageBox::Yes << true;
}

void TestMainWindowCommands::failedSaveOnClose()
{
    QFETCH(QMessageBox::StandardButton, answer);
    QFETCH(bool, closes);
    MainWindowFixture w;
    QVERIFY(w.isValid());
    MainWindow& form = w.start();
    w.addByButton(QStringLiteral("Report"));
    QVERIFY(QDir(w.dir()).mkdir(QStringLiteral("Tallywick.txt")));
    TimersFile probe(w.dir());
    QVERIFY(!probe.save(form.board()));

    MessageBoxAnswerer answerer(answer);
    QTest::mouseClick(w.find<QPushButton>(Layout::Main::closeButton), Qt::LeftButton);
    answerer.answerOpenBoxes();
    QCOMPARE(answerer.boxes().size(), 1);
    const MessageBoxAnswerer::Box& box = answerer.boxes().first();
    QCOMPARE(box.title, QStringLiteral("Tallywick"));
    QCOMPARE(box.icon, QMessageBox::Warning);
    QCOMPARE(box.buttons, QMessageBox::Yes | QMessageBox::No);
    QCOMPARE(box.defaultButton, QMessageBox::No);
    QVERIFY2(box.text.contains(w.timersPath()), qPrintable(box.text));
    QVERIFY2(box.text.contains(probe.errorString()), qPrintable(box.text));
    QVERIFY2(box.text.contains(QStringLiteral("Close anyway?")), qPrintable(box.text));

    QCOMPARE(form.day().hasEnded(), closes);
    QCOMPARE(form.isVisible(), !closes);
    QCOMPARE(form.trayIcon().systemTrayIcon().isVisible(), !closes);
}

// Start-up builds only what is on screen: the Notes and Save-As windows, and the Save-As
// window's file-system models, come with their first use.
void TestMainWindowCommands::windowsOffScreenWaitForFirstUse()
{
    // Top-level windows and their children; a tool window with an owner is both.
    const auto count = [](auto* typed) {
        using Type = std::remove_pointer_t<decltype(typed)>;
        // A set holds each pointer once, so a window reached both as a top-level widget and as its
        // owner's child counts as 1, not 2.
        QSet<Type*> found;
        // The list includes hidden windows, so one that was built early but not shown would be
        // counted too.
        for (QWidget* window : QApplication::topLevelWidgets()) {
            if (auto* object = qobject_cast<Type*>(window))
                found.insert(object);
            // Models are not widgets and can only turn up here, as children of a window.
            for (Type* child : window->findChildren<Type*>())
                found.insert(child);
        }
        return int(found.size());
    };
    MainWindowFixture w;
    QVERIFY(w.isValid());
    w.writeTimers({timerLine(QStringLiteral("Report"))});
    w.start();
    // The null pointer only carries the type to the lambda; it is not dereferenced.
    QCOMPARE(count(static_cast<NotesWindow*>(nullptr)), 0);
    QCOMPARE(count(static_cast<SaveAsWindow*>(nullptr)), 0);
    QCOMPARE(count(static_cast<QFileSystemModel*>(nullptr)), 0);

    QTest::mouseClick(w.row(0).note, Qt::LeftButton);
    QCOMPARE(count(static_cast<NotesWindow*>(nullptr)), 1);
    QCOMPARE(count(static_cast<SaveAsWindow*>(nullptr)), 0);
    QTest::mouseClick(w.find<QPushButton>(Layout::Main::saveAsButton), Qt::LeftButton);
    QCOMPARE(count(static_cast<SaveAsWindow*>(nullptr)), 1);
    QVERIFY(count(static_cast<QFileSystemModel*>(nullptr)) > 0);
    // The Save-As window does not go with the main window. Left alone, it would still be among the
    // top-level widgets when the next test looks for its own.
    for (QWidget* window : QApplication::topLevelWidgets()) {
        if (qobject_cast<SaveAsWindow*>(window))
            delete window;
    }
}

void TestMainWindowCommands::oneSaveAsWindowAtATime()
{
    MainWindowFixture w;
    QVERIFY(w.isValid());
    MainWindow& form = w.start();
    auto* saveAs = form.findChild<QPushButton*>(QStringLiteral("saveAsButton"));
    QVERIFY(saveAs);
    saveAs->click();
    // The second click comes while the first window is still open and must not add another.
    saveAs->click();

    QList<QWidget*> open;
    for (QWidget* window : QApplication::topLevelWidgets()) {
        if (qobject_cast<SaveAsWindow*>(window) && window->isVisible())
            open << window;
    }
    QCOMPARE(open.size(), 1);
    // Reached only when the count was right, since a failed QCOMPARE returns from the test at
    // once.
    qDeleteAll(open);
}

// The Save-As window stays open after the main window unloads, and here even after the
// main window object is gone: what it copies must not depend on that object.
void TestMainWindowCommands::saveAsOutlivesMainWindow()
{
    MainWindowFixture w;
    QVERIFY(w.isValid());
    MainWindow& form = w.start();
    form.board().addTimer(QStringLiteral("Report"));
    form.saveCommand();
    const QByteArray saved = TestFiles::read(w.timersPath());
    QVERIFY(saved.startsWith("Report||"));
    QPointer<SaveAsWindow> saveAs = openSaveAs(form);
    QVERIFY(saveAs);

    QVERIFY(form.close());
    QVERIFY(form.day().hasEnded());
    w.destroyWindow();
    QVERIFY(saveAs && saveAs->isVisible());

    auto* nameBox = saveAs->findChild<QLineEdit*>(QStringLiteral("fileNameBox"));
    auto* saveButton = saveAs->findChild<QPushButton*>(QStringLiteral("saveButton"));
    QVERIFY(nameBox && saveButton);
    nameBox->setText(QStringLiteral("copy.txt"));
    MessageBoxAnswerer answerer(QMessageBox::Ok);
    QTest::mouseClick(saveButton, Qt::LeftButton);
    answerer.answerOpenBoxes();
    QCOMPARE(answerer.boxes().size(), 1);
    QCOMPARE(answerer.boxes().constFirst().text, QStringLiteral("File Saved"));
    QCOMPARE(TestFiles::read(QDir(w.dir()).filePath(QStringLiteral("copy.txt"))), saved);
    QTRY_VERIFY(!saveAs);
}

// "File Saved" waits for its OK without holding anything up: Save has returned, the running
// timer's tick reaches its row, and the day can end (--quit) under the box. The Save-As
// window and its box then outlive the main window, and OK still closes the window.
void TestMainWindowCommands::fileSavedBoxLeavesBoardRunning()
{
    MainWindowFixture w;
    QVERIFY(w.isValid());
    MainWindow& form = w.start();
    w.addByButton(QStringLiteral("Report"));
    form.saveCommand();
    const Row row = w.row(0);
    QVERIFY(row.complete());
    QTest::mouseClick(row.run, Qt::LeftButton);
    QVERIFY(form.board().slot(0).ticking);
    QPointer<SaveAsWindow> saveAs = openSaveAs(form);
    QVERIFY(saveAs);
    auto* nameBox = saveAs->findChild<QLineEdit*>(QStringLiteral("fileNameBox"));
    auto* saveButton = saveAs->findChild<QPushButton*>(QStringLiteral("saveButton"));
    QVERIFY(nameBox && saveButton);
    nameBox->setText(QStringLiteral("copy.txt"));

    // A box that kept Save in an event loop of its own is closed from inside that loop, so
    // the test fails instead of waiting for ever.
    QObject guard;
    bool saveReturned = false;
    bool boxHeldSave = false;
    QTimer::singleShot(0, &guard, [&saveReturned, &boxHeldSave] {
        auto* box = qobject_cast<QMessageBox*>(QApplication::activeModalWidget());
        if (saveReturned || !box)
            return;
        boxHeldSave = true;
        box->reject();
    });
    QTest::mouseClick(saveButton, Qt::LeftButton);
    saveReturned = true;
    QVERIFY2(!boxHeldSave, "Save waited for \"File Saved\" in an event loop of its own");
    QPointer<QMessageBox> box = qobject_cast<QMessageBox*>(QApplication::activeModalWidget());
    QVERIFY(box && box->isVisible());
    QCOMPARE(box->text(), QStringLiteral("File Saved"));
    QCOMPARE(box->parentWidget(), saveAs.data());
    QCOMPARE(box->windowModality(), Qt::WindowModal);

    const QString before = row.seconds->text();
    QTRY_VERIFY_WITH_TIMEOUT(row.seconds->text() != before, Waits::OutcomeMs);
    QVERIFY(box && box->isVisible());

    QVERIFY(form.day().close(WorkingDay::Asker::Nobody));
    QVERIFY(form.day().hasEnded());
    w.destroyWindow();
    QVERIFY(box && box->isVisible());
    QVERIFY(saveAs && saveAs->isVisible());
    QAbstractButton* ok = box->button(QMessageBox::Ok);
    QVERIFY(ok);
    ok->click();
    QTRY_VERIFY(saveAs.isNull());
    QVERIFY(box.isNull());
    QCOMPARE(TestFiles::read(QDir(w.dir()).filePath(QStringLiteral("copy.txt"))).left(8),
             QByteArray("Report||"));
}

// Supplies main() with an application object. The .moc include below it is needed because the
// Q_OBJECT class is declared in a .cpp file.
QTEST_MAIN(TestMainWindowCommands)
#include "test_mainwindow_commands.moc"
