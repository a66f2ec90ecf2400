// SPDX-License-Identifier: GPL-3.0-or-later
// SPDX-FileCopyrightText: 2026 The Tallywick developers

#include "MainWindowFixture.h"
#include "MessageBoxAnswerer.h"
#include "TestFiles.h"
#include "board/LocaleTexts.h"
#include "board/TimerBoard.h"
#include "storage/TimersFile.h"
#include "windows/MainWindow.h"
#include "windows/NotesWindow.h"
#include "windows/SaveAsWindow.h"

#include <QApplication>
#include <QClipboard>
#include <QDir>
#include <QKeySequence>
#include <QLineEdit>
#include <QListView>
#include <QPlainTextEdit>
#include <QPointer>
#include <QPushButton>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QTest>
#include <QTextCursor>

#include <memory>

namespace {

// The object names of one row's focusable controls, left to right.
QStringList rowOrder(int slot)
{
    // The order of this list is the order tabOrder expects the focus to visit. The names carry the
    // slot, so in slot 1 the first is what rowName makes of rowTitleBox and 1: rowTitleBox_1.
    QStringList names;
    for (const char* name :
         {"rowTitleBox", "hoursBox", "minutesBox", "secondsBox", "startTimeBox", "stopTimeBox",
          "startStopButton", "resetButton", "deleteButton", "noteButton"})
        names << rowName(QString::fromLatin1(name), slot);
    return names;
}

// The main window's whole reading order with the rows given in use.
QStringList readingOrder(const QList<int>& rows)
{
    // Two names come before the rows and eight after them, with ten for each row between. Slots
    // {0, 1} therefore give 2 + 20 + 8 = 30 names, and no rows give 10.
    QStringList names{QStringLiteral("titleBox"), QStringLiteral("addTimerButton")};
    for (int slot : rows)
        names << rowOrder(slot);
    names << QStringList{QStringLiteral("autoResetBox"), QStringLiteral("askToResetNoteBox"),
                         QStringLiteral("reportButton"), QStringLiteral("printButton"),
                         QStringLiteral("saveAsButton"), QStringLiteral("saveButton"),
                         QStringLiteral("hideButton"),   QStringLiteral("closeButton")};
    return names;
}

// Without a focused widget this gives a readable text instead of following a null pointer, so a
// lost focus shows up as a failed comparison.
QString focusName()
{
    QWidget* focus = QApplication::focusWidget();
    return focus ? focus->objectName() : QStringLiteral("<no focus>");
}

// The main window, shown and active so keys and shortcuts reach it, with the timers given.
class KeyboardFixture : public MainWindowFixture
{
public:
    // The titles fill the slots from 0 upwards. The file has to be written before start(), so that
    // the window comes up with these timers. False means that the file could not be written or
    // that the window did not become active in time; the callers then stop.
    bool startWith(const QStringList& titles)
    {
        QStringList lines;
        for (const QString& title : titles)
            lines << TimersLines::timerLine(title);
        if (!writeTimers(TimersLines::tenLines(lines)))
            return false;
        MainWindow& form = start();
        // QApplication::focusWidget() is null while no window of the program is active, and the
        // tests send most keys to that widget. Hence the wait for activation here rather than in
        // each test.
        QApplication::setActiveWindow(&form);
        return QTest::qWaitForWindowActive(&form);
    }

    // Reads the disk anew on every call, so a state to compare with later must be kept in a
    // variable before the next save.
    QByteArray timersFile() const { return TestFiles::read(timersPath()); }
};

// A directory of its own with a few files for the Save-As window's list.
struct SaveAsFixture
{
    // A constructor cannot return a failure: when either directory could not be made, window stays
    // null. Tests check it before they use anything else here.
    SaveAsFixture()
    {
        if (!programDir.isValid() || !listedDir.isValid())
            return;
        // The names are in alphabetical order and start with different letters, so that Down, End,
        // Home and a typed letter each have one clear target in fileListKeys.
        for (const char* name : {"alpha.txt", "beta.txt", "gamma.txt"})
            TestFiles::write(QDir(listedDir.path()).filePath(QLatin1String(name)), "x");
        timersFile = std::make_unique<TimersFile>(programDir.path());
        // The window is handed a reference to this object, so the object must exist before the
        // window and outlive it.
        window = new SaveAsWindow(*timersFile, listedDir.path(), now);
        window->show();
        QApplication::setActiveWindow(window);
    }
    // This body runs before the members are destroyed, so the window goes while timersFile still
    // exists. If the window has already deleted itself, the QPointer is null and the delete does
    // nothing.
    ~SaveAsFixture() { delete window.data(); }

