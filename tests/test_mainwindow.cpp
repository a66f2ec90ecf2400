/*
 * Drives a real main window with simulated clicks and keys, then checks its widgets, its board,
 * the stored settings and the files it writes. A test makes a ClockedWindow, puts timers, notes or
 * options in place where it needs them, and then calls start(), because the window reads them
 * while starting up. Helpers build and split the "||" lines of the timers file, and Row finds the
 * widgets of one slot by object name. Ticks are mostly fired by hand and the time comes from a
 * settable clock, so few checks depend on real time passing.
 */
#include "MainWindowFixture.h"
#include "MessageBoxAnswerer.h"
#include "TestFiles.h"
#include "board/LocaleTexts.h"
#include "board/TimerBoard.h"
#include "storage/TimersFile.h"
#include "windows/MainWindow.h"
#include "windows/SaveAsWindow.h"

#include <QCheckBox>
#include <QDir>
#include <QFile>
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
    // AddressSanitizer calls this hook by its C name at startup to get default options. The value
    // lets it overwrite up to 65536 bytes of a freed block; its own default fills nothing.
    return "max_free_fill_size=65536";
}
#endif

namespace {

// Eight fields as in a used line: an empty title followed by seven zeros.
const QString EmptyLine = QStringLiteral("||0||0||0||0||0||0||0");
// Differs from the test clock's day, 14 March 2011, so a date that came from the file can be told
// from one set by the running window.
const QString LoadedDate = QStringLiteral("1 Jan 2010");
// Failure text shared by the tests that look up a tick timer or fire it by hand.
const char* const NoTickTimer = "the row's QTimer tickTimer_<i> is not a child of the window";

// Builds one eight-field line; the fifth field is fixed at 0 and the date and times are constants.
// For example, timerLine("A") gives "A||0||0||0||0||1 Jan 2010||08:00:00||09:00:00".
QString timerLine(const QString& title, const QString& hours = QStringLiteral("0"),
                  const QString& minutes = QStringLiteral("0"),
                  const QString& seconds = QStringLiteral("0"))
{
    return QStringList{title,
                       hours,
                       minutes,
                       seconds,
                       QStringLiteral("0"),
                       LoadedDate,
                       QStringLiteral("08:00:00"),
                       QStringLiteral("09:00:00")}
        .join(QStringLiteral("||"));
}

// The lines given, then free slots up to ten lines, as the program writes them.
QStringList tenLines(QStringList lines)
{
    // Only adds lines and does not cut any, so an empty list becomes ten free slots and a longer
    // list passes through unchanged.
    while (lines.size() < TimerBoard::SlotCount)
        lines << EmptyLine;
    return lines;
}

// Puts CR LF after the last line too. An empty list gives an empty array, which is not the same as
// ten free slots.
QByteArray withLineEnds(const QStringList& lines)
{
    QByteArray bytes;
    for (const QString& line : lines)
        bytes += line.toUtf8() + "\r\n";
    return bytes;
}

// Reverses withLineEnds, so a saved file can be compared as a list of lines.
QStringList fileLines(const QString& path)
{
    QString text = QString::fromUtf8(TestFiles::read(path));
    // Without this chop the split would give an extra empty element after the last line, and ten
    // saved lines would count as eleven. Only one line end goes, so a stray blank line at the end
    // still shows.
    if (text.endsWith(QLatin1String("\r\n")))
        text.chop(2);
    return text.split(QStringLiteral("\r\n"));
}

// The slot field that a timers file field is read into.
QString fieldOf(const TimerSlot& s, int fileField)
{
    // Indexes follow the order in timerLine. Fields 4 and 5 have no case and give an empty string,
    // so tests pass only 0 to 3, 6 and 7.
    switch (fileField) {
    case 0:
        return s.title;
    case 1:
        return s.hours;
    case 2:
        return s.minutes;
    case 3:
        return s.seconds;
    case 6:
        return s.startTime;
    case 7:
        return s.stopTime;
    default:
        return {};
    }
}

// Slots count from 0: "hoursBox" and 3 give "hoursBox_3", the object name the window must use for
// the lookups to work.
QString rowName(const QString& name, int slot)
{
    return name + u'_' + QString::number(slot);
}

// The controls of one row of the main window, found by their names.
struct Row
{
    // A widget that is missing or of another class leaves a null pointer here without any failure,
    // so a test should check complete() before it uses the members.
    Row(QWidget* window, int slot)
        : panel(find<QWidget>(window, "timerRow", slot)),
          title(find<QPlainTextEdit>(window, "rowTitleBox", slot)),
          hours(find<QLineEdit>(window, "hoursBox", slot)),
          minutes(find<QLineEdit>(window, "minutesBox", slot)),
          seconds(find<QLineEdit>(window, "secondsBox", slot)),
          startTime(find<QLineEdit>(window, "startTimeBox", slot)),
          stopTime(find<QLineEdit>(window, "stopTimeBox", slot)),
          status(find<QLabel>(window, "statusLabel", slot)),
          date(find<QLabel>(window, "dateLabel", slot)),
          run(find<QPushButton>(window, "startStopButton", slot)),
          reset(find<QPushButton>(window, "resetButton", slot)),
          remove(find<QPushButton>(window, "deleteButton", slot)),
          note(find<QPushButton>(window, "noteButton", slot))
    {
    }

    // Searches all descendants of the window, which is why the controls are found although they
    // sit inside a row panel.
    template <class T> static T* find(QWidget* window, const char* name, int slot)
    {
        return window->findChild<T*>(rowName(QString::fromLatin1(name), slot));
    }

    // Used inside QVERIFY, so a renamed or missing control ends the test with a message, not a
    // crash on a null pointer.
    bool complete() const
    {
        return panel && title && hours && minutes && seconds && startTime && stopTime && status &&
               date && run && reset && remove && note;
    }

    // These pointers do not own the widgets. They dangle once the window is destroyed or start()
    // replaces it, so a test that starts again must fetch its rows again.
    QWidget* panel;
    QPlainTextEdit* title;
    QLineEdit* hours;
    QLineEdit* minutes;
    QLineEdit* seconds;
    QLineEdit* startTime;
    QLineEdit* stopTime;
    QLabel* status;
    QLabel* date;
    QPushButton* run;
    QPushButton* reset;
    QPushButton* remove;
    QPushButton* note;
};

// The main window on a directory and settings of the test's own, with a clock that moves
// only when the test says.
class ClockedWindow : public MainWindowFixture
{
public:
    // Changes the time of day and keeps the date at 14 March 2011. A running window sees the new
    // time the next time it asks the clock.
    void setTime(const QTime& time) { m_now = QDateTime(QDate(2011, 3, 14), time); }
    QDateTime now() const { return m_now; }

    // Creates the window and runs its startup. Files and options that it should find must be
    // written before this call. It may be called again to imitate the next run of the program on
    // the same directory.
    MainWindow& start()
    {
        // The new window is constructed before the old one is deleted by the assignment.
        // References to the old window and its widgets are dead afterwards.
        m_form = std::make_unique<MainWindow>(dir());
        // Set before startUp() so that nothing done there uses the real time. The lambda reads
        // m_now at each call, which is how a later setTime() takes effect.
        m_form->board().setClock([this] { return m_now; });
        m_form->startUp();
        return *m_form;
    }

    // Looks the widgets up afresh, so the result belongs to the window that exists now.
    Row row(int slot) { return Row(m_form.get(), slot); }
    // Leaves no window behind. The lookups need one, so start() has to come before row(),
    // tickTimer() or find() are used again.
    void destroyWindow() { m_form.reset(); }
    // Gives null when the window has no timer of that name; callers then fail with NoTickTimer.
    QTimer* tickTimer(int slot) { return m_form->findChild<QTimer*>(rowName("tickTimer", slot)); }
    template <class T> T* find(const QString& name) { return m_form->findChild<T*>(name); }

    // Takes "0" or "1" as text. It needs no window and has to run before start() to have any
    // effect on that window.
    static void storeOptions(const QString& autoReset, const QString& askFirst)
    {
        QSettings settings(QStringLiteral("Tallywick"), QStringLiteral("Tallywick"));
        settings.setValue(QStringLiteral("Settings/AutoReset"), autoReset);
        settings.setValue(QStringLiteral("Settings/AskFirst"), askFirst);
        // Writes the values out now, so they are in storage before the window under test looks for
        // them.
        settings.sync();
    }

