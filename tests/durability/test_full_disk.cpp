// SPDX-License-Identifier: GPL-3.0-or-later
// SPDX-FileCopyrightText: 2026 The Tallywick developers

// Saving where the disk cannot take it: a full filesystem, a read-only one, and a directory
// path under a regular file. A failed save must say so, leave the old files byte for byte
// as they were, and leave no temporary file behind. The first two need a small tmpfs, so
// they run only where this process may mount one (root in CI).

#include "board/TimerBoard.h"
#include "storage/NoteStore.h"
#include "storage/RecoveryFile.h"
#include "storage/SettingsStore.h"
#include "storage/TimersFile.h"
#include "windows/MainWindow.h"

#include "MainWindowFixture.h"
#include "MessageBoxAnswerer.h"

#include <QDir>
#include <QFile>
#include <QProcess>
#include <QPushButton>
#include <QSettings>
#include <QTemporaryDir>
#include <QTest>

#include <map>
#include <memory>

#include <cerrno>
#include <fcntl.h>
#include <sys/statvfs.h>
#include <unistd.h>

namespace {

const QString SettingsName = QStringLiteral("Tallywick.conf");
const QString FillerName = QStringLiteral("filler");
// writeOldFiles puts a note in OldNoteSlot and none in NewNoteSlot, so a write to the first
// replaces a file and a write to the second has to create one.
constexpr int OldNoteSlot = 2;
constexpr int NewNoteSlot = 5;

// The saves that the tests try, turned into real ones by attempt(). SameBoard and ShorterNote need
// no more bytes than the old file has, yet they are expected to fail on a full disk like the
// others.
enum class Save
{
    LargerBoard,
    SameBoard,
    LongerNote,
    ShorterNote,
    NoteInNewSlot,
    Settings
};

// The result depends only on the arguments, so two calls with the same ones give the same board.
// The padding sets the size: with titleLength 800 the title of timer 0 is 808 characters, 8 for
// "timer 0 " and 800 for the padding.
void fillBoard(TimerBoard& board, int timers, int titleLength)
{
    for (int i = 0; i < timers; ++i) {
        TimerSlot s;
        s.title = QStringLiteral("timer %1 ").arg(i) + QString(titleLength, u't');
        s.hours = QStringLiteral("01");
        s.minutes = QStringLiteral("05");
        s.seconds = QString::number(i);
        s.date = QStringLiteral("14 Mar 2011");
        s.startTime = QStringLiteral("09:00:00");
        s.stopTime = QStringLiteral("10:05:30");
        board.loadSlot(i, s);
    }
}

// Ten lines come to 190 characters, one line to 19, and 2000 lines to 42890, a large part of a 64k
// disk.
QString noteText(int lines)
{
    QString text;
    for (int i = 0; i < lines; ++i)
        text += QStringLiteral("line %1 of the note\n").arg(i);
    return text;
}

// The files of a directory and their bytes; a file that cannot be read has no entry.
std::map<QString, QByteArray> snapshot(const QString& directory)
{
    std::map<QString, QByteArray> files;
    // Hidden entries are listed too, so a temporary file left behind under a dot name shows up as
    // an extra name.
    const QStringList names = QDir(directory).entryList(QDir::AllEntries | QDir::Hidden |
                                                        QDir::System | QDir::NoDotAndDotDot);
    for (const QString& name : names) {
        QFile file(QDir(directory).filePath(name));
        // An entry that cannot be opened, such as a subdirectory, keeps its name with "?" for its
        // bytes, so it still counts when names are compared.
        files[name] = file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray("?");
    }
    return files;
}

// The map is sorted by name, so two of these lists are equal exactly when the directories hold the
// same names.
QStringList names(const std::map<QString, QByteArray>& files)
{
    QStringList result;
    for (const auto& entry : files)
        result << entry.first;
    return result;
}

struct Outcome
{
    bool saved = false;
    QString errorString;
};

// Builds its board and store anew on each call, so nothing carries over from a failed try when the
// tests repeat the same save after the disk has been put right.
Outcome attempt(Save what, const QString& directory)
{
    Outcome outcome;
    if (what == Save::LargerBoard || what == Save::SameBoard) {
        TimerBoard board;
        // The smaller board is built with the same arguments as in writeOldFiles, so it matches
        // the one already on disk.
        if (what == Save::LargerBoard)
            fillBoard(board, TimerBoard::SlotCount, 800);
        else
            fillBoard(board, 3, 10);
        TimersFile file(directory);
        outcome.saved = file.save(board);
        outcome.errorString = file.errorString();
    } else if (what == Save::Settings) {
        SettingsStore store(QDir(directory).filePath(SettingsName));
        // The reverse of the values in writeOldFiles, so a write that got through would change the
        // file's bytes.
        outcome.saved = store.save(0, 1);
        outcome.errorString = store.errorString();
    } else {
        const int slot = what == Save::NoteInNewSlot ? NewNoteSlot : OldNoteSlot;
        // The old note has 10 lines: 2000 outgrow it and 1 falls short of it. A note in the new
        // slot gets 10.
        const int lines = what == Save::LongerNote ? 2000 : what == Save::ShorterNote ? 1 : 10;
        NoteStore notes(directory);
        outcome.saved = notes.write(slot, noteText(lines));
        outcome.errorString = notes.errorString();
    }
    return outcome;
}

// A program that cannot be started, takes longer than ten seconds, crashes or exits with another
// code than 0 counts as failed.
bool run(const QString& program, const QStringList& arguments)
{
    QProcess process;
    process.start(program, arguments);
    return process.waitForFinished(10000) && process.exitStatus() == QProcess::NormalExit &&
           process.exitCode() == 0;
}

// Also changes a mounted disk in place, when the options begin with "remount".
bool mountTmpfs(const QString& directory, const QString& options)
{
    return run(QStringLiteral("mount"),
               {QStringLiteral("-t"), QStringLiteral("tmpfs"), QStringLiteral("-o"), options,
                QStringLiteral("tmpfs"), directory});
}

// If the plain unmount is refused, for example because a file is still open there, the lazy one
// detaches the directory at once.
bool unmount(const QString& directory)
{
    return run(QStringLiteral("umount"), {directory}) ||
           run(QStringLiteral("umount"), {QStringLiteral("-l"), directory});
}

// Writes zeros until the filesystem refuses even one byte more; only on a small test
// filesystem, never on a real disk.
bool fillDisk(const QString& directory)
{
    struct statvfs stats = {};
    const QByteArray name = QFile::encodeName(directory);
    // The limit of 1 MiB lets the 64k disk through and refuses a real one, should the directory
    // turn out not to be a mount of its own.
    if (::statvfs(name.constData(), &stats) != 0 || stats.f_blocks * stats.f_frsize > 1024 * 1024)
        return false;
    const QByteArray path = QFile::encodeName(QDir(directory).filePath(FillerName));
    const int fd = ::open(path.constData(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0644);
    if (fd < 0)
        return false;
    static const char zeros[4096] = {};
    int lastError = 0;
    // Halves the chunk from 4096 down to 1, repeating each size until a write falls short or
    // fails. Larger chunks fill the disk quickly and the smaller ones use up what is left of the
    // last block.
    for (size_t chunk = sizeof zeros; chunk > 0; chunk /= 2) {
        while (::write(fd, zeros, chunk) == static_cast<ssize_t>(chunk)) {
        }
        // The value from the last pass is the one that counts: a write of one byte cannot be
        // partly done, so it ended the loop by failing and set errno.
        lastError = errno;
    }
    ::close(fd);
    // Any other error, or blocks still free, means that the disk is not really full and the test
    // would prove nothing.
    return lastError == ENOSPC && ::statvfs(name.constData(), &stats) == 0 && stats.f_bavail == 0;
}

const char* const NoMountMessage =
    "cannot mount a tmpfs here (needs root and permission to mount): only the case of a "
    "directory under a regular file ran";

} // namespace

// Lets the enum be a column of test data. It has to stand at global scope and before addColumn and
// QFETCH use the type.
Q_DECLARE_METATYPE(Save)

class TestFullDisk : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase();
    // Qt Test runs this after every data row, so each row starts on a disk of its own.
    void cleanup();
    void fullDiskKeepsOldFiles_data();
    void fullDiskKeepsOldFiles();
    void readOnlyDiskKeepsOldFiles_data();
    void readOnlyDiskKeepsOldFiles();
    void directoryUnderRegularFile_data();
    void directoryUnderRegularFile();
    void mainWindowReportsFullDisk();

private:
    // Not a slot, so Qt Test does not run it as a test; the same goes for the helpers below.
    static void addSaveRows();
    void mountSmallDisk();
    void writeOldFiles(const QString& directory);
    QString smallDiskWithOldFiles();
    void checkFailedSave(Save what, const QString& directory,
                         const std::map<QString, QByteArray>& before);

