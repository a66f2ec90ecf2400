// SPDX-License-Identifier: GPL-3.0-or-later
// SPDX-FileCopyrightText: 2026 The Tallywick developers

#include "CommandRun.h"
#include "TestFiles.h"
#include "Waits.h"

#include "app/commands/CommandLine.h"
#include "app/control/CommandNames.h"
#include "app/control/ProgramRules.h"
#include "board/TimerBoard.h"
#include "storage/NoteStore.h"
#include "storage/TimersFile.h"

#include <QDir>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QLockFile>
#include <QRegularExpression>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <QTest>

#include <atomic>
#include <chrono>
#include <thread>

#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/un.h>
#include <unistd.h>

namespace {

// Runs the built program as a child process on throwaway directories and checks its exit code, its
// two output streams and the files it leaves. init() puts a fresh copy of the program in m_dir
// before every case, saveBoard() writes a board for it to find, and FakePeer listens on the socket
// in place of a running board. In the cases here, exit code 0 means done, 1 means the command
// could not be carried out, and 2 means the command line itself was wrong. Several tests list a
// directory before and after a run, so a stray file fails them. Two tests start no program: they
// compare ProgramRules, the front end's short knowledge of the options, with the CommandLine
// parser in this process.
const QString Program = QStringLiteral(TALLYWICK_EXECUTABLE);
// Both names are looked up in the data directory. For the copy init() makes, that is m_dir itself,
// as a portable copy keeps its data beside the executable.
const QString SocketName = QStringLiteral(".Tallywick.socket");
const QString LockName = QStringLiteral(".Tallywick.lock");

// Hidden is needed because the socket and lock names begin with a dot, and System because sockets
// and FIFOs are otherwise left out. Sorting by name makes two lists equal exactly when the same
// names are there. Contents are not compared, and subdirectories are not entered.
QStringList entries(const QString& directory)
{
    return QDir(directory).entryList(
        QDir::AllEntries | QDir::Hidden | QDir::System | QDir::NoDotAndDotDot, QDir::Name);
}

// A file that cannot be opened reads as empty, so comparing two reads proves something only when
// the file is known to be there; commandsNeedARunningBoard() has saveBoard() checked first for
// that reason.
QByteArray readFile(const QString& path)
{
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

// A board saved in directory as the program saves it: one stopped timer with a note.
bool saveBoard(const QString& directory, const QString& title, const QString& note)
{
    TimerBoard board;
    const int slot = board.addTimer(title);
    // One tick is one counted second: listWithoutBoardReadsTheFiles() expects it back as "0:00:01"
    // and as the number 1.
    board.tick(slot);
    // The directory is made first, since a case may name one that does not exist yet, such as the
    // user's data directory of an installed copy. The note goes under the slot addTimer() gave, so
    // that both files speak of the same timer.
    return QDir().mkpath(directory) && TimersFile(directory).save(board) &&
           NoteStore(directory).write(slot, note);
}

// A listening socket that the test controls, standing in for a running board.
class FakePeer
{
public:
    enum Behaviour
    {
        // Starts no thread, so nothing calls accept(). The kernel still completes a client's
        // connect from the listen backlog, and the client is left waiting for an answer.
        Silent,
        // Takes the request, sends no bytes and closes the connection.
        HangsUp,
        AnswersGarbage,
        // Closes after text that has no line feed, so the client sees the end of the stream inside
        // the first line.
        AnswersWithoutLineEnd,
        // A first line that promises a terabyte, then bytes for as long as anyone reads.
        AnswersEndlessly,
        // A first line that promises 100 bytes, then one a second.
        AnswersByTheByte,
        // A first line whose sizes add up to more than a long long holds.
        AnswersBeyondAnyNumber,
        // A first line with the three fields and one more.
        AnswersWithAFieldTooMany,
    };

    // Binds and listens before it returns, so a program started afterwards finds the socket at
    // once. A failure is only noted in m_listening, which each test checks through isListening()
    // before it runs anything.
    FakePeer(const QString& path, Behaviour behaviour) : m_behaviour(behaviour)
    {
        m_fd = ::socket(AF_UNIX, SOCK_STREAM, 0);
        sockaddr_un address{};
        address.sun_family = AF_UNIX;
        const QByteArray name = QFile::encodeName(path);
        qstrncpy(address.sun_path, name.constData(), sizeof address.sun_path);
        m_listening = ::bind(m_fd, reinterpret_cast<sockaddr*>(&address), sizeof address) == 0 &&
                      ::listen(m_fd, 8) == 0;
        // Started last, when m_fd is set, because serve() uses it from the other thread. Silent
        // goes without a thread, and so does a peer that could not listen.
        if (m_listening && behaviour != Silent)
            m_thread = std::thread([this] { serve(); });
    }
    // The shutdown makes the accept() that serve() is blocked in fail, which ends the thread;
    // without it the join would wait for ever. The socket's file is not removed, and
    // commandsNeedARunningBoard() relies on that to get a socket nobody listens on.
    ~FakePeer()
    {
        ::shutdown(m_fd, SHUT_RDWR);
        ::close(m_fd);
        if (m_thread.joinable())
            m_thread.join();
    }

    bool isListening() const { return m_listening; }

private:
    // Serves one client at a time and goes back to accept(), as brokenPeerGivesAClearError() runs
    // three commands against the same peer. A failing accept() is the only way out of the loop.
    void serve()
    {
        for (;;) {
            const int client = ::accept(m_fd, nullptr, nullptr);
            if (client < 0)
                return;
            // The request is read only to wait for it: its content is not looked at, so the answer
            // depends on m_behaviour alone.
            char request[256];
            if (::read(client, request, sizeof request) < 0) {
            }
            // The first line of an answer is a JSON object with the exit code and the sizes of the
            // two outputs that follow it. HangsUp falls through to the empty string, for which the
            // send below puts nothing on the stream. In AnswersBeyondAnyNumber, out is the largest
            // signed 64-bit number, so adding the 1 of err would overflow.
            const char* answer =
                m_behaviour == AnswersGarbage          ? "}{ not json\n"
                : m_behaviour == AnswersWithoutLineEnd ? "{\"done\":true"
                : m_behaviour == AnswersEndlessly ? "{\"exit\":0,\"out\":1000000000000,\"err\":0}\n"
                : m_behaviour == AnswersByTheByte ? "{\"exit\":0,\"out\":100,\"err\":0}\n"
                : m_behaviour == AnswersBeyondAnyNumber
                    ? "{\"exit\":0,\"out\":9223372036854775807,\"err\":1}\nx"
                : m_behaviour == AnswersWithAFieldTooMany
                    ? "{\"exit\":0,\"out\":1,\"err\":0,\"more\":1}\nx"
                    : "";
            // MSG_NOSIGNAL turns a send to a client that has gone into an error return. Without it
            // SIGPIPE would end the whole test program, as clients are expected to give up on some
            // of these answers.
            bool open = ::send(client, answer, qstrlen(answer), MSG_NOSIGNAL) >= 0;
            // Until the client hangs up.
            const QByteArray bytes(64 * 1024, 'x');
            // A send blocks while the client does not read and fails once it has closed, so the
            // loop lasts as long as the client stays connected and this side holds no more than
            // one 64 KiB block.
            while (open && m_behaviour == AnswersEndlessly)
                open = ::send(client, bytes.constData(), size_t(bytes.size()), MSG_NOSIGNAL) > 0;
            // The whole answer would take 100 seconds. A client that gives up after 15 makes the
            // next send fail, which clears open and ends the loop early.
            for (int i = 0; open && m_behaviour == AnswersByTheByte && i < 100; ++i) {
                std::this_thread::sleep_for(std::chrono::seconds(1));
                open = ::send(client, "x", 1, MSG_NOSIGNAL) == 1;
            }
            ::close(client);
        }
    }

    Behaviour m_behaviour;
    int m_fd = -1;
    bool m_listening = false;
    // Joinable only when serve() was started, which the destructor checks before it waits for the
    // thread.
    std::thread m_thread;
};

} // namespace

// The command line of the real program where it needs no display: help, version, usage
// errors, where the data directory is, and commands with no board, or a broken one.
class TestCommandLine : public QObject
{
    Q_OBJECT

private slots:
    void init();
    // Qt Test runs the slots in the order they are declared here. This test checks that m_home has
    // no "data" directory, and dataDirectoryFollowsTheLayout() later makes one there, so this one
    // has to stay ahead of it.
    void helpAndVersionNeedNoDisplayAndMakeNoFile_data();
    void helpAndVersionNeedNoDisplayAndMakeNoFile();
    void usageErrorsExitTwo_data();
    void usageErrorsExitTwo();
    void dataDirectoryFollowsTheLayout_data();
    void dataDirectoryFollowsTheLayout();
    void installedCopyWithoutAHomeRefuses_data();
    void installedCopyWithoutAHomeRefuses();
    void unusableDataDirectoryIsReportedOnce_data();
    void unusableDataDirectoryIsReportedOnce();
    void lockThatIsNotAFileIsReported();
    void tooLongCommandLineIsAUsageErrorWithABoardToo();
    void programThatCannotRunIsNamed_data();
    void programThatCannotRunIsNamed();
    void commandsWithoutABoardLoadNoGuiLibrary_data();
    void commandsWithoutABoardLoadNoGuiLibrary();
    void frontEndKnowsWhichCommandsTakeAValue_data();
    void frontEndKnowsWhichCommandsTakeAValue();
    void frontEndKnowsWhichCommandsStartABoard_data();
    void frontEndKnowsWhichCommandsStartABoard();
    void commandsNeedARunningBoard_data();
    void commandsNeedARunningBoard();
    void listWithoutBoardReadsTheFiles_data();
    void listWithoutBoardReadsTheFiles();
    void reportWithoutABoardNeverWaitsOnAFifo_data();
    void reportWithoutABoardNeverWaitsOnAFifo();
    void listOfAnEmptyBoardSaysSo();
    void brokenPeerGivesAClearError_data();
    void brokenPeerGivesAClearError();
    void startWhoseHolderDoesNotAnswerSaysSo();

private:
    // Keeps the user's own files out of the tests: the program's home is m_home, and the tests
    // expect its XDG data directory to be "data" inside it.
    QProcessEnvironment environment() const
    {
        return CommandRun::environment(m_home.path(), false);
    }
    // A board that gets past its checks needs a platform: one with no display at all.
    QProcessEnvironment offscreenEnvironment() const
    {
        // The local variable hides the method of the same name, so the call needs "this->".
        QProcessEnvironment environment = this->environment();
        environment.insert(QStringLiteral("QT_QPA_PLATFORM"), QStringLiteral("offscreen"));
        return environment;
    }