    // A key that was not written gives an invalid QVariant, whose text is empty. Comparing with
    // "0" therefore also proves that the window stored the option.
    static QVariant storedOption(const QString& key)
    {
        QSettings settings(QStringLiteral("Tallywick"), QStringLiteral("Tallywick"));
        return settings.value(QStringLiteral("Settings/") + key);
    }

private:
    // Tests that do not call setTime() run at nine o'clock on this day; closeButtonSavesThenCloses
    // expects that as its start time.
    QDateTime m_now = QDateTime(QDate(2011, 3, 14), QTime(9, 0, 0));
};

// Typing appends to what the title box holds, so repeated calls rely on the window emptying the
// box after a successful add.
void addByButton(ClockedWindow& w, const QString& title)
{
    auto* titleBox = w.find<QLineEdit>(QStringLiteral("titleBox"));
    QTest::keyClicks(titleBox, title);
    QTest::mouseClick(w.find<QPushButton>(QStringLiteral("addTimerButton")), Qt::LeftButton);
}

// Fires the tick without waiting a second. The call goes through the meta-object because
// QTimer::timeout has a private argument that keeps other code from emitting it. It does not check
// whether the timer is active, and a null timer gives false for QVERIFY2 to report.
bool emitTick(QTimer* timer)
{
    return timer && QMetaObject::invokeMethod(timer, "timeout");
}

} // namespace

// Qt Test runs the private slots as tests and calls the slot with the _data suffix first to get
// the rows. QVERIFY and QCOMPARE leave the test function when they fail, so null checks placed
// ahead of a use protect it.
class TestMainWindow : public QObject
{
    Q_OBJECT

private slots:
    void addTimer_data();
    void addTimer();
    void fullBoard_data();
    void fullBoard();
    void startStopRestartTimes();
    void tickTimerFollowsTicking_data();
    void tickTimerFollowsTicking();
    void tickTimerFires();
    void tickShowsInBoxes_data();
    void tickShowsInBoxes();
    void editsReachBoardAndFile_data();
    void editsReachBoardAndFile();
    void tickCountsFromEditedText();
    void boardChangeKeepsCursor_data();
    void boardChangeKeepsCursor();
    void reset_data();
    void reset();
    void deleteRunningThenAdd();
    void optionsExcludeEachOther_data();
    void optionsExcludeEachOther();
    void storedOptionsExcludeEachOther_data();
    void storedOptionsExcludeEachOther();
    void optionsSkippedAfterIncompleteLoad_data();
    void optionsSkippedAfterIncompleteLoad();
    void frameCloseKeepsTimersFile_data();
    void frameCloseKeepsTimersFile();
    void closeButtonSavesThenCloses();
    void failedSaveTimersIsReported();
    void failedSaveOnClose_data();
    void failedSaveOnClose();
    void fixedSizeWithoutMaximizeBox();
    void controlPlaces_data();
    void controlPlaces();
    void printWithoutPrinter();
    void printWindowToPdf();
    void oneSaveAsWindowAtATime();
    void saveAsOutlivesMainWindow();
    void hiddenRowsCatchUpWhenShown();
};

void TestMainWindow::addTimer_data()
{
    QTest::addColumn<bool>("byEnter");
    QTest::newRow("Add Timer button") << false;
    QTest::newRow("Enter in the title box") << true;
}

// Adds two timers by the same route, to show that the second lands in the next slot and that the
// title box is ready again after the first.
void TestMainWindow::addTimer()
{
    QFETCH(bool, byEnter);
    ClockedWindow w;
    QVERIFY(w.isValid());
    MainWindow& form = w.start();
    auto* titleBox = w.find<QLineEdit>(QStringLiteral("titleBox"));
    auto* add = w.find<QPushButton>(QStringLiteral("addTimerButton"));
    QVERIFY(titleBox && add);
    QVERIFY(add->isEnabled());

    const QStringList titles = {QStringLiteral("Report"), QStringLiteral("Email")};
    for (int i = 0; i < titles.size(); ++i) {
        QTest::keyClicks(titleBox, titles[i]);
        if (byEnter)
            QTest::keyClick(titleBox, Qt::Key_Return);
        else
            QTest::mouseClick(add, Qt::LeftButton);

        // count() is the index of the last timer here, not how many there are: 0 after the first
        // add and 1 after the second.
        QCOMPARE(form.board().count(), i);
        QCOMPARE(form.board().slot(i).title, titles[i]);
        // The window must empty the box itself, or the next title would be typed behind this one
        // as "ReportEmail".
        QCOMPARE(titleBox->text(), QString());
        Row row = w.row(i);
        QVERIFY(row.complete());
        QVERIFY(row.panel->isVisible());
        QCOMPARE(row.title->toPlainText(), titles[i]);
        // A new timer is stopped. The label is compared letter by letter with the text the program
        // shows for that state.
        QCOMPARE(row.status->text(), QStringLiteral("Disenabled"));
        // The date is that of the test clock, formatted with the same helper the expectation uses,
        // so the check does not depend on the locale.
        QCOMPARE(row.date->text(), shortDateText(w.now()));
        QCOMPARE(row.hours->text(), QStringLiteral("0"));
        QCOMPARE(row.run->text(), QStringLiteral("Start Timer"));
    }
    // The panel of an unused slot exists but stays hidden, which is why this reads visibility and
    // does not test for null.
    QVERIFY(!w.row(2).panel->isVisible());
}

void TestMainWindow::fullBoard_data()
{
    QTest::addColumn<bool>("fromFile");
    QTest::newRow("ten added in the window") << false;
    QTest::newRow("ten read from the timers file") << true;
}

// Reaches ten timers by two routes, since loading a file has to disable the add button just as
// adding by hand does.
void TestMainWindow::fullBoard()
{
    QFETCH(bool, fromFile);
    ClockedWindow w;
    QVERIFY(w.isValid());
    QStringList lines;
    // Both routes use these titles, so the checks that follow need no distinction between them.
    for (int i = 0; i < TimerBoard::SlotCount; ++i)
        lines << timerLine(QStringLiteral("Timer %1").arg(i));
    if (fromFile)
        QVERIFY(TestFiles::write(w.timersPath(), withLineEnds(lines)));
    MainWindow& form = w.start();
    auto* titleBox = w.find<QLineEdit>(QStringLiteral("titleBox"));
    auto* add = w.find<QPushButton>(QStringLiteral("addTimerButton"));
    QVERIFY(titleBox && add);
    if (!fromFile) {
        for (int i = 0; i < TimerBoard::SlotCount; ++i) {
            // Checked before each add, so the button must still be enabled with nine timers and
            // may go off only after the tenth.
            QVERIFY2(add->isEnabled(), qPrintable(QStringLiteral("before timer %1").arg(i)));
            addByButton(w, QStringLiteral("Timer %1").arg(i));
        }
    }
    // Ten timers give 9, the index of the last slot.
    QCOMPARE(form.board().count(), 9);
    for (int i = 0; i < TimerBoard::SlotCount; ++i)
        QVERIFY(w.row(i).panel->isVisible());
    QVERIFY(!add->isEnabled());

    // Neither Enter nor the disabled button adds, and the typed title stays.
    QTest::keyClicks(titleBox, QStringLiteral("Eleventh"));
    // Enter is a second way to add, so disabling the button is not enough to stop an eleventh
    // timer; the window has to refuse here as well.
    QTest::keyClick(titleBox, Qt::Key_Return);
    QTest::mouseClick(add, Qt::LeftButton);
    QCOMPARE(form.board().count(), 9);
    QCOMPARE(titleBox->text(), QStringLiteral("Eleventh"));
    for (int i = 0; i < TimerBoard::SlotCount; ++i)
        QCOMPARE(form.board().slot(i).title, QStringLiteral("Timer %1").arg(i));

    // Frees a slot in the middle. The next add must fill this gap, since there is no room at the
    // end.
    QTest::mouseClick(w.row(4).remove, Qt::LeftButton);
    QVERIFY(!w.row(4).panel->isVisible());
    QVERIFY(add->isEnabled());
    // The refused title is still in the box, so Enter alone is enough to add it now.
    QTest::keyClick(titleBox, Qt::Key_Return);
    QCOMPARE(form.board().slot(4).title, QStringLiteral("Eleventh"));
    QCOMPARE(w.row(4).title->toPlainText(), QStringLiteral("Eleventh"));
    QVERIFY(w.row(4).panel->isVisible());
    QVERIFY(!add->isEnabled());
}

