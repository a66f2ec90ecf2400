// SPDX-License-Identifier: GPL-3.0-or-later
// SPDX-FileCopyrightText: 2026 The Tallywick developers

#include "MessageBoxAnswerer.h"
#include "TestFiles.h"
#include "Waits.h"
#include "board/LocaleTexts.h"
#include "board/TimerBoard.h"
#include "storage/TimersFile.h"
#include "windows/AppIcons.h"
#include "windows/FileListFilter.h"
#include "windows/SaveAsWindow.h"

#include <QAbstractProxyModel>
#include <QAccessible>
#include <QApplication>
#include <QComboBox>
#include <QDir>
#include <QFileSystemModel>
#include <QHeaderView>
#include <QLabel>
#include <QLineEdit>
#include <QListView>
#include <QPointer>
#include <QProcess>
#include <QPushButton>
#include <QScrollBar>
#include <QSignalSpy>
#include <QStorageInfo>
#include <QTemporaryDir>
#include <QTest>
#include <QTreeView>
#include <QWindow>

#include <sys/mount.h>

#include <atomic>
#include <cstdio>
#include <thread>

namespace {

// Compared letter for letter with the box's text, so the capitals in it are part of what the tests
// demand.
const QString ErrorText = QStringLiteral("There was An error Writing File.");

// Monday, 14 March 2011.
QDateTime monday()
{
    return QDateTime(QDate(2011, 3, 14), QTime(9, 0, 0));
}

// QIcon has no comparison of its own. Drawing both icons at the same size and in the same pixel
// format lets QCOMPARE compare them pixel by pixel.
QImage imageOf(const QIcon& icon)
{
    return icon.pixmap(32, 32).toImage().convertToFormat(QImage::Format_ARGB32);
}

// Null when the view's model is something else, such as a proxy; sourceModelOf() therefore looks
// for a proxy first and comes here only without one.
QFileSystemModel* modelOf(const QAbstractItemView* view)
{
    return qobject_cast<QFileSystemModel*>(view->model());
}

// The file system model behind a view, also when a filter stands between them.
QFileSystemModel* sourceModelOf(const QAbstractItemView* view)
{
    if (const auto* proxy = qobject_cast<const QAbstractProxyModel*>(view->model()))
        return qobject_cast<QFileSystemModel*>(proxy->sourceModel());
    return modelOf(view);
}

// The view's index of a path, and the path of a view's index, through what stands between
// the view and its file system model.
QModelIndex viewIndex(const QAbstractItemView* view, const QString& path)
{
    // An index belongs to the model that made it, so the one found in the file system model has to
    // be mapped before the view can use it. An entry the proxy leaves out maps to an invalid
    // index.
    const QModelIndex index = sourceModelOf(view)->index(path);
    if (const auto* proxy = qobject_cast<const QAbstractProxyModel*>(view->model()))
        return proxy->mapFromSource(index);
    return index;
}

// The way back from viewIndex(): the view's index is mapped to the file system model, since that
// is the one that knows paths.
QString viewPath(const QAbstractItemView* view, const QModelIndex& index)
{
    if (const auto* proxy = qobject_cast<const QAbstractProxyModel*>(view->model()))
        return sourceModelOf(view)->filePath(proxy->mapToSource(index));
    return sourceModelOf(view)->filePath(index);
}

// The directory fileList lists.
QString listedDirectory(const QListView* files)
{
    // With another model the text returned here matches no path, so the caller's comparison fails
    // and prints the reason.
    const auto* list = qobject_cast<const FileListFilter*>(files->model());
    return list ? list->directory() : QStringLiteral("(not a file list)");
}

// The names fileList lists, once its model has loaded them.
QStringList listedNames(const QListView* files)
{
    // Rows are counted below the view's root index, not from the top of the model, so just the
    // listed directory's entries come out. The directory is read in the background: callers repeat
    // this with QTRY_COMPARE until the names are there. Sorting makes the result independent of
    // the order the model has at that moment.
    const QAbstractItemModel* model = files->model();
    QStringList names;
    for (int row = 0; row < model->rowCount(files->rootIndex()); ++row)
        names << model->index(row, 0, files->rootIndex()).data().toString();
    names.sort();
    return names;
}

// Gives an invalid index when the name is not listed. Its visualRect() is empty, which the caller
// checks before it clicks.
QModelIndex listedIndex(const QListView* files, const QString& name)
{
    const QAbstractItemModel* model = files->model();
    for (int row = 0; row < model->rowCount(files->rootIndex()); ++row) {
        const QModelIndex index = model->index(row, 0, files->rootIndex());
        if (index.data().toString() == name)
            return index;
    }
    return {};
}

// A tmpfs mounted for the life of the object, to have a second drive to choose.
class ScratchVolume
{
public:
    // The path must be an existing directory. Mounting needs privileges a test run often lacks, so
    // a failure is only recorded, for the test to ask with isMounted() and skip.
    explicit ScratchVolume(const QString& path)
        : m_path(path),
          m_mounted(::mount("tmpfs", path.toLocal8Bit().constData(), "tmpfs", 0, "size=64k") == 0)
    {
    }
    // Unmounts only what this object mounted, so a failed mount leaves whatever is at the path
    // alone.
    ~ScratchVolume()
    {
        if (m_mounted)
            ::umount(m_path.toLocal8Bit().constData());
    }
    // A copy would unmount the same path a second time.
    ScratchVolume(const ScratchVolume&) = delete;
    ScratchVolume& operator=(const ScratchVolume&) = delete;

    bool isMounted() const { return m_mounted; }

private:
    QString m_path;
    bool m_mounted;
};

} // namespace

// The Save-As window: what it proposes and shows when it opens, how choosing a file,
// directory or drive changes that, and the copy of the timers file with its two messages.
class TestSaveAsWindow : public QObject
{
    Q_OBJECT

private slots:
    void init();
    void datePrefix_data();
    void datePrefix();
    void windowOpensOnProgramDirWithDatedName();
    void controlsSitWhereDesigned_data();
    void controlsSitWhereDesigned();
    void clickingListedFileProposesItsDatedName();
    void choosingDirectoryListsItAndSavesThere();
    void choosingDirectoryByKeys();
    void choosingDriveMovesDirectoryChooser();
    void saveWritesCopyAndCloses_data();
    void saveWritesCopyAndCloses();
    void copyHoldsSavedStateNotUnsavedEdits();
    void failedSaveShowsErrorAndStaysOpen_data();
    void failedSaveShowsErrorAndStaysOpen();
    void boxKeepsTheKeyboard_data();
    void boxKeepsTheKeyboard();
    void fileListKeepsDirectoryWhileDiskChanges();
    void fileListShowsOneItemPerFile_data();
    void fileListShowsOneItemPerFile();
    void fileListFocusFollowsCurrentFile();
    void choosersSayWhatIsChosen();
    void treeShowsTheChosenFolderAtOpen();
    void driveBoxKeysKeepTheFolder();
    void escapeClosesTheDriveListFirst();

private:
    // The window has no owner in the tests. It is deleted by closing itself or by the test's own
    // delete, and the returned pointer turns null in both cases.
    QPointer<SaveAsWindow> open(const QString& programDir);
    static void clickSave(SaveAsWindow* form);

