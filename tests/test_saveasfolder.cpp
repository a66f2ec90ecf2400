// SPDX-License-Identifier: GPL-3.0-or-later
// SPDX-FileCopyrightText: 2026 The Tallywick developers

#include "IsolatedSettings.h"
#include "MessageBoxAnswerer.h"
#include "TestFiles.h"
#include "board/TimerBoard.h"
#include "storage/TimersFile.h"
#include "windows/SaveAsFolder.h"
#include "windows/SaveAsWindow.h"

#include <QDir>
#include <QPointer>
#include <QPushButton>
#include <QTemporaryDir>
#include <QTest>

#include <memory>

namespace {

// A fixed moment, so that the proposed name begins with Monday_ on whatever day the test runs;
// saveCopyInto() looks for exactly that file.
QDateTime monday()
{
    return QDateTime(QDate(2011, 3, 14), QTime(9, 0));
}

} // namespace

// The folder the Save-As window opens in: an installed copy opens where its last copy was
// saved, else in the user's documents folder, never in its hidden data directory; a
// portable copy opens in its program's folder.
class TestSaveAsFolder : public QObject
{
    Q_OBJECT

private slots:
    void init();
    void cleanup();
    void installedCopyStartsInLastFolderElseDocuments_data();
    void installedCopyStartsInLastFolderElseDocuments();
    void savedCopyIsRememberedBesideTheOptions();
    void portableCopyKeepsProgramFolder();

private:
    // The pointer turns null once the window is deleted, which is how the tests see that a save
    // has closed it.
    QPointer<SaveAsWindow> open(const SaveAsFolder& folder);
    void saveCopyInto(SaveAsWindow* form, const QString& directory);

    // init() replaces this directory for each test and data row, and the old one is removed from
    // disk with its QTemporaryDir, so no row finds the folders of an earlier one.
    std::unique_ptr<QTemporaryDir> m_home;
    std::unique_ptr<QTemporaryDir> m_programDir;
    std::unique_ptr<TimersFile> m_timersFile;
    QByteArray m_realHome;
};

// A home of the test's own, whose desktop settings say where the documents folder is.
void TestSaveAsFolder::init()
{
    m_home = std::make_unique<QTemporaryDir>();
    QVERIFY(m_home->isValid());
    m_realHome = qgetenv("HOME");
    qputenv("HOME", QFile::encodeName(m_home->path()));
    // A set XDG_CONFIG_HOME would take the place of ~/.config, and the user-dirs.dirs file that
    // the desktop row writes there would not be read.
    qunsetenv("XDG_CONFIG_HOME");
    m_programDir = std::make_unique<QTemporaryDir>();
    QVERIFY(m_programDir->isValid());
    m_timersFile = std::make_unique<TimersFile>(m_programDir->path());
    // Save copies the timers file from disk, so one has to be written first, or saveCopyInto()
    // would meet the error box instead of File Saved.
    TimerBoard board;
    board.addTimer(QStringLiteral("Report"));
    QVERIFY(m_timersFile->save(board));
}

void TestSaveAsFolder::cleanup()
{
    qputenv("HOME", m_realHome);
}

QPointer<SaveAsWindow> TestSaveAsFolder::open(const SaveAsFolder& folder)
{
    auto* form = new SaveAsWindow(*m_timersFile, folder, monday());
    form->show();
    return form;
}

// Saves through the window as a user does: choose the folder, click Save, answer the box. The
// click returns with the box still open, so the answer comes after it, and the dated file is then
// looked for in the chosen folder.
void TestSaveAsFolder::saveCopyInto(SaveAsWindow* form, const QString& directory)
{
    form->setDirectory(directory);
    MessageBoxAnswerer answerer(QMessageBox::Ok);
    auto* save = form->findChild<QPushButton*>(QStringLiteral("saveButton"));
    QVERIFY(save);
    QTest::mouseClick(save, Qt::LeftButton);
    answerer.answerOpenBoxes();
    QCOMPARE(answerer.boxes().size(), 1);
    QCOMPARE(answerer.boxes().first().text, QStringLiteral("File Saved"));
    QVERIFY(QFile::exists(QDir(directory).filePath(QStringLiteral("Monday_Tallywick.txt"))));
}

void TestSaveAsFolder::installedCopyStartsInLastFolderElseDocuments_data()
{
    QTest::addColumn<QString>("lastFolder");  // "" none stored, "kept" or "gone" since
    QTest::addColumn<QString>("documents");   // the documents folder made, "" none
    QTest::addColumn<bool>("namedByDesktop"); // named in ~/.config/user-dirs.dirs
    QTest::addColumn<QString>("expected");    // "last", "documents" or "home"
    QTest::newRow("first start: the documents folder") << ""
                                                       << "Documents" << false << "documents";
    // Papers, with no Documents folder beside it, shows that the name comes from the desktop's
    // settings file: a fixed name would find nothing here.
    QTest::newRow("first start: the documents folder the desktop names")
        << ""
        << "Papers" << true << "documents";
    QTest::newRow("after a copy: the folder it went to") << "kept"
                                                         << "Documents" << false << "last";
    QTest::newRow("that folder gone since: the documents folder")
        << "gone"
        << "Documents" << false << "documents";
    QTest::newRow("no documents folder: the home folder") << ""
                                                          << "" << false << "home";
}

