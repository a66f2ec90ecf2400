// SPDX-License-Identifier: GPL-3.0-or-later
// SPDX-FileCopyrightText: 2026 The Tallywick developers

#include "MainWindowFixture.h"
#include "MessageBoxAnswerer.h"
#include "TestFiles.h"
#include "board/TimerBoard.h"
#include "storage/NoteStore.h"
#include "windows/MainWindow.h"
#include "windows/NotesWindow.h"

#include <QAccessible>
#include <QCloseEvent>
#include <QDir>
#include <QFile>
#include <QLabel>
#include <QPlainTextEdit>
#include <QPointer>
#include <QPushButton>
#include <QSettings>
#include <QTemporaryDir>
#include <QTest>
#include <QtTest/qtestspontaneevent.h>

#include <memory>

namespace {

// Types text into the box; a line feed in it is a press of Enter.
void type(QWidget* box, const QString& text)
{
    // Splitting gives one part more than there are line feeds, and Enter is pressed before each
    // part but the first. "Done\n" becomes "Done" and an empty part: four letters, then Enter. An
    // empty text types nothing.
    const QStringList lines = text.split(u'\n');
    for (int i = 0; i < lines.size(); ++i) {
        if (i > 0)
            QTest::keyClick(box, Qt::Key_Return);
        QTest::keyClicks(box, lines[i]);
    }
}

// The main window on a program directory of the test's own, with ten timers so every
// row's Note button is there to press.
class NotesFixture : public MainWindowFixture
{
public:
    // The timers are written before the window starts, so that it comes up with its ten rows
    // filled.
    MainWindow& start()
    {
        QStringList lines;
        for (int i = 0; i < TimerBoard::SlotCount; ++i)
            lines << TimersLines::timerLine(QStringLiteral("Timer %1").arg(i));
        writeTimers(lines);
        return MainWindowFixture::start();
    }

    // Returns false where the button is missing or hidden, so a test fails at its own QVERIFY and
    // does not click a null pointer. Slots count from 0, as in the button names.
    bool pressNote(int slot)
    {
        auto* button = window().findChild<QPushButton*>(QStringLiteral("noteButton_%1").arg(slot));
        if (!button || !button->isVisible())
            return false;
        QTest::mouseClick(button, Qt::LeftButton);
        return true;
    }

    // Looked up afresh on each call and null while there is no Notes window. A closed window is
    // still found until its deferred delete has run, so tests call processDeferredDeletes() before
    // they expect null.
    NotesWindow* notes() const
    {
        return window().findChild<NotesWindow*>(QStringLiteral("notesWindow"));
    }
    QPlainTextEdit* noteBox() const
    {
        return notes() ? notes()->findChild<QPlainTextEdit*>(QStringLiteral("noteBox")) : nullptr;
    }
    // True means only that the button was there and was clicked. Whether the window closed is for
    // the caller to check, since a failed write keeps it open.
    bool pressClose()
    {
        auto* button =
            notes() ? notes()->findChild<QPushButton*>(QStringLiteral("closeButton")) : nullptr;
        if (!button)
            return false;
        QTest::mouseClick(button, Qt::LeftButton);
        return true;
    }
};

// Runs the pending deleteLater() calls at once. The tests do not return to an event loop between
// their steps, so without this a closed window would linger and a QPointer to it would not turn
// null.
void processDeferredDeletes()
{
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
}

} // namespace

// Drives the Notes window through the main window's Note buttons, with real clicks and keys, and
// compares the box on screen with the note file on disk. A test usually places note files first,
// starts the main window, presses a Note button, types and closes. The window writes its text when
// it closes, not while typing or on a switch to another row, and the tests of closing, switching
// and ending the day all build on that.
class TestNotesWindow : public QObject
{
    Q_OBJECT

private slots:
    void notesWindow();
    void noteNeverWritten_data();
    void noteNeverWritten();
    void unchangedNoteKeepsItsBytes_data();
    void unchangedNoteKeepsItsBytes();
    void editedNoteIsStored_data();
    void editedNoteIsStored();
    void noteButtonWhileOpen_data();
    void noteButtonWhileOpen();
    void closeDestroysWindow_data();
    void closeDestroysWindow();
    void frameCloseBoxKeepsNote();
    void failedWriteKeepsWindowOpen();
    void mainWindowEndKeepsTypedNote_data();
    void mainWindowEndKeepsTypedNote();
    void dayEndTakesFailedWriteBox_data();
    void dayEndTakesFailedWriteBox();
    void windowNamesItsTimer_data();
    void windowNamesItsTimer();
};