    template <class T> T* find(const char* name) const
    {
        return window->findChild<T*>(QLatin1String(name));
    }
    // The name the window should propose for a file: the date prefix of the fixed moment, an
    // underscore, then the file's own name.
    QString proposed(const QString& fileName) const
    {
        return longDatePrefix(now) + u'_' + fileName;
    }
    // The list shows the directory's files, sorted.
    bool listed() const
    {
        // Only the rows under the view's root index are read, which is what the list shows of its
        // model. The comparison is with the exact list, so a half-filled or unsorted one counts as
        // not ready, and the callers poll until it matches.
        auto* files = find<QListView>("fileList");
        const QAbstractItemModel* model = files->model();
        QStringList names;
        for (int row = 0; row < model->rowCount(files->rootIndex()); ++row)
            names << model->index(row, 0, files->rootIndex()).data().toString();
        return names == QStringList{QStringLiteral("alpha.txt"), QStringLiteral("beta.txt"),
                                    QStringLiteral("gamma.txt")};
    }

    // Kept apart from listedDir: the storage works here, so nothing it writes can turn up among
    // the three files that listed() expects.
    QTemporaryDir programDir;
    QTemporaryDir listedDir;
    // A fixed moment keeps the proposed file names the same on whatever day the test runs.
    const QDateTime now = QDateTime(QDate(2011, 3, 14), QTime(9, 0, 0));
    std::unique_ptr<TimersFile> timersFile;
    // A QPointer, because the window deletes itself when it closes: it then turns null, which
    // escapeClosesSaveAs waits for.
    QPointer<SaveAsWindow> window;
};

} // namespace

// Drives the main, Notes and Save-As windows by keys and checks where the focus lands, what the
// fields and the board hold and what reaches the disk. Qt Test runs each test once for every row
// its _data function adds. Each run builds its own fixture, so windows, timers and files don't
// carry over from one row to the next. The keys are mostly sent to whatever has the focus at that
// moment, so a wrong step shows in all that follow it.
class TestKeyboard : public QObject
{
    Q_OBJECT

private slots:
    void tabOrder_data();
    void tabOrder();
    void tabTypesNothing_data();
    void tabTypesNothing();
    void pastedTitleIsStoredAsTyped_data();
    void pastedTitleIsStoredAsTyped();
    void shortcuts_data();
    void shortcuts();
    void noteCaret_data();
    void noteCaret();
    void escapeInNotesSaves_data();
    void escapeInNotesSaves();
    void escapeClosesSaveAs_data();
    void escapeClosesSaveAs();
    void fileListKeys_data();
    void fileListKeys();
    void rowKeys_data();
    void rowKeys();
    void deleteKeepsFocusOnTheRows_data();
    void deleteKeepsFocusOnTheRows();
};

void TestKeyboard::tabOrder_data()
{
    QTest::addColumn<QStringList>("titles");
    QTest::addColumn<QList<int>>("deletedRows");
    QTest::addColumn<bool>("backwards");
    // The slots expected to be in the tab order. Deleting does not renumber the others: three
    // timers without slot 1 leave {0, 2}, not {0, 1}.
    QTest::addColumn<QList<int>>("rows");

    const QStringList two{QStringLiteral("Report"), QStringLiteral("Email")};
    const QStringList three{QStringLiteral("Report"), QStringLiteral("Email"),
                            QStringLiteral("Calls")};
    QTest::newRow("two timers, Tab") << two << QList<int>{} << false << QList<int>{0, 1};
    QTest::newRow("two timers, Shift+Tab") << two << QList<int>{} << true << QList<int>{0, 1};
    QTest::newRow("a deleted row between is passed over")
        << three << QList<int>{1} << false << QList<int>{0, 2};
    QTest::newRow("no timers") << QStringList{} << QList<int>{} << false << QList<int>{};
}