// Follows one timer through start, stop and restart, moving the clock between presses so that a
// time written at the wrong moment shows up as a different text.
void TestMainWindow::startStopRestartTimes()
{
    ClockedWindow w;
    QVERIFY(w.isValid());
    w.start();
    addByButton(w, QStringLiteral("Report"));
    Row row = w.row(0);
    QVERIFY(row.complete());
    // Zero stands for a time that has not been set yet.
    QCOMPARE(row.startTime->text(), QStringLiteral("0"));
    QCOMPARE(row.stopTime->text(), QStringLiteral("0"));

    const QTime started(9, 0, 0);
    const QTime stopped(9, 30, 15);
    w.setTime(started);
    // Made from the same clock before the press, with the helper for times of day, so the expected
    // text holds in whatever format the locale gives.
    const QString startText = timeOfDayText(w.now());
    QTest::mouseClick(row.run, Qt::LeftButton);
    QCOMPARE(row.status->text(), QStringLiteral("Enabled"));
    QCOMPARE(row.run->text(), QStringLiteral("Stop Timer"));
    QCOMPARE(row.startTime->text(), startText);
    // Starting writes the start time only; the stop time stays unset until the second press.
    QCOMPARE(row.stopTime->text(), QStringLiteral("0"));

    w.setTime(stopped);
    const QString stopText = timeOfDayText(w.now());
    QTest::mouseClick(row.run, Qt::LeftButton);
    QCOMPARE(row.status->text(), QStringLiteral("Disenabled"));
    QCOMPARE(row.run->text(), QStringLiteral("Start Timer"));
    QCOMPARE(row.startTime->text(), startText);
    QCOMPARE(row.stopTime->text(), stopText);

    // A restart keeps the first start time and the last stop time.
    w.setTime(QTime(10, 0, 0));
    QTest::mouseClick(row.run, Qt::LeftButton);
    QCOMPARE(row.status->text(), QStringLiteral("Enabled"));
    QCOMPARE(row.run->text(), QStringLiteral("Stop Timer"));
    QCOMPARE(row.startTime->text(), startText);
    QCOMPARE(row.stopTime->text(), stopText);
}

// The presses are base names of buttons in row 0, clicked in order; active says whether the timer
// should be ticking after the last of them.
void TestMainWindow::tickTimerFollowsTicking_data()
{
    QTest::addColumn<QStringList>("presses");
    QTest::addColumn<bool>("active");
    QTest::newRow("started") << QStringList{"startStopButton"} << true;
    QTest::newRow("started and stopped")
        << QStringList{"startStopButton", "startStopButton"} << false;
    QTest::newRow("stopped and started again")
        << QStringList{"startStopButton", "startStopButton", "startStopButton"} << true;
    QTest::newRow("reset while running") << QStringList{"startStopButton", "resetButton"} << false;
    QTest::newRow("deleted while running")
        << QStringList{"startStopButton", "deleteButton"} << false;
    QTest::newRow("reset while stopped") << QStringList{"resetButton"} << false;
}

// Checks the board's ticking flag and the QTimer side by side, because they are separate states
// that have to change together on start, stop, reset and delete.
void TestMainWindow::tickTimerFollowsTicking()
{
    QFETCH(QStringList, presses);
    QFETCH(bool, active);
    ClockedWindow w;
    QVERIFY(w.isValid());
    MainWindow& form = w.start();
    addByButton(w, QStringLiteral("Report"));
    // The timer object exists before the first start and is kept through a delete, so the pointer
    // can be fetched once and read at the end.
    QTimer* timer = w.tickTimer(0);
    QVERIFY2(timer, NoTickTimer);
    QVERIFY(!timer->isActive());

    for (const QString& name : presses) {
        auto* button = w.find<QPushButton>(rowName(name, 0));
        QVERIFY(button);
        QTest::mouseClick(button, Qt::LeftButton);
    }
    QCOMPARE(form.board().slot(0).ticking, active);
    QCOMPARE(timer->isActive(), active);
}

// Lets the real QTimer run, to prove that it is set up and connected properly; the other tick
// tests fire the signal by hand.
void TestMainWindow::tickTimerFires()
{
    ClockedWindow w;
    QVERIFY(w.isValid());
    w.start();
    addByButton(w, QStringLiteral("Report"));
    QTimer* timer = w.tickTimer(0);
    QVERIFY2(timer, NoTickTimer);
    QCOMPARE(timer->interval(), 1000);
    QCOMPARE(timer->timerType(), Qt::PreciseTimer);
    // A single-shot timer would pass the wait for the first tick below and then stop counting.
    QVERIFY(!timer->isSingleShot());
    // Every row has its own timer.
    for (int i = 1; i < TimerBoard::SlotCount; ++i) {
        QTimer* other = w.tickTimer(i);
        QVERIFY(other);
        // A timer shared between rows would make one row's stop halt the others.
        QVERIFY(other != timer);
        QVERIFY(!other->isActive());
    }

    Row row = w.row(0);
    QTest::mouseClick(row.run, Qt::LeftButton);
    // Processes events until the box shows 1, for up to three seconds. The tick is due after about
    // one second, so a slow machine has room.
    QTRY_COMPARE_WITH_TIMEOUT(row.seconds->text(), QStringLiteral("1"), 3000);
    // A tick that carries no minute still pads the minutes to two digits, while the hours stay as
    // they were.
    QCOMPARE(row.minutes->text(), QStringLiteral("00"));
    QCOMPARE(row.hours->text(), QStringLiteral("0"));
    QTest::mouseClick(row.run, Qt::LeftButton);
    QVERIFY(!timer->isActive());
}

// Columns are hours, minutes and seconds around a single tick. They pin the exact text, including
// which parts get a leading zero.
void TestMainWindow::tickShowsInBoxes_data()
{
    QTest::addColumn<QStringList>("before");
    QTest::addColumn<QStringList>("after");
    // 5 + 1 = 6 seconds with no padding, while the untouched minutes change from "0" to "00".
    QTest::newRow("one second") << QStringList{"0", "0", "5"} << QStringList{"0", "00", "6"};
    // Second 59 + 1 wraps to "0" and minute 5 + 1 is written as "06"; the hours are left alone.
    QTest::newRow("sixtieth second carries a minute")
        << QStringList{"0", "5", "59"} << QStringList{"0", "06", "0"};
    // Both carries in one tick: seconds and minutes become "0" without padding, and hour 1 + 1 is
    // written as "02".
    QTest::newRow("sixtieth minute carries an hour")
        << QStringList{"1", "59", "59"} << QStringList{"02", "0", "0"};
}

void TestMainWindow::tickShowsInBoxes()
{
    QFETCH(QStringList, before);
    QFETCH(QStringList, after);
    ClockedWindow w;
    QVERIFY(w.isValid());
    // The starting values come in through the file, so they reach the board exactly as given,
    // without passing through the text boxes.
    QVERIFY(TestFiles::write(w.timersPath(),
                             withLineEnds(tenLines({timerLine(QStringLiteral("Loaded"), before[0],
                                                              before[1], before[2])}))));
    MainWindow& form = w.start();
    Row row = w.row(0);
    QVERIFY(row.complete());
    QCOMPARE(row.seconds->text(), before[2]);
    QTimer* timer = w.tickTimer(0);
    QVERIFY2(timer, NoTickTimer);

    QTest::mouseClick(row.run, Qt::LeftButton);
    // The slots run inside this call, so the boxes can be read on the next line without waiting.
    QVERIFY2(emitTick(timer), NoTickTimer);
    QCOMPARE(QStringList({row.hours->text(), row.minutes->text(), row.seconds->text()}), after);
    // Compared with the board too, because the boxes are a display of it and the file is saved
    // from it.
    const TimerSlot& s = form.board().slot(0);
    QCOMPARE(QStringList({s.hours, s.minutes, s.seconds}), after);
}

// The last column is the index in the "||" line. Indexes 4 and 5 are left out, as this table has
// no box for them.
void TestMainWindow::editsReachBoardAndFile_data()
{
    QTest::addColumn<QString>("box");
    QTest::addColumn<QString>("typed");
    QTest::addColumn<int>("fileField");
    QTest::newRow("title box") << "rowTitleBox"
                               << "Weekly report" << 0;
    QTest::newRow("hours box") << "hoursBox"
                               << "7" << 1;
    QTest::newRow("minutes box") << "minutesBox"
                                 << "45" << 2;
    QTest::newRow("seconds box") << "secondsBox"
                                 << "30" << 3;
    QTest::newRow("start time box") << "startTimeBox"
                                    << "08:15:00" << 6;
    QTest::newRow("stop time box") << "stopTimeBox"
                                   << "17:40:00" << 7;
}

