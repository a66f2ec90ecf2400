// SPDX-License-Identifier: GPL-3.0-or-later
// SPDX-FileCopyrightText: 2026 The Tallywick developers

#include "MainWindowFixture.h"
#include "storage/TimersFile.h"
#include "windows/MainWindow.h"
#include "windows/NotesWindow.h"
#include "windows/SaveAsWindow.h"

#include <QAccessible>
#include <QApplication>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QScopeGuard>
#include <QSet>
#include <QSpinBox>
#include <QTemporaryDir>
#include <QTest>
#include <QTextDocumentFragment>

#include <memory>

namespace {

QString accessibleName(QObject* object)
{
    QAccessibleInterface* face = QAccessible::queryAccessibleInterface(object);
    return face ? face->text(QAccessible::Name) : QStringLiteral("<no interface>");
}

// Every control of the window a user can reach with Tab, by object name.
QList<QWidget*> focusable(QWidget* window)
{
    QList<QWidget*> controls;
    for (QWidget* child : window->findChildren<QWidget*>()) {
        if (child->isVisibleTo(window) && child->isEnabled() &&
            (child->focusPolicy() & Qt::TabFocus))
            controls << child;
    }
    return controls;
}

// Names that are empty or that two controls share, as "object: name".
QStringList unclearNames(QWidget* window)
{
    QHash<QString, QStringList> byName;
    for (QWidget* control : focusable(window))
        byName[accessibleName(control)] << control->objectName();
    QStringList unclear;
    for (auto it = byName.cbegin(); it != byName.cend(); ++it) {
        if (it.key().trimmed().isEmpty() || it.value().size() > 1)
            unclear << it.value().join(u',') + QStringLiteral(": \"") + it.key() + u'"';
    }
    return unclear;
}

// Row 0's controls and what a screen reader should call each, with timer as its timer.
QList<std::pair<QObject*, QString>> rowNames(const Row& row, const QString& timer)
{
    return {
        {row.title, QStringLiteral("Row 1: Timer Title")},
        {row.hours, timer + QStringLiteral(": hours")},
        {row.minutes, timer + QStringLiteral(": minutes")},
        {row.seconds, timer + QStringLiteral(": seconds")},
        {row.startTime, timer + QStringLiteral(": start time")},
        {row.stopTime, timer + QStringLiteral(": stop time")},
        {row.status, timer + QStringLiteral(": ") + row.status->text()},
        {row.run, row.run->text() + QStringLiteral(": ") + timer},
        {row.reset, QStringLiteral("Reset: ") + timer},
        {row.remove, QStringLiteral("Delete: ") + timer},
        {row.note, QStringLiteral("Note: ") + timer},
    };
}

class NamesFixture : public MainWindowFixture
{
public:
    // Added one by one, as Add Timer does, since a timers file has no empty titles.
    MainWindow& startWith(const QStringList& titles)
    {
        MainWindow& form = start();
        for (const QString& title : titles)
            form.board().addTimer(title);
        return form;
    }

    // Row 0's controls not named as they should be for its timer.
    QStringList misnamed(const QString& timer) const
    {
        QStringList wrong;
        for (const auto& [control, expected] : rowNames(row(0), timer)) {
            if (accessibleName(control) != expected)
                wrong << control->objectName() + QStringLiteral(": \"") + accessibleName(control) +
                             QStringLiteral("\", not \"") + expected + u'"';
        }
        return wrong;
    }
};

// The text of a line as Orca 43 reads it: the attribute runs from its start joined, up to
// the end of the last one.
QString textByAttributeRuns(QAccessibleTextInterface* text)
{
    const int count = text->characterCount();
    int end = 0;
    for (int offset = 0; offset < count;) {
        int runStart = -1;
        int runEnd = -1;
        text->attributes(offset, &runStart, &runEnd);
        end = runEnd;
        offset = qMax(runEnd, offset + 1);
    }
    return text->text(0, end);
}

void retitle(QPlainTextEdit* box, const QString& title)
{
    box->setFocus(Qt::OtherFocusReason);
    QTest::keyClick(box, Qt::Key_A, Qt::ControlModifier);
    QTest::keyClicks(box, title);
}

} // namespace