    std::unique_ptr<QTemporaryDir> m_programDir;
    std::unique_ptr<TimersFile> m_timersFile;
};

// Runs before each test and each data row. The new directory starts without a timers file: making
// the TimersFile object writes nothing, so a test that needs the file saves or writes it first.
void TestSaveAsWindow::init()
{
    // Not in the system's temporary directory: the file list loses its directory when the
    // top-level directory above it changes while the window opens (see
    // fileListKeepsDirectoryWhileDiskChanges), and other tests keep changing that one.
    m_programDir = std::make_unique<QTemporaryDir>(QCoreApplication::applicationDirPath() +
                                                   QStringLiteral("/saveas-XXXXXX"));
    QVERIFY(m_programDir->isValid());
    m_timersFile = std::make_unique<TimersFile>(m_programDir->path());
}

QPointer<SaveAsWindow> TestSaveAsWindow::open(const QString& programDir)
{
    auto* form = new SaveAsWindow(*m_timersFile, programDir, monday());
    form->show();
    return form;
}

// Returns while the message box that Save opened is still on screen. The tests rely on this: they
// answer the box, or look at it, after the call.
void TestSaveAsWindow::clickSave(SaveAsWindow* form)
{
    auto* save = form->findChild<QPushButton*>(QStringLiteral("saveButton"));
    QVERIFY(save);
    QCOMPARE(save->text(), QStringLiteral("Save"));
    QTest::mouseClick(save, Qt::LeftButton);
}

// The rule behind the rows: the system's long date is cut before its first comma and kept whole
// when it has none. In C.UTF-8, "Monday, 14 March 2011" gives "Monday"; in en_US, "Monday, March
// 14, 2011" gives the same, as the second comma plays no part. Hungarian puts the weekday last, so
// there the cut leaves the date and drops the day's name.
void TestSaveAsWindow::datePrefix_data()
{
    QTest::addColumn<QString>("locale");
    QTest::addColumn<QString>("date");
    QTest::addColumn<QString>("prefix");
    QTest::newRow("long date with a comma is cut before it")
        << "C.UTF-8"
        << "2011-03-14" << QStringLiteral("Monday");
    QTest::newRow("another day of the week") << "C.UTF-8"
                                             << "2024-02-29"
                                             << "Thursday";
    QTest::newRow("long date with two commas is cut before the first")
        << "en_US.UTF-8"
        << "2011-03-14" << QStringLiteral("Monday");
    QTest::newRow("comma after the day of the month keeps the date before it")
        << "hu_HU.UTF-8"
        << "2011-03-14" << QStringLiteral("2011. március 14.");
    QTest::newRow("long date without a comma is kept whole")
        << "ja_JP.UTF-8"
        << "2011-03-14" << QStringLiteral("2011年3月14日月曜日");
    QTest::newRow("long date with spaces and no comma is kept whole")
        << "fi_FI.UTF-8"
        << "2011-03-14" << QStringLiteral("maanantaina 14. maaliskuuta 2011");
}

// The prefix follows the system locale, which a process reads once: each row runs this
// test program again under its own locale (see main()).
void TestSaveAsWindow::datePrefix()
{
    QFETCH(QString, locale);
    QFETCH(QString, date);
    QFETCH(QString, prefix);
    QProcess child;
    QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
    // LC_ALL overrides LANG and the single LC_ variables, so a locale inherited from the caller's
    // environment cannot show through in the child.
    environment.insert(QStringLiteral("LC_ALL"), locale);
    environment.insert(QStringLiteral("LANG"), locale);
    child.setProcessEnvironment(environment);
    // The child is this same executable. main() sees the option, prints and returns before it
    // makes a QApplication, so no tests run in it.
    child.start(QCoreApplication::applicationFilePath(),
                {QStringLiteral("--print-date-prefix"), date});
    QVERIFY(child.waitForFinished(Waits::OutcomeMs));
    // The child returns 2 for a date it cannot read, which tells a mistyped row from a wrong
    // prefix.
    QCOMPARE(child.exitCode(), 0);
    // The child writes UTF-8 with no line end, so its whole output is compared; the Hungarian and
    // Japanese rows need the decoding.
    QCOMPARE(QString::fromUtf8(child.readAllStandardOutput()), prefix);

    // The C.UTF-8 rows also call the function in this process. That needs the test itself to run
    // in a locale whose long date begins with the English weekday and a comma.
    if (locale == QLatin1String("C.UTF-8"))
        QCOMPARE(longDatePrefix(QDateTime(QDate::fromString(date, Qt::ISODate), QTime(12, 0))),
                 prefix);
}