void TestNotesWindow::notesWindow()
{
    NotesFixture w;
    QVERIFY(w.isValid());
    MainWindow& form = w.start();
    // The window is made by the first press of a Note button and does not wait hidden beforehand.
    QVERIFY(!w.notes());
    QVERIFY(w.pressNote(3));

    NotesWindow* notes = w.notes();
    QVERIFY(notes);
    QVERIFY(notes->isVisible());
    QCOMPARE(notes->windowTitle(), QStringLiteral("Timer Notes"));
    QCOMPARE(notes->windowType(), Qt::Tool);
    QCOMPARE(notes->parentWidget(), &form);
    QVERIFY(!notes->windowFlags().testFlag(Qt::WindowMinimizeButtonHint));
    QVERIFY(!notes->windowFlags().testFlag(Qt::WindowMaximizeButtonHint));
    QCOMPARE(notes->windowModality(), Qt::NonModal);
    QCOMPARE(notes->size(), QSize(224, 100));
    // Equal minimum and maximum sizes are what makes the window fixed in size.
    QCOMPARE(notes->minimumSize(), notes->maximumSize());
    // Centred on the owner to within the width of the frame.
    const QPoint offCentre = notes->frameGeometry().center() - form.frameGeometry().center();
    const QSize frame = notes->frameGeometry().size() - notes->size();
    // Where windows have no frame the difference of sizes is 0, so at least one pixel is allowed
    // for the rounding of the two centres.
    QVERIFY2(qAbs(offCentre.x()) <= qMax(frame.width(), 1) &&
                 qAbs(offCentre.y()) <= qMax(frame.height(), 1),
             qPrintable(QStringLiteral("%1,%2 off centre").arg(offCentre.x()).arg(offCentre.y())));

    QPlainTextEdit* note = w.noteBox();
    QVERIFY(note);
    QCOMPARE(note->toPlainText(), QStringLiteral("N/A"));
    QCOMPARE(note->geometry(), QRect(8, 8, 209, 65));
    auto* close = notes->findChild<QPushButton*>(QStringLiteral("closeButton"));
    QVERIFY(close);
    QCOMPARE(close->text(), QStringLiteral("Close"));
    QCOMPARE(close->geometry(), QRect(144, 80, 65, 17));
    QCOMPARE(notes->slot(), 3);

    // The main window goes on working while the note is open.
    auto* run = form.findChild<QPushButton*>(QStringLiteral("startStopButton_0"));
    QVERIFY(run);
    QTest::mouseClick(run, Qt::LeftButton);
    QCOMPARE(form.board().slot(0).statusText(), QStringLiteral("Enabled"));
    // Starting a timer must neither close the note nor replace its window, so the same pointer is
    // expected.
    QCOMPARE(w.notes(), notes);
    QVERIFY(notes->isVisible());
}

void TestNotesWindow::noteNeverWritten_data()
{
    // The lowest and the highest slot, to catch a row number that is off by one at either end.
    QTest::addColumn<int>("slot");
    QTest::newRow("first row") << 0;
    QTest::newRow("last row") << 9;
}

void TestNotesWindow::noteNeverWritten()
{
    QFETCH(int, slot);
    NotesFixture w;
    QVERIFY(w.isValid());
    w.start();
    QVERIFY(w.pressNote(slot));
    QVERIFY(w.noteBox());
    QCOMPARE(w.noteBox()->toPlainText(), QStringLiteral("N/A"));
    QCOMPARE(w.notes()->slot(), slot);
    // Opening a note writes nothing: the N/A on screen is only a stand-by text until Close stores
    // it. After that the file exists although nobody typed, and the other nine slots still have
    // none.
    QVERIFY(!QFile::exists(w.notePath(slot)));

    QVERIFY(w.pressClose());
    QCOMPARE(TestFiles::read(w.notePath(slot)), QByteArray("N/A\r\n"));
    for (int other = 0; other < TimerBoard::SlotCount; ++other) {
        if (other != slot)
            QVERIFY(!QFile::exists(w.notePath(other)));
    }
}