class TestAccessibleNames : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase();
    void windowsAreWindows();
    void everyControlNamedForItsTimer_data();
    void everyControlNamedForItsTimer();
    void namesFollowTitlesAndState();
    void longTitleShowsAsTooltip_data();
    void longTitleShowsAsTooltip();
    void noControlIsNamedTwice();
    void lineEditsAreReadWhole_data();
    void lineEditsAreReadWhole();
    void keysReachTimeBoxUnselected_data();
    void keysReachTimeBoxUnselected();
};

void TestAccessibleNames::initTestCase()
{
    // Names change events only reach a screen reader once one is listening.
    QAccessible::setActive(true);
}

// The windows say they are a window and two dialogs, named by their captions, and every
// control in them that takes focus has a name of its own.
void TestAccessibleNames::windowsAreWindows()
{
    NamesFixture w;
    QVERIFY(w.isValid());
    MainWindow& form = w.startWith({QStringLiteral("Report"), QStringLiteral("Email")});
    QAccessibleInterface* main = QAccessible::queryAccessibleInterface(&form);
    QCOMPARE(main->role(), QAccessible::Window);
    QCOMPARE(main->text(QAccessible::Name), QStringLiteral("Tallywick"));

    QTest::mouseClick(w.row(1).note, Qt::LeftButton);
    auto* notes = form.findChild<NotesWindow*>();
    QVERIFY(notes);
    QAccessibleInterface* notesFace = QAccessible::queryAccessibleInterface(notes);
    QCOMPARE(notesFace->role(), QAccessible::Dialog);
    // Named after its timer; the caption stays as it is.
    QCOMPARE(notesFace->text(QAccessible::Name), QStringLiteral("Timer Notes: Email, row 2"));
    QCOMPARE(notes->windowTitle(), QStringLiteral("Timer Notes"));
    QCOMPARE(unclearNames(notes), QStringList());

    QTemporaryDir dir;
    QVERIFY(dir.isValid());
    const TimersFile timersFile(dir.path());
    auto saveAs = std::make_unique<SaveAsWindow>(timersFile, dir.path(), w.now());
    saveAs->show();
    QAccessibleInterface* saveAsFace = QAccessible::queryAccessibleInterface(saveAs.get());
    QCOMPARE(saveAsFace->role(), QAccessible::Dialog);
    QCOMPARE(saveAsFace->text(QAccessible::Name), QStringLiteral("Save As"));
    QCOMPARE(unclearNames(saveAs.get()), QStringList());
}

void TestAccessibleNames::everyControlNamedForItsTimer_data()
{
    QTest::addColumn<QStringList>("titles");
    QTest::addColumn<QString>("timer");

    QTest::newRow("two titles") << QStringList{"Report", "Email"} << "Report";
    QTest::newRow("one title twice: the row tells them apart")
        << QStringList{"Report", "Report"} << "Report, row 1";
    QTest::newRow("an empty title: the row names it") << QStringList{"", "Email"} << "Row 1";
    QTest::newRow("two empty titles") << QStringList{"", ""} << "Row 1";
    QTest::newRow("a title of many spaces") << QStringList{"   ", "Email"} << "Row 1";
    QTest::newRow("a long title: its start")
        << QStringList{QString(100, u'x'), "Email"} << QString(60, u'x') + u'\u2026';
    QTest::newRow("ten timers") << QStringList{"Report", "Email", "Calls", "Report", "a",
                                               "b",      "c",     "d",     "e",      "f"}
                                << "Report, row 1";
}

void TestAccessibleNames::everyControlNamedForItsTimer()
{
    QFETCH(QStringList, titles);
    QFETCH(QString, timer);

    NamesFixture w;
    QVERIFY(w.isValid());
    MainWindow& form = w.startWith(titles);
    QCOMPARE(unclearNames(&form), QStringList());
    QCOMPARE(w.misnamed(timer), QStringList());
    // The title entry, Add Timer until the board is full, the rows, options and commands.
    const int addTimer = titles.size() < TimerBoard::SlotCount ? 1 : 0;
    QCOMPARE(focusable(&form).size(), 1 + addTimer + 10 * int(titles.size()) + 8);
}