void TestMainWindow::editsReachBoardAndFile()
{
    QFETCH(QString, box);
    QFETCH(QString, typed);
    QFETCH(int, fileField);
    ClockedWindow w;
    QVERIFY(w.isValid());
    MainWindow& form = w.start();
    addByButton(w, QStringLiteral("Report"));
    // The edit goes into this second timer, so that a change landing in the wrong slot can be seen
    // in the first.
    addByButton(w, QStringLiteral("Other"));

    auto* widget = w.find<QWidget>(rowName(box, 1));
    QVERIFY(widget);
    // The row title is a multi-line editor and the other boxes are line edits, with no shared
    // selectAll(), hence the two casts. Selecting first makes the typing replace the old text: "7"
    // and not "07".
    if (auto* line = qobject_cast<QLineEdit*>(widget))
        line->selectAll();
    else if (auto* text = qobject_cast<QPlainTextEdit*>(widget))
        text->selectAll();
    else
        QFAIL("not a text box");
    QTest::keyClicks(widget, typed);
    // Read straight after typing, with no Enter and no save in between: the board follows the box
    // key by key.
    QCOMPARE(fieldOf(form.board().slot(1), fileField), typed);
    // The first timer keeps its own title, or the zero that an unset number or time has.
    QCOMPARE(fieldOf(form.board().slot(0), fileField),
             fileField == 0 ? QStringLiteral("Report") : QStringLiteral("0"));

    QTest::mouseClick(w.find<QPushButton>(QStringLiteral("saveButton")), Qt::LeftButton);
    const QStringList lines = fileLines(w.timersPath());
    // Free slots are written as well, so two timers still give ten lines.
    QCOMPARE(lines.size(), 10);
    const QStringList fields = lines[1].split(QStringLiteral("||"));
    QCOMPARE(fields.size(), 8);
    // A tab or index slip in the writer would put the text in another field; the position is
    // checked, not just its presence.
    QCOMPARE(fields[fileField], typed);
}

// Ticks must count from what the user typed: 2:10:59 becomes 2:11:0. The hours keep "2" without a
// leading zero because this tick carries no hour.
void TestMainWindow::tickCountsFromEditedText()
{
    ClockedWindow w;
    QVERIFY(w.isValid());
    w.start();
    addByButton(w, QStringLiteral("Report"));
    Row row = w.row(0);
    QVERIFY(row.complete());
    // Each box starts with "0", which is selected so that the typed digits take its place.
    row.hours->selectAll();
    QTest::keyClicks(row.hours, QStringLiteral("2"));
    row.minutes->selectAll();
    QTest::keyClicks(row.minutes, QStringLiteral("10"));
    row.seconds->selectAll();
    QTest::keyClicks(row.seconds, QStringLiteral("59"));
    QCOMPARE(row.seconds->text(), QStringLiteral("59"));

    QTest::mouseClick(row.run, Qt::LeftButton);
    QVERIFY2(emitTick(w.tickTimer(0)), NoTickTimer);
    QCOMPARE(row.hours->text(), QStringLiteral("2"));
    QCOMPARE(row.minutes->text(), QStringLiteral("11"));
    QCOMPARE(row.seconds->text(), QStringLiteral("0"));
}

// In all these rows the distance from the cursor to the end of the text is kept. "9" with the
// cursor at 1 is 0 from the end, so "10" has it at 2; "12" with the cursor at 1 is 1 from the end,
// so "13" has it at 1.
void TestMainWindow::boardChangeKeepsCursor_data()
{
    QTest::addColumn<QString>("seconds");
    QTest::addColumn<int>("cursor");
    QTest::addColumn<QString>("shown");
    QTest::addColumn<int>("cursorAfter");
    QTest::newRow("cursor inside the text") << "12" << 1 << "13" << 1;
    QTest::newRow("cursor at the start") << "12" << 0 << "13" << 0;
    QTest::newRow("cursor at the end") << "12" << 2 << "13" << 2;
    QTest::newRow("text grows at the front: the cursor stays after the same digit")
        << "9" << 1 << "10" << 2;
    // 59 + 1 wraps to "0"; the cursor was 0 from the end and so moves from 2 to 1, the end of the
    // shorter text.
    QTest::newRow("text shrinks under the cursor") << "59" << 2 << "0" << 1;
}

// A running timer rewrites its seconds box each second, even while the user is editing in it, so
// the rewrite must not throw the cursor about.
void TestMainWindow::boardChangeKeepsCursor()
{
    QFETCH(QString, seconds);
    QFETCH(int, cursor);
    QFETCH(QString, shown);
    QFETCH(int, cursorAfter);
    ClockedWindow w;
    QVERIFY(w.isValid());
    QVERIFY(TestFiles::write(
        w.timersPath(),
        withLineEnds(tenLines({timerLine(QStringLiteral("Loaded"), QStringLiteral("0"),
                                         QStringLiteral("0"), seconds)}))));
    MainWindow& form = w.start();
    Row row = w.row(0);
    QVERIFY(row.complete());
    QTest::mouseClick(row.run, Qt::LeftButton);

    form.activateWindow();
    // Widgets get keyboard focus only in an active window, and activation is answered by the
    // window system later, so both are waited for.
    QVERIFY(QTest::qWaitForWindowActive(&form));
    row.seconds->setFocus();
    QTRY_VERIFY(row.seconds->hasFocus());
    // Set once the focus has arrived. It also clears any selection, so the digit typed later is
    // inserted and does not replace text.
    row.seconds->setCursorPosition(cursor);
    QVERIFY2(emitTick(w.tickTimer(0)), NoTickTimer);
    QCOMPARE(row.seconds->text(), shown);
    QCOMPARE(row.seconds->cursorPosition(), cursorAfter);

    // Typing goes on at the cursor.
    QTest::keyClicks(row.seconds, QStringLiteral("7"));
    QString expected = shown;
    // With "10" and the cursor at 2 this gives "107"; with "13" and the cursor at 1 it gives
    // "173".
    expected.insert(cursorAfter, u'7');
    QCOMPARE(row.seconds->text(), expected);
    // The edit after the rewrite still reaches the board, so updating the box has not cut the link
    // from box to slot.
    QCOMPARE(form.board().slot(0).seconds, expected);
}

// Where no question is expected, the prepared answer is the opposite of the outcome: No for a note
// that is erased, Yes for one that is kept. A window that asked anyway would give itself away.
void TestMainWindow::reset_data()
{
    QTest::addColumn<QString>("option");
    QTest::addColumn<QMessageBox::StandardButton>("answer");
    QTest::addColumn<bool>("asks");
    QTest::addColumn<bool>("erases");
    QTest::newRow("Auto Reset erases the note without asking")
        << "autoResetBox" << QMessageBox::No << false << true;
    QTest::newRow("Ask To Reset Note answered Yes erases the note")
        << "askToResetNoteBox" << QMessageBox::Yes << true << true;
    QTest::newRow("Ask To Reset Note answered No keeps the note")
        << "askToResetNoteBox" << QMessageBox::No << true << false;
    // The empty name means that no option is clicked.
    QTest::newRow("neither option leaves the note alone")
        << QString() << QMessageBox::Yes << false << false;
}

