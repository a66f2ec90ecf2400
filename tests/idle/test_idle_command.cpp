// SPDX-License-Identifier: GPL-3.0-or-later
// SPDX-FileCopyrightText: 2026 The Tallywick developers

#include "IsolatedSettings.h"
#include "app/commands/CommandLine.h"
#include "app/control/ControlRequest.h"
#include "app/window/ControlDispatcher.h"
#include "day/WorkingDay.h"
#include "history/HistoryRecord.h"

#include <QTemporaryDir>
#include <QTest>

// --idle: read from the command line, carried on the control channel, and answered by the
// day, which says when no question waits.
class TestIdleCommand : public QObject
{
    Q_OBJECT

private slots:
    void commandLine_data();
    void commandLine();
    void requestRoundTrip_data();
    void requestRoundTrip();
    void malformedRequestsAreRefused_data();
    void malformedRequestsAreRefused();
    void answersAWaitingQuestion_data();
    void answersAWaitingQuestion();
};

using Answer = AwayTracker::Answer;
// Lets the enum be held in a QVariant, which is how a QTest data column stores it and QFETCH gets
// it back.
Q_DECLARE_METATYPE(AwayTracker::Answer)

void TestIdleCommand::commandLine_data()
{
    QTest::addColumn<QStringList>("arguments");
    QTest::addColumn<bool>("understood");
    QTest::addColumn<AwayTracker::Answer>("answer");
    QTest::addColumn<QString>("error");

    QTest::newRow("keep") << QStringList{"--idle", "keep"} << true << Answer::Keep << QString();
    QTest::newRow("remove") << QStringList{"--idle", "remove"} << true << Answer::Remove
                            << QString();
    QTest::newRow("remove-stop, written with =")
        << QStringList{"--idle=remove-stop"} << true << Answer::RemoveAndStop << QString();
    // The rows that are not understood still have to fill the answer column. Their Keep is never
    // compared, since commandLine() looks at the request only when understood is true.
    QTest::newRow("an unknown answer names the three")
        << QStringList{"--idle", "later"} << false << Answer::Keep
        << QStringLiteral("Unknown --idle answer 'later': use keep, remove or remove-stop.");
    QTest::newRow("no answer") << QStringList{"--idle"} << false << Answer::Keep
                               << QStringLiteral("Missing value after '--idle'.");
    QTest::newRow("with a second command")
        << QStringList{"--idle", "keep", "--save"} << false << Answer::Keep
        << QStringLiteral("Give one command at a time, not --save and --idle.");
    QTest::newRow("--slot does not go with it")
        << QStringList{"--idle", "keep", "--slot", "1"} << false << Answer::Keep
        << QStringLiteral("--slot goes with --start or --stop.");
}

void TestIdleCommand::commandLine()
{
    QFETCH(QStringList, arguments);
    QFETCH(bool, understood);
    QFETCH(AwayTracker::Answer, answer);
    QFETCH(QString, error);

    // The program's name goes first, as in argv, so a row lists just what the user types after it.
    const CommandLine line(QStringList{QStringLiteral("tallywick")} + arguments);
    QCOMPARE(line.action(),
             understood ? CommandLine::Action::Control : CommandLine::Action::UsageError);
    // Compared for both kinds of row: a line that is understood must leave the error text empty.
    QCOMPARE(line.errorText(), error);
    if (understood) {
        QCOMPARE(line.request().command, ControlRequest::Command::Idle);
        QCOMPARE(line.request().answer, answer);
        QVERIFY(line.request().needsRunningBoard());
    }
}

void TestIdleCommand::requestRoundTrip_data()
{
    QTest::addColumn<AwayTracker::Answer>("answer");
    QTest::newRow("keep") << Answer::Keep;
    QTest::newRow("remove") << Answer::Remove;
    QTest::newRow("remove-stop") << Answer::RemoveAndStop;
}

void TestIdleCommand::requestRoundTrip()
{
    QFETCH(AwayTracker::Answer, answer);
    ControlRequest request;
    request.command = ControlRequest::Command::Idle;
    request.answer = answer;
    QByteArray line = request.toLine();
    // fromLine() takes the line without the terminator that toLine() puts at its end, so the last
    // byte comes off first.
    line.chop(1);
    const std::optional<ControlRequest> read = ControlRequest::fromLine(line);
    QVERIFY2(read, line.constData());
    QCOMPARE(read->command, ControlRequest::Command::Idle);
    QCOMPARE(read->answer, answer);
}

void TestIdleCommand::malformedRequestsAreRefused_data()
{
    // Each row is well-formed JSON, so a refusal comes from the fields: an answer that is missing,
    // unknown or not a string, or one that stands beside something it does not go with.
    QTest::addColumn<QByteArray>("line");
    QTest::newRow("no answer") << QByteArray(R"({"command":"idle"})");
    QTest::newRow("an unknown answer") << QByteArray(R"({"command":"idle","answer":"later"})");
    QTest::newRow("an answer of the wrong type") << QByteArray(R"({"command":"idle","answer":1})");
    QTest::newRow("an answer on another command")
        << QByteArray(R"({"command":"save","answer":"keep"})");
    QTest::newRow("a title beside it")
        << QByteArray(R"({"command":"idle","answer":"keep","title":"x"})");
}

