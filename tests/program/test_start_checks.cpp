// SPDX-License-Identifier: GPL-3.0-or-later
// SPDX-FileCopyrightText: 2026 The Tallywick developers

#include "CommandRun.h"
#include "Waits.h"

#include <QDeadlineTimer>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <QTest>

#include <memory>

#include <sys/stat.h>
#include <unistd.h>

namespace {

// Both names start with a dot, so a directory listing shows them only when it asks for hidden
// entries.
const QString LockName = QStringLiteral(".Tallywick.lock");
const QString SocketName = QStringLiteral(".Tallywick.socket");

QByteArray readFile(const QString& path)
{
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

// False also when only part was written. The file is closed on return, so a program started next
// reads the whole content.
bool writeFile(const QString& path, const QByteArray& content)
{
    QFile file(path);
    return file.open(QIODevice::WriteOnly) && file.write(content) == content.size();
}

// An X display number nothing listens on.
QString unusedDisplay()
{
    // A display's socket file is taken as the sign that its number is in use: with X4242 there and
    // X4243 not, the result is ":4243".
    for (int n = 4242;; ++n) {
        if (!QFileInfo::exists(QStringLiteral("/tmp/.X11-unix/X%1").arg(n)))
            return QStringLiteral(":%1").arg(n);
    }
}

} // namespace

// What a plain start checks before it takes the lock: that there is a display to show the
// window on, and whose lock is already there.
class TestStartChecks : public QObject
{
    Q_OBJECT

private slots:
    void init();
    void cleanup();
    void noDisplayIsSaidInOneLine_data();
    void noDisplayIsSaidInOneLine();
    void unusableDirectoryBesideADisplayThatCannotBeOpened();
    void lockThatNamesNoOwnerIsTakenOver_data();
    void lockThatNamesNoOwnerIsTakenOver();
    void lockOfAnotherHostIsLeftAlone();

private:
    QProcessEnvironment environment(const QString& home) const;
    bool runsABoard(const QString& program, const QStringList& wrapper,
                    const QProcessEnvironment& environment, qint64* pid);

