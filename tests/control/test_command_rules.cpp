// SPDX-License-Identifier: GPL-3.0-or-later
// SPDX-FileCopyrightText: 2026 The Tallywick developers

#include "IsolatedSettings.h"

#include "app/commands/BoardListing.h"
#include "app/control/AnswerReader.h"
#include "app/control/ControlReply.h"
#include "app/control/ControlRequest.h"
#include "board/TimerBoard.h"
#include "day/CommandRules.h"
#include "day/WorkingDay.h"
#include "storage/NoteStore.h"
#include "storage/PrintableText.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QTest>

namespace {

// Runs the start, stop and stop-all rules on a real WorkingDay kept in a temporary directory, and
// checks both the sentence they return and the state the board is left in. Small builders make a
// ControlRequest, startRule and stopRule hand its slot and title to CommandRules, and the tests
// then read the slots through m_board. The listing tests put timers and notes in place first and
// read the text, CSV and JSON forms back with separate parsers. The last tests need no board: they
// pass request lines and reply bytes through the writer and the reader and compare the two ends.
// Before each run init builds a new day, so a test can count on slots filling from 0.
const QDateTime Morning(QDate(2026, 3, 14), QTime(9, 0, 0));

// A field-by-field reader of RFC 4180 text, so the test does not trust the writer's
// own idea of quoting.
QList<QStringList> parseCsv(const QString& text)
{
    // A row is stored only when its CR LF arrives, so text after the last line end is dropped. A
    // writer that left out the final CR LF would come out one row short, and the row counts in the
    // tests would show it.
    QList<QStringList> rows;
    QStringList row;
    QString field;
    bool quoted = false;
    for (int i = 0; i < text.size(); ++i) {
        const QChar c = text.at(i);
        if (quoted) {
            // The doubled quote has to be tested before the single one, which ends the field. For
            // "say ""hi""" the first pair adds one quote and skips ahead, so the field reads say
            // "hi" and quoted stays true until the last character.
            if (c == u'"' && i + 1 < text.size() && text.at(i + 1) == u'"') {
                field += u'"';
                ++i;
            } else if (c == u'"') {
                quoted = false;
            } else {
                field += c;
            }
        } else if (c == u'"') {
            quoted = true;
        } else if (c == u',') {
            row << field;
            // Only CR followed by LF ends a row. A lone LF or CR outside quotes falls through to
            // the last branch and becomes part of the field, so a writer that ended rows with a
            // bare LF would yield no rows at all.
            field.clear();
        } else if (c == u'\r' && i + 1 < text.size() && text.at(i + 1) == u'\n') {
            row << field;
            rows << row;
            row.clear();
            field.clear();
            ++i;
        } else {
            field += c;
        }
    }
    return rows;
}

// The slot keeps its default here, and inSlot leaves the title empty in the same way. A request
// names its timer by one or the other, and fromLine refuses a line that carries both.
ControlRequest titled(ControlRequest::Command command, const QString& title)
{
    ControlRequest request;
    request.command = command;
    request.title = title;
    return request;
}

ControlRequest inSlot(ControlRequest::Command command, int slot)
{
    ControlRequest request;
    request.command = command;
    request.slot = slot;
    return request;
}

ControlRequest start(const QString& title)
{
    return titled(ControlRequest::Command::Start, title);
}

ControlRequest stop(const QString& title)
{
    return titled(ControlRequest::Command::Stop, title);
}

// Goes straight to BoardListing, so the forms are tested without a ControlRequest being sent or
// parsed.
QString listed(const TimerBoard& board, const NoteStore& notes, ControlRequest::Format format)
{
    return BoardListing::list(board, notes, format);
}

// Whether text holds anything a terminal would act on rather than show.
bool holdsTerminalControls(const QString& text)
{
    // The line feed is let through because it separates the lines of the list. Every surrogate
    // counts as a hit, even one half of a valid pair, so this check suits only text within the
    // BMP; a title with an emoji would fail it although a terminal shows it well.
    for (const QChar c : text) {
        const char16_t u = c.unicode();
        if ((u < 0x20 && u != u'\n') || (u >= 0x7f && u <= 0x9f) || (u >= 0x202a && u <= 0x202e) ||
            (u >= 0x2066 && u <= 0x2069) || u == 0x2028 || u == 0x2029 || c.isSurrogate())
            return true;
    }
    return false;
}

} // namespace

// The command line's rules on the day, without any window: which timer a command acts on,
// what it says it did, the three forms of the list, and the lines of the channel.
class TestCommandRules : public QObject
{
    Q_OBJECT

private slots:
    // Qt Test finds these slots by name through the meta-object. It calls init before each test
    // function and again before each data row, and it takes the rows from the slot of the same
    // name ending in _data, which is not run as a test itself.
    void init();
    void startAddsTheTimerOnlyWhenNoSlotHasTheTitle();
    void startOfAResetRunningTimerEndsRunning();
    void startOfATimerAddedWhereARunningOneWasDeletedCounts();
    void startOnAFullBoardFails();
    void titleIsQuotedAsAShellTakesIt_data();
    void titleIsQuotedAsAShellTakesIt();
    void timersSharingATitle_data();
    void timersSharingATitle();
    void titleIsFoundAsTheTitleBoxKeepsIt_data();
    void titleIsFoundAsTheTitleBoxKeepsIt();
    void stopAllLeavesStoppedTimersAsTheyAre();
    void listForms_data();
    void listForms();
    void emptyBoardIsListedAsSuch();
    void timeFields_data();
    void timeFields();
    void textShowsControlCharactersAsEscapes_data();
    void textShowsControlCharactersAsEscapes();
    void loneSurrogatesNeverReachTheOutput();
    void textColumnsLineUpInCharacters_data();
    void textColumnsLineUpInCharacters();
    void requestLines_data();
    void requestLines();
    void requestRoundTrip_data();
    void requestRoundTrip();
    void requestFitsTheChannelAsTheBoardReadsIt_data();
    void requestFitsTheChannelAsTheBoardReadsIt();
    void replyBytes_data();
    void replyBytes();

private:
    // Passes slot and title on just as the request holds them, so the rule itself has to decide
    // which of the two names the timer. The command field is not looked at here; the caller picks
    // startRule or stopRule.
    CommandRules::Result startRule(const ControlRequest& request)
    {
        return CommandRules::start(*m_day, request.slot, request.title);
    }
    CommandRules::Result stopRule(const ControlRequest& request)
    {
        return CommandRules::stop(*m_day, request.slot, request.title);
    }

    // The order of these members matters. They are destroyed in reverse, so the day goes first,
    // while the settings store and the directory it was given still exist.
    std::unique_ptr<QTemporaryDir> m_dir;
    std::unique_ptr<IsolatedSettings> m_settings;
    std::unique_ptr<WorkingDay> m_day;
    // Borrowed from m_day, which owns the board. It is valid only as long as that day lives, so
    // init has to set it again after each new day.
    TimerBoard* m_board = nullptr;
};