void TestSaveAsWindow::windowOpensOnProgramDirWithDatedName()
{
    const QString programDir = m_programDir->path();
    QPointer<SaveAsWindow> form = open(programDir);
    // The size checks below wait until the window is really on screen, when the window system has
    // had its chance to change it.
    QVERIFY(QTest::qWaitForWindowExposed(form));

    QCOMPARE(form->windowTitle(), QStringLiteral("Save As"));
    // The window types share bits: Qt::Tool contains those of a dialog and a popup. The whole type
    // field is therefore cut out and compared, where testing single bits would confuse them.
    QCOMPARE(form->windowFlags() & Qt::WindowType_Mask, Qt::Tool);
    QVERIFY(!(form->windowFlags() & Qt::WindowMinimizeButtonHint));
    QVERIFY(!(form->windowFlags() & Qt::WindowMaximizeButtonHint));
    // With no parent to delete it, the window has to go away by itself when closed; the end of
    // this test checks that it does.
    QCOMPARE(form->parentWidget(), nullptr);
    QCOMPARE(form->windowModality(), Qt::NonModal);
    QCOMPARE(imageOf(form->windowIcon()), imageOf(AppIcons::stopped()));
    // Equal size, minimum and maximum mean that the user cannot resize the window.
    QCOMPARE(form->size(), QSize(250, 173));
    QCOMPARE(form->minimumSize(), QSize(250, 173));
    QCOMPARE(form->maximumSize(), QSize(250, 173));

    auto* name = form->findChild<QLineEdit*>(QStringLiteral("fileNameBox"));
    auto* drives = form->findChild<QComboBox*>(QStringLiteral("driveBox"));
    auto* dirs = form->findChild<QTreeView*>(QStringLiteral("directoryTree"));
    auto* files = form->findChild<QListView*>(QStringLiteral("fileList"));
    QVERIFY(name && drives && dirs && files);
    QCOMPARE(name->text(), QStringLiteral("Monday_Tallywick.txt"));
    // The drive box shows the mount point of the volume the directory is on, which is "/" when
    // nothing is mounted further down the path.
    QCOMPARE(drives->currentText(), QStorageInfo(programDir).rootPath());
    // The tree, the file list and directory() must name the same folder, since directory() is
    // where a save will go and the other two are what the user sees.
    QCOMPARE(viewPath(dirs, dirs->currentIndex()), programDir);
    QCOMPARE(listedDirectory(files), programDir);
    QCOMPARE(form->directory(), programDir);

    auto* close = form->findChild<QPushButton*>(QStringLiteral("closeButton"));
    QVERIFY(close);
    QCOMPARE(close->text(), QStringLiteral("Close"));
    QTest::mouseClick(close, Qt::LeftButton);
    QTRY_VERIFY(form.isNull());
}

// Places from the design in twips, at 15 twips to the pixel.
void TestSaveAsWindow::controlsSitWhereDesigned_data()
{
    // Each value is divided by 15 and rounded to the nearest pixel. For driveBox, 120 / 15 = 8 for
    // both coordinates, 1692 / 15 = 112.8 becomes 113 and 288 / 15 = 19.2 becomes 19. The row
    // names keep the twips so that the pixels can be worked out again.
    QTest::addColumn<QString>("name");
    QTest::addColumn<QRect>("place"); // an empty size: only the position is fixed
    QTest::newRow("driveBox at 120,120, 1692 x 288") << "driveBox" << QRect(8, 8, 113, 19);
    QTest::newRow("directoryTree at 120,480, 1692 x 1152")
        << "directoryTree" << QRect(8, 32, 113, 77);
    QTest::newRow("fileList at 1920,0, 1812 x 1800") << "fileList" << QRect(128, 0, 121, 120);
    QTest::newRow("fileNameLabel at 120,1800") << "fileNameLabel" << QRect(8, 120, 0, 0);
    QTest::newRow("fileNameBox at 960,1800, 2772 x 288")
        << "fileNameBox" << QRect(64, 120, 185, 19);
    QTest::newRow("saveButton at 1920,2160, 912 x 372") << "saveButton" << QRect(128, 144, 61, 25);
    QTest::newRow("closeButton at 2880,2160, 852 x 372")
        << "closeButton" << QRect(192, 144, 57, 25);
}

void TestSaveAsWindow::controlsSitWhereDesigned()
{
    QFETCH(QString, name);
    QFETCH(QRect, place);
    QPointer<SaveAsWindow> form = open(m_programDir->path());
    auto* control = form->findChild<QWidget*>(name);
    QVERIFY(control);
    // Geometry is relative to the parent, so the places in the table hold only for direct children
    // of the window.
    QCOMPARE(control->parentWidget(), form.data());
    QVERIFY(control->isVisible());
    // Only the fileNameLabel row has an empty size, 0 x 0; comparing its whole geometry would
    // demand a label of no size.
    if (place.size().isEmpty())
        QCOMPARE(control->pos(), place.topLeft());
    else
        QCOMPARE(control->geometry(), place);
    if (name == QLatin1String("fileNameLabel"))
        QCOMPARE(qobject_cast<QLabel*>(control)->text(), QStringLiteral("File Name"));
    delete form;
}

void TestSaveAsWindow::clickingListedFileProposesItsDatedName()
{
    const QString programDir = m_programDir->path();
    QVERIFY(TestFiles::write(QDir(programDir).filePath(QStringLiteral("old.txt")), "old\r\n"));
    QVERIFY(TestFiles::write(QDir(programDir).filePath(QStringLiteral("notes.log")), "x"));
    // A folder beside the files, which must stay out of the list.
    QVERIFY(QDir(programDir).mkdir(QStringLiteral("sub")));
    QPointer<SaveAsWindow> form = open(programDir);
    auto* files = form->findChild<QListView*>(QStringLiteral("fileList"));
    auto* name = form->findChild<QLineEdit*>(QStringLiteral("fileNameBox"));
    QVERIFY(files && name);

    // Files only, no directories.
    QTRY_COMPARE(listedNames(files), QStringList({"notes.log", "old.txt"}));
    // Clicking one file after the other shows that the proposal is made afresh from the clicked
    // name: Monday_old.txt is followed by Monday_notes.log, with the extension kept and nothing
    // left of the first.
    for (const QString& file : {QStringLiteral("old.txt"), QStringLiteral("notes.log")}) {
        const QRect place = files->visualRect(listedIndex(files, file));
        // An unlisted file has an empty place, and a click at its centre would land somewhere else
        // in the list.
        QVERIFY(!place.isEmpty());
        QTest::mouseClick(files->viewport(), Qt::LeftButton, {}, place.center());
        QCOMPARE(name->text(), QStringLiteral("Monday_") + file);
    }
    delete form;
}

