// SPDX-License-Identifier: GPL-3.0-or-later
// SPDX-FileCopyrightText: 2026 The Tallywick developers

#include "MainWindowFixture.h"
#include "MessageBoxAnswerer.h"
#include "TestFiles.h"
#include "TimersLines.h"
#include "board/LocaleTexts.h"
#include "board/TimerBoard.h"
#include "storage/TimersFile.h"
#include "windows/MainWindow.h"
#include "windows/SaveAsWindow.h"

#include <QAbstractScrollArea>
#include <QAccessible>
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
#include <QScopeGuard>
#include <QSettings>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <QTest>
#include <QTimer>

#include <memory>

using namespace TimersLines;

namespace {

// Handed to QVERIFY2, which takes a C string, both where the timer is looked up and where emitTick
// returns false. The <i> stands for the row's index.
const char* const NoTickTimer = "the row's QTimer tickTimer_<i> is not a child of the window";

// The slot field that a timers file field is read into.
QString fieldOf(const TimerSlot& s, int fileField)
{
    // The cases follow the order of the fields in a line split at "||". Positions 4 and 5 have no
    // case and give an empty string, so a comparison with typed text fails instead of reading a
    // neighbouring field.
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

// Counts the paint events a widget (and, for a text box, its viewport) receives.
class PaintCounter : public QObject
{
public:
    explicit PaintCounter(QWidget* widget)
    {
        widget->installEventFilter(this);
        // A scroll area draws its contents on its viewport, a separate child widget. A filter on
        // the outer widget alone would miss repaints of the text in a QPlainTextEdit. One repaint
        // may therefore count twice, which does no harm where the tests ask for zero or for more
        // than zero.
        if (auto* area = qobject_cast<QAbstractScrollArea*>(widget))
            area->viewport()->installEventFilter(this);
    }
    int count() const { return m_count; }

protected:
    bool eventFilter(QObject* watched, QEvent* event) override
    {
        if (event->type() == QEvent::Paint)
            ++m_count;
        // The base class returns false, so the event still reaches the widget. Counting must not
        // swallow paints, or the boxes would stay undrawn.
        return QObject::eventFilter(watched, event);
    }

private:
    int m_count = 0;
};

// Counts the updates, paints and layouts that reach a window or any widget in it.
class UpdateCounter : public QObject
{
public:
    explicit UpdateCounter(QWidget* window) : m_window(window)
    {
        // A filter on the application sees the events of widgets at any depth, including ones
        // created later, without a filter on each. The price is that it also sees other windows,
        // so eventFilter has to narrow them down.
        QCoreApplication::instance()->installEventFilter(this);
    }
    int count() const { return m_count; }

protected:
    bool eventFilter(QObject* watched, QEvent* event) override
    {
        switch (event->type()) {
        case QEvent::Paint:
        case QEvent::UpdateRequest:
        case QEvent::UpdateLater:
        case QEvent::LayoutRequest:
        case QEvent::Resize:
            // Events also go to objects that are not widgets, which the cast drops. isAncestorOf
            // is false for the window itself, hence the separate comparison with m_window.
            if (auto* widget = qobject_cast<QWidget*>(watched);
                widget && (widget == m_window || m_window->isAncestorOf(widget)))
                ++m_count;
            break;
        default:
            break;
        }
        return QObject::eventFilter(watched, event);
    }

private:
    QWidget* m_window;
    int m_count = 0;
};

// Sends a tick by hand, so a test can count a minute without waiting for one. It gives false for a
// null timer or a failed call, and the caller checks that.
bool emitTick(QTimer* timer)
{
    // timeout is a private signal that code outside QTimer cannot emit directly, so it is invoked
    // by name. In the same thread the call is direct: slots connected in the usual way have run by
    // the time it returns. It does not look at whether the timer is active.
    return timer && QMetaObject::invokeMethod(timer, "timeout");
}

} // namespace

// The rows of the main window: adding timers, starting and stopping them, the tick as
// it shows, edits in the boxes, reset and delete.
class TestMainWindowRows : public QObject
{
    Q_OBJECT

private slots:
    // Qt Test calls the slot ending in _data first and then runs the function of the same name
    // once for each row it made. Each test function builds its own MainWindowFixture, so no board
    // is carried from one row to the next.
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
    void tickLeavesFocusedBoxAlone_data();
    void tickLeavesFocusedBoxAlone();
    void reset_data();
    void reset();
    void deleteRunningThenAdd();
    void hiddenRowsCatchUpWhenShown();
    void aHiddenWindowDoesNothingPerTick();
    void tickRepaintsOnlyChangedBoxes();
};

void TestMainWindowRows::addTimer_data()
{
    QTest::addColumn<bool>("byEnter");
    QTest::newRow("Add Timer button") << false;
    QTest::newRow("Enter in the title box") << true;
}

void TestMainWindowRows::addTimer()
{
    QFETCH(bool, byEnter);
    MainWindowFixture w;
    QVERIFY(w.isValid());
    MainWindow& form = w.start();
    auto* titleBox = w.find<QLineEdit>(Layout::Main::titleBox);
    auto* add = w.find<QPushButton>(Layout::Main::addTimerButton);
    QVERIFY(titleBox && add);
    QVERIFY(add->isEnabled());

    const QStringList titles = {QStringLiteral("Report"), QStringLiteral("Email")};
    for (int i = 0; i < titles.size(); ++i) {
        QTest::keyClicks(titleBox, titles[i]);
        if (byEnter)
            QTest::keyClick(titleBox, Qt::Key_Return);
        else
            QTest::mouseClick(add, Qt::LeftButton);

        // lastIndex is an index and not a count: 0 after the first title, 1 after the second.
        QCOMPARE(form.board().lastIndex(), i);
        QCOMPARE(form.board().slot(i).title, titles[i]);
        // The box must be emptied by adding, or the second pass would type "Email" after "Report".
        QCOMPARE(titleBox->text(), QString());
        Row row = w.row(i);
        QVERIFY(row.complete());
        QVERIFY(row.panel->isVisible());
        QCOMPARE(row.title->toPlainText(), titles[i]);
        QCOMPARE(row.status->text(), QStringLiteral("Disenabled"));
        QCOMPARE(row.date->text(), shortDateText(w.now()));
        QCOMPARE(row.hours->text(), QStringLiteral("0"));
        QCOMPARE(row.run->text(), QStringLiteral("Start Timer"));
    }
    // Two timers fill rows 0 and 1. Row 2 already has its widgets but its panel stays hidden, so a
    // panel can be looked up before its slot is in use.
    QVERIFY(!w.row(2).panel->isVisible());
}

void TestMainWindowRows::fullBoard_data()
{
    QTest::addColumn<bool>("fromFile");
    QTest::newRow("ten added in the window") << false;
    QTest::newRow("ten read from the timers file") << true;
}

void TestMainWindowRows::fullBoard()
{
    QFETCH(bool, fromFile);
    MainWindowFixture w;
    QVERIFY(w.isValid());
    QStringList lines;
    for (int i = 0; i < TimerBoard::SlotCount; ++i)
        lines << timerLine(QStringLiteral("Timer %1").arg(i));
    // The file has to be there before start(), because the rows are expected to be filled as soon
    // as the window is up.
    if (fromFile)
        QVERIFY(w.writeTimers(lines));
    MainWindow& form = w.start();
    auto* titleBox = w.find<QLineEdit>(Layout::Main::titleBox);
    auto* add = w.find<QPushButton>(Layout::Main::addTimerButton);
    QVERIFY(titleBox && add);
    if (!fromFile) {
        for (int i = 0; i < TimerBoard::SlotCount; ++i) {
            QVERIFY2(add->isEnabled(), qPrintable(QStringLiteral("before timer %1").arg(i)));
            w.addByButton(QStringLiteral("Timer %1").arg(i));
        }
    }
    // Ten slots are numbered 0 to 9, so 9 means full.
    QCOMPARE(form.board().lastIndex(), 9);
    for (int i = 0; i < TimerBoard::SlotCount; ++i)
        QVERIFY(w.row(i).panel->isVisible());
    QVERIFY(!add->isEnabled());

    // Neither Enter nor the disabled button adds, and the typed title stays.
    QTest::keyClicks(titleBox, QStringLiteral("Eleventh"));
    QTest::keyClick(titleBox, Qt::Key_Return);
    QTest::mouseClick(add, Qt::LeftButton);
    QCOMPARE(form.board().lastIndex(), 9);
    QCOMPARE(titleBox->text(), QStringLiteral("Eleventh"));
    // A refused eleventh timer must not overwrite a slot either, so all ten titles are compared
    // again.
    for (int i = 0; i < TimerBoard::SlotCount; ++i)
        QCOMPARE(form.board().slot(i).title, QStringLiteral("Timer %1").arg(i));

    // Deleting from the middle shows that the gap is reused: slot 4 is freed, the others stay
    // where they are, and the next timer goes into 4.
    QTest::mouseClick(w.row(4).remove, Qt::LeftButton);
    QVERIFY(!w.row(4).panel->isVisible());
    QVERIFY(add->isEnabled());
    // Nothing is typed here. "Eleventh" is still in the title box from the refused attempt, and
    // Enter now adds it.
    QTest::keyClick(titleBox, Qt::Key_Return);
    QCOMPARE(form.board().slot(4).title, QStringLiteral("Eleventh"));
    QCOMPARE(w.row(4).title->toPlainText(), QStringLiteral("Eleventh"));
    QVERIFY(w.row(4).panel->isVisible());
    QVERIFY(!add->isEnabled());
}

void TestMainWindowRows::startStopRestartTimes()
{
    MainWindowFixture w;
    QVERIFY(w.isValid());
    w.start();
    w.addByButton(QStringLiteral("Report"));
    Row row = w.row(0);
    QVERIFY(row.complete());
    QCOMPARE(row.startTime->text(), QStringLiteral("0"));
    QCOMPARE(row.stopTime->text(), QStringLiteral("0"));

    // The two times differ in minutes and seconds, so a start time shown in the stop box would be
    // noticed.
    const QTime started(9, 0, 0);
    const QTime stopped(9, 30, 15);
    w.setTime(started);
    // The expected text is made from the fixture's clock, so the clock must be set before this
    // line and before the press.
    const QString startText = timeOfDayText(w.now());
    QTest::mouseClick(row.run, Qt::LeftButton);
    QCOMPARE(row.status->text(), QStringLiteral("Enabled"));
    QCOMPARE(row.run->text(), QStringLiteral("Stop Timer"));
    QCOMPARE(row.startTime->text(), startText);
    // The stop time stays at its initial "0" until the first stop.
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
    // The clock says 10:00:00 by now, yet the row still shows the start at 9:00:00 and the stop at
    // 9:30:15.
    QCOMPARE(row.startTime->text(), startText);
    QCOMPARE(row.stopTime->text(), stopText);
}

// Each row lists the buttons to press, in order, and whether the timer should be running
// afterwards. The names lack the row number, which rowName adds in the test.
void TestMainWindowRows::tickTimerFollowsTicking_data()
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
    // Reset on a timer that never ran must not start it.
    QTest::newRow("reset while stopped") << QStringList{"resetButton"} << false;
}