void TestCommandRules::init()
{
    // The previous row's day must go before its directory and settings are replaced. Assigning
    // m_dir first would delete the old directory while the old day still existed.
    m_day.reset();
    m_dir = std::make_unique<QTemporaryDir>();
    m_settings = std::make_unique<IsolatedSettings>();
    // A failed check in init makes Qt Test skip the test function, so no test runs on a day
    // without a usable directory.
    QVERIFY(m_dir->isValid() && m_settings->isValid());
    m_day = std::make_unique<WorkingDay>(m_dir->path(), m_settings->store());
    m_board = &m_day->board();
    // The clock is fixed before startUp, so that the day starts at Morning and dates and times of
    // day come out the same on every run. A test that needs a later time sets another clock.
    m_board->setClock([] { return Morning; });
    m_day->startUp();
}

void TestCommandRules::startAddsTheTimerOnlyWhenNoSlotHasTheTitle()
{
    // A stopped timer takes slot 0 first. It shows that the new one goes to the next free slot and
    // that starting it leaves its neighbour alone.
    m_board->addTimer(QStringLiteral("Mail"));
    const CommandRules::Result added = startRule(start("Report"));
    QVERIFY(added.done);
    QCOMPARE(added.text, QStringLiteral("Added 'Report' in slot 1 and started it."));
    // lastIndex is the index of the last timer, not a count: two timers give 1, and the third one
    // added below gives 2.
    QCOMPARE(m_board->lastIndex(), 1);
    QVERIFY(m_board->slot(1).ticking);
    QVERIFY(!m_board->slot(0).ticking);

    // Again: the same slot, still running, nothing added.
    const CommandRules::Result again = startRule(start("Report"));
    QVERIFY(again.done);
    QCOMPARE(again.text, QStringLiteral("'Report' in slot 1 counts already."));
    QCOMPARE(m_board->lastIndex(), 1);
    QVERIFY(m_board->slot(1).ticking);
    // Titles are compared exactly: another case is another timer.
    QVERIFY(startRule(start("report")).done);
    QCOMPARE(m_board->lastIndex(), 2);
}

void TestCommandRules::startOfAResetRunningTimerEndsRunning()
{
    // Resetting a running timer stops the counting, yet its status still reads Enabled, as
    // listForms shows. A start that went by the status would take the timer for running and leave
    // it standing, so the test looks at ticking.
    const int slot = m_board->addTimer(QStringLiteral("Report"));
    m_board->toggleRun(slot);
    m_board->resetTimer(slot);
    QVERIFY(!m_board->slot(slot).ticking);
    QVERIFY(startRule(start("Report")).done);
    QVERIFY(m_board->slot(slot).ticking);
}

// The slot keeps the deleted timer's Stop Timer button; the new timer must count all the same.
void TestCommandRules::startOfATimerAddedWhereARunningOneWasDeletedCounts()
{
    const int slot = m_board->addTimer(QStringLiteral("Gone"));
    m_board->toggleRun(slot);
    m_board->deleteTimer(slot);
    QVERIFY(startRule(start("Report")).done);
    // The title shows that the new timer took over the very slot that was freed. Without that, the
    // check on ticking would say nothing about what the deleted timer left behind.
    QCOMPARE(m_board->slot(slot).title, QStringLiteral("Report"));
    QVERIFY(m_board->slot(slot).ticking);
}

void TestCommandRules::startOnAFullBoardFails()
{
    // Fills every slot with T0, T1 and so on, so each title carries the number of its slot. The
    // start of T9 at the end relies on that to know it must find slot 9.
    for (int i = 0; i < TimerBoard::SlotCount; ++i)
        m_board->addTimer(QStringLiteral("T%1").arg(i));
    QVERIFY(!m_board->canAdd());
    // The spy is made after the board has been filled, so the one signal counted below can only
    // come from the refused start.
    QSignalSpy announced(m_day.get(), &WorkingDay::announcement);
    const CommandRules::Result result = startRule(start("New"));
    // Through the day, as Add Timer goes: a screen reader hears why, as for the button.
    QCOMPARE(announced.count(), 1);
    // The first call takes the first emission, the second its first argument, which is the
    // announced sentence.
    QCOMPARE(announced.first().first().toString(), QStringLiteral("The board is full"));
    QVERIFY(!result.done);
    QVERIFY(result.text.contains(QLatin1String("full")));
    QVERIFY(result.text.contains(QLatin1String("'New'")));
    // An existing title still starts on a full board.
    QVERIFY(startRule(start("T9")).done);
    QVERIFY(m_board->slot(9).ticking);
}

void TestCommandRules::titleIsQuotedAsAShellTakesIt_data()
{
    QTest::addColumn<QString>("title");
    QTest::addColumn<QString>("quoted");
    QTest::newRow("a word") << "Report"
                            << "'Report'";
    QTest::newRow("comma, blank and double quotes") << "Email, \"urgent\""
                                                    << "'Email, \"urgent\"'";
    // The backslashes are doubled for C++ only. The expected text is 'Bob'\''s call', which a
    // shell joins from three parts, 'Bob', \' and 's call', into one word.
    QTest::newRow("a single quote is closed, escaped and opened again") << "Bob's call"
                                                                        << "'Bob'\\''s call'";
    QTest::newRow("a dollar and a backslash stay as they are") << "$5 \\ fee"
                                                               << "'$5 \\ fee'";
}

// What --start says quotes the title so that it can be pasted back into a command line:
// `Started 'Email, "urgent"' in slot 0.`
void TestCommandRules::titleIsQuotedAsAShellTakesIt()
{
    QFETCH(QString, title);
    QFETCH(QString, quoted);
    QCOMPARE(startRule(start(title)).text,
             QStringLiteral("Added %1 in slot 0 and started it.").arg(quoted));
    // The second start finds the timer that the first one added, so one title passes through both
    // sentences and each has to quote it the same way.
    QCOMPARE(startRule(start(title)).text,
             QStringLiteral("%1 in slot 0 counts already.").arg(quoted));
}