    // One home for the whole run, while m_dir is new for every case. What one case saves under the
    // home is still there for the next, so a test must not expect it to be empty unless it runs
    // early enough.
    QTemporaryDir m_home;
    std::unique_ptr<QTemporaryDir> m_dir;
    QString m_program;
};

// Qt Test calls this before each test function, and again before each row of its data. A failed
// QVERIFY here keeps the case from running.
void TestCommandLine::init()
{
    QVERIFY(m_home.isValid());
    m_dir = std::make_unique<QTemporaryDir>();
    QVERIFY(m_dir->isValid());
    m_program = m_dir->filePath(QStringLiteral("tallywick"));
    // Copies the programs the front end hands over to as well, as programThatCannotRunIsNamed()
    // finds them beside it afterwards. There is no desktop entry near this copy, so it counts as
    // portable.
    QVERIFY(ProgramProcess::copyProgram(Program, m_program));
}

void TestCommandLine::helpAndVersionNeedNoDisplayAndMakeNoFile_data()
{
    QTest::addColumn<QStringList>("arguments");
    QTest::addColumn<QString>("expected");

    QTest::newRow("--help") << QStringList{"--help"} << QStringLiteral("--data-dir <dir>");
    QTest::newRow("-h") << QStringList{"-h"} << QStringLiteral("--start <title>");
    QTest::newRow("--version") << QStringList{"--version"}
                               << QStringLiteral("tallywick " TALLYWICK_VERSION "\n");
    QTest::newRow("--version names the licence")
        << QStringList{"--version"} << QStringLiteral("License GPL-3.0-or-later: ");
    // The directory is named in the help text but must not be made. The path is relative, and the
    // test runs the program in m_dir, so a directory made by mistake would show up in the entries
    // there.
    QTest::newRow("--help with a data directory not made yet")
        << QStringList{"--data-dir", "not-yet/here", "--help"} << QStringLiteral("not-yet/here");
    // The option must be skipped together with its value: "10abc" left over would be an argument
    // without an option, which is a usage error as usageErrorsExitTwo() shows.
    QTest::newRow("Qt's -session, as a session manager restores")
        << QStringList{"-session", "10abc", "--version"} << QStringLiteral("tallywick ");
    QTest::newRow("Qt's -name, which a session manager's restart adds")
        << QStringList{"-session", "10abc", "-name", "Tallywick", "--version"}
        << QStringLiteral("tallywick ");
    // The version is printed and the command is not carried out, so the missing board is no error
    // here: "--save" alone would exit with 1.
    QTest::newRow("--version beside a command")
        << QStringList{"--version", "--save"} << QStringLiteral("tallywick ");
}

// Uses QProcess directly, rather than CommandRun, to set the working directory to the one whose
// entries are compared.
void TestCommandLine::helpAndVersionNeedNoDisplayAndMakeNoFile()
{
    QFETCH(QStringList, arguments);
    QFETCH(QString, expected);
    const QStringList before = entries(m_dir->path());
    QProcess process;
    process.setWorkingDirectory(m_dir->path());
    process.setProcessEnvironment(environment());
    process.start(m_program, arguments);
    QVERIFY(process.waitForFinished(Waits::OutcomeMs));
    // waitForFinished() also returns true for a program that crashed, and the exit code means
    // something only after a normal exit, so this is checked first.
    QCOMPARE(process.exitStatus(), QProcess::NormalExit);
    QCOMPARE(process.exitCode(), 0);
    const QString out = QString::fromUtf8(process.readAllStandardOutput());
    QVERIFY2(out.contains(expected), qPrintable(out));
    QCOMPARE(entries(m_dir->path()), before);
    QVERIFY(!QFileInfo::exists(m_home.filePath(QStringLiteral("data"))));
}

// Every row must be refused from the command line alone. Most pair a known option with something
// it does not go with, so a new command or option that takes a value deserves rows of its own
// here.
void TestCommandLine::usageErrorsExitTwo_data()
{
    QTest::addColumn<QStringList>("arguments");

    QTest::newRow("unknown option") << QStringList{"--bogus"};
    QTest::newRow("argument without option") << QStringList{"Report"};
    QTest::newRow("--start without its title") << QStringList{"--start"};
    QTest::newRow("two commands") << QStringList{"--save", "--hide"};
    QTest::newRow("a command twice") << QStringList{"--stop-all", "--stop-all"};
    QTest::newRow("--format without --list") << QStringList{"--save", "--format", "csv"};
    QTest::newRow("unknown format") << QStringList{"--list", "--format", "xml"};
    QTest::newRow("two data directories") << QStringList{"--data-dir", "a", "--data-dir", "b"};
    QTest::newRow("empty data directory") << QStringList{"--data-dir", ""};
    QTest::newRow("--start with an empty title") << QStringList{"--start", ""};
    QTest::newRow("--start with a blank title") << QStringList{"--start", " \t "};
    QTest::newRow("--stop with an empty title") << QStringList{"--stop="};
    QTest::newRow("--slot without a command") << QStringList{"--slot", "3"};
    QTest::newRow("--slot with --list") << QStringList{"--list", "--slot", "3"};
    QTest::newRow("a title and --slot") << QStringList{"--start", "Report", "--slot", "3"};
    // Slots count from 0 and the board has ten, so 9 is the last one and 10 the first number past
    // it.
    QTest::newRow("--slot past the board") << QStringList{"--slot", "10", "--start"};
    QTest::newRow("--slot not a number") << QStringList{"--stop", "--slot", "x"};
    QTest::newRow("--slot twice") << QStringList{"--stop", "--slot", "1", "--slot", "2"};
    QTest::newRow("a value on a command without one") << QStringList{"--save=now"};
    QTest::newRow("--idle without its answer") << QStringList{"--idle"};
    QTest::newRow("--idle with an unknown answer") << QStringList{"--idle", "later"};
    // 64 KiB are 65536 bytes, which the title of 70000 letters alone exceeds.
    QTest::newRow("a command line over 64 KiB") << QStringList{"--start", QString(70000, u'a')};
}

// The complaint has to go to the error stream and point to --help, with nothing on standard
// output, so that a script reading the output never takes an error for data.
void TestCommandLine::usageErrorsExitTwo()
{
    QFETCH(QStringList, arguments);
    const QStringList before = entries(m_dir->path());
    const CommandRun::Result result = CommandRun::run(m_program, arguments, environment());
    QVERIFY(result.finished);
    QCOMPARE(result.exitCode, 2);
    QVERIFY(result.out.isEmpty());
    QVERIFY2(result.err.contains("--help"), result.err.constData());
    QCOMPARE(entries(m_dir->path()), before);
}

// An empty board says so rather than printing nothing, and that is no failure.
void TestCommandLine::listOfAnEmptyBoardSaysSo()
{
    // m_dir holds no timers file at all here, so this also covers a program that was never used
    // before.
    const CommandRun::Result result =
        CommandRun::run(m_program, {QStringLiteral("--list")}, environment());
    QCOMPARE(result.exitCode, 0);
    QVERIFY(result.err.isEmpty());
    QCOMPARE(result.out, QByteArray("No timers\n"));
}

// A copy counts as installed only when its directory is called "bin" and the desktop entry lies
// under "../share/applications". The two rows that have just one of these must come out as
// portable, and --data-dir wins over either layout.
void TestCommandLine::dataDirectoryFollowsTheLayout_data()
{
    QTest::addColumn<QString>("executable"); // inside the case's directory
    QTest::addColumn<bool>("desktopEntry");  // share/applications/... beside bin
    QTest::addColumn<QString>("dataDirOption");
    QTest::addColumn<QString>("expected");    // $DATA is the user's data directory, $HOME its home
    // An empty value is a case of its own, a variable that is set but empty, so a word has to
    // stand for leaving the environment as it is.
    QTest::addColumn<QString>("xdgDataHome"); // "unchanged": $DATA
    QTest::addColumn<bool>("windowProgram");  // run the window program beside, not the front end

    QTest::newRow("portable: beside the executable")
        << "tallywick" << false << QString() << "" << QStringLiteral("unchanged") << false;
    QTest::newRow("installed: the user's data directory")
        << "bin/tallywick" << true << QString() << "$DATA/Tallywick" << QStringLiteral("unchanged")
        << false;
    QTest::newRow("bin without the desktop entry is portable")
        << "bin/tallywick" << false << QString() << "bin" << QStringLiteral("unchanged") << false;
    QTest::newRow("desktop entry but no bin is portable")
        << "usr/tallywick" << true << QString() << "usr" << QStringLiteral("unchanged") << false;
    QTest::newRow("--data-dir on a portable copy")
        << "tallywick" << false << "elsewhere"
        << "elsewhere" << QStringLiteral("unchanged") << false;
    QTest::newRow("--data-dir on an installed copy")
        << "bin/tallywick" << true << "elsewhere"
        << "elsewhere" << QStringLiteral("unchanged") << false;

    QTest::newRow("installed window program: the user's data directory")
        << "bin/tallywick" << true << QString() << "$DATA/Tallywick" << QStringLiteral("unchanged")
        << true;
    // The XDG rules have a relative or empty XDG_DATA_HOME ignored, which leaves ".local/share" in
    // the home. The front end and the window program are both run, because either can be started
    // by itself and they must agree on the directory.
    for (const bool windowProgram : {false, true}) {
        const char* const who = windowProgram ? "window program" : "front end";
        QTest::addRow("installed %s, relative XDG_DATA_HOME: the home's", who)
            << "bin/tallywick" << true << QString() << "$HOME/.local/share/Tallywick"
            << QStringLiteral("relative/data") << windowProgram;
        QTest::addRow("installed %s, empty XDG_DATA_HOME: the home's", who)
            << "bin/tallywick" << true << QString() << "$HOME/.local/share/Tallywick" << QString()
            << windowProgram;
    }
}

// --help names the directory, and --list reads the board saved there.
void TestCommandLine::dataDirectoryFollowsTheLayout()
{
    QFETCH(QString, executable);
    QFETCH(bool, desktopEntry);
    QFETCH(QString, dataDirOption);
    QFETCH(QString, expected);
    QFETCH(QString, xdgDataHome);
    QFETCH(bool, windowProgram);
    QTemporaryDir prefix;
    QVERIFY(prefix.isValid());
    const QString frontEnd = prefix.filePath(executable);
    QVERIFY(ProgramProcess::copyProgram(Program, frontEnd));
    const QString program =
        windowProgram ? QFileInfo(frontEnd).absoluteDir().filePath(ProgramProcess::BoardProgramName)
                      : frontEnd;
    QProcessEnvironment environment = this->environment();
    if (xdgDataHome != QLatin1String("unchanged"))
        environment.insert(QStringLiteral("XDG_DATA_HOME"), xdgDataHome);
    if (desktopEntry) {
        // Built from the program's own directory: both "bin/tallywick" and "usr/tallywick" lead to
        // "share" right under the prefix, so those rows differ only in the name of the directory.
        const QString entry =
            QFileInfo(program).absolutePath() +
            QStringLiteral("/../share/applications/org.tallywick.Tallywick.desktop");
        QVERIFY(QDir().mkpath(QFileInfo(entry).absolutePath()));
        // The file is closed at the end of this block, so the entry is written out before the
        // program looks for it.
        QFile file(entry);
        QVERIFY(file.open(QIODevice::WriteOnly));
        file.write("[Desktop Entry]\nType=Application\nName=Tallywick\nExec=tallywick\n");
    }
    QString expectedPath = expected;
    expectedPath.replace(QLatin1String("$DATA"), m_home.filePath(QStringLiteral("data")));
    expectedPath.replace(QLatin1String("$HOME"), m_home.path());
    // What is still relative after the replacements lies under the prefix: "bin" becomes the
    // prefix's bin, and the empty text the prefix itself, where cleanPath() takes off the slash
    // left at the end. The program prints a clean path, so the comparison needs one too.
    if (!expectedPath.startsWith(u'/'))
        expectedPath = QDir::cleanPath(prefix.filePath(expectedPath));

    QStringList options;
    if (!dataDirOption.isEmpty())
        options << QStringLiteral("--data-dir") << prefix.filePath(dataDirOption);
    const CommandRun::Result help =
        CommandRun::run(program, options + QStringList{"--help"}, environment);
    QCOMPARE(help.exitCode, 0);
    // The line feed belongs to the check: without it, a directory further down would pass as well,
    // since its path begins with the expected one.
    QVERIFY2(help.out.contains("Data directory: " + QFile::encodeName(expectedPath) + "\n"),
             help.out.constData());

    // Saved only after --help has run, so the help had to work out the path by itself. The board
    // then lies in that one directory, and --list can show it only by reading there.
    QVERIFY(saveBoard(expectedPath, QStringLiteral("Saved here"), QStringLiteral("its note")));
    const CommandRun::Result list =
        CommandRun::run(program, options + QStringList{"--list"}, environment);
    QCOMPARE(list.exitCode, 0);
    QVERIFY2(list.out.contains("Saved here"), list.out.constData());
    QVERIFY(list.out.contains("its note"));
}

void TestCommandLine::installedCopyWithoutAHomeRefuses_data()
{
    QTest::addColumn<QString>("home"); // "unset" for none at all
    QTest::addColumn<QString>("xdgDataHome");
    QTest::addColumn<bool>("windowProgram");
    for (const bool windowProgram : {false, true}) {
        const char* const who = windowProgram ? "window program" : "front end";
        // The rows leave no absolute path in either variable, each in another way: empty, unset or
        // relative. One absolute path would be enough for the program to go on.
        QTest::addRow("%s, HOME and XDG_DATA_HOME empty", who) << ""
                                                               << "" << windowProgram;
        QTest::addRow("%s, HOME unset, XDG_DATA_HOME relative", who) << "unset"
                                                                     << "data" << windowProgram;
        QTest::addRow("%s, HOME relative, XDG_DATA_HOME unset", who) << "home"
                                                                     << "unset" << windowProgram;
    }
}

// With no absolute place for the user's data, an installed copy says so and does nothing,
// rather than keep the data under "/" or the current directory.
void TestCommandLine::installedCopyWithoutAHomeRefuses()
{
    QFETCH(QString, home);
    QFETCH(QString, xdgDataHome);
    QFETCH(bool, windowProgram);
    QTemporaryDir prefix;
    QVERIFY(prefix.isValid());
    const QString frontEnd = prefix.filePath(QStringLiteral("bin/tallywick"));
    QVERIFY(ProgramProcess::copyProgram(Program, frontEnd));
    const QString entry =
        prefix.filePath(QStringLiteral("share/applications/org.tallywick.Tallywick.desktop"));
    QVERIFY(QDir().mkpath(QFileInfo(entry).absolutePath()));
    QVERIFY(TestFiles::write(entry, "[Desktop Entry]\nType=Application\nName=Tallywick\n"));
    const QString program =
        windowProgram ? prefix.filePath(QStringLiteral("bin/") + ProgramProcess::BoardProgramName)
                      : frontEnd;
    // The second command below is a plain start. Should it not refuse, it would get as far as
    // opening a window, and the offscreen platform lets it do so without a display.
    QProcessEnvironment environment = offscreenEnvironment();
    for (const auto& [name, value] : {std::pair{QStringLiteral("HOME"), home},
                                      std::pair{QStringLiteral("XDG_DATA_HOME"), xdgDataHome}}) {
        // Unset and empty are different states for a child process, so "unset" removes the
        // variable while an empty text sets it to nothing.
        if (value == QLatin1String("unset"))
            environment.remove(name);
        else
            environment.insert(name, value);
    }
    const QStringList before = entries(prefix.path());
    for (const QStringList& command : {QStringList{"--list"}, QStringList{}}) {
        const CommandRun::Result result = CommandRun::run(program, command, environment);
        QVERIFY(result.finished);
        QCOMPARE(result.exitCode, 1);
        QVERIFY2(result.err.contains("no data directory; name one with --data-dir"),
                 result.err.constData());
        QVERIFY(result.out.isEmpty());
    }
    // Compares the top level of the prefix, where only "bin" and "share" may be.
    QCOMPARE(entries(prefix.path()), before);
}

void TestCommandLine::unusableDataDirectoryIsReportedOnce_data()
{
    QTest::addColumn<bool>("unprivileged");
    QTest::addColumn<int>("othersMode");

    QTest::newRow("its parent is a regular file") << false << 0;
    // The digit is the part of the mode for other users, joined to 0700 for the owner. 05 gives
    // 0705, where others may list and enter but not write; 03 in the next row gives 0703, where
    // they may write and enter but not list.
    QTest::newRow("read-only for the user running it") << true << 05;
    QTest::newRow("writable but not readable for the user running it (0300)") << true << 03;
}

// The board never starts on a directory where it could not save: the reason is said once,
// with the path, before any display is needed.
void TestCommandLine::unusableDataDirectoryIsReportedOnce()
{
    QFETCH(bool, unprivileged);
    QFETCH(int, othersMode);
    QString dataDir;
    QString program = m_program;
    QStringList command;
    QProcessEnvironment env = environment();
    if (!unprivileged) {
        // No directory can be made below a regular file, whoever tries, so this row needs no
        // change of user.
        const QString file = m_dir->filePath(QStringLiteral("a-file"));
        QFile regular(file);
        QVERIFY(regular.open(QIODevice::WriteOnly));
        dataDir = file + QStringLiteral("/data");
    } else {
        if (QStandardPaths::findExecutable(QStringLiteral("setpriv")).isEmpty())
            QSKIP("setpriv is not installed");
        // Nobody may enter the case's directory and run the program, but not write there.
        QVERIFY(QFile::setPermissions(m_dir->path(),
                                      QFileDevice::ReadOwner | QFileDevice::WriteOwner |
                                          QFileDevice::ExeOwner | QFileDevice::ReadOther |
                                          QFileDevice::ExeOther));
        dataDir = m_dir->filePath(QStringLiteral("data"));
        QVERIFY(QDir().mkdir(dataDir));
        // Set with chmod() because the mode given to a new directory would be cut by the umask,
        // which could take away the very bits the case is about.
        QVERIFY(::chmod(QFile::encodeName(dataDir).constData(), mode_t(0700 | othersMode)) == 0);
        // These are the arguments of setpriv, which changes the user and group and then runs the
        // program named last; the --data-dir added below therefore goes to that program. The
        // supplementary groups are dropped so that none of them gives access the mode denies to
        // others.
        command << QStringLiteral("--reuid=65534") << QStringLiteral("--regid=65534")
                << QStringLiteral("--clear-groups") << m_program;
        program = QStandardPaths::findExecutable(QStringLiteral("setpriv"));
        env.insert(QStringLiteral("HOME"), dataDir);
    }
    // Runs in the plain environment, without the offscreen platform, as the refusal has to come
    // before a display is needed.
    const CommandRun::Result result =
        CommandRun::run(program, command + QStringList{"--data-dir", dataDir}, env);
    QVERIFY(result.finished);
    QCOMPARE(result.exitCode, 1);
    const QString err = QString::fromLocal8Bit(result.err);
    // Counting the path finds a reason reported twice, for instance by the front end and again by
    // the program it starts.
    QCOMPARE(err.count(dataDir), 1);
    QVERIFY2(err.contains(QLatin1String("data directory")), qPrintable(err));
    QVERIFY(!err.contains(QLatin1String("showing")));
    if (unprivileged)
        QCOMPARE(entries(dataDir), QStringList());
}

void TestCommandLine::lockThatIsNotAFileIsReported()
{
    // A directory under the lock's name cannot be opened as a lock file. The message has to name
    // that path, and the start must stop before it makes the socket.
    QVERIFY(QDir(m_dir->path()).mkdir(LockName));
    const CommandRun::Result result = CommandRun::run(m_program, {}, offscreenEnvironment());
    QVERIFY(result.finished);
    QCOMPARE(result.exitCode, 1);
    const QString err = QString::fromLocal8Bit(result.err);
    QVERIFY2(err.contains(m_dir->filePath(LockName)), qPrintable(err));
    QVERIFY(err.contains(QLatin1String("not a file")));
    QVERIFY(!err.contains(QLatin1String("showing")));
    QVERIFY(!QFileInfo::exists(m_dir->filePath(SocketName)));
}

// The front end tells a command line too long for the channel before it sends anything.
void TestCommandLine::tooLongCommandLineIsAUsageErrorWithABoardToo()
{
    // This peer tells the two outcomes apart. Had the front end sent the command, the peer's
    // hanging up would give exit code 1 and "without an answer"; exit code 2 with the usage
    // message shows that the length was checked first.
    const FakePeer peer(m_dir->filePath(SocketName), FakePeer::HangsUp);
    QVERIFY(peer.isListening());
    const CommandRun::Result result =
        CommandRun::run(m_program, {"--start", QString(70000, u'a')}, environment());
    QVERIFY(result.finished);
    QCOMPARE(result.exitCode, 2);
    QCOMPARE(result.err, QByteArray("tallywick: the command line is longer than the 64 KiB a "
                                    "command may be\nTry 'tallywick --help'.\n"));
}

void TestCommandLine::programThatCannotRunIsNamed_data()
{
    QTest::addColumn<QString>("place"); // of the program, from the front end's directory
    QTest::addColumn<bool>("directory");
    QTest::addColumn<QStringList>("arguments");
    QTest::addColumn<QString>("expected"); // %1 is the place in full

    // Filled in three steps, as arg() replaces the lowest number left. The kind of program goes in
    // for %1 here; a row then puts the text "%1" in for %2, and the test at last replaces that
    // with the full path of the program.
    const QString notExecutable = QStringLiteral("tallywick: the %1 %2 is not executable\n");
    const QString board = notExecutable.arg(QStringLiteral("window program"));
    const QString command = notExecutable.arg(QStringLiteral("command program"));
    QTest::newRow("board beside, not executable")
        << "tallywick-board" << false << QStringList() << board.arg("%1");
    // A directory normally has its execute bits set, so a look at the permissions alone would take
    // it for a program that can run.
    QTest::newRow("board beside, a directory")
        << "tallywick-board" << true << QStringList() << board.arg("%1");
    QTest::newRow("board installed, not executable")
        << "../libexec/tallywick/tallywick-board" << false << QStringList{"--show-report"}
        << board.arg("%1");
    QTest::newRow("command program beside, not executable")
        << "tallywick-command" << false << QStringList{"--list"} << command.arg("%1");
    QTest::newRow("command program beside, a directory")
        << "tallywick-command" << true << QStringList{"--report"} << command.arg("%1");
    QTest::newRow("command program installed, not executable")
        << "../libexec/tallywick/tallywick-command" << false << QStringList{"--help"}
        << command.arg("%1");
    // The front end cannot tell "--" from a command; the command program finds it starts a
    // board and passes it on.
    QTest::newRow("board passed on by the command program, not executable")
        << "tallywick-board" << false << QStringList{"--"}
        << "tallywick: cannot start %1: Permission denied\n";
}

// A program that is there but cannot be run is named as such, not as missing.
void TestCommandLine::programThatCannotRunIsNamed()
{
    QFETCH(QString, place);
    QFETCH(bool, directory);
    QFETCH(QStringList, arguments);
    QFETCH(QString, expected);
    QTemporaryDir prefix;
    QVERIFY(prefix.isValid());
    const QString program = prefix.filePath(QStringLiteral("bin/tallywick"));
    QVERIFY(ProgramProcess::copyProgram(Program, program));
    // The place where the copy puts the program, whereas the next path is where this case wants
    // it. For "../libexec/tallywick/tallywick-board" that is libexec/tallywick/tallywick-board
    // under the prefix, with the ".." resolved as the message shows it.
    const QString beside = prefix.filePath(QStringLiteral("bin/") + QFileInfo(place).fileName());
    const QString unusable = QDir::cleanPath(prefix.filePath(QStringLiteral("bin/") + place));
    QVERIFY(QDir().mkpath(QFileInfo(unusable).absolutePath()));
    // Moved rather than copied, so that no usable program is left beside the front end for it to
    // find instead.
    if (unusable != beside)
        QVERIFY(QFile::rename(beside, unusable));
    if (directory) {
        QVERIFY(QFile::remove(unusable));
        QVERIFY(QDir().mkdir(unusable));
    } else {
        // With no execute bit for anyone, even root cannot run the file, so the case holds
        // whichever user runs the tests.
        QVERIFY(QFile::setPermissions(unusable, QFile::ReadOwner | QFile::WriteOwner));
    }
    const CommandRun::Result result = CommandRun::run(program, arguments, environment());
    QVERIFY(result.finished);
    QCOMPARE(result.exitCode, 1);
    QCOMPARE(QString::fromLocal8Bit(result.err), expected.arg(unusable));
}

void TestCommandLine::commandsWithoutABoardLoadNoGuiLibrary_data()
{
    QTest::addColumn<QStringList>("arguments");
    QTest::addColumn<int>("exitCode");

    QTest::newRow("--list") << QStringList{"--list"} << 0;
    QTest::newRow("--list --format json") << QStringList{"--list", "--format", "json"} << 0;
    QTest::newRow("--report") << QStringList{"--report"} << 0;
    QTest::newRow("--report --format svg") << QStringList{"--report", "--format", "svg"} << 0;
    QTest::newRow("--help") << QStringList{"--help"} << 0;
    QTest::newRow("-v") << QStringList{"-v"} << 0;
    // The last two rows end in an error, so the paths that only print a message are held to the
    // same rule as those that do their work.
    QTest::newRow("--start, not done") << QStringList{"--start", "Report"} << 1;
    QTest::newRow("an unknown option") << QStringList{"--lst"} << 2;
}

// The libraries the dynamic linker loads, in the front end and in what it execs in the
// same process: QtCore for the command, no GUI library.
void TestCommandLine::commandsWithoutABoardLoadNoGuiLibrary()
{
    QFETCH(QStringList, arguments);
    QFETCH(int, exitCode);
    QVERIFY(saveBoard(m_dir->path(), QStringLiteral("Report"), QStringLiteral("n")));
    const QTemporaryDir logs;
    QVERIFY(logs.isValid());
    QProcessEnvironment environment = this->environment();
    // With these two variables the dynamic linker of glibc logs its library searches to files
    // whose names begin with "ld" and end in a process number. All the files are joined below, as
    // a run may leave more than one.
    environment.insert(QStringLiteral("LD_DEBUG"), QStringLiteral("libs"));
    environment.insert(QStringLiteral("LD_DEBUG_OUTPUT"), logs.filePath(QStringLiteral("ld")));
    const CommandRun::Result result = CommandRun::run(m_program, arguments, environment);
    QVERIFY(result.finished);
    QCOMPARE(result.exitCode, exitCode);
    QByteArray loaded;
    for (const QString& log : entries(logs.path()))
        loaded += readFile(logs.filePath(log));
    // This check gives the next one its worth: with an empty log, no GUI library would be found
    // either, and the test would pass without having seen anything.
    QVERIFY2(loaded.contains("libQt6Core.so"), loaded.left(2000).constData());
    for (const char* library : {"libQt6Gui", "libQt6Widgets", "libQt6DBus", "libxcb.so"})
        QVERIFY2(!loaded.contains(library), library);
}

void TestCommandLine::frontEndKnowsWhichCommandsTakeAValue_data()
{
    QTest::addColumn<QString>("name");
    for (const CommandNames::CommandName& command : CommandNames::commands())
        QTest::addRow("--%s", command.name.data()) << QString(command.name);
    // Options that are not commands. "help" is among them as one that takes no value, so the front
    // end must not skip what follows it.
    for (const char* option : {"data-dir", "format", "slot", "from", "to", "by", "help"})
        QTest::addRow("--%s", option) << QString::fromLatin1(option);
}

// The front end reads the command line only as far as finding --data-dir; it must skip the
// values the real parser takes: here the parser says whether it takes the "--data-dir"
// after an option as that option's value.
void TestCommandLine::frontEndKnowsWhichCommandsTakeAValue()
{
    QFETCH(QString, name);
    // "--data-dir" is last and has no value of its own. An option that takes a value swallows it
    // and the parser has nothing to miss; after one that takes none, such as --save, it is read as
    // an option and its missing value is reported.
    const CommandLine line(
        {QStringLiteral("tallywick"), QStringLiteral("--") + name, QStringLiteral("--data-dir")});
    const bool parserTakesValue =
        !line.errorText().contains(QLatin1String("Missing value after '--data-dir'"));
    // If the two disagreed, the front end could take a title for an option, or miss the real
    // --data-dir, and look for the board in another directory than the command does.
    QCOMPARE(ProgramRules::takesValue(name.toStdString()), parserTakesValue);
}

void TestCommandLine::frontEndKnowsWhichCommandsStartABoard_data()
{
    QTest::addColumn<QStringList>("arguments");
    for (const CommandNames::CommandName& command : CommandNames::commands()) {
        QStringList arguments{QStringLiteral("tallywick"), CommandNames::option(command.command)};
        // A command that needs a value gets a valid one, because without it the parser would
        // report an error and its action would say nothing about the command.
        if (command.target == ControlRequest::Target::TitleOrSlot)
            arguments << QStringLiteral("Report");
        else if (command.target == ControlRequest::Target::AwayAnswer)
            arguments << CommandNames::name(AwayTracker::Answer::Keep);
        QTest::addRow("--%s", command.name.data()) << arguments;
    }
}

// The front end leaves a command line that starts a board to the window program, any other
// to the command program: it must know the commands the real parser runs a board for.
void TestCommandLine::frontEndKnowsWhichCommandsStartABoard()
{
    QFETCH(QStringList, arguments);
    const CommandLine line(arguments);
    // mid(2) takes off the two dashes: "--show" is asked about as "show".
    QCOMPARE(ProgramRules::commandStartsBoard(arguments.at(1).mid(2).toStdString()),
             line.action() == CommandLine::Action::RunBoard);
}

void TestCommandLine::commandsNeedARunningBoard_data()
{
    QTest::addColumn<QStringList>("arguments");
    QTest::addColumn<bool>("staleSocket");

    const QList<QStringList> commands{{"--start", "Report"},
                                      {"--stop", "Report"},
                                      {"--stop-all"},
                                      {"--save"},
                                      {"--show"},
                                      {"--hide"},
                                      {"--quit"}};
    for (const QStringList& command : commands) {
        QTest::addRow("%s", qPrintable(command.constFirst())) << command << false;
        // The same command must end the same way whether there is no socket at all or one that
        // refuses the connection.
        QTest::addRow("%s beside a socket left behind", qPrintable(command.constFirst()))
            << command << true;
    }
}

void TestCommandLine::commandsNeedARunningBoard()
{
    QFETCH(QStringList, arguments);
    QFETCH(bool, staleSocket);
    if (staleSocket) {
        // Bound and closed: the file stays, nobody listens.
        const FakePeer gone(m_dir->filePath(SocketName), FakePeer::Silent);
        QVERIFY(gone.isListening());
    }
    // The timer named by --start and --stop is really in the file, so the refusal comes from the
    // missing board and not from an unknown title.
    QVERIFY(saveBoard(m_dir->path(), QStringLiteral("Report"), QStringLiteral("n")));
    const QByteArray saved = readFile(m_dir->filePath(QStringLiteral("Tallywick.txt")));
    // Listed after the stale socket was made, so the comparison at the end also demands that the
    // command leaves that socket where it is.
    const QStringList before = entries(m_dir->path());

    const CommandRun::Result result = CommandRun::run(m_program, arguments, environment());
    QVERIFY(result.finished);
    QCOMPARE(result.exitCode, 1);
    QCOMPARE(result.err.count('\n'), 1);
    QVERIFY2(result.err.contains("not running on " + QFile::encodeName(m_dir->path())),
             result.err.constData());
    QCOMPARE(entries(m_dir->path()), before);
    // The list of names cannot show a file that was rewritten, so the bytes are compared as well.
    QCOMPARE(readFile(m_dir->filePath(QStringLiteral("Tallywick.txt"))), saved);
}

void TestCommandLine::listWithoutBoardReadsTheFiles_data()
{
    QTest::addColumn<QString>("format");

    QTest::newRow("text") << QStringLiteral("text");
    QTest::newRow("csv") << QStringLiteral("csv");
    QTest::newRow("json") << QStringLiteral("json");
}

void TestCommandLine::listWithoutBoardReadsTheFiles()
{
    QFETCH(QString, format);
    // Holds what the formats treat differently: quotes, letters beyond ASCII, a comma and the
    // escape sequence that clears a terminal. The note adds a line break.
    const QString title = QStringLiteral("Café \"quoted\", ü\x1b[2J");
    const QString note = QStringLiteral("line one\nline \"two\"");
    QVERIFY(saveBoard(m_dir->path(), title, note));
    const QStringList before = entries(m_dir->path());

    const CommandRun::Result result = CommandRun::run(
        m_program, {QStringLiteral("--list"), QStringLiteral("--format"), format}, environment());
    QCOMPARE(result.exitCode, 0);
    QVERIFY(result.err.isEmpty());
    const QString out = QString::fromUtf8(result.out);
    if (format == QLatin1String("json")) {
        QJsonParseError error;
        const QJsonDocument document = QJsonDocument::fromJson(result.out, &error);
        QCOMPARE(error.error, QJsonParseError::NoError);
        QCOMPARE(document.array().size(), 1);
        const QJsonObject entry = document.array().at(0).toObject();
        // JSON has to give title and note back unchanged, escape character included, as a program
        // reads them and not a terminal.
        QCOMPARE(entry.value(QStringLiteral("title")).toString(), title);
        QCOMPARE(entry.value(QStringLiteral("note")).toString(), note);
        QCOMPARE(entry.value(QStringLiteral("time")).toString(), QStringLiteral("0:00:01"));
        QCOMPARE(entry.value(QStringLiteral("seconds")), QJsonValue(1));
        QCOMPARE(entry.value(QStringLiteral("counting")), QJsonValue(false));
        QCOMPARE(entry.value(QStringLiteral("status")), QJsonValue(QStringLiteral("Disenabled")));
        // The saved timer has no stop time: null here, and in the CSV output the empty field just
        // before the note.
        QCOMPARE(entry.value(QStringLiteral("stop")), QJsonValue(QJsonValue::Null));
    } else if (format == QLatin1String("csv")) {
        QVERIFY(out.startsWith(
            QLatin1String("slot,title,time,seconds,counting,status,date,start,stop,note\r\n")));
        // The title is quoted because of its comma and quotes, and each quote inside is doubled.
        // The escape character stays as it is, unlike in the text format.
        QVERIFY2(out.contains(QStringLiteral("0,\"Café \"\"quoted\"\", ü\x1b[2J\",0:00:01,1,false,"
                                             "Disenabled,")),
                 qPrintable(out));
        // The line feed inside the note stays in its quoted field, while the record itself ends
        // with CR LF.
        QVERIFY(out.endsWith(QStringLiteral(",,\"line one\nline \"\"two\"\"\"\r\n")));
    } else {
        // For a terminal: a header and one line, and no title can send it a control sequence.
        QCOMPARE(out.count(u'\n'), 2);
        QVERIFY(!out.contains(u'\x1b'));
        // section() drops the header line. The escape character is spelled out as the four
        // characters \x1B, and the note's line break becomes " / ", which keeps each timer on one
        // line.
        QVERIFY2(out.section(u'\n', 1).startsWith(QStringLiteral(
                     "0     Café \"quoted\", ü\\x1B[2J  0:00:01  not counting  Disenabled")),
                 qPrintable(out));
        QVERIFY(out.contains(QStringLiteral("line one / line \"two\"")));
    }
    // Reading takes no lock and writes nothing.
    QCOMPARE(entries(m_dir->path()), before);
}

void TestCommandLine::reportWithoutABoardNeverWaitsOnAFifo_data()
{
    QTest::addColumn<QString>("fifo"); // the file name that is a FIFO
    QTest::newRow("the index, which is rebuilt") << "Tallywick.history.index";
    QTest::newRow("the history, which is refused") << "Tallywick.history.csv";
}

// Nothing writes into a FIFO put where the history or its index belongs: a report neither
// waits for a writer nor reads one.
void TestCommandLine::reportWithoutABoardNeverWaitsOnAFifo()
{
    QFETCH(QString, fifo);
    const QString history = m_dir->filePath(QStringLiteral("Tallywick.history.csv"));
    QVERIFY(TestFiles::write(history, "date,kind,start,stop,seconds,title,slot\n"
                                      "2026-12-21,run,2026-12-21T09:00:00+01:00,"
                                      "2026-12-21T10:00:00+01:00,3600,Report,0\n"));
    const QString fifoPath = m_dir->filePath(fifo);
    // The result is not checked, because the index does not exist yet; only the history was
    // written above.
    QFile::remove(fifoPath);
    QCOMPARE(::mkfifo(QFile::encodeName(fifoPath).constData(), 0600), 0);
    const CommandRun::Result result = CommandRun::run(
        m_program, {"--report", "--from", "2026-12-21", "--to", "2026-12-21"}, environment());
    // Opening a FIFO to read normally blocks until a writer comes, and none ever does here, so a
    // program that simply opened it would run into the time limit of CommandRun.
    QVERIFY2(result.finished, "the report waited on the FIFO");
    if (fifoPath == history) {
        QCOMPARE(result.exitCode, 1);
        QCOMPARE(result.err.count('\n'), 1);
        QVERIFY2(result.err.startsWith("tallywick: ") &&
                     result.err.contains(QFile::encodeName(history) + ": It is not a regular file"),
                 result.err.constData());
    } else {
        // The history itself is intact in this case, so the report must still succeed and show its
        // one run.
        QCOMPARE(result.exitCode, 0);
        QVERIFY2(result.out.contains("Report"), result.out.constData());
    }
}

void TestCommandLine::brokenPeerGivesAClearError_data()
{
    QTest::addColumn<int>("behaviour");
    QTest::addColumn<QString>("message");

    QTest::newRow("accepts and never answers") << int(FakePeer::Silent) << "no answer";
    QTest::newRow("hangs up") << int(FakePeer::HangsUp) << "without an answer";
    QTest::newRow("answers garbage") << int(FakePeer::AnswersGarbage) << "not understood";
    QTest::newRow("answer cut short")
        << int(FakePeer::AnswersWithoutLineEnd) << "without an answer";
    QTest::newRow("answer of a terabyte, streamed")
        << int(FakePeer::AnswersEndlessly) << "larger than 512 MiB";
    // Bytes keep coming, so a limit on the silence between two of them would never be reached;
    // only a limit on the whole answer ends this one.
    QTest::newRow("answer a byte a second")
        << int(FakePeer::AnswersByTheByte) << "did not come whole within 15 s";
    // A size beyond 2^53 is no size at all.
    QTest::newRow("answer sizes beyond any number")
        << int(FakePeer::AnswersBeyondAnyNumber) << "not understood";
    QTest::newRow("answer with a field too many")
        << int(FakePeer::AnswersWithAFieldTooMany) << "not understood";
}

// Whatever listens on the socket, a command ends in bounded time and memory with one line
// saying what went wrong, whichever of the two clients sends it: the front end, or the window
// program for a command line the front end leaves to it.
void TestCommandLine::brokenPeerGivesAClearError()
{
    QFETCH(int, behaviour);
    QFETCH(QString, message);
    const FakePeer peer(m_dir->filePath(SocketName), FakePeer::Behaviour(behaviour));
    QVERIFY(peer.isListening());
    // The line must begin with the program's name and contain the row's message, which goes into
    // the pattern as it stands and so must hold no special characters.
    const QRegularExpression said(QStringLiteral("^tallywick: .*(%1)").arg(message));
    for (const QStringList& command :
         {QStringList{"--save"}, QStringList{"--list"}, QStringList{"--start", "--data-dir"}}) {
        // The limit of 60 seconds leaves room for the 15 the program itself may wait for a slow
        // answer, so running into it means the program's own limit did not work.
        const CommandRun::Result result = CommandRun::run(m_program, command, environment(), 60000);
        QVERIFY2(result.finished, "the command waited for ever");
        QCOMPARE(result.exitCode, 1);
        QCOMPARE(result.err.count('\n'), 1);
        QVERIFY2(said.match(QString::fromUtf8(result.err)).hasMatch(), result.err.constData());
        QVERIFY(result.err.contains(QFile::encodeName(m_dir->filePath(SocketName))));
        QVERIFY(result.out.isEmpty());
    }
}

// A later start whose lock holder is alive but does not answer says so; it never claims
// that a window is being shown.
void TestCommandLine::startWhoseHolderDoesNotAnswerSaysSo()
{
    // The lock is held by this test process, which is alive, so the start cannot take it for one
    // left by a program that has ended. It has to turn to the socket instead, where the silent
    // peer lets it connect and never answers.
    QLockFile lock(m_dir->filePath(LockName));
    QVERIFY(lock.tryLock(0));
    const FakePeer peer(m_dir->filePath(SocketName), FakePeer::Silent);
    QVERIFY(peer.isListening());
    // No arguments make this a plain start, which would open a window if it got the lock; hence
    // the offscreen platform.
    const CommandRun::Result result = CommandRun::run(m_program, {}, offscreenEnvironment());
    QVERIFY(result.finished);
    QCOMPARE(result.exitCode, 1);
    const QString err = QString::fromLocal8Bit(result.err);
    QCOMPARE(err.count(u'\n'), 1);
    QVERIFY2(err.contains(QLatin1String("no answer")), qPrintable(err));
    QVERIFY(err.contains(m_dir->filePath(SocketName)));
    QVERIFY(!err.contains(QLatin1String("showing its window")));
}

// Makes a QCoreApplication only, so the test program needs no display either.
QTEST_GUILESS_MAIN(TestCommandLine)
#include "test_command_line.moc"