// Tab walks the window in reading order and comes round to the start; Shift+Tab walks back.
void TestKeyboard::tabOrder()
{
    QFETCH(QStringList, titles);
    QFETCH(QList<int>, deletedRows);
    QFETCH(bool, backwards);
    QFETCH(QList<int>, rows);

    KeyboardFixture w;
    QVERIFY(w.isValid());
    QVERIFY(w.startWith(titles));
    for (int slot : deletedRows)
        QTest::mouseClick(w.row(slot).remove, Qt::LeftButton);

    QStringList expected = readingOrder(rows);
    // The first name stays in place because the walk starts on it in both directions. With no
    // timers the backward order is titleBox, closeButton, hideButton and so on up to
    // addTimerButton.
    if (backwards)
        std::reverse(expected.begin() + 1, expected.end());
    // Added after the reversal, so that the last step has to come back to the start either way.
    // Two timers make 31 names, reached with 30 key presses.
    expected << expected.first();

    w.find<QWidget>(Layout::Main::titleBox)->setFocus(Qt::OtherFocusReason);
    // The starting control is recorded without a key press, which is why the loop counts from 1.
    QStringList visited{focusName()};
    for (int i = 1; i < expected.size(); ++i) {
        // The key goes to the control that has the focus now, not to a fixed one, so each step
        // continues from where the last one ended.
        QTest::keyClick(QApplication::focusWidget(), Qt::Key_Tab,
                        backwards ? Qt::ShiftModifier : Qt::NoModifier);
        visited << focusName();
    }
    QCOMPARE(visited, expected);
    // A TAB typed into a title on the way would show here. A slot number also serves as the index
    // into titles, since slots keep their numbers after a deletion.
    for (int slot : rows)
        QCOMPARE(w.window().board().slot(slot).title, titles.at(slot));
}

void TestKeyboard::tabTypesNothing_data()
{
    QTest::addColumn<QString>("field");
    QTest::addColumn<Qt::KeyboardModifiers>("modifiers");
    QTest::addColumn<QString>("next");

    QTest::newRow("Tab in a row's title")
        << "rowTitleBox_0" << Qt::KeyboardModifiers() << "hoursBox_0";
    // Going back from the first control of row 1 leads to the last control of row 0, its note
    // button.
    QTest::newRow("Shift+Tab in a row's title")
        << "rowTitleBox_1" << Qt::KeyboardModifiers(Qt::ShiftModifier) << "noteButton_0";
    QTest::newRow("Tab in the hours") << "hoursBox_1" << Qt::KeyboardModifiers() << "minutesBox_1";
    QTest::newRow("Tab in the new timer's title")
        << "titleBox" << Qt::KeyboardModifiers() << "addTimerButton";
}

// Tab in a field moves on from it and leaves the field, the board and the saved file as
// they were.
void TestKeyboard::tabTypesNothing()
{
    QFETCH(QString, field);
    QFETCH(Qt::KeyboardModifiers, modifiers);
    QFETCH(QString, next);

    KeyboardFixture w;
    QVERIFY(w.isValid());
    QVERIFY(w.startWith({QStringLiteral("Report"), QStringLiteral("Email")}));
    // The file to compare with must be one the program itself has saved. The fixture's own file
    // might differ in form from a saved one although no timer had changed.
    w.window().saveCommand();
    const QByteArray before = w.timersFile();

    auto* box = w.find<QWidget>(field);
    QVERIFY(box);
    box->setFocus(Qt::OtherFocusReason);
    // Puts the caret behind the text, so a TAB that was typed by mistake would be added to what
    // the field holds.
    QTest::keyClick(box, Qt::Key_End);
    QTest::keyClick(box, Qt::Key_Tab, modifiers);
    QCOMPARE(focusName(), next);

    // Saving again brings any change of a row into the file, where the comparison byte by byte
    // finds it.
    w.window().saveCommand();
    QCOMPARE(w.timersFile(), before);
    // The new timer's title belongs to no row yet, so the file cannot vouch for it and the box is
    // checked directly.
    QVERIFY(!w.find<QLineEdit>(Layout::Main::titleBox)->text().contains(u'\t'));
}