    // A pointer, so that cleanup() can delete the directory and init() can make another under a
    // new name.
    std::unique_ptr<QTemporaryDir> m_dir;
    QString m_program;
    QList<QProcess*> m_boards;
};

void TestStartChecks::init()
{
    m_dir = std::make_unique<QTemporaryDir>();
    QVERIFY(m_dir->isValid());
    // Others may enter it, to run the program as another user.
    QVERIFY(::chmod(QFile::encodeName(m_dir->path()).constData(), 0755) == 0);
    m_program = m_dir->filePath(QStringLiteral("tallywick"));
    QVERIFY(ProgramProcess::copyProgram(QStringLiteral(TALLYWICK_EXECUTABLE), m_program));
}

void TestStartChecks::cleanup()
{
    // The boards go first, so that none is still using the directory when it is removed.
    ProgramProcess::killAll(m_boards);
    m_dir.reset();
}

// The tester's own session type and runtime directory must not reach the program, or its choice of
// display would depend on where the tests run. Rows that need these variables put them back.
QProcessEnvironment TestStartChecks::environment(const QString& home) const
{
    QProcessEnvironment environment = CommandRun::environment(home, false);
    environment.remove(QStringLiteral("XDG_SESSION_TYPE"));
    environment.remove(QStringLiteral("XDG_RUNTIME_DIR"));
    return environment;
}

void TestStartChecks::noDisplayIsSaidInOneLine_data()
{
    QTest::addColumn<QStringList>("variables");
    QTest::addColumn<QStringList>("arguments");
    // Text the error line must contain, so that the user learns which display was tried or which
    // variables are missing.
    QTest::addColumn<QString>("named");

    QTest::newRow("neither DISPLAY nor WAYLAND_DISPLAY")
        << QStringList{} << QStringList{} << QStringLiteral("neither DISPLAY nor WAYLAND_DISPLAY");
    const QString display = unusedDisplay();
    QTest::newRow("an X display nothing listens on")
        << QStringList{QStringLiteral("DISPLAY=") + display} << QStringList{} << display;
    QTest::newRow("-display names one nothing listens on")
        << QStringList{} << QStringList{QStringLiteral("-display"), display} << display;
    // %runtime% stands in for a path not known yet: the rows are built before init() makes the
    // directory of any of them.
    QTest::newRow("a Wayland session whose compositor is gone")
        << QStringList{QStringLiteral("XDG_SESSION_TYPE=wayland"),
                       QStringLiteral("WAYLAND_DISPLAY=gone-compositor"),
                       QStringLiteral("XDG_RUNTIME_DIR=%runtime%")}
        << QStringList{} << QStringLiteral("gone-compositor");
    // The platform is asked for but WAYLAND_DISPLAY stays unset, so the message has no compositor
    // to name and gives the two variables instead.
    QTest::newRow("QT_QPA_PLATFORM=wayland with no compositor")
        << QStringList{QStringLiteral("QT_QPA_PLATFORM=wayland"),
                       QStringLiteral("XDG_RUNTIME_DIR=%runtime%")}
        << QStringList{} << QStringLiteral("neither DISPLAY nor WAYLAND_DISPLAY");
}

// Said at once, in one line of the program's own, and nothing is left in the directory:
// no lock, no socket.
void TestStartChecks::noDisplayIsSaidInOneLine()
{
    QFETCH(QStringList, variables);
    QFETCH(QStringList, arguments);
    QFETCH(QString, named);
    const QString home = m_dir->filePath(QStringLiteral("home"));
    const QString runtime = m_dir->filePath(QStringLiteral("runtime"));
    const QString data = m_dir->filePath(QStringLiteral("data"));
    QVERIFY(QDir().mkpath(runtime) && QDir().mkpath(data));
    // Qt warns about a runtime directory that others can enter, and such a warning would be a
    // second line in the error output.
    QVERIFY(::chmod(QFile::encodeName(runtime).constData(), 0700) == 0);
    QProcessEnvironment env = environment(home);
    // Splits at the first equals sign only, so a value may hold more of them:
    // "XDG_RUNTIME_DIR=%runtime%" becomes that name with the path of the runtime directory made
    // above.
    for (const QString& variable : std::as_const(variables))
        env.insert(variable.section(u'=', 0, 0),
                   variable.section(u'=', 1).replace(QLatin1String("%runtime%"), runtime));

    QElapsedTimer clock;
    clock.start();
    // The data directory is kept apart from the program's own, which holds the executable and
    // could never be found empty.
    const CommandRun::Result result = CommandRun::run(
        m_program, arguments + QStringList{QStringLiteral("--data-dir"), data}, env);
    const qint64 elapsed = clock.elapsed();
    QVERIFY(result.finished);
    QCOMPARE(result.exitCode, 1);
    // The limit includes starting the process; a program that waited or retried for a display
    // would overrun it.
    QVERIFY2(elapsed < 1000, qPrintable(QStringLiteral("took %1 ms").arg(elapsed)));
    const QString err = QString::fromLocal8Bit(result.err);
    // One newline, and that at the end, means exactly one line: a warning from Qt beside the
    // program's message fails here.
    QCOMPARE(err.count(u'\n'), 1);
    QVERIFY2(err.endsWith(u'\n'), qPrintable(err));
    QVERIFY2(err.contains(QLatin1String("no display to show its window on")), qPrintable(err));
    QVERIFY2(err.contains(QLatin1String("command-line commands")), qPrintable(err));
    QVERIFY2(err.contains(named), qPrintable(err));
    // Hidden is needed for the dot names, and System because QDir counts sockets as system files;
    // without them a leftover would go unseen.
    QCOMPARE(
        QDir(data).entryList(QDir::AllEntries | QDir::Hidden | QDir::System | QDir::NoDotAndDotDot),
        QStringList());
}

// The directory's reason is said, and no message box is tried on a display that is not
// there (a QApplication would abort with Qt's own text).
void TestStartChecks::unusableDirectoryBesideADisplayThatCannotBeOpened()
{
    // A path below a regular file cannot be created by anyone, root included, whereas missing
    // permissions would not stop root.
    const QString blocker = m_dir->filePath(QStringLiteral("a-file"));
    QVERIFY(writeFile(blocker, "not a directory"));
    QProcessEnvironment env = environment(m_dir->filePath(QStringLiteral("home")));
    env.insert(QStringLiteral("DISPLAY"), unusedDisplay());
    const CommandRun::Result result = CommandRun::run(
        m_program, {QStringLiteral("--data-dir"), blocker + QStringLiteral("/data")}, env);
    QVERIFY(result.finished);
    QCOMPARE(result.exitCode, 1);
    const QString err = QString::fromLocal8Bit(result.err);
    QCOMPARE(err.count(u'\n'), 1);
    QVERIFY2(err.contains(QLatin1String("data directory")), qPrintable(err));
}

// Starts the program (through the wrapper, when there is one) as a board and waits until
// it answers.
bool TestStartChecks::runsABoard(const QString& program, const QStringList& wrapper,
                                 const QProcessEnvironment& environment, qint64* pid)
{
    auto* board = new QProcess;
    m_boards << board;
    board->setProcessEnvironment(environment);
    board->start(program, wrapper);
    if (!board->waitForStarted(Waits::OutcomeMs))
        return false;
    QDeadlineTimer deadline(Waits::OutcomeMs);
    while (!deadline.hasExpired() && board->state() == QProcess::Running) {
        if (CommandRun::run(program, wrapper + QStringList{QStringLiteral("--show")}, environment)
                .exitCode == 0) {
            *pid = board->processId();
            return true;
        }
        QTest::qWait(50);
    }
    return false;
}

void TestStartChecks::lockThatNamesNoOwnerIsTakenOver_data()
{
    QTest::addColumn<QByteArray>("content");
    QTest::addColumn<bool>("unreadable");

    QTest::newRow("empty: a crash while it was written") << QByteArray() << false;
    QTest::newRow("no process id in it") << QByteArray("tallywick\n\n") << false;
    // The content does name a process, so it is the file's mode alone that keeps the program from
    // learning the owner.
    QTest::newRow("unreadable for the user running it")
        << QByteArray("123\ntallywick\nsomehost\n") << true;
}

// Such a lock names nobody who could still hold it: the board starts, takes the lock over
// and gives it up at its end.
void TestStartChecks::lockThatNamesNoOwnerIsTakenOver()
{
    QFETCH(QByteArray, content);
    QFETCH(bool, unreadable);
    // Root reads every file: the user who cannot read it is another one.
    QString runner = m_program;
    QStringList wrapper;
    if (unreadable) {
        runner = QStandardPaths::findExecutable(QStringLiteral("setpriv"));
        if (runner.isEmpty())
            QSKIP("needs setpriv");
        // Changes user and group and drops the supplementary groups, then runs the program in
        // place of itself, so the process id that QProcess knows is the board's.
        wrapper = QStringList{"--reuid=65534", "--regid=65534", "--clear-groups", m_program};
    }
    // The program's own directory is its data directory; nobody may write there.
    QVERIFY(::chown(QFile::encodeName(m_dir->path()).constData(), 65534, 65534) == 0);
    // The order matters: the file is written first, then given away, and loses its mode bits last.
    // Giving files to another user takes root's rights, in every row. Owning the directory is what
    // lets the other user replace a lock it cannot read.
    const QString lock = m_dir->filePath(LockName);
    QVERIFY(writeFile(lock, content));
    QVERIFY(::chown(QFile::encodeName(lock).constData(), 65534, 65534) == 0);
    if (unreadable)
        QVERIFY(::chmod(QFile::encodeName(lock).constData(), 0) == 0);
    QProcessEnvironment env = environment(m_dir->path());
    // The offscreen platform needs no display, so these boards get past the display check on any
    // machine.
    env.insert(QStringLiteral("QT_QPA_PLATFORM"), QStringLiteral("offscreen"));

    qint64 pid = 0;
    QVERIFY2(runsABoard(runner, wrapper, env, &pid), "the board did not start");
    // The newline keeps a shorter id from matching a longer one, as 12 would match the start of
    // 123.
    QVERIFY(readFile(lock).startsWith(QByteArray::number(pid) + '\n'));
    QVERIFY(QFileInfo::exists(m_dir->filePath(SocketName)));
    QCOMPARE(CommandRun::run(runner, wrapper + QStringList{"--quit"}, env).exitCode, 0);
    // The files are looked for only after the process has ended, since --quit may return while the
    // board is still cleaning up.
    QVERIFY(m_boards.constFirst()->waitForFinished(10000));
    QVERIFY(!QFileInfo::exists(lock));
    QVERIFY(!QFileInfo::exists(m_dir->filePath(SocketName)));
}

// A board on another machine that shares the directory cannot be seen from here: its lock
// is named and kept, and no board starts beside it.
void TestStartChecks::lockOfAnotherHostIsLeftAlone()
{
    const QString lock = m_dir->filePath(LockName);
    // The refusal quotes two of these lines: the first as the process id, 4711, and the third as
    // the host.
    const QByteArray content("4711\ntallywick\nfar-away-host\n0123456789abcdef0123456789abcdef\n"
                             "8a48c7cf-0000-0000-0000-000000000000\n");
    QVERIFY(writeFile(lock, content));
    QProcessEnvironment env = environment(m_dir->path());
    env.insert(QStringLiteral("QT_QPA_PLATFORM"), QStringLiteral("offscreen"));
    // No --data-dir here, so the program uses its own directory, where the lock was just written.
    const CommandRun::Result result = CommandRun::run(m_program, {}, env);
    QVERIFY(result.finished);
    QCOMPARE(result.exitCode, 1);
    const QString err = QString::fromLocal8Bit(result.err);
    QVERIFY2(err.contains(QLatin1String("runs on far-away-host, process 4711")), qPrintable(err));
    QCOMPARE(err.count(u'\n'), 1);
    // Compared byte for byte: the refused start must not even rewrite the lock.
    QCOMPARE(readFile(lock), content);
    QVERIFY(!QFileInfo::exists(m_dir->filePath(SocketName)));
    QVERIFY(!QFileInfo::exists(m_dir->filePath(QStringLiteral("Tallywick.txt"))));
}

QTEST_GUILESS_MAIN(TestStartChecks)
#include "test_start_checks.moc"