void TestSaveAsWindow::choosingDirectoryListsItAndSavesThere()
{
    const QString programDir = m_programDir->path();
    // Written directly instead of through a board: the copy has to match these bytes, line end
    // included, whatever they say.
    QVERIFY(TestFiles::write(m_timersFile->path(), "saved\r\n"));
    const QString sub = QDir(programDir).filePath(QStringLiteral("archive"));
    QVERIFY(QDir(programDir).mkdir(QStringLiteral("archive")));
    QVERIFY(TestFiles::write(QDir(sub).filePath(QStringLiteral("march.txt")), "m"));
    QPointer<SaveAsWindow> form = open(programDir);
    auto* dirs = form->findChild<QTreeView*>(QStringLiteral("directoryTree"));
    auto* files = form->findChild<QListView*>(QStringLiteral("fileList"));
    QVERIFY(dirs && files);

    // Open the program directory's branch, scroll to its subdirectory and click its row
    // at its left end, where the row takes the click however deep its name is indented.
    dirs->expand(dirs->currentIndex());
    const QModelIndex archive = viewIndex(dirs, sub);
    // The model reads the branch in the background, and a row not yet laid out has no height.
    // Scrolling before that would have nothing to go to.
    QTRY_VERIFY(dirs->visualRect(archive).height() > 0);
    dirs->scrollTo(archive);
    // Worked out anew at each use, because rows that arrive while the test waits push this one
    // further down.
    const auto rowPoint = [dirs, &archive] {
        return QPoint(2, dirs->visualRect(archive).center().y());
    };
    QTRY_VERIFY(dirs->viewport()->rect().contains(rowPoint()));
    // Makes sure the point belongs to the subdirectory, so that a failure further on concerns the
    // choice and not a click that missed.
    QCOMPARE(dirs->indexAt(rowPoint()), archive);
    QTest::mouseClick(dirs->viewport(), Qt::LeftButton, {}, rowPoint());

    // The chosen directory changes within the click itself and is compared at once; the names come
    // later from the model and are waited for.
    QCOMPARE(form->directory(), sub);
    QCOMPARE(listedDirectory(files), sub);
    QTRY_COMPARE(listedNames(files), QStringList{"march.txt"});

    MessageBoxAnswerer answerer(QMessageBox::Ok);
    clickSave(form);
    answerer.answerOpenBoxes();
    QCOMPARE(answerer.boxes().size(), 1);
    QCOMPARE(answerer.boxes().first().text, QStringLiteral("File Saved"));
    // The copy has to be in the subdirectory, under the name proposed at the start: choosing a
    // directory leaves File Name as it was.
    QCOMPARE(TestFiles::read(QDir(sub).filePath(QStringLiteral("Monday_Tallywick.txt"))),
             QByteArray("saved\r\n"));
    QTRY_VERIFY(form.isNull());
}

// The keyboard moves the tree's current entry without a click: Save must follow it.
void TestSaveAsWindow::choosingDirectoryByKeys()
{
    const QString programDir = m_programDir->path();
    const QString sub = QDir(programDir).filePath(QStringLiteral("archive"));
    // The only subdirectory, so once the branch is open its row is the one directly below the
    // program directory and a single Down reaches it.
    QVERIFY(QDir(programDir).mkdir(QStringLiteral("archive")));
    QPointer<SaveAsWindow> form = open(programDir);
    auto* dirs = form->findChild<QTreeView*>(QStringLiteral("directoryTree"));
    QVERIFY(dirs);
    QCOMPARE(form->directory(), programDir);

    dirs->expand(dirs->currentIndex());
    const QModelIndex archive = viewIndex(dirs, sub);
    // Pressed before this row is laid out, Down would go to whatever stands below the program
    // directory.
    QTRY_VERIFY(dirs->visualRect(archive).height() > 0);
    QTest::keyClick(dirs, Qt::Key_Down);
    QCOMPARE(dirs->currentIndex(), archive);
    QCOMPARE(form->directory(), sub);
    delete form;
}

void TestSaveAsWindow::choosingDriveMovesDirectoryChooser()
{
    // Beside the program directory, out of the temporary directory, as init() explains.
    QTemporaryDir mountPoint(QCoreApplication::applicationDirPath() +
                             QStringLiteral("/drive-XXXXXX"));
    QVERIFY(mountPoint.isValid());
    // Declared after mountPoint, so it is destroyed first: the volume is unmounted before
    // QTemporaryDir removes the directory under it.
    const ScratchVolume volume(mountPoint.path());
    if (!volume.isMounted())
        QSKIP("cannot mount a tmpfs here (needs root) to have a second drive");
    QVERIFY(
        TestFiles::write(QDir(mountPoint.path()).filePath(QStringLiteral("on-drive.txt")), "d"));

    // Opened after mounting, so that the volume is there to be offered in the drive box.
    QPointer<SaveAsWindow> form = open(m_programDir->path());
    auto* drives = form->findChild<QComboBox*>(QStringLiteral("driveBox"));
    auto* dirs = form->findChild<QTreeView*>(QStringLiteral("directoryTree"));
    auto* files = form->findChild<QListView*>(QStringLiteral("fileList"));
    QVERIFY(drives && dirs && files);
    const int target = drives->findText(mountPoint.path());
    QVERIFY2(target >= 0, "the mounted volume is not offered");
    // If the window already stood on this drive, choosing it would change nothing and the checks
    // below would prove nothing.
    QVERIFY(target != drives->currentIndex());

    // Step through the list with the keyboard, as a user would.
    QTest::keyClick(drives, Qt::Key_Home);
    // Home goes to entry 0 and each Down moves on by one, so a target at index 2 takes two
    // presses. The drives passed on the way are chosen too, and only the last may count in the
    // end.
    while (drives->currentIndex() < target)
        QTest::keyClick(drives, Qt::Key_Down);

    // Choosing a drive makes its mount point both the root of the tree and the chosen directory,
    // so nothing of the old path is left.
    QCOMPARE(viewPath(dirs, dirs->rootIndex()), mountPoint.path());
    QCOMPARE(form->directory(), mountPoint.path());
    QCOMPARE(listedDirectory(files), mountPoint.path());
    QTRY_COMPARE(listedNames(files), QStringList{"on-drive.txt"});
    delete form;
}

void TestSaveAsWindow::saveWritesCopyAndCloses_data()
{
    QTest::addColumn<QString>("where");
    QTest::addColumn<QByteArray>("existing");
    QTest::addColumn<bool>("byReturn");
    QTest::newRow("beside the timers file") << "program" << QByteArray() << false;
    QTest::newRow("into another directory") << "other" << QByteArray() << false;
    // 4096 bytes are far more than one timer takes. A copy written over them without cutting the
    // file would keep a tail of the letter o and fail the byte comparison.
    QTest::newRow("over an existing file of that name, longer than the copy")
        << "other" << QByteArray(4096, 'o') << false;
    QTest::newRow("by Return in File Name, as the Save button does")
        << "other" << QByteArray() << true;
}