void TestKeyboard::pastedTitleIsStoredAsTyped_data()
{
    QTest::addColumn<QString>("pasted");

    QTest::newRow("a TAB") << "Weekly\treport";
    QTest::newRow("a line feed") << "Weekly\nreport";
    // TABs and line feeds stand at both ends as well as inside, so trimming the pasted text would
    // be noticed too.
    QTest::newRow("TABs and line feeds together") << "\tWeekly\n\treport\n";
}

// What reaches a title by paste, TABs and line breaks included, goes to the file as the
// same title set on the board directly does: the storage alone decides how it is written.
void TestKeyboard::pastedTitleIsStoredAsTyped()
{
    QFETCH(QString, pasted);

    KeyboardFixture w;
    QVERIFY(w.isValid());
    QVERIFY(w.startWith({QStringLiteral("Report")}));
    QPlainTextEdit* title = w.row(0).title;
    title->setFocus(Qt::OtherFocusReason);
    // Selects the present title, so that the paste replaces Report instead of being inserted into
    // it.
    QTest::keyClick(title, Qt::Key_A, Qt::ControlModifier);
    QApplication::clipboard()->setText(pasted);
    QTest::keyClick(title, Qt::Key_V, Qt::ControlModifier);
    // The board must hold the text unchanged before anything is saved. This separates a change
    // made by the text box from one made by the storage.
    QCOMPARE(w.window().board().slot(0).title, pasted);
    w.window().saveCommand();
    const QByteArray pastedFile = w.timersFile();

    // A second window with the same starting timer. It differs from the first only in how the
    // title gets in, so a difference between the files comes from the paste.
    KeyboardFixture direct;
    QVERIFY(direct.isValid());
    QVERIFY(direct.startWith({QStringLiteral("Report")}));
    direct.window().board().setText(0, &TimerSlot::title, pasted);
    direct.window().saveCommand();
    QCOMPARE(pastedFile, direct.timersFile());
    // Two empty files would pass the comparison above as well; this rules them out.
    QVERIFY(!pastedFile.isEmpty());
}

void TestKeyboard::shortcuts_data()
{
    // button is the one that must be clicked, focus the control that has the keyboard when the
    // keys are sent. The two differ in every row.
    QTest::addColumn<QString>("button");
    QTest::addColumn<QString>("caption");
    QTest::addColumn<QKeySequence>("keys");
    QTest::addColumn<QString>("focus");

    const QKeySequence save(Qt::CTRL | Qt::Key_S);
    const QKeySequence saveAs(Qt::CTRL | Qt::SHIFT | Qt::Key_S);
    const QKeySequence print(Qt::CTRL | Qt::Key_P);
    const QKeySequence report(Qt::CTRL | Qt::Key_R);
    const QKeySequence hide(Qt::CTRL | Qt::Key_H);
    const QKeySequence close(Qt::CTRL | Qt::Key_Q);
    QTest::newRow("Ctrl+S in a row's title") << "saveButton"
                                             << "Save Timers" << save << "rowTitleBox_0";
    QTest::newRow("Ctrl+S in the hours") << "saveButton"
                                         << "Save Timers" << save << "hoursBox_0";
    QTest::newRow("Ctrl+Shift+S in a row's title")
        << "saveAsButton"
        << "Save Timers As..." << saveAs << "rowTitleBox_0";
    QTest::newRow("Ctrl+P in a row's title") << "printButton"
                                             << "Print Me" << print << "rowTitleBox_0";
    QTest::newRow("Ctrl+R in the hours") << "reportButton"
                                         << "Report..." << report << "hoursBox_0";
    QTest::newRow("Ctrl+H in a row's title") << "hideButton"
                                             << "Hide" << hide << "rowTitleBox_0";
    QTest::newRow("Ctrl+H in the new timer's title") << "hideButton"
                                                     << "Hide" << hide << "titleBox";
    QTest::newRow("Ctrl+Q on a row's button") << "closeButton"
                                              << "Close" << close << "resetButton_0";
}

