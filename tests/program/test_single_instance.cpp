#include <QDeadlineTimer>
#include <QDir>
#include <QFile>
#include <QProcess>
#include <QTemporaryDir>
#include <QTest>

#include <csignal>

// Two real copies of the program in one directory: the second must not run a second
// board, but bring the first one's window back and leave.
class TestSingleInstance : public QObject
{
    Q_OBJECT

private slots:
    void init();
    void cleanup();
    void secondStartShowsTheHiddenWindowAndExits();
    void lockOfACrashedRunIsTakenOver();
    void otherDirectoriesRunSideBySide();

private:
    QString installCopy(const QTemporaryDir& dir);
    QProcess* start(const QString& executable);
    static QString run(const QStringList& command);
    static QString visibleWindow(qint64 pid);

    QTemporaryDir m_home;
    QList<QProcess*> m_processes;
};

void TestSingleInstance::init()
{
    QVERIFY(m_home.isValid());
    QVERIFY2(!qEnvironmentVariableIsEmpty("DISPLAY"), "needs an X display with a tray host");
}

void TestSingleInstance::cleanup()
{
    for (QProcess* process : std::as_const(m_processes)) {
        process->kill();
        process->waitForFinished(5000);
        delete process;
    }
    m_processes.clear();
}

QString TestSingleInstance::installCopy(const QTemporaryDir& dir)
{
    const QString copy = QDir(dir.path()).filePath(QStringLiteral("tallywick"));
    if (!QFile::copy(QStringLiteral(TALLYWICK_EXECUTABLE), copy))
        return {};
    return copy;
}

QProcess* TestSingleInstance::start(const QString& executable)
{
    auto* process = new QProcess;
    QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
    environment.insert(QStringLiteral("HOME"), m_home.path());
    environment.insert(QStringLiteral("XDG_CONFIG_HOME"),
                       m_home.filePath(QStringLiteral("config")));
    environment.remove(QStringLiteral("QT_QPA_PLATFORM"));
    process->setProcessEnvironment(environment);
    process->start(executable, {});
    process->waitForStarted(5000);
    m_processes << process;
    return process;
}

QString TestSingleInstance::run(const QStringList& command)
{
    QProcess process;
    process.start(command.first(), command.mid(1));
    process.waitForFinished(5000);
    return QString::fromLocal8Bit(process.readAllStandardOutput()).trimmed();
}

// The process's main window while it is mapped, else empty. The tray icon's window
// carries the same name, so the main window is told by its size.
QString TestSingleInstance::visibleWindow(qint64 pid)
{
    const QString windows =
        run({QStringLiteral("xdotool"), QStringLiteral("search"), QStringLiteral("--onlyvisible"),
             QStringLiteral("--pid"), QString::number(pid), QStringLiteral("--name"),
             QStringLiteral("^Tallywick$")});
    for (const QString& window : windows.split(u'\n', Qt::SkipEmptyParts)) {
        const QString geometry =
            run({QStringLiteral("xdotool"), QStringLiteral("getwindowgeometry"),
                 QStringLiteral("--shell"), window});
        if (geometry.contains(QStringLiteral("WIDTH=668")) &&
            geometry.contains(QStringLiteral("HEIGHT=444")))
            return window;
    }
    return {};
}

void TestSingleInstance::secondStartShowsTheHiddenWindowAndExits()
{
    QTemporaryDir dir;
    QVERIFY(dir.isValid());
    const QString executable = installCopy(dir);
    QVERIFY(!executable.isEmpty());

    QProcess* first = start(executable);
    QTRY_VERIFY_WITH_TIMEOUT(!visibleWindow(first->processId()).isEmpty(), 10000);
    const QString window = visibleWindow(first->processId());

    // Hide sits at 536,416 in the window, 57 x 25.
    const QString geometry = run({QStringLiteral("xdotool"), QStringLiteral("getwindowgeometry"),
                                  QStringLiteral("--shell"), window});
    QVERIFY(geometry.contains(QStringLiteral("X=")));
    const auto valueOf = [&geometry](const QString& key) {
        for (const QString& line : geometry.split(u'\n')) {
            if (line.startsWith(key + u'='))
                return line.mid(key.size() + 1).toInt();
        }
        return -1;
    };
    // A click that lands while the window is still settling is lost: click until hidden.
    const QStringList clickHide = {QStringLiteral("xdotool"),
                                   QStringLiteral("mousemove"),
                                   QString::number(valueOf(QStringLiteral("X")) + 536 + 28),
                                   QString::number(valueOf(QStringLiteral("Y")) + 416 + 12),
                                   QStringLiteral("click"),
                                   QStringLiteral("1")};
    QDeadlineTimer deadline(10000);
    while (!visibleWindow(first->processId()).isEmpty() && !deadline.hasExpired()) {
        run(clickHide);
        QTest::qWait(200);
    }
    QVERIFY2(visibleWindow(first->processId()).isEmpty(), "Hide did not hide the window");
    QVERIFY(QFile::exists(dir.filePath(QStringLiteral("Tallywick.txt"))));

    QProcess* second = start(executable);
    QVERIFY(second->waitForFinished(10000));
    QCOMPARE(second->exitStatus(), QProcess::NormalExit);
    QCOMPARE(second->exitCode(), 0);
    QVERIFY(second->readAllStandardError().contains("already running"));

    QTRY_VERIFY_WITH_TIMEOUT(!visibleWindow(first->processId()).isEmpty(), 5000);
    QCOMPARE(first->state(), QProcess::Running);
}

void TestSingleInstance::lockOfACrashedRunIsTakenOver()
{
    QTemporaryDir dir;
    QVERIFY(dir.isValid());
    const QString executable = installCopy(dir);
    QVERIFY(!executable.isEmpty());

    QProcess* crashed = start(executable);
    QTRY_VERIFY_WITH_TIMEOUT(!visibleWindow(crashed->processId()).isEmpty(), 10000);
    ::kill(pid_t(crashed->processId()), SIGKILL);
    QVERIFY(crashed->waitForFinished(5000));
    QVERIFY(QFile::exists(dir.filePath(QStringLiteral(".Tallywick.lock"))));

    QProcess* next = start(executable);
    QTRY_VERIFY_WITH_TIMEOUT(!visibleWindow(next->processId()).isEmpty(), 10000);
    QCOMPARE(next->state(), QProcess::Running);
}

void TestSingleInstance::otherDirectoriesRunSideBySide()
{
    QTemporaryDir dirA;
    QTemporaryDir dirB;
    QVERIFY(dirA.isValid() && dirB.isValid());
    const QString a = installCopy(dirA);
    const QString b = installCopy(dirB);
    QVERIFY(!a.isEmpty() && !b.isEmpty());

    QProcess* first = start(a);
    QTRY_VERIFY_WITH_TIMEOUT(!visibleWindow(first->processId()).isEmpty(), 10000);
    QProcess* second = start(b);
    QTRY_VERIFY_WITH_TIMEOUT(!visibleWindow(second->processId()).isEmpty(), 10000);
    QCOMPARE(first->state(), QProcess::Running);
    QCOMPARE(second->state(), QProcess::Running);
}

QTEST_GUILESS_MAIN(TestSingleInstance)
#include "test_single_instance.moc"