void TestMainWindowRows::tickTimerFollowsTicking()
{
    QFETCH(QStringList, presses);
    QFETCH(bool, active);
    MainWindowFixture w;
    QVERIFY(w.isValid());
    MainWindow& form = w.start();
    w.addByButton(QStringLiteral("Report"));
    // The pointer is fetched once and read again after the presses, the delete included, so a
    // row's QTimer has to live on when its timer is deleted.
    QTimer* timer = w.tickTimer(0);
    QVERIFY2(timer, NoTickTimer);
    QVERIFY(!timer->isActive());

    for (const QString& name : presses) {
        auto* button = w.find<QPushButton>(rowName(name, 0));
        QVERIFY(button);
        QTest::mouseClick(button, Qt::LeftButton);
    }
    // The board's flag and the QTimer are both checked, as either could change without the other:
    // a flag without a running QTimer would never count.
    QCOMPARE(form.board().slot(0).ticking, active);
    QCOMPARE(timer->isActive(), active);
}

void TestMainWindowRows::tickTimerFires()
{
    MainWindowFixture w;
    QVERIFY(w.isValid());
    w.start();
    w.addByButton(QStringLiteral("Report"));
    QTimer* timer = w.tickTimer(0);
    QVERIFY2(timer, NoTickTimer);
    // The interval is in milliseconds. A precise timer keeps to about a millisecond, while Qt's
    // default coarse type may stray by five percent, some 50 ms in each second.
    QCOMPARE(timer->interval(), 1000);
    QCOMPARE(timer->timerType(), Qt::PreciseTimer);
    QVERIFY(!timer->isSingleShot());
    // Every row has its own timer.
    for (int i = 1; i < TimerBoard::SlotCount; ++i) {
        QTimer* other = w.tickTimer(i);
        QVERIFY(other);
        QVERIFY(other != timer);
        QVERIFY(!other->isActive());
    }

    Row row = w.row(0);
    QTest::mouseClick(row.run, Qt::LeftButton);
    // Here the event loop delivers the tick and emitTick is not used, so this also covers the
    // start of the QTimer itself. The limit of three seconds leaves a slow machine room for a tick
    // due after one.
    QTRY_COMPARE_WITH_TIMEOUT(row.seconds->text(), QStringLiteral("1"), 3000);
    // One tick rewrites the minutes with two digits even when nothing carries, while the hours
    // keep their text.
    QCOMPARE(row.minutes->text(), QStringLiteral("00"));
    QCOMPARE(row.hours->text(), QStringLiteral("0"));
    QTest::mouseClick(row.run, Qt::LeftButton);
    QVERIFY(!timer->isActive());
}

