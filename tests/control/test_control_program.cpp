// SPDX-License-Identifier: GPL-3.0-or-later
// SPDX-FileCopyrightText: 2026 The Tallywick developers

#include "CommandRun.h"
#include "ProgramProcess.h"
#include "RecoveredBoard.h"
#include "TestFiles.h"
#include "TimersLines.h"
#include "Waits.h"
#include "XTools.h"

#include "storage/NoteStore.h"

#include <QDeadlineTimer>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <QTest>

#include <csignal>
#include <memory>

#include <sys/socket.h>
#include <sys/un.h>
#include <unistd.h>

using namespace ProgramProcess;

namespace {

// Runs the real program in throwaway directories and checks from outside what its command line,
// control socket, signals and windows do. A board is started as a child process, and command()
// then runs the same program again with arguments; both share one home and one data directory, so
// the second run finds the first through its lock and socket. Results are read from several sides:
// exit codes and output, the files in the data directory, the board's JSON list, and the X windows
// of the process. Order matters within a test, as titles take slots in the order they are started
// and many checks rely on what was or was not saved before. Long-running processes go into
// m_processes, which cleanup() kills before the directories are removed.
const QString SocketName = QStringLiteral(".Tallywick.socket");
const QString LockName = QStringLiteral(".Tallywick.lock");
const QString TimersName = QStringLiteral("Tallywick.txt");

// Goes with the title pattern in shownWindow() to pick out the Save-As window among those of the
// process.
const QSize SaveAsSize(250, 173);

// A file that is missing or cannot be opened reads as empty, so a startsWith() or contains() check
// on the result also fails when the file was not written.
QByteArray readFile(const QString& path)
{
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

// Sends raw bytes on the control socket as a misbehaving client would: the payload, then
// an optional wait with the connection open, then the close. What came back, if anything.
QByteArray sendRaw(const QString& socketPath, const QByteArray& payload, int holdMs)
{
    // Plain socket calls instead of ControlClient, so that bytes can be sent which no
    // ControlRequest would produce.
    const int fd = ::socket(AF_UNIX, SOCK_STREAM, 0);
    sockaddr_un address{};
    address.sun_family = AF_UNIX;
    // qstrncpy cuts a path that does not fit and still ends it with a NUL, so the socket path has
    // to be short enough for sun_path; the directory from init() is, the one in
    // longDataDirectoryAnswers() is not.
    qstrncpy(address.sun_path, QFile::encodeName(socketPath).constData(), sizeof address.sun_path);
    if (::connect(fd, reinterpret_cast<sockaddr*>(&address), sizeof address) != 0) {
        ::close(fd);
        return "no connection";
    }
    // Bounds every send and read below to 3 s, so a board that neither reads nor closes makes the
    // call fail instead of hanging the test.
    timeval timeout{3, 0};
    ::setsockopt(fd, SOL_SOCKET, SO_RCVTIMEO, &timeout, sizeof timeout);
    ::setsockopt(fd, SOL_SOCKET, SO_SNDTIMEO, &timeout, sizeof timeout);
    // send() may take part of the payload, as it can with the megabyte row, so the loop goes on
    // from what was taken. An empty payload skips the loop and just connects and closes.
    for (qsizetype sent = 0; sent < payload.size();) {
        // MSG_NOSIGNAL turns a write to a connection the board has closed into an error return;
        // without it SIGPIPE would end the test program.
        const ssize_t n =
            ::send(fd, payload.constData() + sent, size_t(payload.size() - sent), MSG_NOSIGNAL);
        if (n <= 0)
            break; // the board dropped us: that is one of the right answers
        sent += n;
    }
    // Held open before the sending side is shut, so the board first sees silence and then the end
    // of input. qWait() keeps the event loop running meanwhile.
    if (holdMs > 0)
        QTest::qWait(holdMs);
    ::shutdown(fd, SHUT_WR);
    // Shutting the sending side tells the board that no more is coming while an answer can still
    // be read. The loop ends on 0, when the board closes, or on -1, for a reset or the 3 s
    // timeout; what came before that is kept.
    QByteArray answer;
    char chunk[4096];
    ssize_t n;
    while ((n = ::read(fd, chunk, sizeof chunk)) > 0)
        answer.append(chunk, n);
    ::close(fd);
    return answer;
}

// The board as JSON with the ticking fields left out, to compare two moments.
QJsonArray withoutTimes(const QByteArray& json)
{
    // Text that is not a JSON array gives an empty array here, so a caller comparing two results
    // should first check that one of them holds entries.
    QJsonArray array = QJsonDocument::fromJson(json).array();
    for (qsizetype i = 0; i < array.size(); ++i) {
        QJsonObject entry = array.at(i).toObject();
        entry.remove(QStringLiteral("time"));
        entry.remove(QStringLiteral("seconds"));
        // toObject() returned a copy, so the shortened entry has to be written back into the
        // array.
        array[i] = entry;
    }
    return array;
}

} // namespace

// The real program as a running board, driven from its command line and its socket.
class TestControlProgram : public QObject
{
    Q_OBJECT

private slots:
    void init();
    void cleanup();
    void commandsDriveTheRunningBoard();
    void listOfTheRunningBoard_data();
    void listOfTheRunningBoard();
    void commandTheBoardGotTooLateIsNotDone();
    void listOfAnySize();
    void saveSaysWhenTheOptionsCannotBeWritten();
    void junkOnTheChannelChangesNothing_data();
    void junkOnTheChannelChangesNothing();
    void signalEndsAsClose_data();
    void signalEndsAsClose();
    void unloadGivesUpTheLockWhileSaveAsStays();
    void raceOfTwentyStartsOpensOneBoard();
    void installedCopyKeepsItsFilesInTheDataDirectory();
    void longDataDirectoryAnswers();
    void relativeDataDirReachesTheSameBoard();
    void quitWhileHiddenEndsTheProgram();
    void restoreQuestionHoldsTheCommands();
    void nobodyThereTakesTheSafeAnswer_data();
    void nobodyThereTakesTheSafeAnswer();
    void anotherUserIsRefused();
    void unusableDataDirectoryIsShownInABox();

private:
    QProcess* startBoard();
    QProcess* startAsking(const QProcessEnvironment& environment);
    CommandRun::Result command(const QStringList& arguments);
    QJsonArray listJson();