// Resets the first of two timers, each with a note, under the different options. The timer fields
// must clear in every case; only the note depends on the option and the answer.
void TestMainWindow::reset()
{
    QFETCH(QString, option);
    QFETCH(QMessageBox::StandardButton, answer);
    QFETCH(bool, asks);
    QFETCH(bool, erases);
    ClockedWindow w;
    QVERIFY(w.isValid());
    const QByteArray oldNote = "Call the client\r\nabout the invoice\r\n";
    QVERIFY(TestFiles::write(w.notePath(0), oldNote));
    // The second note has the same content, so erasing the wrong file is noticed.
    QVERIFY(TestFiles::write(w.notePath(1), oldNote));
    QVERIFY(TestFiles::write(
        w.timersPath(),
        withLineEnds(tenLines({timerLine(QStringLiteral("Report"), QStringLiteral("2"),
                                         QStringLiteral("15"), QStringLiteral("30")),
                               timerLine(QStringLiteral("Other"))}))));
    MainWindow& form = w.start();
    if (!option.isEmpty()) {
        auto* box = w.find<QCheckBox>(option);
        QVERIFY(box);
        QTest::mouseClick(box, Qt::LeftButton);
        QVERIFY(box->isChecked());
    }
    Row row = w.row(0);
    QVERIFY(row.complete());
    QCOMPARE(row.hours->text(), QStringLiteral("2"));

    w.setTime(QTime(11, 0, 0));
    // Has to exist before the click, because the question is asked and answered while mouseClick()
    // is still running.
    MessageBoxAnswerer answerer(answer);
    QTest::mouseClick(row.reset, Qt::LeftButton);

    QCOMPARE(answerer.boxes().size(), asks ? 1 : 0);
    if (asks) {
        const MessageBoxAnswerer::Box& box = answerer.boxes().first();
        QCOMPARE(box.title, QStringLiteral("Tallywick"));
        QCOMPARE(box.text, QStringLiteral("Reset Note Too?"));
        QCOMPARE(box.buttons, QMessageBox::Yes | QMessageBox::No);
    }
    // Erasing a note means replacing its content with "N/A" and a line end; the file itself stays.
    QCOMPARE(TestFiles::read(w.notePath(0)), erases ? QByteArray("N/A\r\n") : oldNote);
    QCOMPARE(TestFiles::read(w.notePath(1)), oldNote);

    // The timer is reset whatever happens to the note.
    for (QLineEdit* box : {row.hours, row.minutes, row.seconds, row.startTime, row.stopTime})
        QCOMPARE(box->text(), QStringLiteral("0"));
    // The loaded 1 Jan 2010 gives way to the clock's day, while the title is kept.
    QCOMPARE(row.date->text(), shortDateText(w.now()));
    QCOMPARE(row.title->toPlainText(), QStringLiteral("Report"));
    QCOMPARE(form.board().slot(1).hours, QStringLiteral("0"));
    // The other row still has the date from the file, so the reset touched one slot only.
    QCOMPARE(w.row(1).date->text(), LoadedDate);
}

// Deletes a timer while it runs and adds another in the same slot, to catch running state that
// leaks from the old timer into the new one.
void TestMainWindow::deleteRunningThenAdd()
{
    ClockedWindow w;
    QVERIFY(w.isValid());
    MainWindow& form = w.start();
    auto* add = w.find<QPushButton>(QStringLiteral("addTimerButton"));
    addByButton(w, QStringLiteral("First"));
    Row row = w.row(0);
    QVERIFY(row.complete());
    // This timer belongs to the slot, not to the timer entry, so it serves "First" and later
    // "Second".
    QTimer* timer = w.tickTimer(0);
    QVERIFY2(timer, NoTickTimer);
    QTest::mouseClick(row.run, Qt::LeftButton);
    QVERIFY(timer->isActive());

    QTest::mouseClick(row.remove, Qt::LeftButton);
    QVERIFY(!row.panel->isVisible());
    QVERIFY(!timer->isActive());
    // An empty board gives -1, in line with count() being the index of the last timer.
    QCOMPARE(form.board().count(), -1);
    QVERIFY(add->isEnabled());

    addByButton(w, QStringLiteral("Second"));
    QCOMPARE(form.board().count(), 0);
    // The new timer goes into the freed slot 0, so the row pointers fetched earlier still refer to
    // the right widgets.
    QVERIFY(row.panel->isVisible());
    QCOMPARE(row.title->toPlainText(), QStringLiteral("Second"));
    QCOMPARE(row.status->text(), QStringLiteral("Disenabled"));
    // The caption is left from the first timer's run; neither the delete nor the add changes it,
    // although the new timer is stopped.
    QCOMPARE(row.run->text(), QStringLiteral("Stop Timer"));
    QCOMPARE(row.seconds->text(), QStringLiteral("0"));
    QVERIFY(!timer->isActive());

    // The first press therefore stops the stopped timer; the second starts it.
    w.setTime(QTime(9, 5, 0));
    QTest::mouseClick(row.run, Qt::LeftButton);
    QCOMPARE(row.run->text(), QStringLiteral("Start Timer"));
    QCOMPARE(row.status->text(), QStringLiteral("Disenabled"));
    // The press writes the stop time from the clock, 9:05, even though this timer has not been
    // started.
    QCOMPARE(row.stopTime->text(), timeOfDayText(w.now()));
    QVERIFY(!timer->isActive());
    QTest::mouseClick(row.run, Qt::LeftButton);
    QCOMPARE(row.status->text(), QStringLiteral("Enabled"));
    QVERIFY(timer->isActive());
}

void TestMainWindow::optionsExcludeEachOther_data()
{
    QTest::addColumn<QString>("clicked");
    QTest::addColumn<QString>("other");
    QTest::newRow("Auto Reset") << "autoResetBox"
                                << "askToResetNoteBox";
    QTest::newRow("Ask To Reset Note") << "askToResetNoteBox"
                                       << "autoResetBox";
}

// Checking one option disables the other and unchecking it enables the other again, so both can be
// off but not both on.
void TestMainWindow::optionsExcludeEachOther()
{
    QFETCH(QString, clicked);
    QFETCH(QString, other);
    ClockedWindow w;
    QVERIFY(w.isValid());
    w.start();
    auto* box = w.find<QCheckBox>(clicked);
    auto* otherBox = w.find<QCheckBox>(other);
    QVERIFY(box && otherBox);
    QVERIFY(!box->isChecked() && !otherBox->isChecked());
    QVERIFY(box->isEnabled() && otherBox->isEnabled());

    QTest::mouseClick(box, Qt::LeftButton);
    QVERIFY(box->isChecked());
    QVERIFY(box->isEnabled());
    QVERIFY(!otherBox->isEnabled());
    QVERIFY(!otherBox->isChecked());
    // A click on a disabled box must have no effect; this proves the lock holds for the user and
    // is not just a look.
    QTest::mouseClick(otherBox, Qt::LeftButton);
    QVERIFY(!otherBox->isChecked());

    QTest::mouseClick(box, Qt::LeftButton);
    QVERIFY(!box->isChecked());
    QVERIFY(otherBox->isEnabled());
    QVERIFY(box->isEnabled());
}

void TestMainWindow::storedOptionsExcludeEachOther_data()
{
    QTest::addColumn<QString>("autoReset");
    QTest::addColumn<QString>("askFirst");
    QTest::addColumn<bool>("autoResetChecked");
    QTest::addColumn<bool>("askFirstChecked");
    QTest::newRow("Auto Reset stored") << "1"
                                       << "0" << true << false;
    QTest::newRow("Ask To Reset Note stored") << "0"
                                              << "1" << false << true;
    QTest::newRow("neither stored") << "0"
                                    << "0" << false << false;
}

// Options read at startup must lock each other as clicks do, although no click takes place.
void TestMainWindow::storedOptionsExcludeEachOther()
{
    QFETCH(QString, autoReset);
    QFETCH(QString, askFirst);
    QFETCH(bool, autoResetChecked);
    QFETCH(bool, askFirstChecked);
    ClockedWindow w;
    QVERIFY(w.isValid());
    // Stored options are applied only after a complete load, so a file with all ten lines is
    // needed even though it holds no timers.
    QVERIFY(TestFiles::write(w.timersPath(), withLineEnds(tenLines({}))));
    ClockedWindow::storeOptions(autoReset, askFirst);
    w.start();
    auto* check1 = w.find<QCheckBox>(QStringLiteral("autoResetBox"));
    auto* check2 = w.find<QCheckBox>(QStringLiteral("askToResetNoteBox"));
    QVERIFY(check1 && check2);
    QCOMPARE(check1->isChecked(), autoResetChecked);
    QCOMPARE(check2->isChecked(), askFirstChecked);
    // Each box is enabled exactly when the other is unchecked; with neither stored, both are
    // enabled.
    QCOMPARE(check1->isEnabled(), !askFirstChecked);
    QCOMPARE(check2->isEnabled(), !autoResetChecked);
}

// The second column is how many timers survive: reading stops at the first bad line and what came
// before it is kept.
void TestMainWindow::optionsSkippedAfterIncompleteLoad_data()
{
    QTest::addColumn<QStringList>("lines");
    QTest::addColumn<int>("loaded");
    // "A" and "B" are kept, and "D" is not reached although its line is good.
    QTest::newRow("third line empty")
        << QStringList{timerLine("A"), timerLine("B"), QString(), timerLine("D")} << 2;
    // Three fields where eight are needed, so only "A" is loaded.
    QTest::newRow("second line with too few fields")
        << QStringList{timerLine("A"), QStringLiteral("B||1||2"), timerLine("C")} << 1;
    // tenLines gives "A" and nine free slots, and "K" is one line too many. It does not get a row,
    // and the surplus line alone makes the load count as incomplete.
    QTest::newRow("eleven lines") << tenLines({timerLine("A")}) + QStringList{timerLine("K")} << 1;
    // The empty list tells the test to write no file at all, which is what a first start finds.
    QTest::newRow("no timers file yet") << QStringList() << 0;
}