void TestSaveAsFolder::installedCopyStartsInLastFolderElseDocuments()
{
    QFETCH(QString, lastFolder);
    QFETCH(QString, documents);
    QFETCH(bool, namedByDesktop);
    QFETCH(QString, expected);
    const QDir home(m_home->path());
    if (!documents.isEmpty())
        QVERIFY(home.mkpath(documents));
    if (namedByDesktop) {
        QVERIFY(home.mkpath(QStringLiteral(".config")));
        // For the Papers row this writes XDG_DOCUMENTS_DIR="$HOME/Papers", where $HOME is the
        // directory init() set.
        QVERIFY(TestFiles::write(home.filePath(QStringLiteral(".config/user-dirs.dirs")),
                                 "XDG_DOCUMENTS_DIR=\"$HOME/" + documents.toUtf8() + "\"\n"));
    }
    IsolatedSettings settings;
    QVERIFY(settings.isValid());
    const QString last = home.filePath(QStringLiteral("Copies"));
    if (!lastFolder.isEmpty()) {
        QVERIFY(home.mkpath(last));
        // Stored while the folder exists and removed afterwards in the gone row, so the settings
        // then name a folder that is no longer there.
        QVERIFY(settings.store().saveLastCopyFolder(last));
        if (lastFolder == QLatin1String("gone"))
            QVERIFY(QDir(last).removeRecursively());
    }

    // The after-a-copy row wants Copies in the home folder, the desktop row wants Papers there,
    // and the row without documents wants the home path itself.
    const QString want = expected == QLatin1String("last")        ? last
                         : expected == QLatin1String("documents") ? home.filePath(documents)
                                                                  : home.path();
    const SaveAsFolder folder = SaveAsFolder::lastUsed(settings.store());
    QCOMPARE(folder.start(), want);
    QPointer<SaveAsWindow> form = open(folder);
    QCOMPARE(form->directory(), want);
    QVERIFY(form->directory() != m_programDir->path());
    delete form;
}

// A saved copy's folder is where the next window opens; the two options in the same
// settings file stay as they were.
void TestSaveAsFolder::savedCopyIsRememberedBesideTheOptions()
{
    QVERIFY(QDir(m_home->path()).mkpath(QStringLiteral("Documents")));
    IsolatedSettings settings;
    QVERIFY(settings.isValid());
    // Read back below as AutoReset 1 and AskFirst 0; the two differ so that a mix-up between them
    // would show.
    settings.write(QStringLiteral("1"), QStringLiteral("0"));
    QTemporaryDir elsewhere;
    QVERIFY(elsewhere.isValid());

    QPointer<SaveAsWindow> first = open(SaveAsFolder::lastUsed(settings.store()));
    QCOMPARE(first->directory(), QDir(m_home->path()).filePath(QStringLiteral("Documents")));
    saveCopyInto(first, elsewhere.path());
    // The window closes itself after File Saved; the event loop has to run for its deletion, hence
    // the wait.
    QTRY_VERIFY(first.isNull());

    // lastUsed() is asked again rather than reusing an earlier object, so the folder has to come
    // out of the settings store after the save.
    QPointer<SaveAsWindow> second = open(SaveAsFolder::lastUsed(settings.store()));
    QCOMPARE(second->directory(), elsewhere.path());
    delete second;
    QCOMPARE(settings.value(QStringLiteral("AutoReset")).toString(), QStringLiteral("1"));
    QCOMPARE(settings.value(QStringLiteral("AskFirst")).toString(), QStringLiteral("0"));
    const SettingsStore::Options options = settings.store().load();
    QCOMPARE(options.autoReset, std::optional<bool>(true));
    QCOMPARE(options.askFirst, std::optional<bool>(false));
}

void TestSaveAsFolder::portableCopyKeepsProgramFolder()
{
    // Documents exists here, so a portable copy that followed the installed rule would open there
    // and fail.
    QVERIFY(QDir(m_home->path()).mkpath(QStringLiteral("Documents")));
    QTemporaryDir elsewhere;
    QVERIFY(elsewhere.isValid());
    // One object serves both windows: the save between them into another folder must leave its
    // start unchanged.
    const SaveAsFolder folder = SaveAsFolder::programFolder(m_programDir->path());
    QPointer<SaveAsWindow> first = open(folder);
    QCOMPARE(first->directory(), m_programDir->path());
    saveCopyInto(first, elsewhere.path());
    QTRY_VERIFY(first.isNull());
    QPointer<SaveAsWindow> second = open(folder);
    QCOMPARE(second->directory(), m_programDir->path());
    delete second;
}

QTEST_MAIN(TestSaveAsFolder)
#include "test_saveasfolder.moc"