void TestSaveAsWindow::saveWritesCopyAndCloses()
{
    QFETCH(QString, where);
    QFETCH(QByteArray, existing);
    QFETCH(bool, byReturn);
    TimerBoard board;
    // The function itself is handed over, not its result: the board calls it for the time, so the
    // saved file does not depend on the real clock.
    board.setClock(monday);
    board.addTimer(QStringLiteral("Report"));
    QVERIFY(m_timersFile->save(board));
    const QByteArray saved = TestFiles::read(m_timersFile->path());
    // Shows that the file holds the board's timer before its bytes are taken as what the copy
    // should be; an empty file would match an empty copy.
    QVERIFY(saved.startsWith("Report||"));

    QTemporaryDir other;
    QVERIFY(other.isValid());
    const QString target = where == QLatin1String("program") ? m_programDir->path() : other.path();
    const QString copy = QDir(target).filePath(QStringLiteral("Monday_Tallywick.txt"));
    if (!existing.isEmpty())
        QVERIFY(TestFiles::write(copy, existing));

    QPointer<SaveAsWindow> form = open(m_programDir->path());
    // The window opens on the program directory in each row; for the row beside the timers file
    // this sets the same directory again.
    form->setDirectory(target);
    MessageBoxAnswerer answerer(QMessageBox::Ok);
    if (byReturn) {
        auto* name = form->findChild<QLineEdit*>(QStringLiteral("fileNameBox"));
        QVERIFY(name);
        // Return is pressed in the text field itself, without the button being clicked or given
        // the focus.
        QTest::keyClick(name, Qt::Key_Return);
    } else {
        clickSave(form);
    }

    answerer.answerOpenBoxes();
    QCOMPARE(answerer.boxes().size(), 1);
    const MessageBoxAnswerer::Box box = answerer.boxes().first();
    QCOMPARE(box.title, QStringLiteral("Tallywick"));
    QCOMPARE(box.text, QStringLiteral("File Saved"));
    // It says where, which also gives the box the width to show its title.
    QCOMPARE(box.informativeText, QStringLiteral("Saved as ") + copy);
    QCOMPARE(box.buttons, QMessageBox::StandardButtons(QMessageBox::Ok));
    QCOMPARE(TestFiles::read(copy), saved);
    // Saving a copy must leave the original as it was, also when both lie in the same directory.
    QCOMPARE(TestFiles::read(m_timersFile->path()), saved);
    QTRY_VERIFY(form.isNull());
}

void TestSaveAsWindow::copyHoldsSavedStateNotUnsavedEdits()
{
    TimerBoard board;
    board.setClock(monday);
    board.addTimer(QStringLiteral("Saved title"));
    QVERIFY(m_timersFile->save(board));
    const QByteArray stateA = TestFiles::read(m_timersFile->path());

    // Three changes that stay in memory: a new title, a second timer and a run started on that
    // timer. The member pointer tells setText() which text of slot 0 to change.
    board.setText(0, &TimerSlot::title, QStringLiteral("Edited title"));
    board.addTimer(QStringLiteral("Added after saving"));
    board.toggleRun(1);

    QTemporaryDir other;
    QVERIFY(other.isValid());
    QPointer<SaveAsWindow> form = open(m_programDir->path());
    form->setDirectory(other.path());
    MessageBoxAnswerer answerer(QMessageBox::Ok);
    clickSave(form);
    answerer.answerOpenBoxes();

    QCOMPARE(answerer.boxes().size(), 1);
    QCOMPARE(answerer.boxes().first().text, QStringLiteral("File Saved"));
    // The window is built from the timers file, a folder and a time and is given no board, so its
    // copy can only hold what was last saved. The next check shows that Save does not write the
    // edits to the original either.
    QCOMPARE(TestFiles::read(QDir(other.path()).filePath(QStringLiteral("Monday_Tallywick.txt"))),
             stateA);
    QCOMPARE(TestFiles::read(m_timersFile->path()), stateA);
}

void TestSaveAsWindow::failedSaveShowsErrorAndStaysOpen_data()
{
    QTest::addColumn<bool>("timersFileWritten");
    QTest::addColumn<QString>("name");
    QTest::addColumn<QString>("directory"); // inside the target directory; "" for itself
    // With no timers file there is nothing to copy, though the name and the directory are both
    // good.
    QTest::newRow("timers file never written") << false << "Monday_Tallywick.txt"
                                               << "";
    QTest::newRow("empty name") << true << ""
                                << "";
    QTest::newRow("single dot") << true << "."
                                << "";
    QTest::newRow("double dot") << true << ".."
                                << "";
    // The target has a directory named a, so a/b could be created there. The refusal has to come
    // from the slash in the name, not from a missing directory.
    QTest::newRow("slash in the name, with that directory present") << true << "a/b"
                                                                    << "";
    QTest::newRow("name of an existing directory") << true << "a"
                                                   << "";
    // plain.txt is a regular file, so nothing can exist below it and the copy has nowhere to go.
    QTest::newRow("directory under a regular file") << true << "copy.txt"
                                                    << "plain.txt/sub";
}

void TestSaveAsWindow::failedSaveShowsErrorAndStaysOpen()
{
    QFETCH(bool, timersFileWritten);
    QFETCH(QString, name);
    QFETCH(QString, directory);
    if (timersFileWritten)
        QVERIFY(TestFiles::write(m_timersFile->path(), "saved\r\n"));

    QTemporaryDir target;
    QVERIFY(target.isValid());
    QVERIFY(QDir(target.path()).mkdir(QStringLiteral("a")));
    QVERIFY(TestFiles::write(target.filePath(QStringLiteral("plain.txt")), "plain"));
    // Taken after the test's own entries are made and before Save, so any difference later was
    // left by the failed save, be it a half-written copy or a temporary file.
    const QStringList before = TestFiles::entries(target.path());

    QPointer<SaveAsWindow> form = open(m_programDir->path());
    form->setDirectory(directory.isEmpty() ? target.path() : target.filePath(directory));
    auto* text = form->findChild<QLineEdit*>(QStringLiteral("fileNameBox"));
    QVERIFY(text);
    // Set last, just before Save, so that this is the name Save gets.
    text->setText(name);
    MessageBoxAnswerer answerer(QMessageBox::Ok);
    clickSave(form);
    answerer.answerOpenBoxes();

    QCOMPARE(answerer.boxes().size(), 1);
    const MessageBoxAnswerer::Box box = answerer.boxes().first();
    QCOMPARE(box.title, QStringLiteral("Tallywick"));
    QCOMPARE(box.text, ErrorText);
    QCOMPARE(box.buttons, QMessageBox::StandardButtons(QMessageBox::Ok));
    // Lets pending events and deferred deletions run once. Without it a window about to close
    // would still pass the checks below.
    QTest::qWait(0);
    QVERIFY(!form.isNull());
    QVERIFY(form->isVisible());
    // The typed name stays, so the user can correct it and try again.
    QCOMPARE(text->text(), name);
    QCOMPARE(TestFiles::entries(target.path()), before);
    // This is where a/b would have ended up, had the slash been taken as part of a path.
    QCOMPARE(TestFiles::entries(target.filePath(QStringLiteral("a"))), QStringList());
    // The program directory may hold the timers file the test wrote and nothing more; when none
    // was written, the failed save must not have made one.
    QCOMPARE(TestFiles::entries(m_programDir->path()),
             timersFileWritten ? QStringList{"Tallywick.txt"} : QStringList());
    delete form;
}