void TestMainWindow::optionsSkippedAfterIncompleteLoad()
{
    QFETCH(QStringList, lines);
    QFETCH(int, loaded);
    ClockedWindow w;
    QVERIFY(w.isValid());
    if (!lines.isEmpty())
        QVERIFY(TestFiles::write(w.timersPath(), withLineEnds(lines)));
    // Both are stored as set, so if the window did apply them, at least one box would end up
    // checked or disabled.
    ClockedWindow::storeOptions(QStringLiteral("1"), QStringLiteral("1"));
    MainWindow& form = w.start();

    // With nothing loaded this is -1, the value of an empty board.
    QCOMPARE(form.board().count(), loaded - 1);
    // Rows fill from the top, so exactly the first loaded rows show and the rest are hidden.
    for (int i = 0; i < TimerBoard::SlotCount; ++i)
        QCOMPARE(w.row(i).panel->isVisible(), i < loaded);
    auto* check1 = w.find<QCheckBox>(QStringLiteral("autoResetBox"));
    auto* check2 = w.find<QCheckBox>(QStringLiteral("askToResetNoteBox"));
    QVERIFY(check1 && check2);
    QVERIFY(!check1->isChecked());
    QVERIFY(!check2->isChecked());
    QVERIFY(check1->isEnabled());
    QVERIFY(check2->isEnabled());
}

void TestMainWindow::frameCloseKeepsTimersFile_data()
{
    QTest::addColumn<bool>("savedBefore");
    QTest::newRow("no timers file yet") << false;
    QTest::newRow("timers file saved before") << true;
}

// Closing from the window frame drops unsaved timers but still stores the options. The close
// button is the route that saves; see closeButtonSavesThenCloses.
void TestMainWindow::frameCloseKeepsTimersFile()
{
    QFETCH(bool, savedBefore);
    ClockedWindow w;
    QVERIFY(w.isValid());
    const QByteArray saved = withLineEnds(tenLines({timerLine(QStringLiteral("Saved"))}));
    if (savedBefore)
        QVERIFY(TestFiles::write(w.timersPath(), saved));
    MainWindow& form = w.start();
    addByButton(w, QStringLiteral("Unsaved"));
    QTest::mouseClick(w.find<QCheckBox>(QStringLiteral("askToResetNoteBox")), Qt::LeftButton);
    // Makes sure the icon was there to begin with, so that its absence after closing means
    // something.
    QVERIFY(form.trayIcon().systemTrayIcon().isVisible());

    // close() sends the same close event as the frame's own button and is true when the window
    // accepts it.
    QVERIFY(form.close());
    QVERIFY(form.isUnloaded());
    QVERIFY(!form.isVisible());
    QVERIFY(!form.trayIcon().systemTrayIcon().isVisible());
    // Where there was no timers file, closing must not create one.
    QCOMPARE(QFile::exists(w.timersPath()), savedBefore);
    if (savedBefore)
        QCOMPARE(TestFiles::read(w.timersPath()), saved);
    QCOMPARE(ClockedWindow::storedOption(QStringLiteral("AutoReset")).toString(),
             QStringLiteral("0"));
    QCOMPARE(ClockedWindow::storedOption(QStringLiteral("AskFirst")).toString(),
             QStringLiteral("1"));

    // Limited to this case because without a timers file the load is incomplete and the stored
    // option would not be applied.
    if (savedBefore) {
        // The next start has the saved timers and the option, not the unsaved timer.
        MainWindow& next = w.start();
        // Zero means one timer: "Saved" is back and "Unsaved" is gone.
        QCOMPARE(next.board().count(), 0);
        QCOMPARE(next.board().slot(0).title, QStringLiteral("Saved"));
        QVERIFY(!w.row(1).panel->isVisible());
        QVERIFY(w.find<QCheckBox>(QStringLiteral("askToResetNoteBox"))->isChecked());
    }
}

// One timer is running and one is idle when the close button is pressed, so the saved file shows
// how each kind is written.
void TestMainWindow::closeButtonSavesThenCloses()
{
    ClockedWindow w;
    QVERIFY(w.isValid());
    MainWindow& form = w.start();
    addByButton(w, QStringLiteral("Report"));
    addByButton(w, QStringLiteral("Email"));
    QTest::mouseClick(w.row(0).run, Qt::LeftButton);
    QTest::mouseClick(w.find<QCheckBox>(QStringLiteral("autoResetBox")), Qt::LeftButton);
    // Moves the clock 45 minutes past the start, to tell the moment of saving from the start time.
    w.setTime(QTime(9, 45, 0));

    QTest::mouseClick(w.find<QPushButton>(QStringLiteral("closeButton")), Qt::LeftButton);
    QVERIFY(form.isUnloaded());
    QVERIFY(!form.isVisible());
    QVERIFY(!form.trayIcon().systemTrayIcon().isVisible());

    const QString date = shortDateText(w.now());
    // The timer was started before the clock moved, so its start time is the fixture's opening
    // nine o'clock.
    const QString started = timeOfDayText(QDateTime(w.now().date(), QTime(9, 0, 0)));
    // The running "Report" is written with the closing time, 9:45, as its stop time, while the
    // idle "Email" keeps zeros. The eight remaining lines are free slots.
    const QStringList expected = tenLines({
        QStringList{"Report", "0", "0", "0", "0", date, started, timeOfDayText(w.now())}.join(
            QStringLiteral("||")),
        QStringList{"Email", "0", "0", "0", "0", date, "0", "0"}.join(QStringLiteral("||")),
    });
    // Unloading hides the window but does not delete it, so the old form can still be asked about
    // its board afterwards.
    QCOMPARE(fileLines(w.timersPath()), expected);
    // Saving a running timer does not stop it on the board.
    QCOMPARE(form.board().slot(0).stopTime, QStringLiteral("0"));
    QCOMPARE(ClockedWindow::storedOption(QStringLiteral("AutoReset")).toString(),
             QStringLiteral("1"));
    QCOMPARE(ClockedWindow::storedOption(QStringLiteral("AskFirst")).toString(),
             QStringLiteral("0"));

    // This replaces the closed window; form must not be used from here on.
    MainWindow& next = w.start();
    QCOMPARE(next.board().count(), 1);
    Row row = w.row(0);
    QCOMPARE(row.title->toPlainText(), QStringLiteral("Report"));
    // A timer saved while running comes back stopped, so time spent with the program closed is not
    // counted.
    QCOMPARE(row.status->text(), QStringLiteral("Disenabled"));
    QCOMPARE(row.run->text(), QStringLiteral("Start Timer"));
    QCOMPARE(row.stopTime->text(), timeOfDayText(QDateTime(w.now().date(), QTime(9, 45, 0))));
    QTimer* timer = w.tickTimer(0);
    QVERIFY2(timer, NoTickTimer);
    QVERIFY(!timer->isActive());
    QVERIFY(w.find<QCheckBox>(QStringLiteral("autoResetBox"))->isChecked());
}

void TestMainWindow::failedSaveTimersIsReported()
{
    ClockedWindow w;
    QVERIFY(w.isValid());
    MainWindow& form = w.start();
    addByButton(w, QStringLiteral("Report"));
    // A directory where the timers file belongs: the new file cannot replace it.
    QVERIFY(QDir(w.dir()).mkdir(QStringLiteral("Tallywick.txt")));
    // A second TimersFile on the same directory fails for the same reason, which gives the
    // system's error text to look for without writing it into the test.
    TimersFile probe(w.dir());
    QVERIFY(!probe.save(form.board()));
    const QString reason = probe.errorString();
    QVERIFY(!reason.isEmpty());

    MessageBoxAnswerer answerer(QMessageBox::Ok);
    QTest::mouseClick(w.find<QPushButton>(QStringLiteral("saveButton")), Qt::LeftButton);
    // Exactly one warning for one failed save, naming both the file and the reason.
    QCOMPARE(answerer.boxes().size(), 1);
    const MessageBoxAnswerer::Box& box = answerer.boxes().first();
    QCOMPARE(box.title, QStringLiteral("Tallywick"));
    QCOMPARE(box.icon, QMessageBox::Warning);
    QVERIFY2(box.text.contains(w.timersPath()), qPrintable(box.text));
    QVERIFY2(box.text.contains(reason), qPrintable(box.text));
    // A failed save must cost nothing: the window stays open and the timer is still on the board.
    QVERIFY(form.isVisible());
    QVERIFY(!form.isUnloaded());
    QCOMPARE(form.board().slot(0).title, QStringLiteral("Report"));

    // Once the way is clear again, Save Timers saves without a word.
    QVERIFY(QDir(w.dir()).rmdir(QStringLiteral("Tallywick.txt")));
    QTest::mouseClick(w.find<QPushButton>(QStringLiteral("saveButton")), Qt::LeftButton);
    // The answerer still holds just the first box, so the second save raised none.
    QCOMPARE(answerer.boxes().size(), 1);
    QCOMPARE(fileLines(w.timersPath()).first().section(QStringLiteral("||"), 0, 0),
             QStringLiteral("Report"));
}