void TestCommandRules::timersSharingATitle_data()
{
    // Slots 0 and 2 are titled "Report", slot 1 "Mail" counts throughout.
    QTest::addColumn<QList<bool>>("countingBefore"); // slots 0 and 2
    // The request travels as a column of its own type, so a single table covers start and stop, by
    // title and by slot.
    QTest::addColumn<ControlRequest>("request");
    QTest::addColumn<QList<bool>>("countingAfter");
    QTest::addColumn<bool>("done");
    QTest::addColumn<QString>("text");

    using C = ControlRequest::Command;
    // A stop by title looks past the first match when that one is not counting. Taking slot 0 here
    // would change nothing and leave slot 2 running.
    QTest::newRow("stop: the one that counts, the second")
        << QList<bool>{false, true} << stop("Report") << QList<bool>{false, false} << true
        << "Stopped 'Report' in slot 2.";
    QTest::newRow("stop: both when both count")
        << QList<bool>{true, true} << stop("Report") << QList<bool>{false, false} << true
        << "Stopped 'Report' in slots 0 and 2.";
    // When nothing was counting, the result is not done and its sentence names the title without
    // quotes, unlike the sentences about a change.
    QTest::newRow("stop: neither counts, nothing changes, not done")
        << QList<bool>{false, false} << stop("Report") << QList<bool>{false, false} << false
        << "Report is not counting";
    QTest::newRow("start: the first stopped one when none counts")
        << QList<bool>{false, false} << start("Report") << QList<bool>{true, false} << true
        << "Started 'Report' in slot 0.";
    // A timer that already counts wins over an earlier stopped one of the same title. Starting
    // slot 0 as well would have two timers of one title counting at once.
    QTest::newRow("start: nothing more when the second counts")
        << QList<bool>{false, true} << start("Report") << QList<bool>{false, true} << true
        << "'Report' in slot 2 counts already.";
    // By title alone this start would have chosen slot 0, as the row for the first stopped one
    // shows. A slot number is the way to reach a later timer of the same title.
    QTest::newRow("--slot starts the second row")
        << QList<bool>{false, false} << inSlot(C::Start, 2) << QList<bool>{false, true} << true
        << "Started 'Report' in slot 2.";
    QTest::newRow("--slot stops the first row only")
        << QList<bool>{true, true} << inSlot(C::Stop, 0) << QList<bool>{false, true} << true
        << "Stopped 'Report' in slot 0.";
    QTest::newRow("--slot stops a row that does not count: not done")
        << QList<bool>{false, true} << inSlot(C::Stop, 0) << QList<bool>{false, true} << false
        << "Report is not counting";
    QTest::newRow("--slot of an empty row")
        << QList<bool>{true, false} << inSlot(C::Start, 5) << QList<bool>{true, false} << false
        << "Slot 5 holds no timer.";
    QTest::newRow("stop of an unknown title")
        << QList<bool>{true, false} << stop("Nope") << QList<bool>{true, false} << false
        << "No timer is titled 'Nope'.";
    // The title is a blank and a tab, so it is not empty, but it still has nothing to show.
    // lastIndex is checked after every row and would catch a timer added for it.
    QTest::newRow("start of a blank title adds nothing")
        << QList<bool>{false, false} << start(" \t") << QList<bool>{false, false} << false
        << "A timer needs a title that is not blank.";
}

void TestCommandRules::timersSharingATitle()
{
    QFETCH(QList<bool>, countingBefore);
    QFETCH(ControlRequest, request);
    QFETCH(QList<bool>, countingAfter);
    QFETCH(bool, done);
    QFETCH(QString, text);
    // The elements of a braced list are evaluated from left to right, so the three adds fill slots
    // 0, 1 and 2 in that order. The fixed slot numbers further down depend on it.
    const QList<int> reports{m_board->addTimer(QStringLiteral("Report")),
                             m_board->addTimer(QStringLiteral("Mail")),
                             m_board->addTimer(QStringLiteral("Report"))};
    m_board->toggleRun(1);
    // The two values stand for slots 0 and 2, hence i * 2: index 0 gives slot 0 and index 1 gives
    // slot 2. Slot 1 was started just above and must still count at the end.
    for (int i = 0; i < 2; ++i) {
        if (countingBefore.at(i))
            m_board->toggleRun(i * 2);
    }

    const CommandRules::Result result =
        request.command == ControlRequest::Command::Start ? startRule(request) : stopRule(request);
    QCOMPARE(result.done, done);
    QCOMPARE(result.text, text);
    // The extra parentheses keep the macro from taking the comma inside the braces as the one
    // between its arguments.
    QCOMPARE((QList<bool>{m_board->slot(0).ticking, m_board->slot(2).ticking}), countingAfter);
    QVERIFY(m_board->slot(1).ticking);
    // No row may add a timer. This matters most for the start rows, where a title that was not
    // found would create a fourth one.
    QCOMPARE(m_board->lastIndex(), 2);
}

void TestCommandRules::titleIsFoundAsTheTitleBoxKeepsIt_data()
{
    QTest::addColumn<QString>("stored"); // the board's title
    QTest::addColumn<QString>("asked");  // the title on the command line
    QTest::addColumn<bool>("found");
    QTest::newRow("CR asked, the box's LF stored") << "cr\nret"
                                                   << "cr\rret" << true;
    QTest::newRow("CR LF asked, LF stored") << "cr\nret"
                                            << "cr\r\nret" << true;
    // A lone CR is one break and CR LF together is another, so CR CR LF makes two. Counting each
    // character by itself would give three and miss the stored title.
    QTest::newRow("CR then CR LF asked, two LFs stored") << "a\n\nb"
                                                         << "a\r\r\nb" << true;
    QTest::newRow("CR asked, CR stored (not shown yet)") << "cr\rret"
                                                         << "cr\rret" << true;
    // The stored title may still hold its CR while the command line brings an LF, so both sides
    // must be brought to one form before they are compared.
    QTest::newRow("LF asked, CR stored (not shown yet)") << "cr\rret"
                                                         << "cr\nret" << true;
    QTest::newRow("line separator asked, LF stored") << "a\nb"
                                                     << "a\u2028b" << true;
    QTest::newRow("no-break space asked, space stored") << "a b"
                                                        << "a\u00a0b" << true;
    QTest::newRow("a line break is not a space") << "cr\nret"
                                                 << "cr ret" << false;
    // Here CR LF is a single break while the stored title has two. Runs of breaks must not be
    // folded together, or two different titles would match.
    QTest::newRow("two line breaks are not one") << "a\n\nb"
                                                 << "a\r\nb" << false;
}

// --start and --stop find a timer by its title as the board keeps it, whatever the line
// breaks of the command line: the title box turns a CR into an LF as soon as it shows it.
void TestCommandRules::titleIsFoundAsTheTitleBoxKeepsIt()
{
    QFETCH(QString, stored);
    QFETCH(QString, asked);
    QFETCH(bool, found);
    const int slot = m_board->addTimer(stored);
    // The stored timer runs before the start is asked for, so a match has nothing left to start
    // and a miss shows as a second timer.
    m_board->toggleRun(slot);

    const CommandRules::Result started = startRule(start(asked));
    QVERIFY(started.done);
    // A match leaves the stored timer as the last one. A miss adds a timer in the next slot, so
    // with the stored one in slot 0 the last index becomes 1.
    QCOMPARE(m_board->lastIndex(), found ? slot : slot + 1);
    const CommandRules::Result stopped = stopRule(stop(asked));
    QVERIFY(stopped.done);
    // The stop succeeds either way, because after a miss it stops the timer just added. Only the
    // stored timer tells the cases apart: stopped on a match, still counting on a miss.
    QCOMPARE(m_board->slot(slot).ticking, !found);
}

