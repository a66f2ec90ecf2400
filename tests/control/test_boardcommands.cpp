/*
 * Exercises BoardCommands on a real TimerBoard with a fixed clock, and the one-line JSON messages,
 * ControlRequest and ControlReply, that carry a command and its answer. A fresh board is made
 * before each test function and each data row, so slot numbers can be counted from 0 in the order
 * timers are added. The list test renders one board in three formats and reads them back, JSON
 * with Qt's parser and CSV with a small parser of its own. The message tests need no board: they
 * offer malformed lines for refusal, and pass valid objects through toLine() and fromLine().
 */
#include "app/BoardCommands.h"
#include "app/ControlReply.h"
#include "app/ControlRequest.h"
#include "board/TimerBoard.h"
#include "storage/NoteStore.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QTemporaryDir>
#include <QTest>

namespace {

// Date and time are both fixed, so the stamps a test compares depend on the clock it sets and not
// on when it runs. At namespace scope it can be used by clock lambdas that capture nothing.
const QDateTime Morning(QDate(2026, 3, 14), QTime(9, 0, 0));

// A field-by-field reader of RFC 4180 text, so the test does not trust the writer's
// own idea of quoting.
QList<QStringList> parseCsv(const QString& text)
{
    // A row is added at CR LF and nowhere else. A last row without its line end is therefore
    // missing from the result, so the row count in listForms() also checks that the writer ends
    // its last row.
    QList<QStringList> rows;
    QStringList row;
    QString field;
    bool quoted = false;
    for (int i = 0; i < text.size(); ++i) {
        const QChar c = text.at(i);
        if (quoted) {
            // Inside quotes a doubled quote stands for one, so "say ""hi""" reads as say "hi". The
            // pair has to be tested before the single quote, or its first half would close the
            // field; ++i skips the second half.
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
            field.clear();
        } else if (c == u'\r' && i + 1 < text.size() && text.at(i + 1) == u'\n') {
            // The last field of a row has no comma after it, so the line end has to add it. A lone
            // CR or LF outside quotes does not get here and is kept as field text.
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

} // namespace

// The command line's rules on the board, without any window: finding timers by title,
// starting and stopping them, and the three forms of the list.
class TestBoardCommands : public QObject
{
    Q_OBJECT

private slots:
    void init();
    void startAddsTheTimerOnlyWhenNoSlotHasTheTitle();
    void startOfAResetRunningTimerEndsRunning();
    void startOnAFullBoardFails();
    void stopAndStopAll();
    void listForms_data();
    void listForms();
    void requestLines_data();
    void requestLines();
    void requestRoundTrip_data();
    void requestRoundTrip();
    void replyLines();

private:
    std::unique_ptr<TimerBoard> m_board;
};

void TestBoardCommands::init()
{
    // The board is replaced, not emptied, so a clock that a test moved, as stopAndStopAll() does,
    // is gone along with its slots.
    m_board = std::make_unique<TimerBoard>();
    m_board->setClock([] { return Morning; });
}

void TestBoardCommands::startAddsTheTimerOnlyWhenNoSlotHasTheTitle()
{
    // Mail takes slot 0, so Report has to be added as slot 1. Mail is checked too, because
    // starting one title must not set another timer ticking.
    m_board->addTimer(QStringLiteral("Mail"));
    QVERIFY(BoardCommands::start(*m_board, QStringLiteral("Report")).done);
    QCOMPARE(m_board->lastIndex(), 1);
    QCOMPARE(BoardCommands::slotTitled(*m_board, QStringLiteral("Report")), 1);
    QVERIFY(m_board->slot(1).ticking);
    QVERIFY(!m_board->slot(0).ticking);

    // Again: the same slot, still running, nothing added.
    QVERIFY(BoardCommands::start(*m_board, QStringLiteral("Report")).done);
    QCOMPARE(m_board->lastIndex(), 1);
    QVERIFY(m_board->slot(1).ticking);
    // Titles are compared exactly.
    QCOMPARE(BoardCommands::slotTitled(*m_board, QStringLiteral("report")), -1);
}

void TestBoardCommands::startOfAResetRunningTimerEndsRunning()
{
    const int slot = m_board->addTimer(QStringLiteral("Report"));
    // toggleRun() starts the timer and resetTimer() leaves it not ticking. That state is checked
    // before start(), so the last check shows that start() set it ticking and did not just find it
    // so.
    m_board->toggleRun(slot);
    m_board->resetTimer(slot);
    QVERIFY(!m_board->slot(slot).ticking);
    QVERIFY(BoardCommands::start(*m_board, QStringLiteral("Report")).done);
    QVERIFY(m_board->slot(slot).ticking);
}

void TestBoardCommands::startOnAFullBoardFails()
{
    // T0, T1 and so on fill the slots in order, so T9 sits in slot 9, which the end of this test
    // relies on.
    for (int i = 0; i < TimerBoard::SlotCount; ++i)
        m_board->addTimer(QStringLiteral("T%1").arg(i));
    QVERIFY(!m_board->canAdd());
    const BoardCommands::Result result = BoardCommands::start(*m_board, QStringLiteral("New"));
    // A full board is reported through the Result, with a text for the user, and the new title
    // must not show up in a slot.
    QVERIFY(!result.done);
    QVERIFY(result.error.contains(QLatin1String("full")));
    QCOMPARE(BoardCommands::slotTitled(*m_board, QStringLiteral("New")), -1);
    // An existing title still starts on a full board.
    QVERIFY(BoardCommands::start(*m_board, QStringLiteral("T9")).done);
    QVERIFY(m_board->slot(9).ticking);
}

void TestBoardCommands::stopAndStopAll()
{
    // start() adds each title it does not find, so A, B and C land in slots 0, 1 and 2.
    BoardCommands::start(*m_board, QStringLiteral("A"));
    BoardCommands::start(*m_board, QStringLiteral("B"));
    BoardCommands::start(*m_board, QStringLiteral("C"));

    const BoardCommands::Result missing = BoardCommands::stop(*m_board, QStringLiteral("D"));
    QVERIFY(!missing.done);
    QVERIFY(missing.error.contains(QLatin1String("\"D\"")));

    QVERIFY(BoardCommands::stop(*m_board, QStringLiteral("B")).done);
    QVERIFY(!m_board->slot(1).ticking);
    // This stop time is taken at 9:00:00 and the clock then moves to 9:01:00. A second stop that
    // stamped the slot again would leave a different text and fail the comparison.
    const QString stoppedAt = m_board->slot(1).stopTime;
    // Stopping a stopped timer changes nothing, not even its stop time.
    m_board->setClock([] { return Morning.addSecs(60); });
    QVERIFY(BoardCommands::stop(*m_board, QStringLiteral("B")).done);
    QCOMPARE(m_board->slot(1).stopTime, stoppedAt);
    QVERIFY(!m_board->slot(1).ticking);

    BoardCommands::stopAll(*m_board);
    for (int i = 0; i < 3; ++i)
        QVERIFY2(!m_board->slot(i).ticking, qPrintable(QString::number(i)));
    // stopAll() ran at 9:01 with B already stopped, so it has to pass over B just as stop() does.
    QCOMPARE(m_board->slot(1).stopTime, stoppedAt);
}

void TestBoardCommands::listForms_data()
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
    // A null note, as opposed to an empty one, tells listForms() to write no note file for this
    // row.
    QTest::newRow("no note file") << QStringLiteral("Lonely") << QString();
}

// The three forms read back, by a reader of their own, to the same fields.
void TestBoardCommands::listForms()
{
    QFETCH(QString, title);
    QFETCH(QString, note);
    QTemporaryDir dir;
    QVERIFY(dir.isValid());
    NoteStore notes(dir.path());

    // The freed slot 0 is taken again by Second, which puts the title under test in slot 1.
    m_board->addTimer(QStringLiteral("Idle"));
    m_board->deleteTimer(0); // a free slot is not listed
    m_board->addTimer(QStringLiteral("Second"));
    const int slot = m_board->addTimer(title);
    QCOMPARE(slot, 1);
    BoardCommands::start(*m_board, title);
    // One tick gives the 0:00:01 expected below, so start() itself must not add a second.
    m_board->tick(slot);
    if (!note.isNull())
        QVERIFY(notes.write(slot, note));
    const QString time = QStringLiteral("0:00:01");
    // The stamps are compared with what the slot holds, so this test does not fix how a date or
    // time is written.
    const TimerSlot& s = m_board->slot(slot);

    // JSON: an array of objects with typed fields.
    QJsonParseError error;
    const QJsonDocument json = QJsonDocument::fromJson(
        BoardCommands::list(*m_board, notes, ControlRequest::Format::Json).toUtf8(), &error);
    QCOMPARE(error.error, QJsonParseError::NoError);
    QVERIFY(json.isArray());
    const QJsonArray array = json.array();
    QCOMPARE(array.size(), 2);
    QCOMPARE(array.at(0).toObject().value(QStringLiteral("slot")).toInt(), 0);
    QCOMPARE(array.at(0).toObject().value(QStringLiteral("running")).toBool(), false);
    const QJsonObject entry = array.at(1).toObject();
    QCOMPARE(entry.value(QStringLiteral("slot")).toInt(), 1);
    QCOMPARE(entry.value(QStringLiteral("title")).toString(), title);
    QCOMPARE(entry.value(QStringLiteral("time")).toString(), time);
    QCOMPARE(entry.value(QStringLiteral("running")).toBool(), true);
    QCOMPARE(entry.value(QStringLiteral("date")).toString(), s.date);
    QCOMPARE(entry.value(QStringLiteral("start")).toString(), s.startTime);
    QCOMPARE(entry.value(QStringLiteral("stop")).toString(), s.stopTime);
    // A timer without a note file lists an empty note and is not left out or treated as an error.
    QCOMPARE(entry.value(QStringLiteral("note")).toString(), note.isNull() ? QString() : note);

    // CSV: a header and one row per timer, the same fields.
    const QList<QStringList> rows =
        parseCsv(BoardCommands::list(*m_board, notes, ControlRequest::Format::Csv));
    QCOMPARE(rows.size(), 3);
    QCOMPARE(rows.at(0),
             (QStringList{"slot", "title", "time", "state", "date", "start", "stop", "note"}));
    // Row 0 is the header and row 1 is Second, so the timer under test is row 2. Commas, quotes
    // and line breaks in its title and note come back unchanged only if the writer quoted those
    // fields.
    QCOMPARE(rows.at(2),
             (QStringList{QStringLiteral("1"), title, time, QStringLiteral("running"), s.date,
                          s.startTime, s.stopTime, note.isNull() ? QString() : note}));

    // Text: one line per timer.
    const QStringList lines = BoardCommands::list(*m_board, notes, ControlRequest::Format::Text)
                                  .split(u'\n', Qt::SkipEmptyParts);
    // There are two lines even in the case whose title and note contain line breaks, so the text
    // form must not pass those through.
    QCOMPARE(lines.size(), 2);
    QVERIFY(lines.at(1).startsWith(QLatin1String("1  ")));
    QVERIFY(lines.at(1).contains(QLatin1String("running")));
    QVERIFY(lines.at(0).contains(QLatin1String("stopped")));
}

void TestBoardCommands::requestLines_data()
{
    QTest::addColumn<QByteArray>("line");

    QTest::newRow("empty") << QByteArray();
    QTest::newRow("not JSON") << QByteArray("start Report");
    QTest::newRow("cut short") << QByteArray(R"({"command":"start","title":"Rep)");
    QTest::newRow("array") << QByteArray(R"(["start","Report"])");
    QTest::newRow("unknown command") << QByteArray(R"({"command":"delete","title":"Report"})");
    QTest::newRow("command not a string") << QByteArray(R"({"command":1})");
    QTest::newRow("start without title") << QByteArray(R"({"command":"start"})");
    QTest::newRow("title not a string") << QByteArray(R"({"command":"stop","title":["a"]})");
    // A field that the command does not take makes the whole request invalid; it is not skipped.
    // The next row checks the same for a known field on the wrong command.
    QTest::newRow("extra field") << QByteArray(R"({"command":"save","also":"quit"})");
    QTest::newRow("title on a command without one")
        << QByteArray(R"({"command":"quit","title":"x"})");
    QTest::newRow("unknown format") << QByteArray(R"({"command":"list","format":"xml"})");
    QTest::newRow("invalid UTF-8") << QByteArray("{\"command\":\"start\",\"title\":\"\xff\xfe\"}");
    // The length is given because the NUL would otherwise end the array: 18 bytes of a valid
    // request, the NUL and an x make 20. A reader that stopped at the NUL would accept this line.
    QTest::newRow("NUL inside") << QByteArray("{\"command\":\"save\"}\0x", 20);
    // The title alone has MaxSize bytes, so the line is over the limit although its JSON is well
    // formed.
    QTest::newRow("too long") << QByteArray(R"({"command":"start","title":")") +
                                     QByteArray(ControlRequest::MaxSize, 'a') + "\"}";
}

void TestBoardCommands::requestLines()
{
    QFETCH(QByteArray, line);
    QVERIFY(!ControlRequest::fromLine(line).has_value());
}

void TestBoardCommands::requestRoundTrip_data()
{
    QTest::addColumn<int>("command");
    QTest::addColumn<QString>("title");
    QTest::addColumn<int>("format");

    using C = ControlRequest::Command;
    using F = ControlRequest::Format;
    QTest::newRow("list csv") << int(C::List) << QString() << int(F::Csv);
    QTest::newRow("list json") << int(C::List) << QString() << int(F::Json);
    // The quote, the line feed and the backslash need escaping, or the request would break its
    // JSON string or spread over two lines. The 0 in rows without a format has to come back as 0
    // too.
    QTest::newRow("start odd title") << int(C::Start) << QStringLiteral("a\"b\n\\c ü") << 0;
    // An empty title is valid at this level; the command line refuses it earlier, as a usage
    // error.
    QTest::newRow("start empty title") << int(C::Start) << QString() << 0;
    QTest::newRow("stop") << int(C::Stop) << QStringLiteral("Report") << 0;
    QTest::newRow("stop-all") << int(C::StopAll) << QString() << 0;
    QTest::newRow("save") << int(C::Save) << QString() << 0;
    QTest::newRow("show") << int(C::Show) << QString() << 0;
    QTest::newRow("hide") << int(C::Hide) << QString() << 0;
    QTest::newRow("quit") << int(C::Quit) << QString() << 0;
}

// What the command line sends is one line the board reads back as the same request.
void TestBoardCommands::requestRoundTrip()
{
    QFETCH(int, command);
    QFETCH(QString, title);
    QFETCH(int, format);
    ControlRequest request;
    request.command = ControlRequest::Command(command);
    request.title = title;
    request.format = ControlRequest::Format(format);
    QByteArray line = request.toLine();
    QVERIFY(line.endsWith('\n'));
    // The line feed only frames the message: fromLine() gets the line without it, and no other may
    // be left inside.
    line.chop(1);
    QVERIFY(!line.contains('\n'));
    const std::optional<ControlRequest> read = ControlRequest::fromLine(line);
    QVERIFY(read.has_value());
    QCOMPARE(int(read->command), command);
    QCOMPARE(read->title, title);
    QCOMPARE(int(read->format), format);
}

void TestBoardCommands::replyLines()
{
    const ControlReply sent{true, QStringLiteral("line 1\nline \"2\" ü"), QString()};
    QByteArray line = sent.toLine();
    // The output contains a line break of its own, so a count of one shows that it was escaped and
    // that the single line feed is the frame.
    QCOMPARE(line.count('\n'), 1);
    line.chop(1);
    const std::optional<ControlReply> read = ControlReply::fromLine(line);
    QVERIFY(read.has_value());
    QVERIFY(read->done);
    QCOMPARE(read->output, sent.output);
    // An object without "done" is no reply at all, so a caller cannot mistake it for a failure or
    // a success.
    QVERIFY(!ControlReply::fromLine("{\"output\":\"x\"}").has_value());
    QVERIFY(!ControlReply::fromLine("garbage").has_value());
}

QTEST_GUILESS_MAIN(TestBoardCommands)
#include "test_boardcommands.moc"