    bool m_canMount = false;
    // The directory must outlive the mount on it, so it is released after the unmount.
    std::unique_ptr<QTemporaryDir> m_mountPoint;
    bool m_mounted = false;
};

// Finds out once, by a trial mount, whether the disk tests can run here. The user check comes
// first, so mount is not even tried without root. The trial is unmounted before the probe
// directory is deleted, which would fail on a busy mount point.
void TestFullDisk::initTestCase()
{
    QTemporaryDir probe;
    QVERIFY(probe.isValid());
    m_canMount = ::geteuid() == 0 && mountTmpfs(probe.path(), QStringLiteral("size=64k"));
    if (m_canMount)
        QVERIFY(unmount(probe.path()));
}

void TestFullDisk::cleanup()
{
    // Also after a failed check: nothing stays mounted.
    if (m_mounted)
        QVERIFY2(unmount(m_mountPoint->path()), "could not unmount the test filesystem");
    // Reached when nothing was mounted or the unmount worked; a failed check above returns first
    // and keeps the directory.
    m_mounted = false;
    m_mountPoint.reset();
}

// A failed QVERIFY leaves just this function, so callers have to ask currentTestFailed() before
// they go on. m_mounted is set last, so cleanup() does not try to unmount a disk that was never
// mounted.
void TestFullDisk::mountSmallDisk()
{
    m_mountPoint = std::make_unique<QTemporaryDir>();
    QVERIFY(m_mountPoint->isValid());
    QVERIFY(mountTmpfs(m_mountPoint->path(), QStringLiteral("size=64k")));
    m_mounted = true;
}