// Each shortcut presses its button, whichever control has the focus, and changes no field;
// the caption stays as it is and the tooltip names the keys.
void TestKeyboard::shortcuts()
{
    QFETCH(QString, button);
    QFETCH(QString, caption);
    QFETCH(QKeySequence, keys);
    QFETCH(QString, focus);

    KeyboardFixture w;
    QVERIFY(w.isValid());
    QVERIFY(w.startWith({QStringLiteral("Report")}));
    // Set up before the keys are sent, since a message box that opens in answer to a button can
    // hold the test in its own event loop until it is answered.
    MessageBoxAnswerer answerer(QMessageBox::Ok);
    auto* pressed = w.find<QPushButton>(button);
    QVERIFY(pressed);
    QCOMPARE(pressed->text(), caption);
    // The keys are spelled as the platform spells them. Where that is Ctrl+S, the save button's
    // tooltip reads "Save Timers (Ctrl+S)".
    QCOMPARE(pressed->toolTip(),
             caption + QStringLiteral(" (") + keys.toString(QKeySequence::NativeText) + u')');
    // A title typed but not yet added, so that the check further down can tell whether a shortcut
    // disturbed it.
    w.find<QLineEdit>(Layout::Main::titleBox)->setText(QStringLiteral("Calls"));

    // The spy has to be connected before the keys are sent, or a click made at once would go
    // uncounted.
    QSignalSpy clicked(pressed, &QPushButton::clicked);
    auto* target = w.find<QWidget>(focus);
    target->setFocus(Qt::OtherFocusReason);
    QTest::keySequence(target, keys);
    // Lets events run until the click has arrived. The count must be exactly 1, so a shortcut that
    // clicked twice at once would fail.
    QTRY_COMPARE(clicked.count(), 1);
    QCOMPARE(pressed->text(), caption);

    MainWindow& form = w.window();
    QCOMPARE(form.board().slot(0).title, QStringLiteral("Report"));
    QCOMPARE(w.find<QLineEdit>(Layout::Main::titleBox)->text(), QStringLiteral("Calls"));
    if (button == QLatin1String("saveButton") || button == QLatin1String("hideButton") ||
        button == QLatin1String("closeButton"))
        QVERIFY(w.timersFile().startsWith("Report||"));
    // Either state counts as hidden, and the check is repeated for a while because the window
    // system may report the change late.
    if (button == QLatin1String("hideButton"))
        QTRY_VERIFY(!form.isVisible() || form.isMinimized());
    if (button == QLatin1String("closeButton"))
        QVERIFY(w.day().hasEnded());
    if (button == QLatin1String("saveAsButton")) {
        // The window opens without an owner: found among the top-level windows, since it
        // may not be active yet when the check runs.
        const auto shownSaveAs = [] {
            for (QWidget* widget : QApplication::topLevelWidgets()) {
                if (auto* saveAs = qobject_cast<SaveAsWindow*>(widget);
                    saveAs && saveAs->isVisible())
                    return saveAs;
            }
            // The cast is needed because a lambda without a declared return type must return the
            // same type everywhere, and a bare nullptr has a type of its own.
            return static_cast<SaveAsWindow*>(nullptr);
        };
        QTRY_VERIFY(shownSaveAs());
        // No owner will delete this window, so it is removed here; otherwise it would stay open
        // after the test.
        delete shownSaveAs();
    }
}

void TestKeyboard::noteCaret_data()
{
    // An empty file column means that no note is written beforehand, not that an empty note
    // exists.
    QTest::addColumn<QByteArray>("file");
    QTest::addColumn<QString>("typed");
    QTest::addColumn<QByteArray>("saved");

    // The two typed letters must be all that is left: a placeholder that was not selected would
    // give N/A with Hi before or after it. The save ends the line with CR LF.
    QTest::newRow("no note yet: N/A is replaced") << QByteArray() << "Hi" << QByteArray("Hi\r\n");
    QTest::newRow("an erased note: N/A is replaced")
        << QByteArray("N/A\r\n") << "Hi" << QByteArray("Hi\r\n");
    // After the last line end a screen reader reads an empty line: the caret stays on the
    // last line with text, so that line is what is heard.
    QTest::newRow("a real note is continued on its last line")
        << QByteArray("Call Bob\r\nat five\r\n") << " Hi"
        << QByteArray("Call Bob\r\nat five Hi\r\n");
    // The typed text follows Bob directly, and the save adds the line end that the file lacked.
    QTest::newRow("a note without a last line end")
        << QByteArray("Call Bob") << " Hi" << QByteArray("Call Bob Hi\r\n");
    // The caret goes behind Bob, past which there are only an empty line and one of two spaces.
    // Both are still there after the save, so passing over them does not remove them.
    QTest::newRow("blank lines after the note are passed over")
        << QByteArray("Call Bob\r\n\r\n  \r\n") << " Hi" << QByteArray("Call Bob Hi\r\n\r\n  \r\n");
}