void TestMainWindow::failedSaveOnClose_data()
{
    QTest::addColumn<QMessageBox::StandardButton>("answer");
    QTest::addColumn<bool>("closes");
    QTest::newRow("No keeps the window open") << QMessageBox::No << false;
    QTest::newRow("Yes closes anyway") << QMessageBox::Yes << true;
}

// When saving on close fails, the user decides whether to lose the changes. Window, unloaded flag
// and tray icon all have to follow that answer.
void TestMainWindow::failedSaveOnClose()
{
    QFETCH(QMessageBox::StandardButton, answer);
    QFETCH(bool, closes);
    ClockedWindow w;
    QVERIFY(w.isValid());
    MainWindow& form = w.start();
    addByButton(w, QStringLiteral("Report"));
    QVERIFY(QDir(w.dir()).mkdir(QStringLiteral("Tallywick.txt")));
    TimersFile probe(w.dir());
    // Proves that saving fails here before the window tries it, and leaves the error text that the
    // box must repeat.
    QVERIFY(!probe.save(form.board()));

    MessageBoxAnswerer answerer(answer);
    QTest::mouseClick(w.find<QPushButton>(QStringLiteral("closeButton")), Qt::LeftButton);
    QCOMPARE(answerer.boxes().size(), 1);
    const MessageBoxAnswerer::Box& box = answerer.boxes().first();
    QCOMPARE(box.title, QStringLiteral("Tallywick"));
    QCOMPARE(box.icon, QMessageBox::Warning);
    QCOMPARE(box.buttons, QMessageBox::Yes | QMessageBox::No);
    // With No as the default, pressing Enter without reading keeps the window and the unsaved
    // timers.
    QCOMPARE(box.defaultButton, QMessageBox::No);
    QVERIFY2(box.text.contains(w.timersPath()), qPrintable(box.text));
    QVERIFY2(box.text.contains(probe.errorString()), qPrintable(box.text));
    QVERIFY2(box.text.contains(QStringLiteral("Close anyway?")), qPrintable(box.text));

    QCOMPARE(form.isUnloaded(), closes);
    QCOMPARE(form.isVisible(), !closes);
    QCOMPARE(form.trayIcon().systemTrayIcon().isVisible(), !closes);
}

// The size is fixed by making minimum and maximum equal, so a later resize() is clamped back as
// well.
void TestMainWindow::fixedSizeWithoutMaximizeBox()
{
    ClockedWindow w;
    QVERIFY(w.isValid());
    MainWindow& form = w.start();
    QVERIFY(form.isVisible());
    QCOMPARE(form.windowTitle(), QStringLiteral("Tallywick"));
    QCOMPARE(form.size(), QSize(668, 444));
    QCOMPARE(form.minimumSize(), QSize(668, 444));
    QCOMPARE(form.maximumSize(), QSize(668, 444));
    // The maximize hint must be off while the others are on; changing window flags can drop the
    // title bar and its buttons if they are not all given.
    const Qt::WindowFlags flags = form.windowFlags();
    QVERIFY(!flags.testFlag(Qt::WindowMaximizeButtonHint));
    QVERIFY(flags.testFlag(Qt::WindowMinimizeButtonHint));
    QVERIFY(flags.testFlag(Qt::WindowCloseButtonHint));
    QVERIFY(flags.testFlag(Qt::WindowTitleHint));

    form.resize(900, 600);
    QCOMPARE(form.size(), QSize(668, 444));
}

// Places are relative to the parent widget: the window for the general controls and the row panel
// for controls with a slot number. A size of -1 marks a label whose size is not compared.
void TestMainWindow::controlPlaces_data()
{
    // Twips divided by 15; labels size themselves, so only their corner is fixed.
    QTest::addColumn<QString>("name");
    QTest::addColumn<QRect>("place");
    QTest::newRow("Timer Title label") << "titleLabel" << QRect(16, 8, -1, -1);
    QTest::newRow("title box") << "titleBox" << QRect(72, 8, 145, 19);
    QTest::newRow("Add Timer") << "addTimerButton" << QRect(216, 8, 73, 19);
    QTest::newRow("Existing Timers label") << "existingTimersLabel" << QRect(8, 48, -1, -1);
    QTest::newRow("Auto Reset") << "autoResetBox" << QRect(8, 416, 81, 17);
    QTest::newRow("Ask To Reset Note") << "askToResetNoteBox" << QRect(88, 416, 121, 17);
    QTest::newRow("Print Me") << "printButton" << QRect(280, 416, 65, 25);
    QTest::newRow("Save Timers") << "saveButton" << QRect(456, 416, 73, 25);
    QTest::newRow("Close") << "closeButton" << QRect(600, 416, 65, 25);
    // Rows are 32 apart and 28 high: row 0 starts at 88, row 1 at 120 and row 9 at 376. The last
    // one ends at 404, above the controls at 416.
    for (int i : {0, 1, 9})
        QTest::addRow("row %d", i) << rowName("timerRow", i) << QRect(0, 88 + 32 * i, 668, 28);
    QTest::newRow("row title box") << "rowTitleBox_0" << QRect(0, 0, 97, 27);
    // The rows tested from here on use different slots, and the offset inside the panel does not
    // depend on the slot.
    QTest::newRow("row hours box") << "hoursBox_3" << QRect(104, 8, 25, 13);
    QTest::newRow("row start time box") << "startTimeBox_0" << QRect(328, 8, 65, 13);
    QTest::newRow("row Start Timer") << "startStopButton_3" << QRect(472, 0, 65, 25);
    QTest::newRow("row Note") << "noteButton_9" << QRect(632, 0, 33, 25);
}

void TestMainWindow::controlPlaces()
{
    QFETCH(QString, name);
    QFETCH(QRect, place);
    ClockedWindow w;
    QVERIFY(w.isValid());
    w.start();
    auto* control = w.find<QWidget>(name);
    QVERIFY(control);
    // Labels are compared by position alone, because their size follows the font.
    if (place.width() < 0)
        QCOMPARE(control->pos(), place.topLeft());
    else
        QCOMPARE(control->geometry(), place);
}

void TestMainWindow::printWithoutPrinter()
{
    // With a printer installed the click would not lead to the message tested here.
    if (!QPrinterInfo::defaultPrinter().isNull())
        QSKIP("a default printer is installed here");
    ClockedWindow w;
    QVERIFY(w.isValid());
    MainWindow& form = w.start();
    MessageBoxAnswerer answerer(QMessageBox::Ok);
    QTest::mouseClick(w.find<QPushButton>(QStringLiteral("printButton")), Qt::LeftButton);
    QCOMPARE(answerer.boxes().size(), 1);
    QCOMPARE(answerer.boxes().first().title, QStringLiteral("Tallywick"));
    QVERIFY(answerer.boxes().first().text.contains(QStringLiteral("printer")));
    QVERIFY(form.isVisible());
}