// Both lists hold hours, minutes and seconds as text, because the exact digits matter and not just
// the value.
void TestMainWindowRows::tickShowsInBoxes_data()
{
    QTest::addColumn<QStringList>("before");
    QTest::addColumn<QStringList>("after");
    // From 0, 0, 5 a tick gives 0, 00, 6: the seconds are not padded, the minutes are, and the
    // hours are left as they were.
    QTest::newRow("one second") << QStringList{"0", "0", "5"} << QStringList{"0", "00", "6"};
    // From 59 the seconds go to a plain "0" and the minutes rise from "5" to "06".
    QTest::newRow("sixtieth second carries a minute")
        << QStringList{"0", "5", "59"} << QStringList{"0", "06", "0"};
    // When the minutes carry too, they become a plain "0" instead of "00", and the hours go from
    // "1" to the padded "02".
    QTest::newRow("sixtieth minute carries an hour")
        << QStringList{"1", "59", "59"} << QStringList{"02", "0", "0"};
}

void TestMainWindowRows::tickShowsInBoxes()
{
    QFETCH(QStringList, before);
    QFETCH(QStringList, after);
    MainWindowFixture w;
    QVERIFY(w.isValid());
    QVERIFY(TestFiles::write(w.timersPath(),
                             withLineEnds(tenLines({timerLine(QStringLiteral("Loaded"), before[0],
                                                              before[1], before[2])}))));
    MainWindow& form = w.start();
    Row row = w.row(0);
    QVERIFY(row.complete());
    // Checked before the tick, so that a file that was not read shows up here and not as a wrong
    // count.
    QCOMPARE(row.seconds->text(), before[2]);
    QTimer* timer = w.tickTimer(0);
    QVERIFY2(timer, NoTickTimer);

    // The timer is started as a user would start it, and then ticked once by hand instead of
    // waiting a second.
    QTest::mouseClick(row.run, Qt::LeftButton);
    QVERIFY2(emitTick(timer), NoTickTimer);
    QCOMPARE(QStringList({row.hours->text(), row.minutes->text(), row.seconds->text()}), after);
    const TimerSlot& s = form.board().slot(0);
    // The board is compared with the same list as the boxes, since a box could show a text that
    // the slot does not hold.
    QCOMPARE(QStringList({s.hours, s.minutes, s.seconds}), after);
}