// The Notes window opens with the placeholder selected and a real note's caret at the end of
// its text: what is typed at once replaces the one and continues the other.
void TestKeyboard::noteCaret()
{
    QFETCH(QByteArray, file);
    QFETCH(QString, typed);
    QFETCH(QByteArray, saved);

    KeyboardFixture w;
    QVERIFY(w.isValid());
    // The note has to be on disk before the window starts and its Notes window is opened.
    if (!file.isEmpty())
        QVERIFY(TestFiles::write(w.notePath(0), file));
    QVERIFY(w.startWith({QStringLiteral("Report")}));
    QTest::mouseClick(w.row(0).note, Qt::LeftButton);
    auto* notes = w.window().findChild<NotesWindow*>(QStringLiteral("notesWindow"));
    QVERIFY(notes);
    // Until the Notes window is active, the focus widget may still be one of the main window, and
    // the typed text would go there.
    QTRY_COMPARE(QApplication::activeWindow(), notes);
    auto* note = notes->findChild<QPlainTextEdit*>(QStringLiteral("noteBox"));
    QCOMPARE(QApplication::focusWidget(), note);

    // Typed without a click or a caret key first, since either would replace the selection or
    // caret position that the window chose by itself.
    QTest::keyClicks(QApplication::focusWidget(), typed);
    // Closing by the button saves the note, so the file is read only after this click.
    QTest::mouseClick(notes->findChild<QPushButton*>(QStringLiteral("closeButton")),
                      Qt::LeftButton);
    QCOMPARE(TestFiles::read(w.notePath(0)), saved);
}

void TestKeyboard::escapeInNotesSaves_data()
{
    QTest::addColumn<QString>("focus");

    QTest::newRow("in the note") << "noteBox";
    QTest::newRow("on the Close button") << "closeButton";
}

// Escape does what the Close button does: saves the note and closes the window. Tab moves
// from the note to the button without typing a TAB.
void TestKeyboard::escapeInNotesSaves()
{
    QFETCH(QString, focus);

    KeyboardFixture w;
    QVERIFY(w.isValid());
    QVERIFY(w.startWith({QStringLiteral("Report")}));
    QTest::mouseClick(w.row(0).note, Qt::LeftButton);
    // Escape may delete the window, not just hide it. With a QPointer the wait below can accept
    // both without touching a deleted object.
    QPointer<NotesWindow> notes = w.window().findChild<NotesWindow*>(QStringLiteral("notesWindow"));
    QVERIFY(notes);
    QTRY_COMPARE(QApplication::activeWindow(), notes);
    // There is no note yet, so the placeholder is selected and Hi takes its place.
    QTest::keyClicks(QApplication::focusWidget(), QStringLiteral("Hi"));
    QTest::keyClick(QApplication::focusWidget(), Qt::Key_Tab);
    QCOMPARE(focusName(), QStringLiteral("closeButton"));
    // Tab has just left the focus on the button. For the row that presses Escape in the note, this
    // puts it back there.
    notes->findChild<QWidget*>(focus)->setFocus(Qt::OtherFocusReason);

    QTest::keyClick(QApplication::focusWidget(), Qt::Key_Escape);
    QTRY_VERIFY(!notes || !notes->isVisible());
    // Shows two things at once: that Escape saved the note, and that the Tab before it left no TAB
    // behind Hi.
    QCOMPARE(TestFiles::read(w.notePath(0)), QByteArray("Hi\r\n"));
}