// Uses the program's own classes, so the old files have the names and format that the later saves
// will try to replace.
void TestFullDisk::writeOldFiles(const QString& directory)
{
    TimerBoard board;
    fillBoard(board, 3, 10);
    TimersFile timers(directory);
    QVERIFY2(timers.save(board), qPrintable(timers.errorString()));
    NoteStore notes(directory);
    QVERIFY2(notes.write(OldNoteSlot, noteText(10)), qPrintable(notes.errorString()));
    QVERIFY(SettingsStore(QDir(directory).filePath(SettingsName)).save(1, 0));
}

// Mounts the small disk and writes the old files on it; returns its directory.
QString TestFullDisk::smallDiskWithOldFiles()
{
    mountSmallDisk();
    if (QTest::currentTestFailed())
        return {};
    const QString directory = m_mountPoint->path();
    // The directory is returned even if writing the old files failed; callers go by
    // currentTestFailed(), not by the string.
    writeOldFiles(directory);
    return directory;
}

void TestFullDisk::checkFailedSave(Save what, const QString& directory,
                                   const std::map<QString, QByteArray>& before)
{
    const Outcome outcome = attempt(what, directory);
    QVERIFY2(!outcome.saved, "the save reported success");
    QVERIFY2(!outcome.errorString.isEmpty(), "the failed save gave no reason");
    const std::map<QString, QByteArray> after = snapshot(directory);
    // Compared before the bytes: a leftover or missing file is caught here, and after.at() below
    // is sure to find each name.
    QCOMPARE(names(after), names(before));
    for (const auto& [name, bytes] : before)
        QVERIFY2(after.at(name) == bytes, qPrintable(name + QStringLiteral(" changed")));
}

