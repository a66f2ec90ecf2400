// SPDX-License-Identifier: GPL-3.0-or-later
// SPDX-FileCopyrightText: 2026 The Tallywick developers

// What every save finds in its way. The replacement keeps the old file's permissions (and
// owner and group where the process may set them); a read-only file, a directory, a FIFO
// or a device is left as it is and the save fails; a link planted where the temporary
// file goes is never followed. Root ignores permission bits, so the read-only cases also
// run as an unprivileged user through the save_once helper.

#include "SaveTargets.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QProcess>
#include <QTemporaryDir>
#include <QTest>

#include <cerrno>
#include <cstring>

#include <fcntl.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/sysmacros.h>
#include <sys/un.h>
#include <unistd.h>

using SaveTargets::Target;

namespace {

// Each row runs in its own temporary folder: the test puts something at or beside the path a save
// will use, runs the save, then inspects the disk with plain system calls, so the verdict does not
// rest on the save's own report. The helpers build that starting state and read it back with
// lstat, which shows a link as a link. SaveTargets turns a Target into a folder set-up, a path, a
// save and a text mark to look for, so one test body serves several kinds of file. A second
// process does the saving where root's rights would hide the result.
constexpr uid_t NobodyId = 65534;

// A missing file, an unreadable one and an empty one all give an empty array, so a comparison
// proves something only when the expected bytes are not empty.
QByteArray readBytes(const QString& path)
{
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

// Opening for writing truncates a file that exists but leaves its mode alone. The flush is part of
// the result because a write error may show only when Qt's buffer goes to the system.
bool writeBytes(const QString& path, const QByteArray& bytes)
{
    QFile file(path);
    return file.open(QIODevice::WriteOnly) && file.write(bytes) == bytes.size() && file.flush();
}

// Uses lstat, so a link reports itself and not what it points to. On failure the mode is 0, which
// matches no S_IS... test, so a missing file fails each type check without a separate error path.
struct stat statOf(const QString& path)
{
    struct stat result = {};
    if (::lstat(QFile::encodeName(path).constData(), &result) != 0)
        result.st_mode = 0;
    return result;
}

// The mask drops the file type and keeps the permission, setuid, setgid and sticky bits: a regular
// file with st_mode 0100640 gives 0640. A missing file gives 0.
mode_t modeOf(const QString& path)
{
    return statOf(path).st_mode & 07777;
}

// chmod is not subject to the umask, so the tests get exactly the bits they ask for, which
// creating a file with a mode would not promise.
bool setMode(const QString& path, mode_t mode)
{
    return ::chmod(QFile::encodeName(path).constData(), mode) == 0;
}

// Modes are compared as text so that a failed QCOMPARE prints them in octal: 0600 becomes "600"
// and is padded to "0600", and 0 becomes "0000".
QString octal(mode_t mode)
{
    return QString::number(mode, 8).rightJustified(4, u'0');
}

// A save that blocks on a FIFO would hang the suite; this ends the run with SIGALRM.
class HangGuard
{
public:
    // A process has a single alarm, so two guards must not overlap: the first to end would cancel
    // the timer of the other. Copies are forbidden for the same reason.
    HangGuard() { ::alarm(20); }
    // Also runs when a failed QVERIFY returns early, so the alarm cannot go off in a later test.
    ~HangGuard() { ::alarm(0); }
    HangGuard(const HangGuard&) = delete;
    HangGuard& operator=(const HangGuard&) = delete;
};

// The kinds of obstacle that make() creates and stillThere() recognises; a new kind needs a case
// in both and a row in the data function.
enum class Thing
{
    Fifo,
    Directory,
    Socket,
    Device,
    LinkToFifo,
};

// Puts a thing that is not a regular file at path; false when this process cannot.
bool make(Thing thing, const QString& path)
{
    const QByteArray name = QFile::encodeName(path);
    switch (thing) {
    case Thing::Fifo:
        return ::mkfifo(name.constData(), 0644) == 0;
    case Thing::Directory:
        // The file inside makes the directory non-empty, so a plain rmdir or a rename over it
        // fails, and stillThere() can tell the same directory from a fresh one.
        return QDir().mkdir(path) && writeBytes(path + QStringLiteral("/inside"), "kept");
    case Thing::Socket: {
        const int fd = ::socket(AF_UNIX, SOCK_STREAM, 0);
        sockaddr_un address = {};
        address.sun_family = AF_UNIX;
        // The name must be shorter than sun_path so that one zero byte of the cleared struct
        // remains as terminator; with the 108 bytes of Linux, 107 are usable. A longer temporary
        // path makes this return false.
        if (fd < 0 || static_cast<size_t>(name.size()) >= sizeof address.sun_path)
            return false;
        std::memcpy(address.sun_path, name.constData(), static_cast<size_t>(name.size()));
        // bind is what creates the socket's node on disk. Closing the descriptor afterwards does
        // not remove that node, so the obstacle stays without a listener.
        const bool bound = ::bind(fd, reinterpret_cast<sockaddr*>(&address), sizeof address) == 0;
        ::close(fd);
        return bound;
    }
    case Thing::Device:
        // The numbers of /dev/zero, made inside the test folder: a broken save must never be
        // able to replace the real device.
        return ::mknod(name.constData(), S_IFCHR | 0666, makedev(1, 5)) == 0;
    // Takes two names: the FIFO sits beside the link as path plus ".fifo", where stillThere()
    // looks for it again.
    case Thing::LinkToFifo: {
        const QString fifo = path + QStringLiteral(".fifo");
        return ::mkfifo(QFile::encodeName(fifo).constData(), 0644) == 0 && QFile::link(fifo, path);
    }
    }
    return false;
}

bool stillThere(Thing thing, const QString& path)
{
    // Since the link is not followed, a save that put a regular file in the link's place is
    // noticed even though the FIFO behind it is untouched.
    const struct stat s = statOf(path);
    switch (thing) {
    case Thing::Fifo:
        return S_ISFIFO(s.st_mode);
    case Thing::Directory:
        return S_ISDIR(s.st_mode) && readBytes(path + QStringLiteral("/inside")) == "kept";
    case Thing::Socket:
        return S_ISSOCK(s.st_mode);
    case Thing::Device:
        return S_ISCHR(s.st_mode);
    case Thing::LinkToFifo:
        // Both halves count: the link must still be a link, and the thing it points to must still
        // be a FIFO.
        return S_ISLNK(s.st_mode) && S_ISFIFO(statOf(path + QStringLiteral(".fifo")).st_mode);
    }
    return false;
}

// What loading sees of a file at path: whether it read anything.
bool loadsAnything(Target target, const QString& directory)
{
    switch (target) {
    case Target::Timers: {
        TimerBoard board;
        // A load that reports failure but has already changed lastIndex from -1 counts as having
        // read something, so a half-filled board does not pass.
        return TimersFile(directory).load(board) || board.lastIndex() != -1;
    }
    case Target::Note:
        return NoteStore(directory).read(SaveTargets::NoteSlot).has_value();
    // No load is attempted for a copy, so the answer is fixed and the tests learn about this
    // target from the save alone.
    case Target::Copy:
        return false;
    case Target::Settings: {
        const SettingsStore::Options options =
            SettingsStore(SaveTargets::path(Target::Settings, directory)).load();
        return options.autoReset || options.askFirst;
    }
    }
    return false;
}

// Hidden and System are needed to list dot files, FIFOs, sockets, devices and broken links, which
// a default listing leaves out. Sorting by name lets two listings be compared directly to show
// that a save left nothing behind.
QStringList entries(const QString& directory)
{
    return QDir(directory).entryList(
        QDir::AllEntries | QDir::Hidden | QDir::System | QDir::NoDotAndDotDot, QDir::Name);
}

// The test folder and everything in it belong to the user save_once runs as.
bool handToTheUser(const QString& directory)
{
    // Without root the files already belong to the user who will run save_once, so there is
    // nothing to hand over.
    if (::geteuid() != 0)
        return true;
    // The temporary folder's parents must let the user through.
    if (::chmod(QFile::encodeName(directory).constData(), 0755) != 0)
        return false;
    // The folder itself comes first in the list because creating, renaming and removing files
    // needs write permission on the folder, not on the files. Call this after all files are made,
    // since one made later by root would still belong to root.
    QStringList paths = {directory};
    for (const QString& name : entries(directory))
        paths << QDir(directory).filePath(name);
    // entries() lists one level only, so the contents of the copy's source folder are added
    // separately when that folder exists.
    const QString source = SaveTargets::copySourceDirectory(directory);
    if (QFileInfo(source).isDir()) {
        for (const QString& name : entries(source))
            paths << QDir(source).filePath(name);
    }
    for (const QString& path : paths) {
        // lchown changes a link itself and never the file it points to, so nothing outside the
        // folder can change owner.
        if (::lchown(QFile::encodeName(path).constData(), NobodyId, NobodyId) != 0)
            return false;
    }
    return true;
}

} // namespace

// Lets the enum be stored in a column of a QTest data table and fetched back with QFETCH; it has
// to stand at global scope, before the first use.
Q_DECLARE_METATYPE(Target)
Q_DECLARE_METATYPE(Thing)

class TestSaveSafety : public QObject
{
    Q_OBJECT

private slots:
    // QTest calls this before each row of each test function, not once per function, and skips the
    // row when it fails.
    void init();