void TestMainWindowRows::editsReachBoardAndFile_data()
{
    QTest::addColumn<QString>("box");
    QTest::addColumn<QString>("typed");
    // The position of the value in a saved line, which fieldOf also takes to pick the matching
    // slot field.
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

void TestMainWindowRows::editsReachBoardAndFile()
{
    QFETCH(QString, box);
    QFETCH(QString, typed);
    QFETCH(int, fileField);
    MainWindowFixture w;
    QVERIFY(w.isValid());
    MainWindow& form = w.start();
    w.addByButton(QStringLiteral("Report"));
    // With two timers the edit goes to row 1, and row 0 serves to show that it did not land in the
    // wrong slot.
    w.addByButton(QStringLiteral("Other"));

    auto* widget = w.find<QWidget>(rowName(box, 1));
    QVERIFY(widget);
    // The old text is selected so that typing replaces it: without this, "7" typed into a box
    // holding "0" would not give "7". QWidget has no selectAll, and the row's title is a
    // QPlainTextEdit while the others are line edits, so each kind needs its own cast.
    if (auto* line = qobject_cast<QLineEdit*>(widget))
        line->selectAll();
    else if (auto* text = qobject_cast<QPlainTextEdit*>(widget))
        text->selectAll();
    else
        QFAIL("not a text box");
    QTest::keyClicks(widget, typed);
    // Read before Save is pressed: typing alone must bring the text into the slot.
    QCOMPARE(fieldOf(form.board().slot(1), fileField), typed);
    QCOMPARE(fieldOf(form.board().slot(0), fileField),
             fileField == 0 ? QStringLiteral("Report") : QStringLiteral("0"));

    QTest::mouseClick(w.find<QPushButton>(Layout::Main::saveButton), Qt::LeftButton);
    const QStringList lines = fileLines(w.timersPath());
    QCOMPARE(lines.size(), 10);
    const QStringList fields = lines[1].split(QStringLiteral("||"));
    QCOMPARE(fields.size(), 8);
    QCOMPARE(fields[fileField], typed);
}

void TestMainWindowRows::tickCountsFromEditedText()
{
    MainWindowFixture w;
    QVERIFY(w.isValid());
    w.start();
    w.addByButton(QStringLiteral("Report"));
    Row row = w.row(0);
    QVERIFY(row.complete());
    // A new timer's boxes hold "0", so each is selected before typing.
    row.hours->selectAll();
    QTest::keyClicks(row.hours, QStringLiteral("2"));
    row.minutes->selectAll();
    QTest::keyClicks(row.minutes, QStringLiteral("10"));
    row.seconds->selectAll();
    QTest::keyClicks(row.seconds, QStringLiteral("59"));
    QCOMPARE(row.seconds->text(), QStringLiteral("59"));

    QTest::mouseClick(row.run, Qt::LeftButton);
    QVERIFY2(emitTick(w.tickTimer(0)), NoTickTimer);
    // 2:10:59 becomes 2:11:0. The hours keep "2" as typed, because no carry reached them to pad
    // them.
    QCOMPARE(row.hours->text(), QStringLiteral("2"));
    QCOMPARE(row.minutes->text(), QStringLiteral("11"));
    QCOMPARE(row.seconds->text(), QStringLiteral("0"));
}

// With a screen reader on, the box the user is in keeps its text, caret and selection while
// its timer ticks (the reader would read every second); the slot counts on, an edit reaches
// it at once, and the box shows the count again when the focus leaves. Without one, the box
// shows each second, so the time does not look frozen, and keeps the caret as far from the
// end, or the whole text selected.
void TestMainWindowRows::tickLeavesFocusedBoxAlone_data()
{
    QTest::addColumn<bool>("screenReader");
    QTest::addColumn<QString>("seconds");
    // With a selection this is where it starts; otherwise it is the caret's position.
    QTest::addColumn<int>("cursor");
    QTest::addColumn<int>("selected");
    QTest::addColumn<QString>("counted");
    QTest::newRow("screen reader: cursor inside the text") << true << "12" << 1 << 0 << "13";
    QTest::newRow("screen reader: cursor at the start") << true << "12" << 0 << 0 << "13";
    QTest::newRow("screen reader: all of it selected") << true << "12" << 0 << 2 << "13";
    QTest::newRow("screen reader: a tick that carries a minute") << true << "59" << 2 << 0 << "0";
    QTest::newRow("sighted: the second shows, the cursor at the end")
        << false << "12" << 2 << 0 << "13";
    QTest::newRow("sighted: the cursor stays as far from the end")
        << false << "12" << 1 << 0 << "13";
    QTest::newRow("sighted: all of it stays selected") << false << "12" << 0 << 2 << "13";
    // The text shrinks from two characters to one here, so the caret moves from 2 to 1 and is
    // still at the end. That is why the distance is measured from the end and not from the start.
    QTest::newRow("sighted: a tick that carries a minute") << false << "59" << 2 << 0 << "0";
}

void TestMainWindowRows::tickLeavesFocusedBoxAlone()
{
    QFETCH(bool, screenReader);
    QFETCH(QString, seconds);
    QFETCH(int, cursor);
    QFETCH(int, selected);
    QFETCH(QString, counted);
    // As the platform says when a screen reader starts or quits.
    QAccessible::setActive(screenReader);
    // A failed check returns from the function at once. The guard still switches accessibility off
    // then, so the next row does not inherit it.
    const auto quit = qScopeGuard([] { QAccessible::setActive(false); });
    MainWindowFixture w;
    QVERIFY(w.isValid());
    QVERIFY(TestFiles::write(
        w.timersPath(),
        withLineEnds(tenLines({timerLine(QStringLiteral("Loaded"), QStringLiteral("0"),
                                         QStringLiteral("0"), seconds)}))));
    MainWindow& form = w.start();
    Row row = w.row(0);
    QVERIFY(row.complete());
    // The timer is started before the box gets the focus, as a click on the button may take the
    // focus away.
    QTest::mouseClick(row.run, Qt::LeftButton);

    form.activateWindow();
    // A widget has the focus only while its window is active, so the wait has to come before
    // setFocus.
    QVERIFY(QTest::qWaitForWindowActive(&form));
    row.seconds->setFocus();
    QTRY_VERIFY(row.seconds->hasFocus());
    if (selected > 0)
        row.seconds->setSelection(cursor, selected);
    else
        row.seconds->setCursorPosition(cursor);
    // Read back from the box, because setSelection leaves the caret at the end of the selection:
    // with start 0 and length 2 it stands at 2, not at 0.
    const int cursorBefore = row.seconds->cursorPosition();
    QVERIFY2(emitTick(w.tickTimer(0)), NoTickTimer);

    // The slot counts on in both modes. What differs is only whether the focused box shows it.
    QCOMPARE(form.board().slot(0).seconds, counted);
    if (!screenReader) {
        QCOMPARE(row.seconds->text(), counted);
        QCOMPARE(row.seconds->selectedText(), selected > 0 ? counted : QString());
        // With "12" and the caret at 1 both sides are 1; with "59" turning into "0" and the caret
        // at the end both are 0. The sizes are cast to int because QCOMPARE wants the same type on
        // both sides.
        if (selected == 0)
            QCOMPARE(int(counted.size()) - row.seconds->cursorPosition(),
                     int(seconds.size()) - cursorBefore);
        // The rest is about a text held back from the box, which happens only with a screen
        // reader.
        return;
    }
    QCOMPARE(row.seconds->text(), seconds);
    QCOMPARE(row.seconds->cursorPosition(), cursorBefore);
    QCOMPARE(row.seconds->selectionLength(), selected);

    // Leaving the box shows the count.
    row.title->setFocus();
    QTRY_VERIFY(!row.seconds->hasFocus());
    QCOMPARE(row.seconds->text(), counted);

    // Back in it, what the user types goes into the slot at once, and the tick counts on
    // from there.
    row.seconds->setFocus();
    QTRY_VERIFY(row.seconds->hasFocus());
    // The digit goes in front of the count: "13" becomes "113", and "0" becomes "10".
    row.seconds->setCursorPosition(0);
    QTest::keyClicks(row.seconds, QStringLiteral("1"));
    const QString typed = QStringLiteral("1") + counted;
    QCOMPARE(form.board().slot(0).seconds, typed);
    QVERIFY2(emitTick(w.tickTimer(0)), NoTickTimer);
    // The box has the focus again, so the tick leaves the typed text in it while the slot moves
    // on. The slot is only checked to differ from that text.
    QCOMPARE(row.seconds->text(), typed);
    QVERIFY(form.board().slot(0).seconds != typed);
}

void TestMainWindowRows::reset_data()
{
    QTest::addColumn<QString>("option");
    QTest::addColumn<QMessageBox::StandardButton>("answer");
    QTest::addColumn<bool>("asks");
    QTest::addColumn<bool>("erases");
    // The prepared answer is No, so a box that came up by mistake would keep the note, and the
    // erased note would be missed too.
    QTest::newRow("Auto Reset erases the note without asking")
        << "autoResetBox" << QMessageBox::No << false << true;
    QTest::newRow("Ask To Reset Note answered Yes erases the note")
        << "askToResetNoteBox" << QMessageBox::Yes << true << true;
    QTest::newRow("Ask To Reset Note answered No keeps the note")
        << "askToResetNoteBox" << QMessageBox::No << true << false;
    // Here the prepared answer is Yes, so that an unwanted box would erase the note and be noticed
    // twice.
    QTest::newRow("neither option leaves the note alone")
        << QString() << QMessageBox::Yes << false << false;
}

void TestMainWindowRows::reset()
{
    QFETCH(QString, option);
    QFETCH(QMessageBox::StandardButton, answer);
    QFETCH(bool, asks);
    QFETCH(bool, erases);
    MainWindowFixture w;
    QVERIFY(w.isValid());
    const QByteArray oldNote = "Call the client\r\nabout the invoice\r\n";
    QVERIFY(TestFiles::write(w.notePath(0), oldNote));
    // Row 1 has the same note, to show that resetting row 0 touches one note file only.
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
        // A click toggles, so this also shows that the option was off when the window started.
        QVERIFY(box->isChecked());
    }
    Row row = w.row(0);
    QVERIFY(row.complete());
    QCOMPARE(row.hours->text(), QStringLiteral("2"));

    w.setTime(QTime(11, 0, 0));
    // Set up before the press, so that it is there for a box the press opens.
    MessageBoxAnswerer answerer(answer);
    QTest::mouseClick(row.reset, Qt::LeftButton);
    answerer.answerOpenBoxes();

    QCOMPARE(answerer.boxes().size(), asks ? 1 : 0);
    if (asks) {
        const MessageBoxAnswerer::Box& box = answerer.boxes().first();
        QCOMPARE(box.title, QStringLiteral("Tallywick"));
        // The question names the timer by its title, "Report", and not by its row.
        QCOMPARE(box.text, QStringLiteral("Reset the note of Report too?"));
        QCOMPARE(box.buttons, QMessageBox::Yes | QMessageBox::No);
    }
    // An erased note is not an empty or missing file: it holds the single line N/A with a CRLF
    // end.
    QCOMPARE(TestFiles::read(w.notePath(0)), erases ? QByteArray("N/A\r\n") : oldNote);
    QCOMPARE(TestFiles::read(w.notePath(1)), oldNote);

    // The timer is reset whatever happens to the note.
    for (QLineEdit* box : {row.hours, row.minutes, row.seconds, row.startTime, row.stopTime})
        QCOMPARE(box->text(), QStringLiteral("0"));
    QCOMPARE(row.date->text(), shortDateText(w.now()));
    QCOMPARE(row.title->toPlainText(), QStringLiteral("Report"));
    QCOMPARE(form.board().slot(1).hours, QStringLiteral("0"));
    // The date is renewed in the reset row only; the other row still shows the one it was loaded
    // with.
    QCOMPARE(w.row(1).date->text(), LoadedDate);
}