void TestCommandRules::stopAllLeavesStoppedTimersAsTheyAre()
{
    for (const char* title : {"A", "B", "C"})
        startRule(start(QString::fromLatin1(title)));
    QVERIFY(stopRule(stop("B")).done);
    QVERIFY(!m_board->slot(1).ticking);
    // The stop time is kept from Morning, before the clock moves on by a minute. With the clock
    // standing still, a second stop could write the same text again and go unseen.
    const QString stoppedAt = m_board->slot(1).stopTime;
    // Stopping a stopped timer changes nothing, not even its stop time, and is not done.
    m_board->setClock([] { return Morning.addSecs(60); });
    QVERIFY(!stopRule(stop("B")).done);
    QCOMPARE(m_board->slot(1).stopTime, stoppedAt);

    CommandRules::stopAll(*m_day);
    for (int i = 0; i < 3; ++i)
        QVERIFY2(!m_board->slot(i).ticking, qPrintable(QString::number(i)));
    QCOMPARE(m_board->slot(1).stopTime, stoppedAt);
    // Slot 0 was stopped a minute later than slot 1, so its stop time must differ. This proves
    // that the new clock was in use and gives the equality check before it its meaning.
    QVERIFY(m_board->slot(0).stopTime != stoppedAt);
}

void TestCommandRules::listForms_data()
{
    QTest::addColumn<QString>("title");
    QTest::addColumn<QString>("note");

    QTest::newRow("plain") << QStringLiteral("Report") << QStringLiteral("first draft");
    QTest::newRow("comma and quotes")
        << QStringLiteral("Call \"Bob\", then Ann") << QStringLiteral("say \"hi\", twice");
    QTest::newRow("line breaks") << QStringLiteral("two\nlines")
                                 << QStringLiteral("line one\nline two\n\nline four");
    QTest::newRow("non-ASCII and control")
        << QStringLiteral("Café — 東京 \t tab") << QStringLiteral("naïve \\ back\u0001slash");
    // A null QString means that no note is written at all, which is not the same as writing an
    // empty one. The list still has to give an empty note for it.
    QTest::newRow("no note file") << QStringLiteral("Lonely") << QString();
}

// The three forms read back, by a reader of their own, to the same fields: counting and
// the row's status apart, the total in seconds, and no placeholder for "nothing".
void TestCommandRules::listForms()
{
    QFETCH(QString, title);
    QFETCH(QString, note);
    QTemporaryDir dir;
    QVERIFY(dir.isValid());
    NoteStore notes(dir.path());

    m_board->addTimer(QStringLiteral("Idle"));
    // Deleting frees slot 0, and the next timer added takes it. The listing then starts with that
    // timer, and Idle must not appear in any form.
    m_board->deleteTimer(0); // a free slot is not listed
    m_board->addTimer(QStringLiteral("Reset while running"));
    m_board->toggleRun(0);
    m_board->resetTimer(0);
    // Slot 0 gets the store's own empty note. JSON must give it as an empty string, while the text
    // form shows N/A.
    QVERIFY(notes.write(0, NoteStore::emptyNote()));
    const int slot = m_board->addTimer(title);
    QCOMPARE(slot, 1);
    // The title is on the board already, so this starts the timer in slot 1 and adds none.
    startRule(start(title));
    // The minutes are set to 2 and one tick adds a second, giving 0:02:01, which is 2 * 60 + 1 =
    // 121 seconds. No waiting is involved.
    m_board->setText(slot, &TimerSlot::minutes, QStringLiteral("2"));
    m_board->tick(slot);
    if (!note.isNull())
        QVERIFY(notes.write(slot, note));
    const QString time = QStringLiteral("0:02:01");
    const TimerSlot& s = m_board->slot(slot);
    const QString expectedNote = note.isNull() ? QString() : note;
    // The order is that of the CSV header, and the column numbers below are counted from it: 4 is
    // counting and 5 is status.
    const QStringList keys{"slot",   "title", "time",  "seconds", "counting",
                           "status", "date",  "start", "stop",    "note"};

    // JSON: an array of objects with typed fields.
    QJsonParseError error;
    const QByteArray jsonBytes = listed(*m_board, notes, ControlRequest::Format::Json).toUtf8();
    const QJsonDocument json = QJsonDocument::fromJson(jsonBytes, &error);
    QCOMPARE(error.error, QJsonParseError::NoError);
    const QJsonArray array = json.array();
    QCOMPARE(array.size(), 2);
    const QJsonObject reset = array.at(0).toObject();
    // A QJsonObject returns its keys sorted, so the count is compared here rather than the order
    // of the list.
    QCOMPARE(reset.keys().size(), keys.size());
    // Comparing whole QJsonValues checks the type as well: a slot written as the string "0" would
    // fail.
    QCOMPARE(reset.value(QStringLiteral("slot")), QJsonValue(0));
    QCOMPARE(reset.value(QStringLiteral("counting")), QJsonValue(false));
    QCOMPARE(reset.value(QStringLiteral("status")), QJsonValue(QStringLiteral("Enabled")));
    QCOMPARE(reset.value(QStringLiteral("seconds")), QJsonValue(0));
    // A stop time never set is null in JSON, an empty field in CSV and a dash in text. The note
    // below is an empty string, not null.
    QCOMPARE(reset.value(QStringLiteral("stop")), QJsonValue(QJsonValue::Null));
    QCOMPARE(reset.value(QStringLiteral("note")), QJsonValue(QString()));
    const QJsonObject entry = array.at(1).toObject();
    QCOMPARE(entry.value(QStringLiteral("slot")), QJsonValue(1));
    QCOMPARE(entry.value(QStringLiteral("title")).toString(), title);
    QCOMPARE(entry.value(QStringLiteral("time")).toString(), time);
    QCOMPARE(entry.value(QStringLiteral("seconds")), QJsonValue(121));
    QCOMPARE(entry.value(QStringLiteral("counting")), QJsonValue(true));
    QCOMPARE(entry.value(QStringLiteral("status")), QJsonValue(QStringLiteral("Enabled")));
    QCOMPARE(entry.value(QStringLiteral("date")).toString(), s.date);
    QCOMPARE(entry.value(QStringLiteral("start")).toString(), s.startTime);
    QCOMPARE(entry.value(QStringLiteral("stop")), QJsonValue(QJsonValue::Null));
    QCOMPARE(entry.value(QStringLiteral("note")).toString(), expectedNote);

    // CSV: a header of the same names and one row per timer, the same fields.
    const QList<QStringList> rows = parseCsv(listed(*m_board, notes, ControlRequest::Format::Csv));
    QCOMPARE(rows.size(), 3);
    QCOMPARE(rows.at(0), keys);
    QCOMPARE(rows.at(1).at(4), QStringLiteral("false"));
    QCOMPARE(rows.at(1).at(5), QStringLiteral("Enabled"));
    QCOMPARE(rows.at(2), (QStringList{"1", title, time, "121", "true", "Enabled", s.date,
                                      s.startTime, QString(), expectedNote}));

    // Text: a header and one line per timer, in columns, with the words the window shows; a
    // time of day never set is "-", not "0".
    const QStringList lines =
        listed(*m_board, notes, ControlRequest::Format::Text).split(u'\n', Qt::SkipEmptyParts);
    QCOMPARE(lines.size(), 3);
    QVERIFY2(lines.at(0).startsWith(QLatin1String("Slot  Title  ")), qPrintable(lines.at(0)));
    // Cuts a line at the place where the heading begins and reads up to the first double blank,
    // which separates the columns. Single blanks inside a value survive, as in Reset while
    // running. The place is counted in UTF-16 units, so it fits only lines whose earlier
    // characters take one unit each.
    const auto column = [&lines](int line, const char* heading) {
        return lines.at(line)
            .mid(lines.at(0).indexOf(QLatin1String(heading)))
            .section(QLatin1String("  "), 0, 0);
    };
    QCOMPARE(column(1, "Title"), QStringLiteral("Reset while running"));
    QCOMPARE(column(1, "Time"), QStringLiteral("0:00:00"));
    QCOMPARE(column(1, "Counting"), QStringLiteral("not counting"));
    QCOMPARE(column(1, "Start"), QStringLiteral("-"));
    QCOMPARE(column(1, "Stop"), QStringLiteral("-"));
    QCOMPARE(column(1, "Note"), QStringLiteral("N/A"));
    QCOMPARE(column(2, "Slot"), QStringLiteral("1"));
    QCOMPARE(column(2, "Time"), time);
    QCOMPARE(column(2, "Counting"), QStringLiteral("counting"));
    QCOMPARE(column(2, "Status"), QStringLiteral("Enabled"));
    QCOMPARE(column(2, "Start"), s.startTime);
    QCOMPARE(column(2, "Stop"), QStringLiteral("-"));
    QVERIFY(!holdsTerminalControls(lines.at(2)));
}