// The names follow a retyped title, another row taking or giving up the same title, a
// start and a delete; the title box keeps its name while its title is typed.
void TestAccessibleNames::namesFollowTitlesAndState()
{
    NamesFixture w;
    QVERIFY(w.isValid());
    MainWindow& form = w.startWith({QStringLiteral("Report"), QStringLiteral("Email")});
    QApplication::setActiveWindow(&form);
    QVERIFY(QTest::qWaitForWindowActive(&form));
    QCOMPARE(w.misnamed(QStringLiteral("Report")), QStringList());

    retitle(w.row(0).title, QStringLiteral("Weekly report"));
    QCOMPARE(w.misnamed(QStringLiteral("Weekly report")), QStringList());

    retitle(w.row(1).title, QStringLiteral("Weekly report"));
    QCOMPARE(w.misnamed(QStringLiteral("Weekly report, row 1")), QStringList());
    QCOMPARE(accessibleName(w.row(1).hours), QStringLiteral("Weekly report, row 2: hours"));
    QCOMPARE(unclearNames(&form), QStringList());

    QTest::mouseClick(w.row(0).run, Qt::LeftButton);
    QCOMPARE(accessibleName(w.row(0).run), QStringLiteral("Stop Timer: Weekly report, row 1"));
    QCOMPARE(accessibleName(w.row(0).status), QStringLiteral("Weekly report, row 1: Enabled"));

    QTest::mouseClick(w.row(1).remove, Qt::LeftButton);
    QCOMPARE(w.misnamed(QStringLiteral("Weekly report")), QStringList());
    QCOMPARE(accessibleName(w.row(0).status), QStringLiteral("Weekly report: Enabled"));

    // A timer added by the command line or Add Timer is named at once.
    w.addByButton(QStringLiteral("Weekly report"));
    QCOMPARE(w.misnamed(QStringLiteral("Weekly report, row 1")), QStringList());
    QCOMPARE(accessibleName(w.row(1).note), QStringLiteral("Note: Weekly report, row 2"));
}

void TestAccessibleNames::longTitleShowsAsTooltip_data()
{
    QTest::addColumn<QString>("title");
    QTest::addColumn<QString>("tip");

    QTest::newRow("a title that fits has none") << "Report"
                                                << "";
    QTest::newRow("a title wider than the box") << "A rather long title for the report of the week"
                                                << "A rather long title for the report of the week";
    QTest::newRow("one long word") << QString(40, u'w') << QString(40, u'w');
    QTest::newRow("lines below the box") << "a\nb\nc\nd"
                                         << "a\nb\nc\nd";
    QTest::newRow("markup shows as typed") << "<b>bold</b> & <i>more</i> than fits"
                                           << "<b>bold</b> & <i>more</i> than fits";
    QTest::newRow("a huge title: its first 2000 characters")
        << QString(100000, u'y') << QString(2000, u'y') + u'\u2026';
}

// A title longer than its box shows in full as the box's tooltip; one that fits has none.
void TestAccessibleNames::longTitleShowsAsTooltip()
{
    QFETCH(QString, title);
    QFETCH(QString, tip);

    NamesFixture w;
    QVERIFY(w.isValid());
    w.startWith({QStringLiteral("Report")});
    QPlainTextEdit* box = w.row(0).title;
    w.window().board().setText(0, &TimerSlot::title, title);
    QCOMPARE(box->toPlainText(), title);
    QCOMPARE(QTextDocumentFragment::fromHtml(box->toolTip()).toPlainText(), tip);

    // And back: a title that fits again drops it.
    retitle(box, QStringLiteral("Report"));
    QCOMPARE(box->toolTip(), QString());
}

// A screen reader says a control's label and then its name when they differ ("minutes away
// Minutes away before asking"): a control with a name of its own has no other label.
void TestAccessibleNames::noControlIsNamedTwice()
{
    NamesFixture w;
    QVERIFY(w.isValid());
    MainWindow& form = w.startWith({QStringLiteral("Report")});
    // The away option's minutes box, disabled while the option is off, is reached too.
    form.day().setIdleMinutes(15);
    QStringList twice;
    for (QWidget* control : form.findChildren<QWidget*>()) {
        QAccessibleInterface* face = QAccessible::queryAccessibleInterface(control);
        if (!face || !(control->focusPolicy() & Qt::TabFocus))
            continue;
        const QString name = face->text(QAccessible::Name);
        for (const auto& [label, relation] : face->relations(QAccessible::Label)) {
            if (label->text(QAccessible::Name) != name)
                twice << control->objectName() + QStringLiteral(": \"") +
                             label->text(QAccessible::Name) + QStringLiteral("\" then \"") + name +
                             u'"';
        }
    }
    QCOMPARE(twice, QStringList());
}