void TestMainWindowRows::deleteRunningThenAdd()
{
    MainWindowFixture w;
    QVERIFY(w.isValid());
    MainWindow& form = w.start();
    auto* add = w.find<QPushButton>(Layout::Main::addTimerButton);
    w.addByButton(QStringLiteral("First"));
    Row row = w.row(0);
    QVERIFY(row.complete());
    QTimer* timer = w.tickTimer(0);
    QVERIFY2(timer, NoTickTimer);
    QTest::mouseClick(row.run, Qt::LeftButton);
    QVERIFY(timer->isActive());

    QTest::mouseClick(row.remove, Qt::LeftButton);
    QVERIFY(!row.panel->isVisible());
    QVERIFY(!timer->isActive());
    // An empty board gives -1, so 0 always means that slot 0 is in use.
    QCOMPARE(form.board().lastIndex(), -1);
    QVERIFY(add->isEnabled());

    w.addByButton(QStringLiteral("Second"));
    QCOMPARE(form.board().lastIndex(), 0);
    // The new timer takes over the same row, so the widgets fetched before the delete are still
    // the right ones.
    QVERIFY(row.panel->isVisible());
    QCOMPARE(row.title->toPlainText(), QStringLiteral("Second"));
    QCOMPARE(row.status->text(), QStringLiteral("Disenabled"));
    QCOMPARE(row.run->text(), QStringLiteral("Stop Timer"));
    QCOMPARE(row.seconds->text(), QStringLiteral("0"));
    QVERIFY(!timer->isActive());

    // The first press therefore stops the stopped timer; the second starts it.
    w.setTime(QTime(9, 5, 0));
    QTest::mouseClick(row.run, Qt::LeftButton);
    QCOMPARE(row.run->text(), QStringLiteral("Start Timer"));
    QCOMPARE(row.status->text(), QStringLiteral("Disenabled"));
    QCOMPARE(row.stopTime->text(), timeOfDayText(w.now()));
    QVERIFY(!timer->isActive());
    QTest::mouseClick(row.run, Qt::LeftButton);
    QCOMPARE(row.status->text(), QStringLiteral("Enabled"));
    QVERIFY(timer->isActive());
}