// An empty board is said to be one, in text; the machine forms stay empty.
void TestCommandRules::emptyBoardIsListedAsSuch()
{
    QTemporaryDir dir;
    QVERIFY(dir.isValid());
    const NoteStore notes(dir.path());
    // Asked of a board on which init placed nothing, with a note directory that is still empty.
    QCOMPARE(listed(*m_board, notes, ControlRequest::Format::Text), QStringLiteral("No timers\n"));
    // Both sides are simplified, so the kind and amount of white space between the brackets do not
    // matter.
    QCOMPARE(listed(*m_board, notes, ControlRequest::Format::Json).simplified(),
             QStringLiteral("[\n]").simplified());
    // The single line feed belongs to the header, so a reader still learns the column names from
    // an empty board.
    QCOMPARE(listed(*m_board, notes, ControlRequest::Format::Csv).count(u'\n'), 1);
}

void TestCommandRules::timeFields_data()
{
    QTest::addColumn<QString>("hours");
    QTest::addColumn<QString>("minutes");
    QTest::addColumn<QString>("seconds");
    QTest::addColumn<QString>("time");
    QTest::addColumn<qint64>("total");

    // Hours stay as typed, while minutes and seconds are filled to two digits. The total is 3600 +
    // 2 * 60 + 3 = 3723.
    QTest::newRow("ASCII, padded") << "1"
                                   << "2"
                                   << "3"
                                   << "1:02:03" << qint64(3723);
    QTest::newRow("Persian, padded with the Persian zero") << "۰"
                                                           << "۲"
                                                           << "۱"
                                                           << "۰:۰۲:۰۱" << qint64(121);
    QTest::newRow("Arabic-Indic, two digits already")
        << "١٢"
        << "٣٤"
        << "٥٦"
        << "١٢:٣٤:٥٦" << qint64(12 * 3600 + 34 * 60 + 56);
    // The filling zero follows the digits of its own field: 5 becomes 05 in ASCII although both
    // neighbours are Persian.
    QTest::newRow("an ASCII field among Persian ones keeps ASCII")
        << "۲"
        << "5"
        << "۷"
        << "۲:05:۰۷" << qint64(2 * 3600 + 5 * 60 + 7);
    // The word is shown as typed but adds nothing, so only 3 * 60 = 180 seconds remain. The empty
    // seconds field appears as two zeros in the Persian digits of the minutes.
    QTest::newRow("a typed word counts as 0, padded as the others") << "x"
                                                                    << "۳"
                                                                    << ""
                                                                    << "x:۰۳:۰۰" << qint64(180);
    // Twenty digits do not fit in a qint64. The shown text keeps them all, and the total stops at
    // the largest value instead of turning negative.
    QTest::newRow("huge hours saturate instead of wrapping")
        << "99999999999999999999"
        << "0"
        << "0"
        << "99999999999999999999:00:00" << std::numeric_limits<qint64>::max();
}

void TestCommandRules::timeFields()
{
    QFETCH(QString, hours);
    QFETCH(QString, minutes);
    QFETCH(QString, seconds);
    QFETCH(QString, time);
    QFETCH(qint64, total);
    QCOMPARE(BoardListing::timeText(hours, minutes, seconds), time);
    // The seconds the list gives are those the board counts from the same texts.
    const int slot = m_board->addTimer(QStringLiteral("Typed"));
    m_board->setText(slot, &TimerSlot::hours, hours);
    m_board->setText(slot, &TimerSlot::minutes, minutes);
    m_board->setText(slot, &TimerSlot::seconds, seconds);
    QCOMPARE(m_board->countedSeconds(slot), total);
}

void TestCommandRules::textShowsControlCharactersAsEscapes_data()
{
    QTest::addColumn<QString>("title");
    QTest::addColumn<QString>("shown");

    QTest::newRow("clear screen") << QStringLiteral("a\x1b[2Jb") << QStringLiteral("a\\x1B[2Jb");
    QTest::newRow("bell and backspace")
        << QStringLiteral("x\a\by") << QStringLiteral("x\\x07\\x08y");
    QTest::newRow("tab") << QStringLiteral("a\tb") << QStringLiteral("a\\tb");
    QTest::newRow("C1 control sequence introducer")
        << QStringLiteral("a\u009b2Jb") << QStringLiteral("a\\x9B2Jb");
    QTest::newRow("right-to-left override")
        << QStringLiteral("abc\u202Edef") << QStringLiteral("abc\\u202Edef");
    QTest::newRow("line separator") << QStringLiteral("a\u2028b") << QStringLiteral("a\\u2028b");
    QTest::newRow("DEL") << QStringLiteral("a\x7f") << QStringLiteral("a\\x7F");
    QTest::newRow("letters of any script stay")
        << QStringLiteral("Café 東京 ۱۲") << QStringLiteral("Café 東京 ۱۲");
}

