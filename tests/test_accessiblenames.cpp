// SPDX-License-Identifier: GPL-3.0-or-later
// SPDX-FileCopyrightText: 2026 The Tallywick developers

#include "MainWindowFixture.h"
#include "storage/TimersFile.h"
#include "windows/MainWindow.h"
#include "windows/NotesWindow.h"
#include "windows/SaveAsWindow.h"

#include <QAccessible>
#include <QApplication>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QSet>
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

QTEST_MAIN(TestAccessibleNames)
#include "test_accessiblenames.moc"