void TestNotesWindow::unchangedNoteKeepsItsBytes_data()
{
    QTest::addColumn<QByteArray>("stored");
    QTest::addColumn<QString>("shown");
    QTest::addColumn<QByteArray>("storedAfter");
    // The shown text ends in LF because reading closes the last line, and the box shows this as an
    // empty line below. Writing turns that LF into the closing CR LF and adds no other, so the
    // bytes come back unchanged.
    QTest::newRow("one line") << QByteArray("Call Bob\r\n") << "Call Bob\n"
                              << QByteArray("Call Bob\r\n");
    QTest::newRow("several lines")
        << QByteArray("Agenda\r\n- budget\r\n- hiring\r\n") << "Agenda\n- budget\n- hiring\n"
        << QByteArray("Agenda\r\n- budget\r\n- hiring\r\n");
    QTest::newRow("empty line inside") << QByteArray("a\r\n\r\nb\r\n") << "a\n\nb\n"
                                       << QByteArray("a\r\n\r\nb\r\n");
    QTest::newRow("ends with an empty line") << QByteArray("a\r\n\r\n") << "a\n\n"
                                             << QByteArray("a\r\n\r\n");
    QTest::newRow("placeholder") << QByteArray("N/A\r\n") << "N/A\n" << QByteArray("N/A\r\n");
    // The one row whose bytes change: the first Close turns LF into CR LF. The second round must
    // then leave the file alone, and the text shown is the same in both.
    QTest::newRow("LF line ends are stored as CR LF") << QByteArray("one\ntwo\n") << "one\ntwo\n"
                                                      << QByteArray("one\r\ntwo\r\n");
    QTest::newRow("accented text") << QByteArray("Caf\xc3\xa9 m\xc3\xbcnchen\r\n")
                                   << QString::fromUtf8("Caf\xc3\xa9 m\xc3\xbcnchen\n")
                                   << QByteArray("Caf\xc3\xa9 m\xc3\xbcnchen\r\n");
}

void TestNotesWindow::unchangedNoteKeepsItsBytes()
{
    QFETCH(QByteArray, stored);
    QFETCH(QString, shown);
    QFETCH(QByteArray, storedAfter);
    NotesFixture w;
    QVERIFY(w.isValid());
    QVERIFY(TestFiles::write(w.notePath(6), stored));
    w.start();

    // Twice, so a note does not grow by being looked at.
    for (int round = 0; round < 2; ++round) {
        QVERIFY(w.pressNote(6));
        QVERIFY(w.noteBox());
        QCOMPARE(w.noteBox()->toPlainText(), shown);
        QVERIFY(w.pressClose());
        // Lets the closed window go, so the second round opens a new one that has to read the file
        // again.
        processDeferredDeletes();
        QCOMPARE(TestFiles::read(w.notePath(6)), storedAfter);
    }
}

void TestNotesWindow::editedNoteIsStored_data()
{
    QTest::addColumn<QByteArray>("stored");
    // True clears the box before typing; false puts the cursor at the end of the stored text and
    // types there.
    QTest::addColumn<bool>("replace");
    QTest::addColumn<QString>("typed");
    QTest::addColumn<QByteArray>("storedAfter");
    // Empty stored bytes stand for no file at all, as the test then writes none. The N/A is the
    // window's doing: the store itself writes an empty text as a lone CR LF.
    QTest::newRow("emptied text stores N/A") << QByteArray() << true << "" << QByteArray("N/A\r\n");
    QTest::newRow("emptied stored note stores N/A")
        << QByteArray("Old note\r\n") << true << "" << QByteArray("N/A\r\n");
    QTest::newRow("two typed lines")
        << QByteArray() << true << "First\nSecond" << QByteArray("First\r\nSecond\r\n");
    QTest::newRow("typed line end at the end gets no second one")
        << QByteArray() << true << "Done\n"
        << QByteArray("Done\r\n");
    // The box shows "Old" and an empty second line, and the end of the text is on that line.
    // Typing "New" there gives "Old\nNew" without a press of Enter.
    QTest::newRow("line added to a stored note")
        << QByteArray("Old\r\n") << false << "New" << QByteArray("Old\r\nNew\r\n");
    // Only a text of no characters turns into N/A. Three blanks count as a note and are not
    // trimmed.
    QTest::newRow("only blanks are kept")
        << QByteArray("Old\r\n") << true << "   " << QByteArray("   \r\n");
}