// One table for the three data-driven tests, so each kind of save meets each kind of failure.
void TestFullDisk::addSaveRows()
{
    QTest::addColumn<Save>("what");
    QTest::newRow("timers file of a larger board") << Save::LargerBoard;
    QTest::newRow("timers file of the same board again") << Save::SameBoard;
    QTest::newRow("longer note over an old one") << Save::LongerNote;
    QTest::newRow("shorter note over an old one") << Save::ShorterNote;
    QTest::newRow("note for a slot that had none") << Save::NoteInNewSlot;
    QTest::newRow("settings") << Save::Settings;
}

void TestFullDisk::fullDiskKeepsOldFiles_data()
{
    // Skipping in the data function skips the whole test once instead of once per row.
    if (!m_canMount)
        QSKIP(NoMountMessage);
    addSaveRows();
}

void TestFullDisk::fullDiskKeepsOldFiles()
{
    QFETCH(Save, what);
    const QString directory = smallDiskWithOldFiles();
    if (QTest::currentTestFailed())
        return;
    QVERIFY2(fillDisk(directory), "could not fill the test filesystem");
    // Taken after the disk is filled, so the filler is among the files that must stay the same.
    const std::map<QString, QByteArray> before = snapshot(directory);

    checkFailedSave(what, directory, before);
    if (QTest::currentTestFailed())
        return;

    // With room again the same save works: the failure came from the full disk.
    QVERIFY(QFile::remove(QDir(directory).filePath(FillerName)));
    QVERIFY(attempt(what, directory).saved);
}

void TestFullDisk::readOnlyDiskKeepsOldFiles_data()
{
    if (!m_canMount)
        QSKIP(NoMountMessage);
    addSaveRows();
}

void TestFullDisk::readOnlyDiskKeepsOldFiles()
{
    QFETCH(Save, what);
    const QString directory = smallDiskWithOldFiles();
    if (QTest::currentTestFailed())
        return;
    // Remounting keeps the files and changes only how the disk may be used, so the old files can
    // still be read for the snapshot.
    QVERIFY(mountTmpfs(directory, QStringLiteral("remount,ro")));
    const std::map<QString, QByteArray> before = snapshot(directory);

    checkFailedSave(what, directory, before);
    if (QTest::currentTestFailed())
        return;

    QVERIFY(mountTmpfs(directory, QStringLiteral("remount,rw")));
    // The same save goes through once writing is allowed, so it was the read-only disk that
    // stopped it.
    QVERIFY(attempt(what, directory).saved);
}

void TestFullDisk::directoryUnderRegularFile_data()
{
    // Needs no mount, so there is no skip here and these rows run for every user.
    addSaveRows();
}

void TestFullDisk::directoryUnderRegularFile()
{
    QFETCH(Save, what);
    QTemporaryDir dir;
    QVERIFY(dir.isValid());
    const QString regularFile = dir.filePath(QStringLiteral("plain"));
    QFile file(regularFile);
    QVERIFY(file.open(QIODevice::WriteOnly) && file.write("plain file\n") == 11);
    // Closed before the snapshot, so that the buffered bytes are in the file by then.
    file.close();
    const std::map<QString, QByteArray> before = snapshot(dir.path());

    // No directory can exist below a regular file, and this stops root too, whom permissions would
    // not.
    const Outcome outcome = attempt(what, QDir(regularFile).filePath(QStringLiteral("sub")));
    QVERIFY2(!outcome.saved, "the save reported success");
    QVERIFY2(!outcome.errorString.isEmpty(), "the failed save gave no reason");
    QCOMPARE(snapshot(dir.path()), before);
}