    // QTest calls a slot ending in _data first to fill the table, then runs the slot of the same
    // name once per row. The two names must match.
    void replacementKeepsMode_data();
    void replacementKeepsMode();
    void replacementKeepsOwnerAndGroup_data();
    void replacementKeepsOwnerAndGroup();
    void newFileGetsTheDefaultMode_data();
    void newFileGetsTheDefaultMode();
    void readOnlyFileIsKept_data();
    void readOnlyFileIsKept();
    void readOnlyFileIsKeptForAnUnprivilegedUser_data();
    void readOnlyFileIsKeptForAnUnprivilegedUser();
    void unprivilegedReplacementKeepsMode_data();
    void unprivilegedReplacementKeepsMode();
    void leftoverTemporaryIsNeverFollowed_data();
    void leftoverTemporaryIsNeverFollowed();
    void notARegularFileIsNeverReadOrReplaced_data();
    void notARegularFileIsNeverReadOrReplaced();
    void linkToADeviceReadsNothing_data();
    void linkToADeviceReadsNothing();

private:
    // Fills tables whose only column is "target"; the caller must add that column first.
    static void addTargetRows(const QList<Target>& targets, const char* what);
    QString dir() const { return m_dir->path(); }
    QString pathOf(Target target) const { return SaveTargets::path(target, dir()); }
    // Runs save_once as user 65534 when this is root, else as this user, in a directory of
    // the user's own; returns whether it saved and puts what it said in *said.
    bool saveAsUnprivilegedUser(Target target, QString* said);