// The box opened by Save holds the window: the window given the keyboard while the box is
// open (a click on it with no window manager to hand the keyboard on) gives it back to the
// box, where Return answers it.
void TestSaveAsWindow::boxKeepsTheKeyboard_data()
{
    QTest::addColumn<QString>("name");
    QTest::addColumn<QString>("text");
    QTest::addColumn<bool>("closes");
    QTest::newRow("File Saved") << "copy.txt"
                                << "File Saved" << true;
    // A name of two dots cannot be a file, which makes Save show the error.
    QTest::newRow("the error") << ".." << ErrorText << false;
}

void TestSaveAsWindow::boxKeepsTheKeyboard()
{
    QFETCH(QString, name);
    QFETCH(QString, text);
    QFETCH(bool, closes);
    QVERIFY(TestFiles::write(m_timersFile->path(), "saved\r\n"));
    QPointer<SaveAsWindow> form = open(m_programDir->path());
    form->activateWindow();
    // The window has to have the keyboard first, so that the box taking it over is a real change.
    QVERIFY(QTest::qWaitForWindowActive(form));
    form->findChild<QLineEdit*>(QStringLiteral("fileNameBox"))->setText(name);
    clickSave(form);
    // No answerer here: the box has to stay open while the keyboard is moved about. The pointer
    // turns null once the box is gone, which is checked after Return.
    QPointer<QMessageBox> box = qobject_cast<QMessageBox*>(QApplication::activeModalWidget());
    QVERIFY(box && box->isVisible());
    QCOMPARE(box->text(), text);
    QTRY_COMPARE_WITH_TIMEOUT(QGuiApplication::focusWindow(), box->windowHandle(),
                              Waits::OutcomeMs);

    // Made only after the box has the keyboard, so the first change recorded is the one the next
    // line asks for.
    QSignalSpy focus(qGuiApp, &QGuiApplication::focusWindowChanged);
    form->windowHandle()->requestActivate();
    QTRY_VERIFY_WITH_TIMEOUT(!focus.isEmpty(), Waits::OutcomeMs);
    // The window must really have received the keyboard before it is handed back. Without this
    // check the test would pass when the request did nothing at all.
    QCOMPARE(focus.first().first().value<QWindow*>(), form->windowHandle());
    QTRY_COMPARE_WITH_TIMEOUT(QGuiApplication::focusWindow(), box->windowHandle(),
                              Waits::OutcomeMs);
    // Sent to the box's own window, where Return presses OK.
    QTest::keyClick(box->windowHandle(), Qt::Key_Return);
    QTRY_VERIFY(box.isNull());
    // Answering File Saved closes the window too, while after the error it stays open for another
    // try and the test deletes it.
    if (closes) {
        QTRY_VERIFY(form.isNull());
        return;
    }
    QVERIFY(form && form->isVisible());
    delete form;
}

// Another program creating and removing entries at the top of the disk while the window
// opens must not take the file list away from the program directory.
void TestSaveAsWindow::fileListKeepsDirectoryWhileDiskChanges()
{
    // Unlike m_programDir, this one is in the system's temporary directory: the thread below can
    // then make its changes in the top-level directory above it.
    QTemporaryDir programDir;
    QVERIFY(programDir.isValid());
    const TimersFile timersFile(programDir.path());
    // For /tmp/abc the part between the first two slashes is tmp, so the busy entry becomes
    // /tmp/tallywick-busy- and the process number. The number keeps test runs going on at the same
    // time from using the same entry.
    const QString busyEntry =
        QDir::rootPath() + programDir.path().section(u'/', 1, 1) +
        QStringLiteral("/tallywick-busy-%1").arg(QCoreApplication::applicationPid());
    // Written by the test and read by the thread, hence atomic. The thread holds references to
    // this and to busyEntry, so it must be joined while both still exist.
    std::atomic<bool> stop{false};
    std::thread busy([&stop, &busyEntry] {
        while (!stop) {
            QDir().mkdir(busyEntry);
            QDir().rmdir(busyEntry);
        }
    });

    QStringList lost;
    // Whether a change falls into the moment of opening is chance; five windows make it more
    // likely that one is hit.
    for (int attempt = 0; attempt < 5; ++attempt) {
        auto* form = new SaveAsWindow(timersFile, programDir.path(), monday());
        auto* files = form->findChild<QListView*>(QStringLiteral("fileList"));
        // The window is made here and not with open(), because the spy has to be in place before
        // show() and any waiting to see the directory loaded.
        QSignalSpy loaded(sourceModelOf(files), &QFileSystemModel::directoryLoaded);
        form->show();
        // Each record of the spy is a signal's list of arguments, here one path. Directories above
        // are loaded as well, so the one wanted is looked for among all records.
        QTRY_VERIFY_WITH_TIMEOUT(loaded.contains({programDir.path()}), Waits::OutcomeMs);
        QTest::qWait(200); // updates for the directories above arrive after the listing
        const QString shown = listedDirectory(files);
        // A lost directory is noted with its attempt and compared at the end, so a failure tells
        // how many of the five were hit and what they showed instead.
        if (shown != programDir.path())
            lost << QStringLiteral("attempt %1 shows \"%2\"").arg(attempt).arg(shown);
        delete form;
    }
    // The thread looks at stop once a round and so finishes its mkdir and rmdir before join()
    // returns. The rmdir after it covers a round whose own removal failed.
    stop = true;
    busy.join();
    QDir().rmdir(busyEntry);

    QCOMPARE(lost, QStringList());
}

// A screen reader sees the list's children: one per file, named by it, its details as the
// description; none in an empty folder, and no warning from Qt's table interface.
void TestSaveAsWindow::fileListShowsOneItemPerFile_data()
{
    QTest::addColumn<QStringList>("files");
    QTest::addColumn<QStringList>("folders");
    QTest::newRow("two files beside a folder")
        << QStringList{"0.txt", "Tallywick.txt"} << QStringList{"archive"};
    QTest::newRow("an empty folder") << QStringList() << QStringList();
    QTest::newRow("folders only") << QStringList() << QStringList{"archive", "old"};
}