void TestKeyboard::escapeClosesSaveAs_data()
{
    QTest::addColumn<QString>("focus");

    // Each control's object name serves both as the name of the data row and as its value, so a
    // failure names the control.
    for (const char* name :
         {"driveBox", "directoryTree", "fileList", "fileNameBox", "saveButton", "closeButton"})
        QTest::newRow(name) << name;
}

// Escape closes the Save-As window from any of its controls and copies nothing.
void TestKeyboard::escapeClosesSaveAs()
{
    QFETCH(QString, focus);

    SaveAsFixture s;
    QVERIFY(s.window);
    QVERIFY(QTest::qWaitForWindowActive(s.window));
    // Escape is pressed only once the list is filled, so that every row tests the window in the
    // same state.
    QTRY_VERIFY(s.listed());
    auto* target = s.window->findChild<QWidget*>(focus);
    QVERIFY(target);
    target->setFocus(Qt::OtherFocusReason);
    QTest::keyClick(target, Qt::Key_Escape);
    // Waits for the window to be deleted. One that was only hidden would leave the pointer set and
    // fail.
    QTRY_VERIFY(!s.window);
    // These are the three files of the fixture. A copy under the proposed name would add a fourth,
    // because the date prefix sets that name apart from theirs.
    QCOMPARE(QDir(s.listedDir.path()).entryList(QDir::Files).size(), 3);
}

void TestKeyboard::fileListKeys_data()
{
    QTest::addColumn<QList<int>>("keys");
    // Given without the date prefix, which the test adds through proposed().
    QTest::addColumn<QString>("fileName");

    QTest::newRow("tabbing in chooses nothing") << QList<int>{} << "Tallywick.txt";
    // Tabbing in makes alpha.txt the current item without choosing it. Down therefore goes on to
    // beta.txt, not to alpha.txt.
    QTest::newRow("Down chooses the next file") << QList<int>{Qt::Key_Down} << "beta.txt";
    QTest::newRow("End chooses the last file") << QList<int>{Qt::Key_End} << "gamma.txt";
    // End comes first so that Home has somewhere to move from: alpha.txt is already current on
    // arrival, and only a change of item chooses a file.
    QTest::newRow("Home after End chooses the first")
        << QList<int>{Qt::Key_End, Qt::Key_Home} << "alpha.txt";
    QTest::newRow("a typed letter chooses by name") << QList<int>{Qt::Key_G} << "gamma.txt";
}

// Choosing a file in the list with the keys fills File Name as a click does.
void TestKeyboard::fileListKeys()
{
    QFETCH(QList<int>, keys);
    QFETCH(QString, fileName);

    SaveAsFixture s;
    QVERIFY(s.window);
    QVERIFY(QTest::qWaitForWindowActive(s.window));
    QTRY_VERIFY(s.listed());
    auto* name = s.find<QLineEdit>("fileNameBox");
    QCOMPARE(name->text(), s.proposed(QStringLiteral("Tallywick.txt")));

    // The list is entered with a real Tab from the control before it, so the check covers what
    // arriving by keyboard does, including that it leaves File Name alone.
    s.find<QWidget>("directoryTree")->setFocus(Qt::OtherFocusReason);
    QTest::keyClick(QApplication::focusWidget(), Qt::Key_Tab);
    QCOMPARE(focusName(), QStringLiteral("fileList"));
    for (int key : keys)
        QTest::keyClick(QApplication::focusWidget(), Qt::Key(key));
    QCOMPARE(name->text(), s.proposed(fileName));
}