void TestIdleCommand::malformedRequestsAreRefused()
{
    QFETCH(QByteArray, line);
    QVERIFY(!ControlRequest::fromLine(line));
}

void TestIdleCommand::answersAWaitingQuestion_data()
{
    // The seconds are what the timer shows after the answer. It has counted 400 by then, 100
    // before the time away and 300 during it: keep leaves 400, the two others leave 400 - 300 =
    // 100 and differ only in whether the timer still runs.
    QTest::addColumn<QString>("answer");
    QTest::addColumn<int>("seconds");
    QTest::addColumn<bool>("running");

    QTest::newRow("keep") << QStringLiteral("keep") << 400 << true;
    QTest::newRow("remove") << QStringLiteral("remove") << 100 << true;
    QTest::newRow("remove-stop") << QStringLiteral("remove-stop") << 100 << false;
}

// Asks four things of one day in order: an answer with no question waiting, a time away that
// raises a question, the answer to it, and a second answer that finds nothing left.
void TestIdleCommand::answersAWaitingQuestion()
{
    QFETCH(QString, answer);
    QFETCH(int, seconds);
    QFETCH(bool, running);

    QTemporaryDir dir;
    IsolatedSettings settings;
    QVERIFY(dir.isValid() && settings.isValid());
    WorkingDay day(dir.path(), settings.store());
    // Both clocks capture this variable by reference, so moving it moves the board and the away
    // tracker together. From noon, the 400 seconds end at 12:06:40, on the same date, which the
    // history is later read for.
    QDateTime now(QDate(2026, 3, 14), QTime(12, 0));
    day.board().setClock([&now] { return now; });
    day.away().setClock([&now] { return now.toMSecsSinceEpoch(); });
    day.startUp();
    ControlDispatcher dispatcher(day);
    // As the channel carries it: read from the command line, sent as a line, read back.
    const auto idle = [&dispatcher, &answer] {
        const CommandLine line({QStringLiteral("tallywick"), QStringLiteral("--idle"), answer});
        QByteArray wire = line.request().toLine();
        wire.chop(1);
        const std::optional<ControlRequest> request = ControlRequest::fromLine(wire);
        // A line that cannot be read back becomes a failure with its own text, so a broken round
        // trip cannot pass for the expected "No question" reply below.
        return request ? dispatcher.handle(*request) : ControlReply::failure(QStringLiteral("?"));
    };

    // Nothing asked yet: not done, and said so.
    ControlReply reply = idle();
    QVERIFY(!reply.done);
    QCOMPARE(reply.exitStatus(), 1);
    QCOMPARE(reply.error, QStringLiteral("No question about a time away is waiting."));

    // The time away made below lasts 300 seconds, well over this one minute.
    day.setIdleMinutes(1);
    const int slot = day.board().addTimer(QStringLiteral("Report"));
    day.board().toggleRun(slot);
    // Moves the clock before each tick, so the board counts one second for each second that passes
    // on the clock.
    const auto run = [&](int n) {
        for (; n > 0; --n) {
            now = now.addSecs(1);
            day.board().tick(slot);
        }
    };
    run(100);
    // A copy, taken at 100 seconds: the next run moves now on but leaves this moment as it is.
    const QDateTime left = now;
    run(300);
    // The test plays the watcher here. The start is told only after the timer has counted the 300
    // seconds, and with a moment in the past, so the answer has to deal with time that is already
    // on the board.
    day.away().awayBegan(left);
    day.away().awayEnded(now);
    QVERIFY(day.away().hasQuestion());

    reply = idle();
    QVERIFY2(reply.done, qPrintable(reply.error));
    QCOMPARE(reply.exitStatus(), 0);
    const TimerSlot& s = day.board().slot(slot);
    // The slot's fields are texts, so the total is worked out again from all three: 0, 6 and 40
    // make 400, and 0, 1 and 40 make 100.
    QCOMPARE(s.hours.toInt() * 3600 + s.minutes.toInt() * 60 + s.seconds.toInt(), seconds);
    QCOMPARE(s.ticking, running);
    // The history holds what was taken off as the timer's correction.
    QList<HistoryRecord> corrections;
    QString error;
    QVERIFY2(day.history().read(
                 now.date(), now.date(),
                 [&corrections](const HistoryRecord& r) {
                     if (r.kind == HistoryRecord::Kind::Correction)
                         corrections << r;
                 },
                 &error),
             qPrintable(error));
    // Runs are left out by the filter above, so only corrections count here. Keep changes no time
    // and must write none; each of the other answers writes exactly one.
    QCOMPARE(corrections.size(), seconds == 400 ? 0 : 1);
    if (!corrections.isEmpty()) {
        // Negative because time was taken off: 100 - 400 = -300.
        QCOMPARE(corrections.first().seconds, -300);
        QCOMPARE(corrections.first().title, QStringLiteral("Report"));
    }
    // Answered once: the next one has nothing to answer.
    QCOMPARE(idle().exitStatus(), 1);
}

// Needs no display: the day and the dispatcher are driven without a window.
QTEST_GUILESS_MAIN(TestIdleCommand)
#include "test_idle_command.moc"