// A title is shown, never obeyed: not in the list, not in what --start says.
void TestCommandRules::textShowsControlCharactersAsEscapes()
{
    QFETCH(QString, title);
    QFETCH(QString, shown);
    QTemporaryDir dir;
    QVERIFY(dir.isValid());
    const CommandRules::Result added = startRule(start(title));
    // The sentence keeps the same shell quotes as for a plain title, with the escape inside them.
    // An escape adds only a backslash and letters or digits, so it never breaks the quoting.
    QCOMPARE(added.text, QStringLiteral("Added '%1' in slot 0 and started it.").arg(shown));
    // Section 1 onwards drops the header line, so the text begins with the timer's own row.
    const QString text =
        listed(*m_board, NoteStore(dir.path()), ControlRequest::Format::Text).section(u'\n', 1);
    // Under "Slot  ", the title, then the time in its column.
    QVERIFY2(text.startsWith(QStringLiteral("0     ") + shown + u' '), qPrintable(text));
    QVERIFY2(text.contains(QLatin1String("  0:00:00  ")), qPrintable(text));
    QVERIFY(!holdsTerminalControls(text));
    // The machine forms keep the title as it is.
    const QJsonArray array =
        QJsonDocument::fromJson(
            listed(*m_board, NoteStore(dir.path()), ControlRequest::Format::Json).toUtf8())
            .array();
    // Programs get the title unchanged, since a JSON writer escapes control characters in its own
    // way and the parser undoes it.
    QCOMPARE(array.at(0).toObject().value(QStringLiteral("title")).toString(), title);
}

void TestCommandRules::textColumnsLineUpInCharacters_data()
{
    QTest::addColumn<QString>("title");

    // Each emoji takes two UTF-16 units. Padding by QString length would count this title two too
    // wide and shift its time to the left.
    QTest::newRow("a character beyond the BMP is one column")
        << QStringLiteral("\U0001F600 party \U0001F389");
    // A lone surrogate cannot be written as an escape in a C++ literal, so it is joined in as a
    // QChar.
    QTest::newRow("a lone surrogate is one column, as its U+FFFD")
        << QStringLiteral("a") + QChar(0xd800) + QStringLiteral("b");
    // The tab is shown in two characters and the escape character in four, so the title takes 1 +
    // 2 + 1 + 4 = 8 columns. The padding must be worked out after escaping, not before.
    QTest::newRow("an escape is as wide as it is shown") << QStringLiteral("a\tb\x1b");
    QTest::newRow("line breaks joined by a slash") << QStringLiteral("one\r\ntwo\n\nthree");
}

// Every line's time starts in the same column as the header's "Time", counted in characters
// as a terminal shows them, whatever the title beside it.
void TestCommandRules::textColumnsLineUpInCharacters()
{
    QFETCH(QString, title);
    QTemporaryDir dir;
    QVERIFY(dir.isValid());
    m_board->addTimer(QStringLiteral("Report"));
    m_board->addTimer(title);
    m_board->addTimer(QStringLiteral("Email"));
    // A header and three timers make four lines. The timers before and after the odd title show
    // that their rows line up with it too.
    const QStringList lines = listed(*m_board, NoteStore(dir.path()), ControlRequest::Format::Text)
                                  .split(u'\n', Qt::SkipEmptyParts);
    QCOMPARE(lines.size(), 4);
    const auto column = [](const QString& line, const QString& field) {
        const qsizetype at = line.indexOf(field);
        // Converting to UCS-4 counts a surrogate pair as one character. A field that is not found
        // gives -1.
        return at < 0 ? -1 : qsizetype(line.left(at).toUcs4().size());
    };
    const qsizetype time = column(lines.at(0), QStringLiteral("Time"));
    // Without this check a missing heading and missing times would all give -1 and compare as
    // equal.
    QVERIFY(time > 0);
    for (qsizetype i = 1; i < lines.size(); ++i)
        QCOMPARE(column(lines.at(i), QStringLiteral("0:00:00")), time);
}

// A lone surrogate (from a "\ud800" in a request, or anywhere else) would make invalid
// UTF-8 that JSON readers reject: every form replaces it with U+FFFD.
void TestCommandRules::loneSurrogatesNeverReachTheOutput()
{
    QTemporaryDir dir;
    QVERIFY(dir.isValid());
    // The first two surrogates have no partner, while the emoji at the end is a valid pair. The
    // repair must replace the two and leave the pair whole.
    const QString title = QStringLiteral("a") + QChar(0xd800) + QStringLiteral("b") +
                          QChar(0xdc00) + QStringLiteral("\U0001F600");
    const QString repaired = QStringLiteral("a\uFFFDb\uFFFD\U0001F600");
    QCOMPARE(PrintableText::wellFormed(title), repaired);
    m_board->addTimer(title);
    // The note gets a lone surrogate as well, so a form that repaired only the titles would not be
    // enough.
    QVERIFY(NoteStore(dir.path()).write(0, QString(QChar(0xdbff))));
    for (const auto format : {ControlRequest::Format::Text, ControlRequest::Format::Csv,
                              ControlRequest::Format::Json}) {
        const QByteArray bytes =
            ControlReply{true, listed(*m_board, NoteStore(dir.path()), format), {}}.toBytes();
        QVERIFY2(bytes.isValidUtf8(), bytes.constData());
        // Valid bytes alone would not show that the characters were replaced and not dropped, so
        // the repaired title is looked for too.
        QVERIFY(QString::fromUtf8(bytes).contains(repaired));
    }
    const QJsonArray array =
        QJsonDocument::fromJson(
            listed(*m_board, NoteStore(dir.path()), ControlRequest::Format::Json).toUtf8())
            .array();
    QCOMPARE(array.at(0).toObject().value(QStringLiteral("title")).toString(), repaired);

    // In the raw string the backslash reaches the JSON parser untouched, so the surrogate comes
    // into being only while the request is read.
    const std::optional<ControlRequest> request =
        ControlRequest::fromLine(R"({"command":"start","title":"x\ud800y"})");
    QVERIFY(request.has_value());
    QCOMPARE(request->title, QStringLiteral("x\uFFFDy"));
}