    // The home handed to CommandRun::environment(): settings end up under its config/, and an
    // installed copy's data under its data/.
    std::unique_ptr<QTemporaryDir> m_home;
    // Holds the program copy and, as a copy started from here without --data-dir keeps its files
    // beside itself, also the lock, socket and timers file.
    std::unique_ptr<QTemporaryDir> m_dir;
    QString m_program;
    // Processes for cleanup() to kill. A test that starts one by hand appends it before start(),
    // so it is also ended when a check returns early.
    QList<QProcess*> m_processes;
};

// QtTest calls this before each test function, and before each row of the data-driven ones, so no
// file or board carries over. If a check in here fails, the test function is not run.
void TestControlProgram::init()
{
    // Tests click at screen positions, and raceOfTwentyStartsOpensOneBoard() counts windows on the
    // whole display, so another program's windows there would disturb both.
    QVERIFY2(XTools::onOwnDisplay(), XTools::NotOwnDisplay);
    m_home = std::make_unique<QTemporaryDir>();
    QVERIFY(m_home->isValid());
    m_dir = std::make_unique<QTemporaryDir>();
    QVERIFY(m_dir->isValid());
    // A copy rather than the built program itself, because the copy's own directory becomes its
    // data directory.
    m_program = ProgramProcess::installCopy(QStringLiteral(TALLYWICK_EXECUTABLE), m_dir->path());
    QVERIFY(!m_program.isEmpty());
}

// Runs after each test function or row, also when a check failed halfway. The processes go first:
// a board still running could write into a directory that is being removed.
void TestControlProgram::cleanup()
{
    ProgramProcess::killAll(m_processes);
    m_dir.reset();
    m_home.reset();
}

// The process, already recorded in m_processes, or null when no board came up; callers check it
// with QVERIFY before they use it.
QProcess* TestControlProgram::startBoard()
{
    return CommandRun::startBoard(m_program, CommandRun::environment(m_home->path(), true),
                                  m_processes);
}

// Uses the same program file and home as startBoard(), which is what makes the two meet at one
// data directory.
CommandRun::Result TestControlProgram::command(const QStringList& arguments)
{
    return CommandRun::run(m_program, arguments, CommandRun::environment(m_home->path(), true));
}

// A failed command gives an empty array, just like an empty board. Where the two must be told
// apart, the exit code is checked on its own, as in commandTheBoardGotTooLateIsNotDone().
QJsonArray TestControlProgram::listJson()
{
    const CommandRun::Result result =
        command({QStringLiteral("--list"), QStringLiteral("--format"), QStringLiteral("json")});
    return result.exitCode == 0 ? QJsonDocument::fromJson(result.out).array() : QJsonArray();
}

// One long session on one board: the slots and the saved file build up from step to step, so a
// step added or moved changes what later ones expect.
void TestControlProgram::commandsDriveTheRunningBoard()
{
    QProcess* board = startBoard();
    QVERIFY(board);
    // Kept for the window checks, as mainWindow() looks windows up by process.
    const qint64 pid = board->processId();

    const CommandRun::Result added = command({"--start", "Report"});
    QCOMPARE(added.exitCode, 0);
    QCOMPARE(added.out, QByteArray("Added 'Report' in slot 0 and started it.\n"));
    QCOMPARE(command({"--start", "Mail"}).exitCode, 0);
    const CommandRun::Result again = command({"--start", "Report"}); // counting: stays so
    QCOMPARE(again.exitCode, 0);
    QCOMPARE(again.out, QByteArray("'Report' in slot 0 counts already.\n"));
    // Entries come in slot order, so index 0 is Report and index 1 is Mail throughout this test.
    QJsonArray list = listJson();
    QCOMPARE(list.size(), 2);
    QCOMPARE(list.at(0).toObject().value(QStringLiteral("title")).toString(), "Report");
    QVERIFY(list.at(0).toObject().value(QStringLiteral("counting")).toBool());
    QVERIFY(list.at(1).toObject().value(QStringLiteral("counting")).toBool());

    const CommandRun::Result stopped = command({"--stop", "Report"});
    QCOMPARE(stopped.exitCode, 0);
    QCOMPARE(stopped.out, QByteArray("Stopped 'Report' in slot 0.\n"));
    // Mail has to go on counting: a stop by title touches that one row.
    list = listJson();
    QVERIFY(!list.at(0).toObject().value(QStringLiteral("counting")).toBool());
    QVERIFY(list.at(1).toObject().value(QStringLiteral("counting")).toBool());

    // A title that would clear the terminal is shown, on one line.
    const CommandRun::Result missing = command({"--stop", "No\x1b[2Jpe\nxx"});
    QCOMPARE(missing.exitCode, 1);
    // The escape character comes out as the four characters \x1B and the line feed as a backslash
    // and an n, which leaves the one real line feed at the end of the message.
    QCOMPARE(missing.err, QByteArray("tallywick: No timer is titled 'No\\x1B[2Jpe\\nxx'.\n"));
    // A row by its number.
    QCOMPARE(command({"--start", "--slot", "1"}).exitCode, 0);
    // Mail was the second title started, so it is row 1. Here the option is written with an equals
    // sign and stands before the command, where the line above has it after and as a separate
    // argument.
    QCOMPARE(command({"--slot=1", "--stop"}).out, QByteArray("Stopped 'Mail' in slot 1.\n"));
    // A row the board has, as it holds ten, but with nothing in it: only 0 and 1 are filled so
    // far.
    const CommandRun::Result empty = command({"--start", "--slot", "7"});
    QCOMPARE(empty.exitCode, 1);
    QVERIFY2(empty.err.contains("Slot 7 holds no timer"), empty.err.constData());
    // Both timers are stopped by now; Mail is started again so that --stop-all has something to
    // stop.
    QCOMPARE(command({"--start", "Mail"}).exitCode, 0);

    QCOMPARE(command({"--stop-all"}).exitCode, 0);
    list = listJson();
    QVERIFY(!list.at(1).toObject().value(QStringLiteral("counting")).toBool());
    // Nothing so far has written the timers file, so starting and stopping alone do not save, and
    // the file read after --save must come from that command.
    QVERIFY(!QFileInfo::exists(m_dir->filePath(TimersName)));

    QCOMPARE(command({"--save"}).exitCode, 0);
    // A saved line begins with its title followed by two bars. The leading line feed in the second
    // check ties Mail to the start of a line.
    QByteArray saved = readFile(m_dir->filePath(TimersName));
    QVERIFY(saved.startsWith("Report||"));
    QVERIFY(saved.contains("\nMail||"));

    // Hide saves too, and takes the window away; Show brings it back.
    QCOMPARE(command({"--start", "Hidden"}).exitCode, 0);
    QCOMPARE(command({"--hide"}).exitCode, 0);
    // The window goes some time after the command has returned, hence the wait; the file is
    // checked without one, since it has to be written by then.
    QTRY_VERIFY_WITH_TIMEOUT(mainWindow(pid) == 0, Waits::OutcomeMs);
    QVERIFY(readFile(m_dir->filePath(TimersName)).contains("\nHidden||"));
    QCOMPARE(command({"--show"}).exitCode, 0);
    QTRY_VERIFY_WITH_TIMEOUT(mainWindow(pid) != 0, Waits::OutcomeMs);

    // Ten timers fill the board: an eleventh title is refused, a known one still starts.
    for (int i = 3; i < 10; ++i)
        QCOMPARE(command({"--start", QStringLiteral("T%1").arg(i)}).exitCode, 0);
    // Report, Mail and Hidden fill slots 0 to 2 and T3 to T9 the seven after them, which makes
    // ten.
    const CommandRun::Result full = command({"--start", "Eleventh"});
    QCOMPARE(full.exitCode, 1);
    QVERIFY2(full.err.contains("full"), full.err.constData());
    QCOMPARE(listJson().size(), 10);
    // A known title needs no free row. Mail was stopped by --stop-all, so this really starts it on
    // the full board.
    QCOMPARE(command({"--start", "Mail"}).exitCode, 0);

    // Quit is Close: saved, and the program ends with its lock and socket gone.
    QCOMPARE(command({"--quit"}).exitCode, 0);
    // The command can return before the board's process has ended, so the end is waited for before
    // the lock and socket are looked at.
    QVERIFY(board->waitForFinished(Waits::OutcomeMs));
    QCOMPARE(board->exitCode(), 0);
    // The last save was the one made by --hide, when the board held three timers; finding T9 shows
    // that quitting saved again.
    saved = readFile(m_dir->filePath(TimersName));
    QVERIFY(saved.contains("\nT9||"));
    QVERIFY(!QFileInfo::exists(m_dir->filePath(LockName)));
    QVERIFY(!QFileInfo::exists(m_dir->filePath(SocketName)));
    // With no board running, a command fails instead of opening one.
    const CommandRun::Result afterwards = command({"--save"});
    QCOMPARE(afterwards.exitCode, 1);
    QVERIFY(afterwards.err.contains("not running"));
}

// One row per output format; the test body picks its checks by this name.
void TestControlProgram::listOfTheRunningBoard_data()
{
    QTest::addColumn<QString>("format");

    QTest::newRow("text") << QStringLiteral("text");
    QTest::newRow("csv") << QStringLiteral("csv");
    QTest::newRow("json") << QStringLiteral("json");
}

// The running board's list shows what is not saved yet, with the notes on disk.
void TestControlProgram::listOfTheRunningBoard()
{
    QFETCH(QString, format);
    // Quotes, a comma, a line feed and a letter outside ASCII: each format has to escape or
    // replace some of these in its own way.
    const QString title = QStringLiteral("Über \"quotes\", commas\nand a second line");
    const QString note = QStringLiteral("note: \"x\", ü\nsecond");
    // Written straight to disk for slot 0 before the board starts; the first title started takes
    // that slot and so gets this note.
    QVERIFY(NoteStore(m_dir->path()).write(0, note));
    QVERIFY(startBoard());
    QCOMPARE(command({"--start", title}).exitCode, 0);

    const CommandRun::Result result = command({"--list", "--format", format});
    QCOMPARE(result.exitCode, 0);
    const QString out = QString::fromUtf8(result.out);
    if (format == QLatin1String("json")) {
        QJsonParseError error;
        // The parse error is checked apart from the array, because broken JSON would otherwise
        // look like a list with no entries.
        const QJsonArray array = QJsonDocument::fromJson(result.out, &error).array();
        QCOMPARE(error.error, QJsonParseError::NoError);
        QCOMPARE(array.size(), 1);
        const QJsonObject entry = array.at(0).toObject();
        QCOMPARE(entry.value(QStringLiteral("title")).toString(), title);
        QCOMPARE(entry.value(QStringLiteral("note")).toString(), note);
        QCOMPARE(entry.value(QStringLiteral("counting")).toBool(), true);
        QCOMPARE(entry.value(QStringLiteral("status")).toString(), QStringLiteral("Enabled"));
        QCOMPARE(entry.value(QStringLiteral("slot")).toInt(), 0);
    } else if (format == QLatin1String("csv")) {
        // A CSV field with special characters is put in quotes and its own quotes are doubled; the
        // line feed stays inside the field.
        QVERIFY2(out.contains(QStringLiteral("0,\"Über \"\"quotes\"\", commas\nand a second "
                                             "line\",")),
                 qPrintable(out));
        QVERIFY(out.contains(QLatin1String(",true,Enabled,")));
        // The note is the last column. The row ends in CR LF, while the line feed within the note
        // stays a bare one.
        QVERIFY(out.endsWith(QStringLiteral(",\"note: \"\"x\"\", ü\nsecond\"\r\n")));
    } else {
        // A line feed let through from the title would make this three: the text format puts " / "
        // in its place to keep one line per timer.
        QCOMPARE(out.count(u'\n'), 2); // the header and the timer
        QVERIFY(out.contains(QStringLiteral("Über \"quotes\", commas / and a second line")));
        QVERIFY(out.contains(QLatin1String("  counting  Enabled  ")));
    }
}

// The board is held up past the client's wait: the command says it was not done, and when
// the board goes on, it is not done after all.
void TestControlProgram::commandTheBoardGotTooLateIsNotDone()
{
    QProcess* board = startBoard();
    QVERIFY(board);
    const pid_t pid = pid_t(board->processId());
    // A stopped process still owns its listening socket: the kernel queues the connection and the
    // bytes, so the request is there to be read after SIGCONT.
    QVERIFY(::kill(pid, SIGSTOP) == 0);
    const CommandRun::Result late = command({"--start", "LATE"});
    // Resumed before any check is made, so a failing check does not leave the test with a stopped
    // board.
    QVERIFY(::kill(pid, SIGCONT) == 0);
    QCOMPARE(late.exitCode, 1);
    QVERIFY2(late.err.contains("no answer") && late.err.contains("will not act"),
             late.err.constData());
    // Resumed, the board reads the late request before a later one, as its connection came
    // first: the first list it answers shows whether it acted. A board still catching up
    // after the stop on a loaded machine may miss a list's 5 s, so that is tried again.
    CommandRun::Result list;
    // The macro evaluates the whole expression again on every try, assignment included, so list
    // holds the answer of the last one.
    QTRY_VERIFY_WITH_TIMEOUT((list = command({QStringLiteral("--list"), QStringLiteral("--format"),
                                              QStringLiteral("json")}))
                                     .exitCode == 0,
                             Waits::OutcomeMs);
    // Parsed from the successful answer rather than through listJson(), whose empty array could
    // also mean a failed command.
    QCOMPARE(QJsonDocument::fromJson(list.out).array(), QJsonArray());
    // Shows that the board still takes commands. With LATE added after all, the list would hold
    // two entries.
    QCOMPARE(command({"--start", "On time"}).exitCode, 0);
    QCOMPARE(listJson().size(), 1);
}

// More than any limit a client could set on its reading: six notes of about 3.5 MiB each,
// every one small enough to be read, 21 MiB in all.
void TestControlProgram::listOfAnySize()
{
    constexpr int Timers = 6;
    QStringList notes;
    for (int slot = 0; slot < Timers; ++slot) {
        QString note;
        // 3584 * 1024 characters are 3.5 MiB, one byte each as the text is ASCII, and the last
        // line overshoots this a little. Numbered lines make a lost, repeated or swapped piece
        // show up in the comparison.
        for (int i = 0; note.size() < 3584 * 1024; ++i)
            note += QStringLiteral("line %1 of long note %2\n").arg(i).arg(slot);
        note.chop(1);
        QVERIFY(NoteStore(m_dir->path()).write(slot, note));
        notes << note;
    }
    // Started after the notes are on disk. The titles then fill slots 0 to 5 in order, so entry n
    // of the list has to carry notes.at(n).
    QVERIFY(startBoard());
    for (int slot = 0; slot < Timers; ++slot)
        QCOMPARE(command({"--start", QStringLiteral("Long %1").arg(slot)}).exitCode, 0);
    const CommandRun::Result result = command({"--list", "--format", "json"});
    QCOMPARE(result.exitCode, 0);
    // Six times 3.5 MiB is 21 MiB before JSON escaping, which turns every line feed into two
    // characters and so can only add to it.
    QVERIFY(result.out.size() > 20 * 1024 * 1024);
    const QJsonArray list = QJsonDocument::fromJson(result.out).array();
    QCOMPARE(list.size(), Timers);
    for (int slot = 0; slot < Timers; ++slot)
        QCOMPARE(list.at(slot).toObject().value(QStringLiteral("note")).toString(), notes.at(slot));
}

// The options live apart from the timers; --save says when they could not be written.
void TestControlProgram::saveSaysWhenTheOptionsCannotBeWritten()
{
    // A plain file where the settings directory belongs: no directory can be made in its place, so
    // writing the options fails while the data directory stays writable.
    QFile blocker(m_home->filePath(QStringLiteral("config")));
    QVERIFY(blocker.open(QIODevice::WriteOnly));
    blocker.close();
    QVERIFY(startBoard());
    QCOMPARE(command({"--start", "Kept"}).exitCode, 0);
    const CommandRun::Result save = command({"--save"});
    QCOMPARE(save.exitCode, 1);
    // One line for the whole failure, which also names the path that stood in the way.
    QCOMPARE(save.err.count('\n'), 1);
    QVERIFY2(save.err.contains("options could not be saved"), save.err.constData());
    QVERIFY(save.err.contains(QFile::encodeName(m_home->filePath(QStringLiteral("config")))));
    // The exit code is 1 for the options alone; the timers are written all the same.
    QVERIFY(readFile(m_dir->filePath(TimersName)).startsWith("Kept||"));
}

// Each row is a payload for sendRaw() and the time in milliseconds to keep the connection open
// after it.
void TestControlProgram::junkOnTheChannelChangesNothing_data()
{
    QTest::addColumn<QByteArray>("payload");
    QTest::addColumn<int>("holdMs");

    QTest::newRow("garbage line") << QByteArray("hello board\n") << 0;
    // The length is given because the bytes begin with a NUL, at which a length found by searching
    // for one would be 0: five bytes and the line feed make 6.
    QTest::newRow("binary with NULs") << QByteArray("\0\1\2\xff\xfe\n", 6) << 0;
    // A whole request except for its line feed. The end of input must not stand in for it, or
    // Unsaved would turn up in the timers file.
    QTest::newRow("save without its line end") << QByteArray(R"({"command":"save"})") << 0;
    // Held open for 2.5 s, so neither the passing of time nor the shutdown that follows may
    // complete the request.
    QTest::newRow("quit without its line end, then silence")
        << QByteArray(R"({"command":"quit"})") << 2500;
    // A known command with a field that does not belong to it is refused as a whole, not carried
    // out with the field ignored.
    QTest::newRow("quit with an extra field")
        << QByteArray("{\"command\":\"quit\",\"x\":1}\n") << 0;
    QTest::newRow("start cut in the middle")
        << QByteArray(R"({"command":"start","title":"Ev)") << 0;
    // A title that is a number must not be read as no title, hence the row's name. Timers stopped
    // by mistake would show in the counting field, which withoutTimes() keeps.
    QTest::newRow("stop-all with a title of the wrong type")
        << QByteArray("{\"command\":\"stop\",\"title\":7}\n") << 0;
    // 20 bytes: the NUL, 18 characters of request and the line feed. The valid request behind the
    // NUL must not be picked out.
    QTest::newRow("save after a NUL") << QByteArray("\0{\"command\":\"save\"}\n", 20) << 0;
    // The board may drop the connection before all 1048576 bytes are sent; sendRaw() then stops
    // sending and still reads what came back.
    QTest::newRow("a megabyte without a line end") << QByteArray(1 << 20, 'x') << 0;
    // Well formed and properly ended, so the length of the title is all there is to refuse.
    QTest::newRow("a huge title") << QByteArray(R"({"command":"start","title":")") +
                                         QByteArray(200000, 'a') + "\"}\n"
                                  << 0;
    QTest::newRow("nothing at all") << QByteArray() << 0;
}

// A board with unsaved changes: junk must not save it, add to it, stop it or end it.
void TestControlProgram::junkOnTheChannelChangesNothing()
{
    QFETCH(QByteArray, payload);
    QFETCH(int, holdMs);
    QProcess* board = startBoard();
    QVERIFY(board);
    // Saved is in the file and Unsaved only on the board, so each kind of mistake leaves a trace:
    // a save changes the file, a start or stop changes the list, and a quit ends the process.
    QCOMPARE(command({"--start", "Saved"}).exitCode, 0);
    QCOMPARE(command({"--save"}).exitCode, 0);
    QCOMPARE(command({"--start", "Unsaved"}).exitCode, 0);
    const QByteArray file = readFile(m_dir->filePath(TimersName));
    // Both timers count on between the two lists, so their time fields would differ even on an
    // untouched board.
    const QJsonArray before = withoutTimes(command({"--list", "--format", "json"}).out);
    // Makes sure there is something to compare: two failed lists would both be empty arrays and
    // look equal.
    QCOMPARE(before.size(), 2);

    const QByteArray answer = sendRaw(m_dir->filePath(SocketName), payload, holdMs);
    // Silence, a dropped connection and an error answer are all fine; what is ruled out is an
    // answer reporting success.
    QVERIFY2(!answer.contains("\"exit\":0"), answer.constData());

    QCOMPARE(board->state(), QProcess::Running);
    QCOMPARE(readFile(m_dir->filePath(TimersName)), file);
    // This also shows that the board still answers, since a failed command would give an empty
    // array and not the two entries from before.
    QCOMPARE(withoutTimes(command({"--list", "--format", "json"}).out), before);
}

// saveFails blocks the timers file before the signal is sent, and hidden takes the main window
// away first.
void TestControlProgram::signalEndsAsClose_data()
{
    QTest::addColumn<int>("signalNumber");
    QTest::addColumn<bool>("saveFails");
    QTest::addColumn<bool>("hidden");

    QTest::newRow("SIGTERM") << int(SIGTERM) << false << false;
    QTest::newRow("SIGHUP") << int(SIGHUP) << false << false;
    QTest::newRow("SIGINT") << int(SIGINT) << false << false;
    QTest::newRow("SIGTERM when the save fails") << int(SIGTERM) << true << false;
    QTest::newRow("SIGTERM while hidden to the tray") << int(SIGTERM) << false << true;
}

void TestControlProgram::signalEndsAsClose()
{
    QFETCH(int, signalNumber);
    QFETCH(bool, saveFails);
    QFETCH(bool, hidden);
    QProcess* board = startBoard();
    QVERIFY(board);
    board->setReadChannel(QProcess::StandardError);
    // Hiding has written both files already. They are removed, and must have existed for that to
    // succeed, so whatever is found at the end was written because of the signal.
    if (hidden) {
        QCOMPARE(command({"--hide"}).exitCode, 0);
        QTRY_VERIFY_WITH_TIMEOUT(mainWindow(board->processId()) == 0, Waits::OutcomeMs);
        QVERIFY(QFile::remove(m_dir->filePath(TimersName)));
        QVERIFY(QFile::remove(m_home->filePath(QStringLiteral("config/Tallywick/Tallywick.conf"))));
    }
    QCOMPARE(command({"--start", "Counted"}).exitCode, 0);
    const QString settings = m_home->filePath(QStringLiteral("config/Tallywick/Tallywick.conf"));
    // Without this the check for AutoReset=0 at the end could be met by a file from before the
    // signal.
    QVERIFY(!QFileInfo::exists(settings));
    if (saveFails) // a directory where the timers file goes cannot be replaced by a file
        QVERIFY(QDir(m_dir->path()).mkdir(TimersName));

    QVERIFY(::kill(pid_t(board->processId()), signalNumber) == 0);
    QVERIFY2(board->waitForFinished(Waits::OutcomeMs), "the program did not end on the signal");
    // A process killed by a signal it does not handle is reported as CrashExit, so NormalExit
    // shows that the program took the signal and ended by itself.
    QCOMPARE(board->exitStatus(), QProcess::NormalExit);
    QCOMPARE(board->exitCode(), 0);
    const QByteArray err = board->readAllStandardError();
    // A failed save does not hold up the end: the exit code above is still 0, and the reason goes
    // to stderr together with the file's path.
    if (saveFails) {
        QVERIFY2(err.contains("without saving the timers"), err.constData());
        QVERIFY(err.contains(QFile::encodeName(m_dir->filePath(TimersName))));
    } else {
        QVERIFY(readFile(m_dir->filePath(TimersName)).startsWith("Counted||"));
    }
    // Checked in every row, so the options are written even when the timers could not be.
    QVERIFY(readFile(settings).contains("AutoReset=0"));
    QVERIFY(!QFileInfo::exists(m_dir->filePath(LockName)));
    QVERIFY(!QFileInfo::exists(m_dir->filePath(SocketName)));
}

// The main window closes while the Save-As window stays: the old process waits for it, and
// a new start opens a board of its own instead of asking the old one.
void TestControlProgram::unloadGivesUpTheLockWhileSaveAsStays()
{
    QProcess* first = startBoard();
    QVERIFY(first);
    const qint64 pid = first->processId();
    // The button offsets are relative to the main window, so its place on the screen is read first
    // and used for both clicks.
    const QPoint mainAt = XTools::geometry(mainWindow(pid)).topLeft();
    QVERIFY2(XTools::clickUntil(
                 mainAt + SaveTimersAsButton, 1,
                 [pid] { return shownWindow(pid, QStringLiteral("^Save As$"), SaveAsSize) != 0; },
                 3000),
             "the Save-As window did not open");
    QVERIFY2(
        XTools::clickUntil(mainAt + MainCloseButton, 1, [pid] { return mainWindow(pid) == 0; }),
        "Close did not close the main window");
    // The lock is waited for, the socket is not: by the time the lock is gone and a new board may
    // start, the socket has to be gone too.
    QTRY_VERIFY_WITH_TIMEOUT(!QFileInfo::exists(m_dir->filePath(LockName)), Waits::OutcomeMs);
    QVERIFY(!QFileInfo::exists(m_dir->filePath(SocketName)));
    QCOMPARE(first->state(), QProcess::Running);

    // Same program and data directory as the first, so it would be turned away if the old process
    // still held the lock.
    QProcess* second = startBoard();
    QVERIFY2(second, "a new start did not open a board");
    QCOMPARE(second->state(), QProcess::Running);
    QCOMPARE(first->state(), QProcess::Running);
    // The command has to reach the second board, whose only timer this then is.
    QCOMPARE(command({"--start", "New board"}).exitCode, 0);
    QCOMPARE(listJson().size(), 1);
}

// Twenty processes started on one data directory compete for its lock; one may open a board and
// the others have to end with a message.
void TestControlProgram::raceOfTwentyStartsOpensOneBoard()
{
    constexpr int Starts = 20;
    QList<QProcess*> starts;
    for (int i = 0; i < Starts; ++i) {
        auto* process = new QProcess;
        m_processes << process;
        starts << process;
        // Everything is prepared in this loop and started in the next, so that the starts lie as
        // close together as possible.
        process->setProcessEnvironment(CommandRun::environment(m_home->path(), true));
    }
    for (QProcess* process : std::as_const(starts))
        process->start(m_program, {});

    // All but the winner end by themselves.
    QDeadlineTimer deadline(30000);
    // QProcess notices that a child has ended while the event loop runs, so the count changes
    // during the qWait() below.
    const auto running = [&starts] {
        return std::count_if(starts.cbegin(), starts.cend(),
                             [](const QProcess* p) { return p->state() != QProcess::NotRunning; });
    };
    while (!deadline.hasExpired() && running() > 1)
        QTest::qWait(50);
    QCOMPARE(running(), 1);
    // The check above has returned unless exactly one process is left, so the search finds one and
    // may be dereferenced.
    QProcess* winner = *std::find_if(starts.cbegin(), starts.cend(), [](const QProcess* p) {
        return p->state() != QProcess::NotRunning;
    });
    QTRY_VERIFY_WITH_TIMEOUT(mainWindow(winner->processId()) != 0, Waits::OutcomeMs);
    // Looked up by title on the whole display, not by process, so a board opened by any of the
    // twenty would be counted. The size leaves out message boxes with the same title.
    const QList<quint64> named = XTools::visibleWindows(QStringLiteral("^Tallywick$"));
    QCOMPARE(std::count_if(named.cbegin(), named.cend(),
                           [](quint64 w) { return XTools::geometry(w).size() == MainSize; }),
             1);

    // Two endings are allowed for a loser: exit code 0 after having the winner show its window, or
    // another code with a message naming the program. An exit without a word fails in both
    // branches.
    for (QProcess* loser : std::as_const(starts)) {
        if (loser == winner)
            continue;
        const QByteArray err = loser->readAllStandardError();
        QCOMPARE(loser->exitStatus(), QProcess::NormalExit);
        if (loser->exitCode() == 0)
            QVERIFY2(err.contains("showing its window"), err.constData());
        else
            QVERIFY2(!err.contains("showing its window") && err.contains("Tallywick"),
                     err.constData());
    }
    // None of the starts may have put a timer on the board they found.
    QCOMPARE(listJson().size(), 0);
    QCOMPARE(command({"--quit"}).exitCode, 0);
    QVERIFY(winner->waitForFinished(Waits::OutcomeMs));
}

// An installed copy makes the user's data directory on first use and keeps everything
// there; another copy given that directory finds the same board.
void TestControlProgram::installedCopyKeepsItsFilesInTheDataDirectory()
{
    // A second copy laid out as an installation, to be told apart from m_program, which keeps its
    // data beside itself.
    const QString bin = m_dir->filePath(QStringLiteral("prefix/bin"));
    const QString installed = bin + QStringLiteral("/tallywick");
    // As the install lays them out: the window program in libexec/, out of the PATH.
    QVERIFY(QDir().mkpath(bin));
    QVERIFY(QFile::copy(m_program, installed));
    const QString libexec = m_dir->filePath(QStringLiteral("prefix/libexec/tallywick"));
    QVERIFY(QDir().mkpath(libexec));
    QVERIFY(
        QFile::copy(m_dir->filePath(BoardProgramName), QDir(libexec).filePath(BoardProgramName)));
    // An empty file at this place in the layout is enough here: the copy started below puts its
    // files under the user's data directory.
    const QString entry = m_dir->filePath(
        QStringLiteral("prefix/share/applications/org.tallywick.Tallywick.desktop"));
    QVERIFY(QDir().mkpath(QFileInfo(entry).absolutePath()));
    QFile desktop(entry);
    QVERIFY(desktop.open(QIODevice::WriteOnly));
    desktop.close();
    const QString data = m_home->filePath(QStringLiteral("data/Tallywick"));
    // Checked before the start, so the directory found afterwards was made by the program.
    QVERIFY(!QFileInfo::exists(data));

    auto* board = new QProcess;
    m_processes << board;
    const QProcessEnvironment environment = CommandRun::environment(m_home->path(), true);
    board->setProcessEnvironment(environment);
    board->start(installed, {});
    QTRY_VERIFY_WITH_TIMEOUT(mainWindow(board->processId()) != 0, Waits::OutcomeMs);
    QVERIFY(QFileInfo::exists(QDir(data).filePath(LockName)));
    QVERIFY(QFileInfo::exists(QDir(data).filePath(SocketName)));

    QCOMPARE(CommandRun::run(installed, {"--start", "Installed"}, environment).exitCode, 0);
    QCOMPARE(CommandRun::run(installed, {"--save"}, environment).exitCode, 0);
    QVERIFY(readFile(QDir(data).filePath(TimersName)).startsWith("Installed||"));
    // Hidden entries are listed too, because the lock and socket names begin with a dot; either
    // one in bin/ would fail this.
    QCOMPARE(QDir(bin).entryList(QDir::AllEntries | QDir::Hidden | QDir::NoDotAndDotDot),
             QStringList{QStringLiteral("tallywick")});

    // The portable copy beside the case's directory, pointed at the same data.
    const CommandRun::Result second =
        CommandRun::run(m_program, {QStringLiteral("--data-dir"), data}, environment);
    QCOMPARE(second.exitCode, 0);
    QVERIFY2(second.err.contains("showing its window"), second.err.constData());
    const CommandRun::Result list =
        CommandRun::run(m_program, {QStringLiteral("--data-dir"), data, "--list"}, environment);
    QVERIFY(list.out.contains("Installed"));
    QCOMPARE(board->state(), QProcess::Running);
}

// A socket address holds 107 bytes of path at most; the data directory may be longer.
void TestControlProgram::longDataDirectoryAnswers()
{
    // Two names of 100 characters with their slashes and /data come to over 200 bytes, yet each
    // name stays below the 255 bytes common file systems allow.
    const QString data =
        m_dir->filePath(QString(100, u'd') + u'/' + QString(100, u'e') + QStringLiteral("/data"));
    QVERIFY(QFile::encodeName(data).size() > 200);
    const QStringList option{QStringLiteral("--data-dir"), data};
    auto* board = new QProcess;
    m_processes << board;
    board->setProcessEnvironment(CommandRun::environment(m_home->path(), true));
    board->start(m_program, option);
    QTRY_VERIFY_WITH_TIMEOUT(mainWindow(board->processId()) != 0, Waits::OutcomeMs);
    // The socket is expected in the long directory itself, under its usual name, not moved to a
    // shorter place.
    QVERIFY(QFileInfo::exists(QDir(data).filePath(SocketName)));

    QCOMPARE(command(option + QStringList{"--start", "Deep"}).exitCode, 0);
    QVERIFY(command(option + QStringList{"--list"}).out.contains("Deep"));
    // A plain second start has to find the running board over the long path as well.
    const CommandRun::Result second = command(option);
    QCOMPARE(second.exitCode, 0);
    QVERIFY(second.err.contains("showing its window"));
    QCOMPARE(command(option + QStringList{"--quit"}).exitCode, 0);
    QVERIFY(board->waitForFinished(Waits::OutcomeMs));
    QVERIFY(readFile(QDir(data).filePath(TimersName)).startsWith("Deep||"));
    QVERIFY(!QFileInfo::exists(QDir(data).filePath(SocketName)));
}

// The front end resolves a relative --data-dir as the board does, from where it is run.
void TestControlProgram::relativeDataDirReachesTheSameBoard()
{
    // The space in the name is deliberate: it has to survive the way from the command line to the
    // board.
    const QString data = m_dir->filePath(QStringLiteral("data dir"));
    auto* board = new QProcess;
    m_processes << board;
    board->setProcessEnvironment(CommandRun::environment(m_home->path(), true));
    board->start(m_program, {QStringLiteral("--data-dir"), data});
    QTRY_VERIFY_WITH_TIMEOUT(mainWindow(board->processId()) != 0, Waits::OutcomeMs);

    QProcess relative;
    relative.setProcessEnvironment(CommandRun::environment(m_home->path(), false));
    // The relative path below counts from here, which makes it m_dir/data dir, the same directory
    // the board was given in full.
    relative.setWorkingDirectory(m_dir->path());
    // No directory called elsewhere is made in this test, so the path has to be shortened as text:
    // ./elsewhere/../data dir becomes data dir.
    relative.start(m_program, {QStringLiteral("--data-dir=./elsewhere/../data dir"),
                               QStringLiteral("--start"), QStringLiteral("Relative")});
    QVERIFY(relative.waitForFinished(Waits::OutcomeMs));
    QCOMPARE(relative.exitCode(), 0);
    QCOMPARE(relative.readAllStandardOutput(),
             QByteArray("Added 'Relative' in slot 0 and started it.\n"));
    // Asked again with the full path, to show that both spellings lead to one board.
    QVERIFY(command({"--data-dir", data, "--list"}).out.contains("Relative"));
}

// Hidden to the tray, the board has no window that could close: Quit still ends it.
void TestControlProgram::quitWhileHiddenEndsTheProgram()
{
    QProcess* board = startBoard();
    QVERIFY(board);
    QCOMPARE(command({"--start", "Hidden"}).exitCode, 0);
    QCOMPARE(command({"--hide"}).exitCode, 0);
    // Waits until the window is really gone, so that --quit meets a board with nothing left to
    // close.
    QTRY_VERIFY_WITH_TIMEOUT(mainWindow(board->processId()) == 0, Waits::OutcomeMs);
    QCOMPARE(command({"--quit"}).exitCode, 0);
    QVERIFY2(board->waitForFinished(Waits::OutcomeMs), "the hidden board did not end");
    QCOMPARE(board->exitCode(), 0);
    QVERIFY(!QFileInfo::exists(m_dir->filePath(LockName)));
}

// A board started on a recovery file, with the timers file "Saved": the process once it
// answers on its socket, or nullptr.
QProcess* TestControlProgram::startAsking(const QProcessEnvironment& environment)
{
    // Both files have to be in place before the start, as the question depends on what the board
    // finds then.
    if (!TestFiles::write(m_dir->filePath(TimersName),
                          TimersLines::withLineEnds(TimersLines::tenLines(
                              {TimersLines::timerLine(QStringLiteral("Saved"))}))) ||
        !RecoveredBoard::write(m_dir->path()))
        return nullptr;
    auto* board = new QProcess;
    m_processes << board;
    board->setProcessEnvironment(environment);
    board->start(m_program, {});
    if (!board->waitForStarted(5000))
        return nullptr;
    // The socket is the sign of readiness here and not the main window, which stays away while the
    // question is open.
    QDeadlineTimer deadline(15000);
    while (!deadline.hasExpired() && !QFileInfo::exists(m_dir->filePath(SocketName)))
        QTest::qWait(20);
    // The loop ends on the socket or on the deadline, so the file is looked at once more to tell
    // which. After a failure the process stays in m_processes for cleanup() to end.
    return QFileInfo::exists(m_dir->filePath(SocketName)) ? board : nullptr;
}

// While the restore question is on screen the board is not loaded: no command reads or
// changes it, --show leaves the empty board hidden, and --quit ends the process, with both
// files kept.
void TestControlProgram::restoreQuestionHoldsTheCommands()
{
    QProcess* board = startAsking(CommandRun::environment(m_home->path(), true));
    QVERIFY(board);
    // Taken before any command is sent, for comparison with the file after the program has ended.
    const QByteArray saved = readFile(m_dir->filePath(TimersName));
    // One command that reads, one that changes and one that reports, each refused with the same
    // line and nothing on stdout, so a script cannot take the refusal for an empty board.
    for (const QStringList& arguments :
         {QStringList{"--list"}, QStringList{"--start", "Meeting"}, QStringList{"--report"}}) {
        const CommandRun::Result refused = command(arguments);
        QCOMPARE(refused.exitCode, 1);
        QCOMPARE(refused.err, QByteArray("tallywick: the board is waiting for an answer\n"));
        QCOMPARE(refused.out, QByteArray());
    }
    // Accepted with exit code 0, although no window appears while the question is open.
    QCOMPARE(command({"--show"}).exitCode, 0);
    // Asked after --show, so a window it had mapped would be there by now.
    QCOMPARE(command({"--list"}).exitCode, 1);
    QCOMPARE(mainWindow(board->processId()), quint64(0));

    QCOMPARE(command({"--quit"}).exitCode, 0);
    QVERIFY2(board->waitForFinished(10000), "the board stayed with its question");
    QCOMPARE(board->exitCode(), 0);
    QVERIFY(!QFileInfo::exists(m_dir->filePath(LockName)));
    QVERIFY(!QFileInfo::exists(m_dir->filePath(SocketName)));
    // Unlike an ordinary quit, this one must not save: the board was not loaded, and writing it
    // would replace the user's timers with an empty list.
    QCOMPARE(readFile(m_dir->filePath(TimersName)), saved);
    // The recovery file is kept under another name, and the name it had before is free again.
    QVERIFY(QFileInfo::exists(m_dir->filePath(QStringLiteral("Tallywick.unrestored.recovery"))));
    QVERIFY(!QFileInfo::exists(m_dir->filePath(QStringLiteral(".Tallywick.recovery"))));
}

// Each row sets one environment variable. On the offscreen platform there is no X window to find,
// so windowShown is false there.
void TestControlProgram::nobodyThereTakesTheSafeAnswer_data()
{
    QTest::addColumn<QString>("variable");
    QTest::addColumn<QString>("value");
    QTest::addColumn<bool>("windowShown");
    QTest::newRow("the offscreen platform")
        << QStringLiteral("QT_QPA_PLATFORM") << QStringLiteral("offscreen") << false;
    QTest::newRow("TALLYWICK_NO_QUESTIONS=1 on a display")
        << QStringLiteral("TALLYWICK_NO_QUESTIONS") << QStringLiteral("1") << true;
}

// Where nobody can answer, the restore question takes its safe answer at once: No, both
// files kept, said on stderr, and the board runs on the timers file.
void TestControlProgram::nobodyThereTakesTheSafeAnswer()
{
    QFETCH(QString, variable);
    QFETCH(QString, value);
    QFETCH(bool, windowShown);
    QProcessEnvironment environment = CommandRun::environment(m_home->path(), true);
    // Added after the common environment is made, so it replaces a value already set under that
    // name.
    environment.insert(variable, value);
    QProcess* board = startAsking(environment);
    QVERIFY(board);

    // The same command exits with 1 in restoreQuestionHoldsTheCommands(); here it succeeds, as no
    // question is left open.
    CommandRun::Result listed = command({"--list"});
    QCOMPARE(listed.exitCode, 0);
    QVERIFY2(listed.out.contains("Saved"), listed.out.constData());
    QVERIFY(!listed.out.contains("Recovered"));
    QVERIFY(QFileInfo::exists(m_dir->filePath(QStringLiteral("Tallywick.unrestored.recovery"))));
    if (windowShown)
        QTRY_VERIFY_WITH_TIMEOUT(mainWindow(board->processId()) != 0, 5000);

    QCOMPARE(command({"--quit"}).exitCode, 0);
    QVERIFY(board->waitForFinished(10000));
    QCOMPARE(board->exitCode(), 0);
    // Read once the process has ended, so everything it wrote to stderr is there.
    const QByteArray said = board->readAllStandardError();
    QVERIFY2(said.contains("nobody is there to answer"), said.constData());
}

// Even with the socket open to everyone, the two ends talk only within one user: the
// command line will not use another user's board, and the board drops another user's
// request unanswered.
void TestControlProgram::anotherUserIsRefused()
{
    const QString setpriv = QStandardPaths::findExecutable(QStringLiteral("setpriv"));
    // The system's own: a shim earlier on PATH may not be readable by another user.
    const QString python =
        QStandardPaths::findExecutable(QStringLiteral("python3"), {QStringLiteral("/usr/bin")});
    if (setpriv.isEmpty() || python.isEmpty())
        QSKIP("needs setpriv and python3");
    QProcess* board = startBoard();
    QVERIFY(board);
    QCOMPARE(command({"--start", "Mine"}).exitCode, 0);
    // Opens the way for users outside the owner and group: connecting takes search permission on
    // the directory and write permission on the socket. With both granted, a refusal must come
    // from the two ends and not from the file system.
    const auto everyone = QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ExeOwner |
                          QFileDevice::ReadOther | QFileDevice::WriteOther | QFileDevice::ExeOther;
    QVERIFY(QFile::setPermissions(m_dir->path(), everyone));
    QVERIFY(QFile::setPermissions(m_dir->filePath(SocketName), everyone));
    // Another user id and group id with no further groups, so that the permissions for others are
    // the ones that apply.
    const QStringList asNobody{"--reuid=65534", "--regid=65534", "--clear-groups"};
    // The home is m_dir here and not m_home, as m_dir is the directory that was just opened to the
    // other user.
    const QProcessEnvironment environment = CommandRun::environment(m_dir->path(), true);

    const CommandRun::Result program = CommandRun::run(
        setpriv, asNobody + QStringList{m_program, "--data-dir", m_dir->path(), "--quit"},
        environment);
    QVERIFY(program.finished);
    // The command line refuses by itself, before the board's own check matters; the raw client
    // below tests that one.
    QCOMPARE(program.exitCode, 1);
    QVERIFY2(program.err.contains("another user"), program.err.constData());

    // Sends a well-formed quit without the program's own check in between. A closed connection
    // reads as b'' and a reset or broken pipe is turned into the same, while a timeout after 5 s
    // is not caught, so a board that just keeps the connection open fails the test.
    const QString rawClient = QStringLiteral("import socket, sys\n"
                                             "s = socket.socket(socket.AF_UNIX)\n"
                                             "s.settimeout(5)\n"
                                             "s.connect(sys.argv[1])\n"
                                             "try:\n"
                                             "    s.sendall(b'{\"command\":\"quit\"}\\n')\n"
                                             "    answer = s.recv(4096)\n"
                                             "except (ConnectionResetError, BrokenPipeError):\n"
                                             "    answer = b''\n"
                                             "sys.stdout.write('answer: ' + repr(answer))\n");
    const CommandRun::Result raw = CommandRun::run(
        setpriv, asNobody + QStringList{python, "-c", rawClient, m_dir->filePath(SocketName)},
        environment);
    QVERIFY(raw.finished);
    QVERIFY2(raw.out == "answer: b''", (raw.out + raw.err).constData());

    // Gives a quit that was wrongly accepted time to take effect before the board is looked at.
    QTest::qWait(500);
    QCOMPARE(board->state(), QProcess::Running);
    // Quitting saves, so a timers file here would mean that the request was acted on.
    QVERIFY(!QFileInfo::exists(m_dir->filePath(TimersName)));
    QCOMPARE(listJson().size(), 1);
}

// Started from a desktop's menu, nobody sees stderr: with a display the reason is also
// shown, in a box titled with the program's name, and the program ends when it is closed.
void TestControlProgram::unusableDataDirectoryIsShownInABox()
{
    // A plain file as the parent makes creating the directory fail for every user, root included,
    // which taking away permissions would not.
    QFile blocker(m_dir->filePath(QStringLiteral("blocker")));
    QVERIFY(blocker.open(QIODevice::WriteOnly));
    blocker.close();
    const QString dataDir = blocker.fileName() + QStringLiteral("/data");

    QProcess process;
    process.setProcessEnvironment(CommandRun::environment(m_home->path(), true));
    process.start(m_program, {QStringLiteral("--data-dir"), dataDir});
    QVERIFY(process.waitForStarted());
    QList<quint64> boxes;
    // Filled again on each try, so boxes holds the windows found by the last one. The search is
    // limited to this process, as the title is the same as that of a board.
    QTRY_VERIFY_WITH_TIMEOUT(
        !(boxes = XTools::visibleWindows(QStringLiteral("^Tallywick$"), process.processId()))
             .isEmpty(),
        10000);
    // The program has to wait for the box to be closed and not end while it is shown.
    QCOMPARE(process.state(), QProcess::Running);

    const QString box = QString::number(boxes.constFirst());
    // --sync waits until the box has the focus; the key press that follows goes to whichever
    // window has it.
    XTools::run(QStringLiteral("xdotool"),
                {QStringLiteral("windowfocus"), QStringLiteral("--sync"), box});
    XTools::run(QStringLiteral("xdotool"), {QStringLiteral("key"), QStringLiteral("Return")});
    QVERIFY(process.waitForFinished(Waits::OutcomeMs));
    QCOMPARE(process.exitCode(), 1);
    // The reason is also on stderr, with the path as it was given, for a start from a terminal.
    const QString err = QString::fromLocal8Bit(process.readAllStandardError());
    QVERIFY2(err.contains(dataDir), qPrintable(err));
    // Nothing may be left behind at the path that could not be used.
    QVERIFY(!QFileInfo::exists(dataDir));
}

// The test itself needs no windows, as those it looks at belong to the child processes; it gets an
// event loop without a GUI, which QProcess and qWait() rely on.
QTEST_GUILESS_MAIN(TestControlProgram)
#include "test_control_program.moc"