void TestNotesWindow::editedNoteIsStored()
{
    QFETCH(QByteArray, stored);
    QFETCH(bool, replace);
    QFETCH(QString, typed);
    QFETCH(QByteArray, storedAfter);
    NotesFixture w;
    QVERIFY(w.isValid());
    if (!stored.isEmpty())
        QVERIFY(TestFiles::write(w.notePath(1), stored));
    w.start();
    QVERIFY(w.pressNote(1));
    QPlainTextEdit* note = w.noteBox();
    QVERIFY(note);
    if (replace) {
        note->selectAll();
        QTest::keyClick(note, Qt::Key_Backspace);
        QCOMPARE(note->toPlainText(), QString());
    } else {
        note->moveCursor(QTextCursor::End);
    }
    type(note, typed);

    QVERIFY(w.pressClose());
    QCOMPARE(TestFiles::read(w.notePath(1)), storedAfter);
}

void TestNotesWindow::noteButtonWhileOpen_data()
{
    QTest::addColumn<int>("target");
    QTest::addColumn<QByteArray>("targetStored");
    QTest::addColumn<QString>("shown");
    QTest::addColumn<QByteArray>("targetAfter");
    // The window moves to slot 5 but, finding no note there, leaves the box as it is. Close then
    // stores "Edited two" under slot 5, while slot 2 keeps its old file.
    QTest::newRow("row without a note keeps the text on screen")
        << 5 << QByteArray() << "Edited two" << QByteArray("Edited two\r\n");
    // Here the stored note of slot 5 replaces the box's text. The edits made for slot 2 are gone,
    // as a switch does not write them.
    QTest::newRow("row with a note shows its note")
        << 5 << QByteArray("Slot five\r\n") << "Slot five\n"
        << QByteArray("Slot five\r\n");
    // The file of slot 2 is not read again, otherwise "Slot two" would overwrite what was just
    // typed.
    QTest::newRow("same row again keeps the edits")
        << 2 << QByteArray("Slot two\r\n") << "Edited two" << QByteArray("Edited two\r\n");
}

void TestNotesWindow::noteButtonWhileOpen()
{
    QFETCH(int, target);
    QFETCH(QByteArray, targetStored);
    QFETCH(QString, shown);
    QFETCH(QByteArray, targetAfter);
    NotesFixture w;
    QVERIFY(w.isValid());
    QVERIFY(TestFiles::write(w.notePath(2), "Slot two\r\n"));
    if (!targetStored.isEmpty())
        QVERIFY(TestFiles::write(w.notePath(target), targetStored));
    w.start();

    QVERIFY(w.pressNote(2));
    QPointer<NotesWindow> window = w.notes();
    QVERIFY(window);
    QCOMPARE(w.noteBox()->toPlainText(), QStringLiteral("Slot two\n"));
    w.noteBox()->selectAll();
    QTest::keyClicks(w.noteBox(), QStringLiteral("Edited two"));

    QVERIFY(w.pressNote(target));
    // The open window is reused for the other row; a second one beside it would leave two boxes
    // for notes.
    QCOMPARE(w.notes(), window.data());
    QCOMPARE(w.notes()->slot(), target);
    QCOMPARE(w.noteBox()->toPlainText(), shown);
    QVERIFY(window->isVisible());

    QVERIFY(w.pressClose());
    QCOMPARE(TestFiles::read(w.notePath(target)), targetAfter);
    // Slot 2 must still hold its first text, which shows that neither the switch nor the later
    // Close wrote the edits there. With target 2 the check does not apply, since Close has stored
    // the edits in that very file.
    if (target != 2)
        QCOMPARE(TestFiles::read(w.notePath(2)), QByteArray("Slot two\r\n"));
}

void TestNotesWindow::closeDestroysWindow_data()
{
    QTest::addColumn<int>("next");
    QTest::addColumn<QString>("shown");
    // Unlike a switch in an open window, a new window does not inherit the last text: slot 1 has
    // no file, so it shows N/A and not "Typed".
    QTest::newRow("next row without a note starts from N/A") << 1 << "N/A";
    QTest::newRow("same row shows the stored note") << 0 << "Typed\n";
}