// A hidden window (in the tray all day) skips redrawing its rows; shown again, every row
// reads what the board holds.
void TestMainWindowRows::hiddenRowsCatchUpWhenShown()
{
    MainWindowFixture w;
    QVERIFY(w.isValid());
    MainWindow& form = w.start();
    form.board().addTimer(QStringLiteral("Report"));
    Row row = w.row(0);
    QVERIFY(row.complete());
    QTest::mouseClick(row.run, Qt::LeftButton);
    QTimer* timer = w.tickTimer(0);
    QVERIFY2(timer, NoTickTimer);

    form.hide();
    // Counting from zero, the 60th tick makes the minutes "01" and the seconds "0", and the 61st
    // makes the seconds "1". One more than a minute thus checks the carry and the count after it.
    for (int i = 0; i < 61; ++i)
        QVERIFY2(emitTick(timer), NoTickTimer);
    // Stopped through the board, as a change made while the window is hidden that the run button
    // must also catch up with.
    form.board().toggleRun(0);
    QCOMPARE(form.board().slot(0).minutes, QStringLiteral("01"));
    QVERIFY(!timer->isActive());

    form.show();
    // No event loop runs between show() and these checks, so the rows have to be refreshed as part
    // of showing the window.
    QCOMPARE(row.seconds->text(), QStringLiteral("1"));
    QCOMPARE(row.minutes->text(), QStringLiteral("01"));
    QCOMPARE(row.run->text(), QStringLiteral("Start Timer"));
    QCOMPARE(row.stopTime->text(), form.board().slot(0).stopTime);
}