void TestSaveAsWindow::fileListShowsOneItemPerFile()
{
    QFETCH(QStringList, files);
    QFETCH(QStringList, folders);
    // Turns a matching Qt warning into a failure of this row. It is set before the window exists,
    // so warnings from its first filling count too.
    QTest::failOnWarning(QRegularExpression(QStringLiteral("Invalid index")));
    const QDir dir(m_programDir->path());
    // 19 bytes give each file a known size, which the description is checked for further down.
    for (const QString& file : files)
        QVERIFY(TestFiles::write(dir.filePath(file), QByteArray(19, 'x')));
    for (const QString& folder : folders)
        QVERIFY(dir.mkdir(folder));
    auto* form = new SaveAsWindow(*m_timersFile, dir.path(), monday());
    auto* list = form->findChild<QListView*>(QStringLiteral("fileList"));
    QVERIFY(list);
    QSignalSpy loaded(sourceModelOf(list), &QFileSystemModel::directoryLoaded);
    form->show();
    QTRY_VERIFY(loaded.contains({dir.path()}));
    QTRY_COMPARE(listedNames(list), files);

    // Qt keeps this interface and those of the children in its own cache, so the test does not
    // delete them.
    QAccessibleInterface* accessible = QAccessible::queryAccessibleInterface(list);
    QVERIFY(accessible);
    QCOMPARE(accessible->role(), QAccessible::List);
    // Folders do not count: two files beside a folder make 2 children, and both rows without files
    // make 0, so the loop below is not entered for them.
    QCOMPARE(accessible->childCount(), int(files.size()));
    QStringList names;
    for (int i = 0; i < accessible->childCount(); ++i) {
        QAccessibleInterface* item = accessible->child(i);
        QVERIFY(item);
        QCOMPARE(item->role(), QAccessible::ListItem);
        names << item->text(QAccessible::Name);
        // The description starts with the size, "19 bytes, " in English. It is built with QLocale
        // because the unit follows the locale; what comes after the comma is left open.
        QVERIFY2(item->text(QAccessible::Description)
                     .startsWith(QLocale().formattedDataSize(19) + QStringLiteral(", ")),
                 qPrintable(item->text(QAccessible::Description)));
    }
    // The children come in the list's order. The rows give their files already sorted, so sorting
    // the names is enough to compare them.
    names.sort();
    QCOMPARE(names, files);
    delete form;
}

// Space on the first file, Down and Up make the file File Name takes the list's focused and
// selected child.
void TestSaveAsWindow::fileListFocusFollowsCurrentFile()
{
    const QDir dir(m_programDir->path());
    for (const char* file : {"0.txt", "1.txt", "Tallywick.txt"})
        QVERIFY(TestFiles::write(dir.filePath(QLatin1String(file)), "x"));
    QPointer<SaveAsWindow> form = open(dir.path());
    // Only a widget in the active window can have the focus that is checked below.
    QVERIFY(QTest::qWaitForWindowActive(form));
    auto* list = form->findChild<QListView*>(QStringLiteral("fileList"));
    auto* name = form->findChild<QLineEdit*>(QStringLiteral("fileNameBox"));
    QVERIFY(list && name);
    // Sorted: the model sorts a moment after it has read the directory.
    QTRY_COMPARE(list->model()->index(0, 0).data().toString(), QStringLiteral("0.txt"));
    QCOMPARE(listedNames(list), QStringList({"0.txt", "1.txt", "Tallywick.txt"}));
    list->setFocus();

    QSet<QString> visited;
    // The keys go through 0.txt, 1.txt and Tallywick.txt and back to 1.txt. That makes four stops
    // on three different files, which the size of visited confirms at the end.
    for (const Qt::Key key : {Qt::Key_Space, Qt::Key_Down, Qt::Key_Down, Qt::Key_Up}) {
        QTest::keyClick(list, key);
        const QString current = list->currentIndex().data().toString();
        visited << current;
        QCOMPARE(name->text(), QStringLiteral("Monday_") + current);
        // Asked for anew after each key, with the row as the child's number: this holds because
        // the list has one child per file.
        QAccessibleInterface* focused =
            QAccessible::queryAccessibleInterface(list)->child(list->currentIndex().row());
        QVERIFY(focused);
        QCOMPARE(focused->text(QAccessible::Name), current);
        QVERIFY(focused->state().focused);
        QVERIFY(focused->state().selected);
    }
    QCOMPARE(visited.size(), 3);
    delete form;
}

// The drive box and the folder tree say what they are and what is chosen, also after a
// change of folder.
void TestSaveAsWindow::choosersSayWhatIsChosen()
{
    const QString programDir = m_programDir->path();
    const QString sub = QDir(programDir).filePath(QStringLiteral("archive"));
    QVERIFY(QDir(programDir).mkdir(QStringLiteral("archive")));
    QPointer<SaveAsWindow> form = open(programDir);
    auto* drives = form->findChild<QComboBox*>(QStringLiteral("driveBox"));
    auto* dirs = form->findChild<QTreeView*>(QStringLiteral("directoryTree"));
    QVERIFY(drives && dirs);
    QAccessibleInterface* drive = QAccessible::queryAccessibleInterface(drives);
    QAccessibleInterface* tree = QAccessible::queryAccessibleInterface(dirs);
    QVERIFY(drive && tree);

    // The box's value is the drive alone, while its name puts "Drive: " before it, so that a
    // reader hears both what the box is and what it shows.
    const QString root = QStorageInfo(programDir).rootPath();
    QCOMPARE(drive->role(), QAccessible::ComboBox);
    QCOMPARE(drive->text(QAccessible::Name), QStringLiteral("Drive: ") + root);
    QCOMPARE(drive->text(QAccessible::Value), root);
    // The one child is the list that drops down.
    QCOMPARE(drive->childCount(), 1);
    QCOMPARE(drive->child(0)->object(), drives->view());
    QVERIFY(drive->actionInterface()->actionNames().contains(
        QAccessibleActionInterface::showMenuAction()));
    QCOMPARE(tree->text(QAccessible::Name), QStringLiteral("Folder: ") + programDir);
    // One column of names: Qt's accessible tree counts the model's columns, hidden or not.
    QCOMPARE(tree->tableInterface()->columnCount(), 1);

    // The tree's interface was fetched before this change, so its name has to be worked out when
    // asked for and not kept from the opening.
    form->setDirectory(sub);
    QCOMPARE(tree->text(QAccessible::Name), QStringLiteral("Folder: ") + sub);
    delete form;
}