void TestNotesWindow::closeDestroysWindow()
{
    QFETCH(int, next);
    QFETCH(QString, shown);
    NotesFixture w;
    QVERIFY(w.isValid());
    w.start();
    QVERIFY(w.pressNote(0));
    QPointer<NotesWindow> window = w.notes();
    QVERIFY(window);
    w.noteBox()->selectAll();
    QTest::keyClicks(w.noteBox(), QStringLiteral("Typed"));

    QVERIFY(w.pressClose());
    // Close hides the window at once, but the object lives on until the deferred delete runs, so
    // the pointer may still be used here.
    QVERIFY(!window->isVisible());
    processDeferredDeletes();
    QVERIFY(window.isNull());
    QVERIFY(!w.notes());
    QCOMPARE(TestFiles::read(w.notePath(0)), QByteArray("Typed\r\n"));

    QVERIFY(w.pressNote(next));
    QVERIFY(w.notes());
    QVERIFY(w.notes()->isVisible());
    QCOMPARE(w.notes()->slot(), next);
    QCOMPARE(w.noteBox()->toPlainText(), shown);
}

// The close box (Alt+F4) keeps the typed note as Close and Escape do; a note it could not
// write stays on screen. The window system's close is a spontaneous close event, which the
// program's own close at the end of the day is not.
void TestNotesWindow::frameCloseBoxKeepsNote()
{
    NotesFixture w;
    QVERIFY(w.isValid());
    QVERIFY(TestFiles::write(w.notePath(7), "Old\r\n"));
    // A directory where the note file belongs: the note cannot be written over it.
    QVERIFY(QDir(w.dir()).mkdir(QStringLiteral("4.txt")));
    w.start();
    MessageBoxAnswerer answerer(QMessageBox::Ok);
    // Slot 7 comes first because its window closes and no warning may have appeared by then. Slot
    // 4 fails to write and leaves its window open, so it has to be last.
    for (const int slot : {7, 4}) {
        QVERIFY(w.pressNote(slot));
        QPointer<NotesWindow> window = w.notes();
        QVERIFY(window && window->windowHandle());
        w.noteBox()->selectAll();
        QTest::keyClicks(w.noteBox(), QStringLiteral("Typed"));

        // What the window system sends when its close box is pressed.
        QCloseEvent closeBox;
        // The spontaneous flag cannot be set through QEvent's public interface, so Qt Test's own
        // helper does it. The event goes to the window handle, the QWindow, where the window
        // system delivers its close too.
        QSpontaneKeyEvent::setSpontaneous(&closeBox);
        QCoreApplication::sendEvent(window->windowHandle(), &closeBox);
        // Taken before the warning is answered: the close is refused at the moment the write
        // fails, not by the answer to the box.
        const bool closed = closeBox.isAccepted();
        answerer.answerOpenBoxes();
        processDeferredDeletes();
        if (slot == 7) {
            QVERIFY(closed);
            QVERIFY(window.isNull());
            QCOMPARE(TestFiles::read(w.notePath(7)), QByteArray("Typed\r\n"));
            QVERIFY(answerer.boxes().isEmpty());
        } else {
            QVERIFY(!closed);
            QVERIFY(window && window->isVisible());
            QCOMPARE(w.noteBox()->toPlainText(), QStringLiteral("Typed"));
            QCOMPARE(answerer.boxes().size(), 1);
            QCOMPARE(answerer.boxes().first().icon, QMessageBox::Warning);
        }
    }
}