// A window in the tray all day is told of no tick: nothing in it is updated while hidden,
// and shown again its rows show what the board counted meanwhile.
void TestMainWindowRows::aHiddenWindowDoesNothingPerTick()
{
    MainWindowFixture w;
    QVERIFY(w.isValid());
    MainWindow& form = w.start();
    QVERIFY(QTest::qWaitForWindowExposed(&form));
    w.addByButton(QStringLiteral("Report"));
    w.addByButton(QStringLiteral("Mail"));
    const QList<Row> rows = {w.row(0), w.row(1)};
    QList<QTimer*> timers;
    for (int i = 0; i < rows.size(); ++i) {
        QVERIFY(rows[i].complete());
        QTest::mouseClick(rows[i].run, Qt::LeftButton);
        timers << w.tickTimer(i);
        QVERIFY2(timers.last(), NoTickTimer);
    }
    // Only the first timer gets this tick, which puts the two rows one second apart, so that a
    // mix-up of rows would show at the end.
    QVERIFY2(emitTick(timers[0]), NoTickTimer);
    form.hide();
    // Lets updates still pending from the tick and from hiding go by before the counter is
    // installed, or they would be counted as if the hidden ticks had caused them.
    QCoreApplication::processEvents();

    UpdateCounter updates(&form);
    for (int n = 0; n < 61; ++n) {
        for (QTimer* timer : timers)
            QVERIFY2(emitTick(timer), NoTickTimer);
    }
    // Updates and layout requests are posted and arrive only when events are processed. Without
    // this the count could be zero simply because nothing had been delivered yet.
    QCoreApplication::processEvents();
    QCOMPARE(updates.count(), 0);
    // Still the value from before hide(), though the board has counted 61 seconds more.
    QCOMPARE(rows[0].seconds->text(), QStringLiteral("1"));

    form.show();
    // Row 0 had 1 second and got 61, which makes 62, or 01 and 2. Row 1 got 61, which makes 01 and
    // 1.
    QCOMPARE(QStringList({rows[0].minutes->text(), rows[0].seconds->text()}),
             QStringList({QStringLiteral("01"), QStringLiteral("2")}));
    QCOMPARE(QStringList({rows[1].minutes->text(), rows[1].seconds->text()}),
             QStringList({QStringLiteral("01"), QStringLiteral("1")}));
    // Shown, the ticks reach the rows again.
    QVERIFY2(emitTick(timers[1]), NoTickTimer);
    QCOMPARE(rows[1].seconds->text(), QStringLiteral("2"));
}