// The main window tells the user, names the file and the reason, and does not close
// unless told to: the time counted since the last save is still only on screen.
void TestFullDisk::mainWindowReportsFullDisk()
{
    if (!m_canMount)
        QSKIP(NoMountMessage);
    const QString directory = smallDiskWithOldFiles();
    if (QTest::currentTestFailed())
        return;

    MainWindowFixture w(directory);
    QVERIFY(w.isValid());
    MainWindow& form = w.start();
    // The three old timers were loaded into slots 0 to 2.
    QCOMPARE(form.board().lastIndex(), 2);
    // Added in memory before the disk is filled: the board now differs from its file and needs
    // more room than the file has.
    form.board().addTimer(QString(2000, u'x'));
    QVERIFY2(fillDisk(directory), "could not fill the test filesystem");
    // The recovery file is rewritten while the board is unsaved; the other files stay.
    const QString recoveryPath = QDir(directory).filePath(QStringLiteral(".Tallywick.recovery"));
    const auto savedFiles = [&directory] {
        std::map<QString, QByteArray> files = snapshot(directory);
        files.erase(QStringLiteral(".Tallywick.recovery"));
        return files;
    };
    const std::map<QString, QByteArray> before = savedFiles();
    const QString timersPath = QDir(directory).filePath(QStringLiteral("Tallywick.txt"));
    // The QVERIFY in here leaves only the lambda; if the button is missing, the test is marked as
    // failed but goes on.
    const auto click = [&form](const char* name) {
        auto* button = form.findChild<QPushButton*>(QLatin1String(name));
        QVERIFY(button);
        button->click();
    };

    {
        // Set up before the click that brings up the box. Each block has an answerer of its own,
        // so the count covers that step alone.
        MessageBoxAnswerer answerer(QMessageBox::Ok);
        click("saveButton");
        answerer.answerOpenBoxes();
        QCOMPARE(answerer.boxes().size(), 1);
        const MessageBoxAnswerer::Box box = answerer.boxes().first();
        QCOMPARE(box.title, QStringLiteral("Tallywick"));
        QVERIFY2(box.text.contains(timersPath), qPrintable(box.text));
        // The system's own text for ENOSPC, so the user sees the real reason and not just that the
        // save failed.
        QVERIFY2(box.text.contains(QStringLiteral("No space left on device")),
                 qPrintable(box.text));
    }
    QCOMPARE(savedFiles(), before);

    {
        MessageBoxAnswerer answerer(QMessageBox::No);
        click("closeButton");
        answerer.answerOpenBoxes();
        QCOMPARE(answerer.boxes().size(), 1);
        // No is the default, so pressing Enter without reading does not throw away the unsaved
        // time.
        QCOMPARE(answerer.boxes().first().defaultButton, QMessageBox::No);
        QVERIFY(answerer.boxes().first().text.contains(timersPath));
    }
    // Answering No calls off the close: the window stays and the day goes on.
    QVERIFY(form.isVisible());
    QVERIFY(!form.day().hasEnded());
    QCOMPARE(savedFiles(), before);

    {
        MessageBoxAnswerer answerer(QMessageBox::Yes);
        click("closeButton");
        answerer.answerOpenBoxes();
        QCOMPARE(answerer.boxes().size(), 1);
    }
    // Answering Yes closes without a save, and the old files still have to be untouched.
    QVERIFY(form.day().hasEnded());
    QCOMPARE(savedFiles(), before);
    // Closed anyway, but not lost: the next start offers the board back.
    QVERIFY(RecoveryFile::read(recoveryPath));
}

// The main window and its message boxes are widgets, so this test needs a full application object.
QTEST_MAIN(TestFullDisk)
#include "test_full_disk.moc"