void TestNotesWindow::failedWriteKeepsWindowOpen()
{
    NotesFixture w;
    QVERIFY(w.isValid());
    // A directory where the note file belongs: the note cannot be written over it.
    QVERIFY(QDir(w.dir()).mkdir(QStringLiteral("4.txt")));
    // A store of the test's own meets the same obstacle first, so its error text can be looked for
    // in the warning without spelling out the system's wording.
    NoteStore probe(w.dir());
    QVERIFY(!probe.write(4, QStringLiteral("Important")));
    QVERIFY(!probe.errorString().isEmpty());
    w.start();
    QVERIFY(w.pressNote(4));
    QPointer<NotesWindow> window = w.notes();
    QVERIFY(window);
    // A directory in the note's place reads as no note, so the window opens with N/A and gives no
    // warning until it has to write.
    QCOMPARE(w.noteBox()->toPlainText(), QStringLiteral("N/A"));
    w.noteBox()->selectAll();
    QTest::keyClicks(w.noteBox(), QStringLiteral("Important"));

    MessageBoxAnswerer answerer(QMessageBox::Ok);
    QVERIFY(w.pressClose());
    answerer.answerOpenBoxes();
    QCOMPARE(answerer.boxes().size(), 1);
    const MessageBoxAnswerer::Box& box = answerer.boxes().first();
    QCOMPARE(box.title, QStringLiteral("Tallywick"));
    QCOMPARE(box.icon, QMessageBox::Warning);
    QVERIFY2(box.text.contains(w.notePath(4)), qPrintable(box.text));
    QVERIFY2(box.text.contains(probe.errorString()), qPrintable(box.text));
    // Had the failed Close still scheduled the window for deletion, this would destroy it and the
    // checks below would find a null pointer.
    processDeferredDeletes();
    QVERIFY(window);
    QVERIFY(window->isVisible());
    QCOMPARE(w.noteBox()->toPlainText(), QStringLiteral("Important"));

    // With the way clear, the same Close saves the kept text and closes.
    QVERIFY(QDir(w.dir()).rmdir(QStringLiteral("4.txt")));
    QVERIFY(w.pressClose());
    QCOMPARE(answerer.boxes().size(), 1);
    processDeferredDeletes();
    QVERIFY(window.isNull());
    QCOMPARE(TestFiles::read(w.notePath(4)), QByteArray("Important\r\n"));
}

void TestNotesWindow::mainWindowEndKeepsTypedNote_data()
{
    // How the day ends: the frame's close box, the Close button, --quit (a close that
    // nobody asked for) and a signal or the end of the session.
    QTest::addColumn<QString>("end");
    QTest::newRow("frame close box") << QStringLiteral("frame");
    QTest::newRow("Close button") << QStringLiteral("button");
    QTest::newRow("--quit") << QStringLiteral("quit");
    QTest::newRow("signal") << QStringLiteral("signal");
}

void TestNotesWindow::mainWindowEndKeepsTypedNote()
{
    QFETCH(QString, end);
    NotesFixture w;
    QVERIFY(w.isValid());
    QVERIFY(TestFiles::write(w.notePath(0), "Saved\r\n"));
    MainWindow& form = w.start();
    QVERIFY(w.pressNote(0));
    // Two presses on purpose: the window opens on slot 0, then moves to slot 3, which has no file.
    // What is typed must end up in slot 3 alone, and slot 0 must keep "Saved".
    QVERIFY(w.pressNote(3));
    QPointer<NotesWindow> window = w.notes();
    QVERIFY(window);
    w.noteBox()->selectAll();
    QTest::keyClicks(w.noteBox(), QStringLiteral("Unsaved"));

    MessageBoxAnswerer answerer(QMessageBox::Ok);
    if (end == QLatin1String("button")) {
        // The Notes window is a child of the main window and has a button named closeButton as
        // well. Searching direct children only keeps its button out, which would close the note
        // and not the day.
        auto* close =
            form.findChild<QPushButton*>(QStringLiteral("closeButton"), Qt::FindDirectChildrenOnly);
        QVERIFY(close);
        QTest::mouseClick(close, Qt::LeftButton);
    } else if (end == QLatin1String("frame")) {
        QVERIFY(form.close());
    } else if (end == QLatin1String("quit")) {
        QVERIFY(form.day().close(WorkingDay::Asker::Nobody));
    } else {
        // Returns a text, empty when nothing went wrong.
        QCOMPARE(form.day().closeWithoutAsking(), QString());
    }
    QVERIFY(form.day().hasEnded());
    // The window may be destroyed already or only hidden and waiting for its delete; both are fine
    // here, and null is required after the deferred deletes have run.
    QVERIFY(!window || !window->isVisible());
    processDeferredDeletes();
    QVERIFY(window.isNull());
    QCOMPARE(answerer.boxes().size(), 0);
    QCOMPARE(TestFiles::read(w.notePath(0)), QByteArray("Saved\r\n"));
    // What was typed is written as the window's own Close writes it.
    QCOMPARE(TestFiles::read(w.notePath(3)), QByteArray("Unsaved\r\n"));
    QVERIFY(!QFile::exists(QDir(w.dir()).filePath(QStringLiteral(".Tallywick.recovery"))));
}