// Ctrl+Up and Ctrl+Down move to the same control of the previous or next timer in use, so
// any control of any row is a few keys away; from outside the rows they go to a Start Timer.
void TestKeyboard::rowKeys_data()
{
    QTest::addColumn<int>("timers");
    QTest::addColumn<QList<int>>("deletedRows");
    QTest::addColumn<QString>("from");
    // 1 stands for Ctrl+Down and -1 for Ctrl+Up, pressed in the order given.
    QTest::addColumn<QList<int>>("steps");
    QTest::addColumn<QString>("to");
    // The first press goes from the title entry to startStopButton_0, and the other four go down
    // one row each, to startStopButton_4.
    QTest::newRow("row 5's Start from the title entry in five keys")
        << 10 << QList<int>{} << "titleBox" << QList<int>{1, 1, 1, 1, 1} << "startStopButton_4";
    QTest::newRow("the next row's seconds box")
        << 3 << QList<int>{} << "secondsBox_1" << QList<int>{1} << "secondsBox_2";
    QTest::newRow("from a title box, where Ctrl+Down is no text key")
        << 3 << QList<int>{} << "rowTitleBox_0" << QList<int>{1} << "rowTitleBox_1";
    QTest::newRow("back up, past a deleted row")
        << 3 << QList<int>{1} << "noteButton_2" << QList<int>{-1} << "noteButton_0";
    QTest::newRow("the first row stays where it is going up")
        << 3 << QList<int>{} << "hoursBox_0" << QList<int>{-1} << "hoursBox_0";
    // Two presses, so that neither may wrap round to the first row or leave the rows.
    QTest::newRow("the last row stays where it is going down")
        << 3 << QList<int>{} << "resetButton_2" << QList<int>{1, 1} << "resetButton_2";
    QTest::newRow("up from the command bar to the last timer")
        << 3 << QList<int>{} << "saveButton" << QList<int>{-1} << "startStopButton_2";
}

void TestKeyboard::rowKeys()
{
    QFETCH(int, timers);
    QFETCH(QList<int>, deletedRows);
    QFETCH(QString, from);
    QFETCH(QList<int>, steps);
    QFETCH(QString, to);
    KeyboardFixture w;
    QVERIFY(w.isValid());
    QStringList titles;
    for (int i = 0; i < timers; ++i)
        titles << QStringLiteral("Timer %1").arg(i + 1);
    QVERIFY(w.startWith(titles));
    for (const int row : deletedRows)
        w.window().board().deleteTimer(row);
    auto* start = w.window().findChild<QWidget*>(from);
    QVERIFY(start);
    start->setFocus();
    // The walk may begin only when the starting control really has the focus, since the first key
    // is sent to the focus widget.
    QTRY_COMPARE(focusName(), from);
    for (const int step : steps)
        QTest::keyClick(QApplication::focusWidget(), step < 0 ? Qt::Key_Up : Qt::Key_Down,
                        Qt::ControlModifier);
    QCOMPARE(focusName(), to);
}

void TestKeyboard::deleteKeepsFocusOnTheRows_data()
{
    QTest::addColumn<int>("timers");
    QTest::addColumn<int>("deleted");
    QTest::addColumn<QString>("to");
    // The title column counts slots from 0: deleting slot 2 of three leaves nothing below, so the
    // focus goes up to slot 1. Deleting slot 1 moves it to slot 2, which keeps its number.
    QTest::newRow("the last row: the row above") << 3 << 2 << "rowTitleBox_1";
    QTest::newRow("a middle row: the row below") << 3 << 1 << "rowTitleBox_2";
    QTest::newRow("the first row: the row below") << 3 << 0 << "rowTitleBox_1";
    QTest::newRow("the only row: the Timer Title") << 1 << 0 << "titleBox";
}

// Space on Delete takes the row and its focus away: the focus stays among the rows, where a
// second Space changes no option below them.
void TestKeyboard::deleteKeepsFocusOnTheRows()
{
    QFETCH(int, timers);
    QFETCH(int, deleted);
    QFETCH(QString, to);
    KeyboardFixture w;
    QVERIFY(w.isValid());
    QStringList titles;
    for (int i = 0; i < timers; ++i)
        titles << QStringLiteral("Timer %1").arg(i + 1);
    QVERIFY(w.startWith(titles));
    QPushButton* remove = w.row(deleted).remove;
    remove->setFocus(Qt::TabFocusReason);
    // Space acts on the button only if it has the focus, and only a focus that was there can be
    // lost with the row.
    QTRY_COMPARE(QApplication::focusWidget(), remove);

    QTest::keyClick(remove, Qt::Key_Space);
    // A deleted timer's slot can still be read; it is only marked as not in use.
    QVERIFY(!w.window().board().slot(deleted).inUse);
    // Compared at once, without waiting: the focus must have moved by the time the key press has
    // been handled, or a quick second Space could land elsewhere.
    QCOMPARE(focusName(), to);
}

QTEST_MAIN(TestKeyboard)
#include "test_keyboard.moc"