void TestCommandRules::requestLines_data()
{
    QTest::addColumn<QByteArray>("line");

    // Each line here must be refused as a whole. None may be read in part, such as a known command
    // beside a field that does not belong to it.
    QTest::newRow("empty") << QByteArray();
    QTest::newRow("not JSON") << QByteArray("start Report");
    QTest::newRow("cut short") << QByteArray(R"({"command":"start","title":"Rep)");
    QTest::newRow("array") << QByteArray(R"(["start","Report"])");
    QTest::newRow("unknown command") << QByteArray(R"({"command":"delete","title":"Report"})");
    QTest::newRow("command not a string") << QByteArray(R"({"command":1})");
    QTest::newRow("start without title") << QByteArray(R"({"command":"start"})");
    QTest::newRow("start with an empty title") << QByteArray(R"({"command":"start","title":""})");
    QTest::newRow("start with a blank title")
        << QByteArray(R"({"command":"start","title":" \t "})");
    QTest::newRow("title not a string") << QByteArray(R"({"command":"stop","title":["a"]})");
    // Either field alone would be accepted. Together they could name two different timers, so the
    // line is refused.
    QTest::newRow("title and slot") << QByteArray(R"({"command":"stop","title":"a","slot":1})");
    // The slots run from 0 to 9, so 10 and -1 are the nearest values outside.
    QTest::newRow("slot past the board") << QByteArray(R"({"command":"start","slot":10})");
    QTest::newRow("slot below the board") << QByteArray(R"({"command":"start","slot":-1})");
    QTest::newRow("slot not whole") << QByteArray(R"({"command":"start","slot":1.5})");
    QTest::newRow("slot as a string") << QByteArray(R"({"command":"start","slot":"1"})");
    QTest::newRow("slot on a command without one") << QByteArray(R"({"command":"save","slot":1})");
    QTest::newRow("deadline not a number") << QByteArray(R"({"command":"save","deadline":"soon"})");
    QTest::newRow("deadline zero") << QByteArray(R"({"command":"save","deadline":0})");
    QTest::newRow("extra field") << QByteArray(R"({"command":"save","also":"quit"})");
    QTest::newRow("title on a command without one")
        << QByteArray(R"({"command":"quit","title":"x"})");
    QTest::newRow("unknown format") << QByteArray(R"({"command":"list","format":"xml"})");
    QTest::newRow("invalid UTF-8") << QByteArray("{\"command\":\"start\",\"title\":\"\xff\xfe\"}");
    // The length is given because the constructor would otherwise stop at the NUL and leave a
    // valid save request of 18 bytes. With 20 the NUL and the x behind it are part of the line.
    QTest::newRow("NUL inside") << QByteArray("{\"command\":\"save\"}\0x", 20);
    QTest::newRow("arguments, empty") << QByteArray(R"({"arguments":[]})");
    QTest::newRow("arguments not strings") << QByteArray(R"({"arguments":["tallywick",1]})");
    QTest::newRow("arguments beside a command")
        << QByteArray(R"({"arguments":["tallywick"],"command":"save"})");
    // The title alone already has MaxSize bytes, so the text around it takes the line past the
    // limit. The JSON itself is well formed, which leaves length as the reason to refuse it.
    QTest::newRow("too long") << QByteArray(R"({"command":"start","title":")") +
                                     QByteArray(ControlRequest::MaxSize, 'a') + "\"}";
}

void TestCommandRules::requestLines()
{
    QFETCH(QByteArray, line);
    QVERIFY(!ControlRequest::fromLine(line).has_value());
}

void TestCommandRules::requestRoundTrip_data()
{
    // Commands and formats are stored as plain numbers and cast back in the test. A slot of -1
    // means that none is given, and a deadline of 0 that there is none.
    QTest::addColumn<int>("command");
    QTest::addColumn<QString>("title");
    QTest::addColumn<int>("slot");
    QTest::addColumn<int>("format");
    QTest::addColumn<qint64>("deadline");

    using C = ControlRequest::Command;
    using F = ControlRequest::Format;
    const qint64 soon = ControlRequest::monotonicNowMs() + 4500;
    QTest::newRow("list csv") << int(C::List) << QString() << -1 << int(F::Csv) << soon;
    QTest::newRow("list json, no deadline")
        << int(C::List) << QString() << -1 << int(F::Json) << qint64(0);
    // The quote, the line feed and the backslash all need escaping in JSON. An unescaped line feed
    // would split the request into two lines on the channel.
    QTest::newRow("start odd title")
        << int(C::Start) << QStringLiteral("a\"b\n\\c ü") << -1 << 0 << soon;
    // Slot 0 is a real slot and must not be taken for a missing one when the line is written or
    // read.
    QTest::newRow("start slot 0") << int(C::Start) << QString() << 0 << 0 << soon;
    QTest::newRow("stop slot 9") << int(C::Stop) << QString() << 9 << 0 << soon;
    QTest::newRow("stop") << int(C::Stop) << QStringLiteral("Report") << -1 << 0 << soon;
    QTest::newRow("stop-all") << int(C::StopAll) << QString() << -1 << 0 << soon;
    QTest::newRow("save") << int(C::Save) << QString() << -1 << 0 << soon;
    QTest::newRow("show") << int(C::Show) << QString() << -1 << 0 << soon;
    QTest::newRow("hide") << int(C::Hide) << QString() << -1 << 0 << soon;
    QTest::newRow("quit") << int(C::Quit) << QString() << -1 << 0 << soon;
}

// What the command line sends is one line the board reads back as the same request.
void TestCommandRules::requestRoundTrip()
{
    QFETCH(int, command);
    QFETCH(QString, title);
    QFETCH(int, slot);
    QFETCH(int, format);
    QFETCH(qint64, deadline);
    ControlRequest request;
    request.command = ControlRequest::Command(command);
    request.title = title;
    request.slot = slot;
    request.format = ControlRequest::Format(format);
    request.deadline = deadline;
    QByteArray line = request.toLine();
    QVERIFY(line.endsWith('\n'));
    // The line feed only ends the line on the channel and is not part of the request, so it is
    // removed before fromLine gets the line.
    line.chop(1);
    QVERIFY(!line.contains('\n'));
    const std::optional<ControlRequest> read = ControlRequest::fromLine(line);
    QVERIFY2(read.has_value(), line.constData());
    QCOMPARE(int(read->command), command);
    QCOMPARE(read->title, title);
    QCOMPARE(read->slot, slot);
    QCOMPARE(int(read->format), format);
    QCOMPARE(read->deadline, deadline);
    // A request sent as a command must not come back with arguments, since the two forms exclude
    // each other on one line.
    QVERIFY(!read->arguments);

    // The front end's form: the command line as typed, read back word for word.
    ControlRequest typed;
    // The words are carried without being judged. Rows without a title or slot send an empty word
    // and --slot=-1, and both must come back as they are.
    typed.arguments = QStringList{"tallywick", "--start", title, "--slot=" + QString::number(slot)};
    typed.deadline = deadline;
    QByteArray typedLine = typed.toLine();
    typedLine.chop(1);
    const std::optional<ControlRequest> readTyped = ControlRequest::fromLine(typedLine);
    QVERIFY2(readTyped.has_value(), typedLine.constData());
    QCOMPARE(readTyped->arguments, typed.arguments);
    QCOMPARE(readTyped->deadline, deadline);
}