// A screen reader hears whose note it is, also after a switch to another row; the caption
// stays "Timer Notes".
// The day ends while the Notes window says that its note could not be written (the box
// holds the main window too, so only --quit or a signal end it then): the window and its
// box go with the main window, and no window is left on screen to keep the program alive.
void TestNotesWindow::dayEndTakesFailedWriteBox_data()
{
    QTest::addColumn<QString>("end");
    QTest::newRow("--quit") << QStringLiteral("quit");
    QTest::newRow("signal") << QStringLiteral("signal");
}

void TestNotesWindow::dayEndTakesFailedWriteBox()
{
    QFETCH(QString, end);
    NotesFixture w;
    QVERIFY(w.isValid());
    // A directory where the note file belongs: the note cannot be written over it.
    QVERIFY(QDir(w.dir()).mkdir(QStringLiteral("4.txt")));
    MainWindow& form = w.start();
    QVERIFY(w.pressNote(4));
    QPointer<NotesWindow> window = w.notes();
    QVERIFY(window);
    w.noteBox()->selectAll();
    QTest::keyClicks(w.noteBox(), QStringLiteral("Important"));
    QVERIFY(w.pressClose());
    // No answerer is set up here, so the warning stays open. That the click has returned while it
    // is on screen shows that the box does not block in a loop of its own, which lets the day end
    // beneath it.
    QPointer<QMessageBox> box = qobject_cast<QMessageBox*>(QApplication::activeModalWidget());
    QVERIFY(box && box->isVisible());
    QCOMPARE(box->icon(), QMessageBox::Warning);
    // As a child of the Notes window the box is destroyed along with it, which the null checks
    // further down rely on.
    QCOMPARE(box->parentWidget(), window.data());
    QCOMPARE(box->windowModality(), Qt::WindowModal);

    if (end == QLatin1String("quit"))
        form.day().close(WorkingDay::Asker::Nobody);
    else
        form.day().closeWithoutAsking();
    QVERIFY(form.day().hasEnded());
    processDeferredDeletes();
    QVERIFY(window.isNull());
    QVERIFY(box.isNull());
    // A visible top-level window would keep the program running after its day has ended. The
    // object name is printed to tell which one was left.
    for (const QWidget* left : QApplication::topLevelWidgets())
        QVERIFY2(!left->isVisible(), qPrintable(left->objectName()));
}

void TestNotesWindow::windowNamesItsTimer_data()
{
    QTest::addColumn<int>("slot");
    QTest::addColumn<QString>("title");
    QTest::addColumn<QString>("name");
    // Rows are counted from 1 in what is read out, while slots count from 0: slot 0 is row 1 and
    // slot 9 is row 10.
    QTest::newRow("a titled timer") << 0 << "Report"
                                    << "Timer Notes: Report, row 1";
    QTest::newRow("a timer without a title") << 4 << ""
                                             << "Timer Notes: row 5";
    // The line feed in the title becomes a blank, so the name stays on one line.
    QTest::newRow("a title of several lines, as one") << 9 << "Weekly\nreport"
                                                      << "Timer Notes: Weekly report, row 10";
}

void TestNotesWindow::windowNamesItsTimer()
{
    QFETCH(int, slot);
    QFETCH(QString, title);
    QFETCH(QString, name);
    NotesFixture w;
    QVERIFY(w.isValid());
    w.start();
    // Another row is opened first, slot 1 for slot 0 and slot 0 for the rest, so the name has to
    // follow the switch and not just be set when the window is made. The title is changed in
    // between, while the window still belongs to the other row.
    QVERIFY(w.pressNote(slot == 0 ? 1 : 0));
    w.window().board().setText(slot, &TimerSlot::title, title);
    QVERIFY(w.pressNote(slot));
    NotesWindow* notes = w.notes();
    QVERIFY(notes);
    QCOMPARE(notes->windowTitle(), QStringLiteral("Timer Notes"));
    QAccessibleInterface* accessible = QAccessible::queryAccessibleInterface(notes);
    QVERIFY(accessible);
    QCOMPARE(accessible->role(), QAccessible::Dialog);
    QCOMPARE(accessible->text(QAccessible::Name), name);
    QVERIFY2(
        accessible->text(QAccessible::Description).endsWith(QStringLiteral("row %1").arg(slot + 1)),
        qPrintable(accessible->text(QAccessible::Description)));
}

// Widgets need a QApplication, which this main function creates before it runs the tests.
QTEST_MAIN(TestNotesWindow)
#include "test_noteswindow.moc"