void TestAccessibleNames::lineEditsAreReadWhole_data()
{
    QTest::addColumn<QString>("box");
    QTest::addColumn<QString>("value");

    QTest::newRow("two digits") << "secondsBox_0"
                                << "36";
    QTest::newRow("one digit") << "secondsBox_0"
                               << "7";
    QTest::newRow("an empty box") << "minutesBox_0"
                                  << "";
    QTest::newRow("a time of day") << "startTimeBox_0"
                                   << "9:00:00 AM";
    QTest::newRow("a typed title in Timer Title") << "titleBox"
                                                  << "Meetings";
}

// A screen reader gets the whole text of a box, also where it reads it run by run.
void TestAccessibleNames::lineEditsAreReadWhole()
{
    QFETCH(QString, box);
    QFETCH(QString, value);

    NamesFixture w;
    QVERIFY(w.isValid());
    MainWindow& form = w.startWith({QStringLiteral("Report")});
    auto* edit = form.findChild<QLineEdit*>(box);
    QVERIFY(edit);
    edit->setText(value);
    QAccessibleInterface* face = QAccessible::queryAccessibleInterface(edit);
    QCOMPARE(face->role(), QAccessible::EditableText);
    QVERIFY(face->state().editable);
    QCOMPARE(face->text(QAccessible::Value), value);
    QAccessibleTextInterface* text = face->textInterface();
    QVERIFY(text);
    QCOMPARE(text->characterCount(), int(value.size()));
    QCOMPARE(text->text(0, text->characterCount()), value);
    QCOMPARE(textByAttributeRuns(text), value);

    // The selection and the caret, both ways.
    text->setSelection(0, 0, int(value.size()));
    QCOMPARE(edit->selectedText(), value);
    int start = -1;
    int end = -1;
    text->selection(0, &start, &end);
    QCOMPARE(text->selectionCount(), value.isEmpty() ? 0 : 1);
    if (!value.isEmpty())
        QCOMPARE(std::make_pair(start, end), std::make_pair(0, int(value.size())));
    text->removeSelection(0);
    QVERIFY(!edit->hasSelectedText());
    text->setCursorPosition(int(value.size()));
    QCOMPARE(edit->cursorPosition(), int(value.size()));

    // Typed through the screen reader.
    QAccessibleEditableTextInterface* editable = face->editableTextInterface();
    QVERIFY(editable);
    editable->insertText(int(value.size()), QStringLiteral("5"));
    QCOMPARE(edit->text(), value + u'5');
    editable->deleteText(0, int(value.size()));
    QCOMPARE(edit->text(), QStringLiteral("5"));
}

void TestAccessibleNames::keysReachTimeBoxUnselected_data()
{
    QTest::addColumn<bool>("screenReader");
    QTest::addColumn<Qt::FocusReason>("reason");
    QTest::addColumn<QString>("typed");

    QTest::newRow("Tab with a screen reader: the caret where it was")
        << true << Qt::TabFocusReason << "356";
    QTest::newRow("Shift+Tab with a screen reader") << true << Qt::BacktabFocusReason << "356";
    QTest::newRow("Ctrl+Down with a screen reader") << true << Qt::ShortcutFocusReason << "356";
    QTest::newRow("Tab without one: all selected, typing replaces")
        << false << Qt::TabFocusReason << "5";
}

// Orca reads a selected box's value before its name, and its leaving as "Text unselected":
// while a screen reader is on, the keys reach a time box without a selection.
void TestAccessibleNames::keysReachTimeBoxUnselected()
{
    QFETCH(bool, screenReader);
    QFETCH(Qt::FocusReason, reason);
    QFETCH(QString, typed);

    QAccessible::setActive(screenReader);
    const auto back = qScopeGuard([] { QAccessible::setActive(true); });
    NamesFixture w;
    QVERIFY(w.isValid());
    MainWindow& form = w.startWith({QStringLiteral("Report")});
    QApplication::setActiveWindow(&form);
    QVERIFY(QTest::qWaitForWindowActive(&form));
    QLineEdit* seconds = w.row(0).seconds;
    seconds->setText(QStringLiteral("36"));
    seconds->setCursorPosition(1);
    seconds->setFocus(reason);
    QVERIFY(seconds->hasFocus());
    QCOMPARE(seconds->hasSelectedText(), !screenReader);
    QTest::keyClicks(seconds, QStringLiteral("5"));
    QCOMPARE(seconds->text(), typed);
}

QTEST_MAIN(TestAccessibleNames)
#include "test_accessiblenames.moc"