void TestCommandRules::requestFitsTheChannelAsTheBoardReadsIt_data()
{
    QTest::addColumn<QString>("title");
    QTest::addColumn<bool>("fits");
    // Leaves 100 bytes for the rest of the line, that is the command, the field names and the
    // deadline, so that a title of this length still fits.
    const int room = ControlRequest::MaxSize - 100;
    QTest::newRow("a short title") << QStringLiteral("Report") << true;
    QTest::newRow("a title just inside the limit") << QString(room, u'a') << true;
    QTest::newRow("a title of the whole limit") << QString(ControlRequest::MaxSize, u'a') << false;
    // Each is escaped as six bytes on the channel.
    QTest::newRow("control characters that grow past the limit")
        << QString(room / 4, QChar(1)) << false;
    // The euro sign takes three bytes in UTF-8, so half of room in characters makes one and a half
    // times room in bytes. The limit is on bytes, not characters.
    QTest::newRow("characters of three bytes past the limit")
        << QString(room / 2, QChar(0x20AC)) << false;
}

// A command line is refused as too long exactly when the board would refuse its request,
// whatever deadline it is sent with.
void TestCommandRules::requestFitsTheChannelAsTheBoardReadsIt()
{
    QFETCH(QString, title);
    QFETCH(bool, fits);
    ControlRequest request;
    request.command = ControlRequest::Command::Start;
    request.title = title;
    // Asked before a deadline is set, yet the answer has to hold for the line sent with one. The
    // check must therefore allow for the bytes a deadline will take.
    QCOMPARE(request.fitsTheChannel(), fits);
    request.deadline = ControlRequest::monotonicNowMs() + 4500;
    QByteArray line = request.toLine();
    line.chop(1);
    QCOMPARE(ControlRequest::fromLine(line).has_value(), fits);
}

void TestCommandRules::replyBytes_data()
{
    QTest::addColumn<QByteArray>("line");
    QTest::addColumn<bool>("understood");

    QTest::newRow("done with output") << QByteArray(R"({"exit":0,"out":12,"err":0})") << true;
    // The fields may come in any order.
    QTest::newRow("usage error") << QByteArray(R"({"err":30,"exit":2,"out":0})") << true;
    QTest::newRow("no exit code") << QByteArray(R"({"out":12,"err":0})") << false;
    QTest::newRow("exit code past 255") << QByteArray(R"({"exit":256,"out":0,"err":0})") << false;
    QTest::newRow("negative size") << QByteArray(R"({"exit":0,"out":-1,"err":0})") << false;
    QTest::newRow("size not whole") << QByteArray(R"({"exit":0,"out":1.5,"err":0})") << false;
    QTest::newRow("size as a string") << QByteArray(R"({"exit":0,"out":"1","err":0})") << false;
    QTest::newRow("an extra field") << QByteArray(R"({"exit":0,"out":1,"err":0,"x":1})") << false;
    QTest::newRow("white space between the parts")
        << QByteArray(R"( { "exit" : 0 ,	"out": 3,"err":0 } )") << true;
    QTest::newRow("largest size") << QByteArray(R"({"exit":0,"out":9007199254740992,"err":0})")
                                  << true;
    // This number is 2^53 + 1, which a double cannot hold and would round to the accepted size
    // above. The reader has to judge the digits exactly to refuse it.
    QTest::newRow("size past 2^53")
        << QByteArray(R"({"exit":0,"out":9007199254740993,"err":0})") << false;
    QTest::newRow("size of twenty digits")
        << QByteArray(R"({"exit":0,"out":99999999999999999999,"err":0})") << false;
    // There are three fields, as there should be, but err is missing. Counting fields is not
    // enough; each must appear once.
    QTest::newRow("a field twice") << QByteArray(R"({"exit":0,"out":1,"out":1})") << false;
    QTest::newRow("size with a leading zero")
        << QByteArray(R"({"exit":0,"out":01,"err":0})") << false;
    // An exponent is valid JSON, but sizes are accepted only as plain digits.
    QTest::newRow("size with an exponent")
        << QByteArray(R"({"exit":0,"out":1e2,"err":0})") << false;
    QTest::newRow("text before the object")
        << QByteArray(R"(x{"exit":0,"out":1,"err":0})") << false;
    QTest::newRow("text after the object") << QByteArray(R"({"exit":0,"out":1,"err":0}x)") << false;
    QTest::newRow("object not closed") << QByteArray(R"({"exit":0,"out":1,"err":0)") << false;
    QTest::newRow("garbage") << QByteArray("garbage") << false;
}

void TestCommandRules::replyBytes()
{
    QFETCH(QByteArray, line);
    QFETCH(bool, understood);
    QCOMPARE(AnswerReader::headFromLine(line.toStdString()).has_value(), understood);

    // What the board writes: the line, then exactly the two texts' bytes.
    const auto check = [](const ControlReply& sent, int exitCode) {
        const QByteArray bytes = sent.toBytes();
        // The first line feed ends the head. The output may hold more of them, as in the first
        // reply below, so the search must not start from the end.
        const qsizetype end = bytes.indexOf('\n');
        const std::optional<AnswerReader::Head> head =
            AnswerReader::headFromLine(bytes.left(end).toStdString());
        QVERIFY(head.has_value());
        QCOMPARE(head->exitCode, exitCode);
        // outSize counts bytes, not characters. The first output below has 17 characters but 18
        // bytes, because ü takes two, and a count of characters would cut it short and shift the
        // error text.
        QCOMPARE(bytes.mid(end + 1, head->outSize), sent.output.toUtf8());
        // Everything left after the output must be the error text, so a stray byte at the end
        // would fail here.
        QCOMPARE(bytes.mid(end + 1 + head->outSize), sent.error.toUtf8());
        QCOMPARE(head->errSize, sent.error.toUtf8().size());
    };
    // The three replies cover the three exit codes: 0 when done, 1 for a plain failure, and 2
    // where the reply names the code itself.
    check(ControlReply{true, QStringLiteral("line 1\nline \"2\" ü"), {}}, 0);
    check(ControlReply::failure(QStringLiteral("why, ü")), 1);
    check(ControlReply{false, {}, QStringLiteral("tallywick: usage\n"), 2}, 2);
}

// Makes a main function with a QCoreApplication, so the tests run without a display.
QTEST_GUILESS_MAIN(TestCommandRules)
#include "test_command_rules.moc"