    // Holds the folder of the current row. It is null until init() has run, so dir() and pathOf()
    // may be used only from a test body.
    std::unique_ptr<QTemporaryDir> m_dir;
};

void TestSaveSafety::init()
{
    // Assigning the new folder destroys the previous one, and QTemporaryDir deletes its folder
    // with all content, so no row sees the leavings of another.
    m_dir = std::make_unique<QTemporaryDir>();
    QVERIFY(m_dir->isValid());
}

void TestSaveSafety::addTargetRows(const QList<Target>& targets, const char* what)
{
    for (const Target target : targets)
        QTest::addRow("%s %s", qPrintable(SaveTargets::name(target)), what) << target;
}

void TestSaveSafety::replacementKeepsMode_data()
{
    QTest::addColumn<Target>("target");
    QTest::addColumn<int>("mode");
    const QList<Target> all = {Target::Timers, Target::Note, Target::Copy, Target::Settings};
    for (const Target target : all) {
        // These modes differ from what a newly created file would get: under a umask of 022 that
        // is 0644, so a save that ignored the old mode would fail in all four rows. 0664 also
        // shows a mode set without regard to the umask, which would strip the group's write bit.
        for (const int mode : {0600, 0640, 0664, 0604}) {
            QTest::addRow("%s kept at %s", qPrintable(SaveTargets::name(target)),
                          qPrintable(octal(static_cast<mode_t>(mode))))
                << target << mode;
        }
    }
}

void TestSaveSafety::replacementKeepsMode()
{
    QFETCH(Target, target);
    QFETCH(int, mode);
    QVERIFY(SaveTargets::prepare(target, dir()));
    const QString path = pathOf(target);
    QVERIFY(writeBytes(path, "old\r\n"));
    QVERIFY(setMode(path, static_cast<mode_t>(mode)));
    // Has to be taken before the save. A different inode afterwards proves replacement by a new
    // file; Settings is exempt from that check, so a rewrite in place is accepted there.
    const ino_t oldInode = statOf(path).st_ino;

    const SaveTargets::Outcome outcome = SaveTargets::save(target, dir());
    QVERIFY2(outcome.saved, qPrintable(outcome.errorString));
    QVERIFY(readBytes(path).contains(SaveTargets::savedMark(target)));
    QCOMPARE(octal(modeOf(path)), octal(static_cast<mode_t>(mode)));
    // A new file took the old one's place (a hard link to the old one keeps the old text).
    if (target != Target::Settings)
        QVERIFY(statOf(path).st_ino != oldInode);
}

void TestSaveSafety::replacementKeepsOwnerAndGroup_data()
{
    QTest::addColumn<Target>("target");
    addTargetRows({Target::Timers, Target::Note, Target::Copy}, "keeps owner and group");
}

void TestSaveSafety::replacementKeepsOwnerAndGroup()
{
    // Giving a file to a foreign owner needs privilege, so without root the starting state could
    // not be built at all.
    if (::geteuid() != 0)
        QSKIP("only root may give a file to another owner");
    QFETCH(Target, target);
    QVERIFY(SaveTargets::prepare(target, dir()));
    const QString path = pathOf(target);
    QVERIFY(writeBytes(path, "old\r\n"));
    // Plain numbers, so no such accounts need exist. They differ from each other and from root's
    // 0, so swapped ids, or a new file left with root's ids, would show up.
    QVERIFY(::chown(QFile::encodeName(path).constData(), 1234, 5678) == 0);
    QVERIFY(setMode(path, 0640));

    const SaveTargets::Outcome outcome = SaveTargets::save(target, dir());
    QVERIFY2(outcome.saved, qPrintable(outcome.errorString));
    const struct stat after = statOf(path);
    QCOMPARE(after.st_uid, uid_t(1234));
    QCOMPARE(after.st_gid, gid_t(5678));
    QCOMPARE(octal(after.st_mode & 07777), octal(0640));
}

void TestSaveSafety::newFileGetsTheDefaultMode_data()
{
    QTest::addColumn<Target>("target");
    addTargetRows({Target::Timers, Target::Note, Target::Copy}, "made new");
}

void TestSaveSafety::newFileGetsTheDefaultMode()
{
    QFETCH(Target, target);
    QVERIFY(SaveTargets::prepare(target, dir()));
    // The umask makes the expected mode exact: 0666 without the bits of 027 is 0640. It applies to
    // the whole process and is restored before the first check, because a failing QVERIFY2 returns
    // at once and would leave it set for later tests.
    const mode_t old = ::umask(027);
    const SaveTargets::Outcome outcome = SaveTargets::save(target, dir());
    ::umask(old);
    QVERIFY2(outcome.saved, qPrintable(outcome.errorString));
    QCOMPARE(octal(modeOf(pathOf(target))), octal(0640));
}

void TestSaveSafety::readOnlyFileIsKept_data()
{
    QTest::addColumn<Target>("target");
    QTest::addColumn<int>("mode");
    for (const Target target : {Target::Timers, Target::Note, Target::Copy, Target::Settings}) {
        // None of the three has a write bit. 0444 can still be read by all, 0400 by the owner
        // only, and 0000 by nobody without privilege, so refusal cannot depend on whether the old
        // file is readable.
        for (const int mode : {0444, 0400, 0000}) {
            QTest::addRow("%s at %s", qPrintable(SaveTargets::name(target)),
                          qPrintable(octal(static_cast<mode_t>(mode))))
                << target << mode;
        }
    }
}

// Also as root, who may write anything: the mode bits decide.
void TestSaveSafety::readOnlyFileIsKept()
{
    QFETCH(Target, target);
    QFETCH(int, mode);
    QVERIFY(SaveTargets::prepare(target, dir()));
    const QString path = pathOf(target);
    const QByteArray old = "old\r\n";
    QVERIFY(writeBytes(path, old));
    QVERIFY(setMode(path, static_cast<mode_t>(mode)));
    // Listed with the old file already in place, so equality at the end means that the refused
    // save left no temporary file.
    const QStringList before = entries(dir());

    const SaveTargets::Outcome outcome = SaveTargets::save(target, dir());
    QVERIFY(!outcome.saved);
    QVERIFY(!outcome.errorString.isEmpty());
    // The mode has to be compared before the next step changes it to 0600. That change is needed
    // because at 0000 an ordinary user could not read the content back.
    QCOMPARE(octal(modeOf(path)), octal(static_cast<mode_t>(mode)));
    QVERIFY(setMode(path, 0600));
    QCOMPARE(readBytes(path), old);
    QCOMPARE(entries(dir()), before);
}

// A child process does the save so that the test itself stays root and can inspect the result.
// False covers a save that failed, a crash, a timeout and a helper that never started; the caller
// tells them apart by the text in *said.
bool TestSaveSafety::saveAsUnprivilegedUser(Target target, QString* said)
{
    QProcess process;
    if (::geteuid() == 0) {
        // The ids must equal NobodyId, to whom handToTheUser() gave the files. Clearing the
        // supplementary groups keeps root's group memberships from granting access.
        process.start(QStringLiteral("setpriv"),
                      {QStringLiteral("--reuid=65534"), QStringLiteral("--regid=65534"),
                       QStringLiteral("--clear-groups"), QStringLiteral(SAVE_ONCE),
                       SaveTargets::name(target), dir()});
    } else {
        process.start(QStringLiteral(SAVE_ONCE), {SaveTargets::name(target), dir()});
    }
    // Also false when the program could not be started, for example when setpriv is not installed.
    // The message then starts differently from save_once's own "failed: ".
    if (!process.waitForFinished(20000)) {
        *said = QStringLiteral("save_once did not finish: ") + process.errorString();
        return false;
    }
    *said = QString::fromLocal8Bit(process.readAllStandardOutput() + process.readAllStandardError())
                .trimmed();
    // The exit code means something only after a normal exit, so a crash is ruled out first.
    return process.exitStatus() == QProcess::NormalExit && process.exitCode() == 0;
}

void TestSaveSafety::readOnlyFileIsKeptForAnUnprivilegedUser_data()
{
    QTest::addColumn<Target>("target");
    addTargetRows({Target::Timers, Target::Note, Target::Copy, Target::Settings}, "at 0444");
}

void TestSaveSafety::readOnlyFileIsKeptForAnUnprivilegedUser()
{
    QFETCH(Target, target);
    QVERIFY(SaveTargets::prepare(target, dir()));
    const QString path = pathOf(target);
    const QByteArray old = "old\r\n";
    QVERIFY(writeBytes(path, old));
    QVERIFY(setMode(path, 0444));
    QVERIFY(handToTheUser(dir()));
    const QStringList before = entries(dir());

    QString said;
    QVERIFY2(!saveAsUnprivilegedUser(target, &said), qPrintable(said));
    // A false result alone could also mean that the helper never ran. The prefix shows that
    // save_once itself refused, and as "failed: " is 8 characters long, a size above 8 demands a
    // reason after it.
    QVERIFY2(said.startsWith(QStringLiteral("failed: ")) && said.size() > 8, qPrintable(said));
    QCOMPARE(readBytes(path), old);
    QCOMPARE(octal(modeOf(path)), octal(0444));
    QCOMPARE(entries(dir()), before);
}

void TestSaveSafety::unprivilegedReplacementKeepsMode_data()
{
    QTest::addColumn<Target>("target");
    addTargetRows({Target::Timers, Target::Note, Target::Copy, Target::Settings}, "kept at 0600");
}

void TestSaveSafety::unprivilegedReplacementKeepsMode()
{
    QFETCH(Target, target);
    QVERIFY(SaveTargets::prepare(target, dir()));
    const QString path = pathOf(target);
    QVERIFY(writeBytes(path, "old\r\n"));
    // Only the owner may read or write at 0600, so the handover that follows is what lets the
    // helper touch the file.
    QVERIFY(setMode(path, 0600));
    QVERIFY(handToTheUser(dir()));

    QString said;
    QVERIFY2(saveAsUnprivilegedUser(target, &said), qPrintable(said));
    QVERIFY(readBytes(path).contains(SaveTargets::savedMark(target)));
    QCOMPARE(octal(modeOf(path)), octal(0600));
    // Run as root, the replacement was made by the helper and must belong to 65534; otherwise test
    // and helper are the same user.
    QCOMPARE(statOf(path).st_uid, ::geteuid() == 0 ? NobodyId : ::geteuid());
}

void TestSaveSafety::leftoverTemporaryIsNeverFollowed_data()
{
    QTest::addColumn<Target>("target");
    QTest::addColumn<QString>("leftover");
    for (const Target target : {Target::Timers, Target::Note, Target::Copy}) {
        const QString name = SaveTargets::name(target);
        for (const char* leftover :
             {"link to another file", "link to a missing file", "hard link to another file", "FIFO",
              "empty directory", "file of a save cut short"})
            QTest::addRow("%s: %s", qPrintable(name), leftover) << target << leftover;
    }
}

// Whatever has the temporary file's name is taken away, not written into, and the save
// still goes through: the file it replaces is a regular file with the new content.
void TestSaveSafety::leftoverTemporaryIsNeverFollowed()
{
    QFETCH(Target, target);
    QFETCH(QString, leftover);
    QVERIFY(SaveTargets::prepare(target, dir()));
    const QString path = pathOf(target);
    QVERIFY(writeBytes(path, "old\r\n"));
    // This must be the very name the save uses for its temporary file, or the leftover would not
    // be in its way.
    const QString temporary = path + QStringLiteral(".saving");
    // The victim gets a folder of its own, so the listing at the end shows whether a save through
    // a link created or removed anything there.
    QVERIFY(QDir(dir()).mkdir(QStringLiteral("elsewhere")));
    const QString victim = m_dir->filePath(QStringLiteral("elsewhere/victim.txt"));
    const QByteArray victimBytes = "someone else's file\n";
    const bool victimExists = leftover != QLatin1String("link to a missing file");
    if (victimExists) {
        QVERIFY(writeBytes(victim, victimBytes));
        // 0600 makes a stray chmod visible: a save that copied the old file's mode onto a linked
        // temporary would change the victim's mode too.
        QVERIFY(setMode(victim, 0600));
    }

    // Matches both symbolic link rows, with and without a victim. The hard link row starts with
    // "hard" and falls through to the next branch.
    if (leftover.startsWith(QLatin1String("link to")))
        QVERIFY(QFile::link(victim, temporary));
    else if (leftover == QLatin1String("hard link to another file"))
        QVERIFY(::link(QFile::encodeName(victim).constData(),
                       QFile::encodeName(temporary).constData()) == 0);
    else if (leftover == QLatin1String("FIFO"))
        QVERIFY(::mkfifo(QFile::encodeName(temporary).constData(), 0644) == 0);
    else if (leftover == QLatin1String("empty directory"))
        QVERIFY(QDir().mkdir(temporary));
    else
        QVERIFY(writeBytes(temporary, "half a sa"));

    // Needed above all for the FIFO row: opening a FIFO for writing normally waits until a reader
    // comes, and none does here.
    HangGuard guard;
    const SaveTargets::Outcome outcome = SaveTargets::save(target, dir());
    QVERIFY2(outcome.saved, qPrintable(outcome.errorString));
    const struct stat saved = statOf(path);
    QVERIFY2(S_ISREG(saved.st_mode), "the saved file is not a regular file");
    // Had the save written into the hard link and renamed it, the saved file would share its inode
    // with the victim and the count would be 2.
    QCOMPARE(saved.st_nlink, nlink_t(1));
    QVERIFY(readBytes(path).contains(SaveTargets::savedMark(target)));
    // exists() follows links and calls a dangling one absent, so the row with the missing file
    // needs isSymLink() as well.
    QVERIFY(!QFileInfo::exists(temporary) && !QFileInfo(temporary).isSymLink());
    if (victimExists) {
        QCOMPARE(readBytes(victim), victimBytes);
        QCOMPARE(octal(modeOf(victim)), octal(0600));
    }
    // For the missing victim the list must be empty: a save that wrote through the dangling link
    // would have created victim.txt.
    QCOMPARE(entries(m_dir->filePath(QStringLiteral("elsewhere"))),
             victimExists ? QStringList{QStringLiteral("victim.txt")} : QStringList());
}

void TestSaveSafety::notARegularFileIsNeverReadOrReplaced_data()
{
    QTest::addColumn<Target>("target");
    QTest::addColumn<Thing>("thing");
    const QList<std::pair<Thing, const char*>> things = {{Thing::Fifo, "FIFO"},
                                                         {Thing::Directory, "directory"},
                                                         {Thing::Socket, "socket"},
                                                         {Thing::Device, "character device"},
                                                         {Thing::LinkToFifo, "link to a FIFO"}};
    for (const Target target : {Target::Timers, Target::Note, Target::Copy, Target::Settings}) {
        for (const auto& [thing, what] : things)
            QTest::addRow("%s is a %s", qPrintable(SaveTargets::name(target)), what)
                << target << thing;
    }
}

void TestSaveSafety::notARegularFileIsNeverReadOrReplaced()
{
    QFETCH(Target, target);
    QFETCH(Thing, thing);
    QVERIFY(SaveTargets::prepare(target, dir()));
    const QString path = pathOf(target);
    // Only the device may be skipped, since mknod needs a privilege that ordinary users lack. The
    // other kinds need none, so failing to make one is an error.
    if (!make(thing, path)) {
        if (thing == Thing::Device)
            QSKIP("this process may not make a device node");
        QFAIL(qPrintable(QStringLiteral("could not make %1: %2").arg(path, qt_error_string())));
    }

    HangGuard guard;
    // Loading comes before saving so that it meets the obstacle untouched. One guard covers both
    // calls, which share its 20 seconds.
    QVERIFY(!loadsAnything(target, dir()));
    const SaveTargets::Outcome outcome = SaveTargets::save(target, dir());
    QVERIFY(!outcome.saved);
    QVERIFY(!outcome.errorString.isEmpty());
    QVERIFY(stillThere(thing, path));
    QVERIFY(!QFileInfo::exists(path + QStringLiteral(".saving")));
}

void TestSaveSafety::linkToADeviceReadsNothing_data()
{
    QTest::addColumn<Target>("target");
    // Copy is absent because loadsAnything() tries no load for it.
    addTargetRows({Target::Timers, Target::Note, Target::Settings}, "linked to /dev/zero");
}

// Reading only: a save through such a link is the device row above, on a node of the
// test's own.
void TestSaveSafety::linkToADeviceReadsNothing()
{
    QFETCH(Target, target);
    QVERIFY(QFile::link(QStringLiteral("/dev/zero"), pathOf(target)));
    // /dev/zero never ends, so a load that tried to read it whole would not return by itself.
    HangGuard guard;
    QVERIFY(!loadsAnything(target, dir()));
    // For the timers file the refusal must also be reported: load() returns false with an error
    // text, and no backup is left pending.
    if (target == Target::Timers) {
        TimersFile file(dir());
        TimerBoard board;
        QVERIFY(!file.load(board));
        QVERIFY(!file.errorString().isEmpty());
        QCOMPARE(file.pendingBackupPath(), QString());
    }
}

// Provides a main() with a QCoreApplication, so the tests run without a display. The .moc file is
// included after it because the Q_OBJECT class is defined in this source file and not in a header.
QTEST_GUILESS_MAIN(TestSaveSafety)
#include "test_save_safety.moc"