// The folder tree opens on the chosen folder, shown within its place and selected, so that
// Down goes to the folder below it and the file list stays on what the tree shows; the
// folder names fit its width.
void TestSaveAsWindow::treeShowsTheChosenFolderAtOpen()
{
    const QString programDir = m_programDir->path();
    const QDir dir(programDir);
    // archive sorts first, so it is the row directly below the program directory once that is
    // expanded; the last key press depends on it.
    for (const char* name : {"archive", "receipts", "zz-last"})
        QVERIFY(dir.mkdir(QLatin1String(name)));
    QPointer<SaveAsWindow> form = open(programDir);
    QVERIFY(QTest::qWaitForWindowExposed(form));
    auto* dirs = form->findChild<QTreeView*>(QStringLiteral("directoryTree"));
    QVERIFY(dirs);
    // True when the current entry is the program directory, is selected as well as current, and
    // its row lies fully within the viewport. visualRect() counts from the viewport's top, so a
    // row scrolled off above has a negative top.
    const auto shown = [dirs, &programDir] {
        const QModelIndex current = dirs->currentIndex();
        const QRect row = dirs->visualRect(current);
        return viewPath(dirs, current) == programDir &&
               dirs->selectionModel()->isSelected(current) && row.top() >= 0 &&
               row.bottom() < dirs->viewport()->height();
    };
    QTRY_VERIFY2(shown(), qPrintable(viewPath(dirs, dirs->currentIndex())));
    // Settled: the directories read in the background do not move it away for good (a row
    // they insert is followed by the scroll back at the next turn of the event loop).
    QTest::qWait(300);
    QTRY_VERIFY2(shown(), qPrintable(viewPath(dirs, dirs->currentIndex())));
    // Its names fit its width, shortened where they must be: no scroll bar takes a row.
    QVERIFY(!dirs->horizontalScrollBar()->isVisible());
    // A column wider than the viewport would have to be scrolled sideways to read the names.
    QVERIFY(dirs->header()->sectionSize(0) <= dirs->viewport()->width());
    QCOMPARE(dirs->textElideMode(), Qt::ElideMiddle);

    dirs->setFocus();
    dirs->expand(dirs->currentIndex());
    // The branch is read in the background; until archive has a row, Down would go past it.
    QTRY_VERIFY(
        dirs->visualRect(viewIndex(dirs, dir.filePath(QStringLiteral("archive")))).height() > 0);
    QTest::keyClick(dirs, Qt::Key_Down);
    QCOMPARE(form->directory(), dir.filePath(QStringLiteral("archive")));
    delete form;
}

// Down and Up in the drive box step to another drive and back: back on the chosen folder's
// drive, the folder is the one chosen, not the drive's root.
void TestSaveAsWindow::driveBoxKeysKeepTheFolder()
{
    const QString programDir = m_programDir->path();
    QPointer<SaveAsWindow> form = open(programDir);
    auto* drives = form->findChild<QComboBox*>(QStringLiteral("driveBox"));
    auto* files = form->findChild<QListView*>(QStringLiteral("fileList"));
    QVERIFY(drives && files);
    drives->setFocus();
    const int start = drives->currentIndex();
    // From the last entry the step goes up and back down, from any other down and back up. With a
    // single drive start is 0 and last is true: neither key moves the box, and the checks at the
    // end still have to hold.
    const bool last = start == drives->count() - 1;
    QTest::keyClick(drives, last ? Qt::Key_Up : Qt::Key_Down);
    // Stepping to another drive chooses its root, which is the text the box shows. With one drive
    // there is no such step to check.
    if (drives->count() > 1)
        QCOMPARE(form->directory(), drives->currentText());
    QTest::keyClick(drives, last ? Qt::Key_Down : Qt::Key_Up);
    QCOMPARE(drives->currentIndex(), start);
    // The window has to remember the folder while another drive is shown. Taking the box's text
    // again on the way back would give the drive's root.
    QCOMPARE(form->directory(), programDir);
    QCOMPARE(listedDirectory(files), programDir);
    delete form;
}

// Escape with the drive list open closes the list, as in any combo box; the next closes
// the window.
void TestSaveAsWindow::escapeClosesTheDriveListFirst()
{
    QPointer<SaveAsWindow> form = open(m_programDir->path());
    QVERIFY(QTest::qWaitForWindowActive(form));
    auto* drives = form->findChild<QComboBox*>(QStringLiteral("driveBox"));
    QVERIFY(drives);
    drives->setFocus();
    drives->showPopup();
    QWidget* list = drives->view();
    QTRY_VERIFY(list->isVisible());
    // While the list is open the keyboard belongs to it and not to the box, so the key goes to
    // whichever widget has the focus.
    QTest::keyClick(QApplication::focusWidget(), Qt::Key_Escape);
    QTRY_VERIFY(!list->isVisible());
    QVERIFY(form && form->isVisible());
    // With the list closed, the same key in the box is passed on to the window and closes it.
    QTest::keyClick(drives, Qt::Key_Escape);
    QTRY_VERIFY(form.isNull());
}

// With --print-date-prefix YYYY-MM-DD the program prints that date's prefix in the
// system locale and exits; the datePrefix test runs it under several locales.
int main(int argc, char* argv[])
{
    // Checked before anything of Qt's application is made, so the child needs no display. Other
    // arguments go on to Qt Test, which has its own.
    if (argc == 3 && qstrcmp(argv[1], "--print-date-prefix") == 0) {
        const QDate date = QDate::fromString(QString::fromLatin1(argv[2]), Qt::ISODate);
        const QByteArray prefix = longDatePrefix(QDateTime(date, QTime(12, 0))).toUtf8();
        // Written by length and without a line end, since datePrefix() compares the output as it
        // stands.
        std::fwrite(prefix.constData(), 1, size_t(prefix.size()), stdout);
        // An unreadable date such as 2011-02-30 gives 2, which the test reports as a wrong exit
        // code.
        return date.isValid() ? 0 : 2;
    }
    // Made before the test object runs, as widgets need a QApplication. QTEST_MAIN would write
    // these lines itself, but has no room for the option handled above.
    QApplication app(argc, argv);
    TestSaveAsWindow test;
    QTEST_SET_MAIN_SOURCE_PATH
    return QTest::qExec(&test, argc, argv);
}

#include "test_saveaswindow.moc"