// Prints to a PDF, which needs no printer, then turns the page back into an image with outside
// tools to see what was really painted.
void TestMainWindow::printWindowToPdf()
{
    const QString pdftoppm = QStandardPaths::findExecutable(QStringLiteral("pdftoppm"));
    const QString pdfinfo = QStandardPaths::findExecutable(QStringLiteral("pdfinfo"));
    if (pdftoppm.isEmpty() || pdfinfo.isEmpty())
        QSKIP("pdftoppm and pdfinfo (poppler-utils) are needed to read the printout back");
    ClockedWindow w;
    QVERIFY(w.isValid());
    QTemporaryDir out;
    QVERIFY(out.isValid());
    MainWindow& form = w.start();
    addByButton(w, QStringLiteral("Printed timer"));

    const QString pdf = out.filePath(QStringLiteral("window.pdf"));
    QPrinter printer(QPrinter::HighResolution);
    printer.setOutputFormat(QPrinter::PdfFormat);
    printer.setOutputFileName(pdf);
    QVERIFY(form.printWindow(printer));
    // A quick check that a PDF was written at all, before the tools are started on it.
    QVERIFY(TestFiles::read(pdf).startsWith("%PDF-"));

    QProcess info;
    info.start(pdfinfo, {pdf});
    QVERIFY(info.waitForFinished(30000));
    QCOMPARE(info.exitCode(), 0);
    // The multiline option lets ^ and $ match at each line of the tool's output, and the 1 just
    // before the line end rules out 10 or 11 pages.
    QVERIFY2(QString::fromUtf8(info.readAllStandardOutput())
                 .contains(QRegularExpression(QStringLiteral("^Pages:\\s+1$"),
                                              QRegularExpression::MultilineOption)),
             "the printout is not one page");

    QProcess render;
    // With -singlefile the tool writes page.png without a page number in the name. At 50 dots per
    // inch the image is small, which keeps the pixel loop below short.
    render.start(pdftoppm,
                 {QStringLiteral("-png"), QStringLiteral("-r"), QStringLiteral("50"),
                  QStringLiteral("-singlefile"), pdf, out.filePath(QStringLiteral("page"))});
    QVERIFY(render.waitForFinished(30000));
    QCOMPARE(render.exitCode(), 0);
    const QImage page(out.filePath(QStringLiteral("page.png")));
    QVERIFY(!page.isNull());

    // The window is the only thing on the page: its image, scaled with its proportions,
    // with dark text and frames on it.
    QRect painted;
    int dark = 0;
    for (int y = 0; y < page.height(); ++y) {
        for (int x = 0; x < page.width(); ++x) {
            const int gray = qGray(page.pixel(x, y));
            // Near-white shades count as paper. Joining one-pixel rectangles grows painted into
            // the smallest box around everything printed.
            if (gray < 250)
                painted |= QRect(x, y, 1, 1);
            if (gray < 100)
                ++dark;
        }
    }
    // A blank page or a pale, empty frame would have too few dark pixels to pass.
    QVERIFY2(dark > 200, qPrintable(QStringLiteral("%1 dark pixels").arg(dark)));
    QVERIFY(!painted.isEmpty());
    // The cast avoids whole-number division. The window's ratio is 668 / 444, about 1.505, and the
    // tolerance of 0.05 leaves room for rounding at this low resolution.
    const double aspect = double(painted.width()) / painted.height();
    QVERIFY2(
        qAbs(aspect - 668.0 / 444.0) < 0.05,
        qPrintable(QStringLiteral("painted %1 x %2").arg(painted.width()).arg(painted.height())));
    // An image printed without scaling would be tiny at printer resolution; more than half the
    // page width shows that it was enlarged.
    QVERIFY(painted.width() > page.width() / 2);
}

// A second press of the button must not open another window while the first is still there.
void TestMainWindow::oneSaveAsWindowAtATime()
{
    ClockedWindow w;
    QVERIFY(w.isValid());
    MainWindow& form = w.start();
    auto* saveAs = form.findChild<QPushButton*>(QStringLiteral("saveAsButton"));
    QVERIFY(saveAs);
    saveAs->click();
    saveAs->click();

    QList<QWidget*> open;
    // The list covers the whole process, so a Save-As window left over from another test would be
    // counted here too.
    for (QWidget* window : QApplication::topLevelWidgets()) {
        if (qobject_cast<SaveAsWindow*>(window) && window->isVisible())
            open << window;
    }
    QCOMPARE(open.size(), 1);
    // Save-As windows are not removed along with the main window, so the test deletes what it
    // opened.
    qDeleteAll(open);
}

// A hidden window (in the tray all day) skips redrawing its rows; shown again, every row
// reads what the board holds.
// The Save-As window stays open after the main window unloads, and here even after the
// main window object is gone: what it copies must not depend on that object.
void TestMainWindow::saveAsOutlivesMainWindow()
{
    ClockedWindow w;
    QVERIFY(w.isValid());
    MainWindow& form = w.start();
    form.board().addTimer(QStringLiteral("Report"));
    // The copy is compared with this saved file, so it has to exist before the Save-As window is
    // used.
    form.saveCommand();
    const QByteArray saved = TestFiles::read(w.timersPath());
    QVERIFY(saved.startsWith("Report||"));
    auto* saveAsButton = form.findChild<QPushButton*>(QStringLiteral("saveAsButton"));
    QVERIFY(saveAsButton);
    saveAsButton->click();
    // Becomes null by itself when the window is deleted, which lets the test check first that it
    // survives and later that it goes away.
    QPointer<SaveAsWindow> saveAs;
    for (QWidget* window : QApplication::topLevelWidgets()) {
        if (auto* found = qobject_cast<SaveAsWindow*>(window))
            saveAs = found;
    }
    QVERIFY(saveAs);

    QVERIFY(form.close());
    QVERIFY(form.isUnloaded());
    // Closing alone keeps the object alive. Deleting it as well exposes any pointer that the
    // Save-As window still holds to it.
    w.destroyWindow();
    QVERIFY(saveAs && saveAs->isVisible());

    auto* nameBox = saveAs->findChild<QLineEdit*>(QStringLiteral("fileNameBox"));
    auto* saveButton = saveAs->findChild<QPushButton*>(QStringLiteral("saveButton"));
    QVERIFY(nameBox && saveButton);
    // A bare name, which the check below expects to end up in the main window's directory.
    nameBox->setText(QStringLiteral("copy.txt"));
    MessageBoxAnswerer answerer(QMessageBox::Ok);
    QTest::mouseClick(saveButton, Qt::LeftButton);
    QCOMPARE(answerer.boxes().size(), 1);
    QCOMPARE(answerer.boxes().constFirst().text, QStringLiteral("File Saved"));
    // Compared as raw bytes, so line ends and encoding must come through the copy unchanged.
    QCOMPARE(TestFiles::read(QDir(w.dir()).filePath(QStringLiteral("copy.txt"))), saved);
    // The window closes and deletes itself after saving. This is waited for, as the deletion may
    // happen only when events are processed.
    QTRY_VERIFY(!saveAs);
}

// Changes the board while the window is hidden and checks that the row shows the current state as
// soon as the window is back, with nothing else to trigger a redraw.
void TestMainWindow::hiddenRowsCatchUpWhenShown()
{
    ClockedWindow w;
    QVERIFY(w.isValid());
    MainWindow& form = w.start();
    form.board().addTimer(QStringLiteral("Report"));
    Row row = w.row(0);
    QVERIFY(row.complete());
    QTest::mouseClick(row.run, Qt::LeftButton);
    QTimer* timer = w.tickTimer(0);
    QVERIFY2(timer, NoTickTimer);

    form.hide();
    // Tick 60 wraps the seconds to "0" and carries a minute, and tick 61 makes it 0:01:1. Both
    // boxes therefore differ from what they showed before hiding.
    for (int i = 0; i < 61; ++i)
        QVERIFY2(emitTick(timer), NoTickTimer);
    // Goes to the board directly, because the button cannot be clicked while the window is hidden.
    // This also changes the caption and the stop time behind the row's back.
    form.board().toggleRun(0);
    // Counting goes on while hidden; it is just the drawing that is put off.
    QCOMPARE(form.board().slot(0).minutes, QStringLiteral("01"));
    // Stopping the QTimer must not wait for the window to be shown, or it would go on ticking in
    // the tray.
    QVERIFY(!timer->isActive());

    form.show();
    // Read right after show(), so the rows have to be brought up to date during that call and not
    // by a later event.
    QCOMPARE(row.seconds->text(), QStringLiteral("1"));
    QCOMPARE(row.minutes->text(), QStringLiteral("01"));
    QCOMPARE(row.run->text(), QStringLiteral("Start Timer"));
    QCOMPARE(row.stopTime->text(), form.board().slot(0).stopTime);
}

// Supplies main() with a QApplication and runs the tests. The moc file is included below because
// the Q_OBJECT class is declared in a source file and not in a header.
QTEST_MAIN(TestMainWindow)
#include "test_mainwindow.moc"