// A window on screen all day ticks every second: a tick repaints the boxes whose text it
// changed and leaves the rest of the row alone.
void TestMainWindowRows::tickRepaintsOnlyChangedBoxes()
{
    MainWindowFixture w;
    QVERIFY(w.isValid());
    MainWindow& form = w.start();
    QVERIFY(QTest::qWaitForWindowExposed(&form));
    w.addByButton(QStringLiteral("Report"));
    Row row = w.row(0);
    QVERIFY(row.complete());
    QTest::mouseClick(row.run, Qt::LeftButton);
    QTimer* timer = w.tickTimer(0);
    QVERIFY2(timer, NoTickTimer);
    // The first tick writes minutes as two digits; from the second on only seconds move.
    QVERIFY2(emitTick(timer), NoTickTimer);
    // Gives the first tick's repaints time to finish before the counters exist, since that tick
    // changes the minutes from "0" to "00".
    QTest::qWait(50);

    const QList<QWidget*> unchanged = {row.title,    row.hours,  row.minutes, row.startTime,
                                       row.stopTime, row.status, row.date,    row.run};
    PaintCounter seconds(row.seconds);
    // A QObject cannot be copied, so the list holds shared pointers, which also delete the
    // counters when the test ends.
    QList<std::shared_ptr<PaintCounter>> others;
    for (QWidget* control : unchanged)
        others << std::make_shared<PaintCounter>(control);

    QVERIFY2(emitTick(timer), NoTickTimer);
    QTRY_VERIFY(seconds.count() > 0);
    // The seconds box has been painted by now. This further wait gives a needless repaint of
    // another box time to arrive before the zeros are checked.
    QTest::qWait(50);
    // Two ticks by hand make "2". The waits are short beside the interval of 1000 ms, so the
    // running QTimer is not expected to add one of its own.
    QCOMPARE(row.seconds->text(), QStringLiteral("2"));
    for (int i = 0; i < unchanged.size(); ++i)
        QVERIFY2(others[i]->count() == 0, qPrintable(unchanged[i]->objectName()));
}

// Makes the main function, with the application object that widgets need. The class with Q_OBJECT
// is declared in a .cpp file, so the generated .moc has to be included after it.
QTEST_MAIN(TestMainWindowRows)
#include "test_mainwindow_rows.moc"
