// SPDX-License-Identifier: GPL-3.0-or-later
// SPDX-FileCopyrightText: 2026 The Tallywick developers

#include "TestFiles.h"
#include "storage/SettingsStore.h"

#include <QDateTime>
#include <QElapsedTimer>
#include <QRandomGenerator>
#include <QSettings>
#include <QTemporaryDir>
#include <QTest>

#include <sys/stat.h>

using namespace TestFiles;

namespace {

// 1 and 0 as the file has them, -1 when the option was not read.
int orNone(const std::optional<bool>& value)
{
    // The dereference happens only when the optional holds a value, so an unread option gives -1
    // instead of undefined behaviour. One int for three states lets the data tables state the
    // expected result directly.
    return value ? int(*value) : -1;
}

} // namespace

// Qt Test runs each private slot as a test, and the slots ending in _data fill the rows for the
// slot of the same name. The tests check what a save leaves in the file as well as what a load
// returns, mostly through settings.ini in a directory that init() makes afresh.
class TestSettingsStore : public QObject
{
    Q_OBJECT

private slots:
    // Qt Test calls this before every test function and before every data row, so no row sees a
    // file left by the one before.
    void init();

    void roundTrip_data();
    void roundTrip();
    void missingFileReadsZeros();
    void missingKeyReadsZero_data();
    void missingKeyReadsZero();
    void badValuesStopLoading_data();
    void badValuesStopLoading();
    void idleMinutes_data();
    void idleMinutes();
    void saveWithoutIdleMinutesKeepsThem();
    void defaultStoreIsThePerUserSettings();
    void saveFailsUnderARegularFile();
    void saveFailsOverADirectory();
    void saveKeepsAFileWithASerialisedVariant_data();
    void saveKeepsAFileWithASerialisedVariant();
    void aMarkerQSettingsDoesNotReadIsNoVariant();
    void failedWriteKeepsTheOldFile();
    void emptyLockOfAKilledSaveIsTakenOver_data();
    void emptyLockOfAKilledSaveIsTakenOver();
    void onlyAChangeIsWritten_data();
    void onlyAChangeIsWritten();

private:
    // Gives the path alone: the file does not exist until a test writes it or a save makes it,
    // which missingFileReadsZeros() relies on.
    QString settingsFile() const { return m_dir->filePath(QStringLiteral("settings.ini")); }
    // Owns the directory of the current row. Replacing or destroying it deletes the directory with
    // everything in it.
    std::unique_ptr<QTemporaryDir> m_dir;
};

void TestSettingsStore::init()
{
    // The new directory is made before the assignment destroys the old one, so the two paths
    // differ.
    m_dir = std::make_unique<QTemporaryDir>();
    QVERIFY(m_dir->isValid());
}

void TestSettingsStore::roundTrip_data()
{
    QTest::addColumn<int>("autoReset");
    QTest::addColumn<int>("askFirst");
    // Separate from askFirst because the file and the loaded options differ in one case: with both
    // set, the file holds AskFirst=1 while the load gives 0.
    QTest::addColumn<int>("loadedAskFirst");

    QTest::newRow("both unchecked") << 0 << 0 << 0;
    QTest::newRow("only Auto Reset") << 1 << 0 << 0;
    QTest::newRow("only Ask To Reset Note") << 0 << 1 << 1;
    QTest::newRow("both checked: stored as such, loaded as Auto Reset alone") << 1 << 1 << 0;
}

void TestSettingsStore::roundTrip()
{
    QFETCH(int, autoReset);
    QFETCH(int, askFirst);
    SettingsStore store(settingsFile());
    // Saves the opposite of both options first, so the second save has to change both keys. For
    // the row 0, 1 the file goes from 1, 0 to 0, 1; a second save that did nothing would be
    // noticed.
    QVERIFY(store.save(autoReset == 0, askFirst == 0));
    QVERIFY(store.save(autoReset == 1, askFirst == 1));

    // A second store object does the reading, so the values come from the file and not from
    // anything the first object might hold.
    const SettingsStore::Options options = SettingsStore(settingsFile()).load();
    QCOMPARE(orNone(options.autoReset), autoReset);
    QTEST(orNone(options.askFirst), "loadedAskFirst");

    // Stored as the texts "0" and "1" under section Settings.
    const QSettings raw(settingsFile(), QSettings::IniFormat);
    // The list is compared whole, so a key saved under any other section fails here too.
    QCOMPARE(raw.childGroups(), QStringList{QStringLiteral("Settings")});
    QCOMPARE(raw.value(QStringLiteral("Settings/AutoReset")).toString(),
             QString::number(autoReset));
    // Compared with askFirst and not with loadedAskFirst: the rule that Auto Reset wins applies on
    // loading, not on saving.
    QCOMPARE(raw.value(QStringLiteral("Settings/AskFirst")).toString(), QString::number(askFirst));
    // The bytes are checked as well because QSettings would give the same string for a quoted
    // value; here the digit must follow the equals sign and end the line.
    const QByteArray text = read(settingsFile());
    QVERIFY(text.contains("AutoReset=" + QByteArray::number(autoReset) + "\n"));
    QVERIFY(text.contains("AskFirst=" + QByteArray::number(askFirst) + "\n"));
}

void TestSettingsStore::missingFileReadsZeros()
{
    // A missing file counts as both options off, which is 0 and not the -1 of a refused value. The
    // load must not create the file either.
    const SettingsStore::Options options = SettingsStore(settingsFile()).load();
    QCOMPARE(orNone(options.autoReset), 0);
    QCOMPARE(orNone(options.askFirst), 0);
    QVERIFY(!QFile::exists(settingsFile()));
}

void TestSettingsStore::missingKeyReadsZero_data()
{
    QTest::addColumn<QByteArray>("content");
    QTest::addColumn<int>("autoReset");
    QTest::addColumn<int>("askFirst");

    QTest::newRow("only AskFirst") << QByteArray("[Settings]\nAskFirst=1\n") << 0 << 1;
    QTest::newRow("only AutoReset") << QByteArray("[Settings]\nAutoReset=1\n") << 1 << 0;
    QTest::newRow("keys in another section")
        << QByteArray("[Other]\nAutoReset=1\nAskFirst=1\n") << 0 << 0;
    QTest::newRow("empty file") << QByteArray() << 0 << 0;
    QTest::newRow("CR LF line ends")
        << QByteArray("[Settings]\r\nAutoReset=0\r\nAskFirst=1\r\n") << 0 << 1;
    QTest::newRow("both set: Auto Reset wins")
        << QByteArray("[Settings]\nAutoReset=1\nAskFirst=1\n") << 1 << 0;
    // The blanks must not hide that both are set, and AskFirst standing first in the file must not
    // let it win.
    QTest::newRow("both set with blanks: Auto Reset wins")
        << QByteArray("[Settings]\nAskFirst= 1\nAutoReset=1 \n") << 1 << 0;
}

void TestSettingsStore::missingKeyReadsZero()
{
    QFETCH(QByteArray, content);
    QVERIFY(write(settingsFile(), content));
    const SettingsStore::Options options = SettingsStore(settingsFile()).load();
    QTEST(orNone(options.autoReset), "autoReset");
    QTEST(orNone(options.askFirst), "askFirst");
    // Loading never changes the store, whatever it makes of the values.
    QVERIFY(read(settingsFile()) == content);
}

void TestSettingsStore::badValuesStopLoading_data()
{
    QTest::addColumn<QByteArray>("content");
    QTest::addColumn<int>("autoReset");
    QTest::addColumn<int>("askFirst");

    // What orNone() gives for an option that was not read, as opposed to 0 for a key that is
    // absent.
    const int none = -1;
    // AskFirst=1 is valid here, yet -1 is expected: AutoReset is judged first and a bad value ends
    // the reading of the two.
    QTest::newRow("AutoReset not a number: AskFirst is not read")
        << QByteArray("[Settings]\nAutoReset=abc\nAskFirst=1\n") << none << none;
    QTest::newRow("AutoReset 2: AskFirst is not read")
        << QByteArray("[Settings]\nAutoReset=2\nAskFirst=1\n") << none << none;
    QTest::newRow("AutoReset -1") << QByteArray("[Settings]\nAutoReset=-1\nAskFirst=1\n") << none
                                  << none;
    QTest::newRow("AutoReset empty")
        << QByteArray("[Settings]\nAutoReset=\nAskFirst=1\n") << none << none;
    // There is no AskFirst in this file, and a missing key alone would read as 0. The expected -1
    // shows that the loading stopped before it.
    QTest::newRow("AutoReset 1.0") << QByteArray("[Settings]\nAutoReset=1.0\n") << none << none;
    // QSettings reads an unquoted comma as a list separator, so this value arrives as a list of
    // two and not as one text.
    QTest::newRow("AutoReset a list") << QByteArray("[Settings]\nAutoReset=1, 0\n") << none << none;
    QTest::newRow("AutoReset a huge number")
        << QByteArray("[Settings]\nAutoReset=123456789012345678901234567890\n") << none << none;
    // QSettings turns this text into an invalid QVariant. The key is present all the same, so it
    // must count as a bad value and not as a missing key with its 0.
    QTest::newRow("AutoReset an invalid variant")
        << QByteArray("[Settings]\nAutoReset=@Invalid()\nAskFirst=1\n") << none << none;
    // Read back by QSettings, such a value made it allocate without bound.
    QTest::newRow("a serialised variant anywhere: nothing is read")
        << QByteArray("[Settings]\nAutoReset=1\nAskFirst=0\n[Other]\n"
                      "Key=@Variant(\\0\\0\\0\\toReset=Reset=)\n")
        << none << none;
    // Stopping at AskFirst does not undo what was read before it: AutoReset keeps its 1.
    QTest::newRow("AskFirst not a number")
        << QByteArray("[Settings]\nAutoReset=1\nAskFirst=x\n") << 1 << none;
    QTest::newRow("AskFirst 5") << QByteArray("[Settings]\nAutoReset=0\nAskFirst=5\n") << 0 << none;

    // The fixed seed gives the same bytes on every run, so a failure can be repeated.
    QRandomGenerator random(42);
    QByteArray junk(4096, '\0');
    for (char& c : junk) {
        c = static_cast<char>(random.bounded(256));
        // Without an equals sign or an opening bracket the junk can form neither a key nor a
        // section. That is why the row expects 0 and 0, as for missing keys, and not -1.
        if (c == '=' || c == '[')
            c = '.';
    }
    QTest::newRow("binary junk: no keys") << junk << 0 << 0;
    QTest::newRow("NUL bytes") << QByteArray(256, '\0') << 0 << 0;
    // The long line has no equals sign and so is no key; the section after its 10485760 bytes must
    // still be found and read.
    QTest::newRow("10 MB line before the keys")
        << QByteArray(10 * 1024 * 1024, 'z') + "\n[Settings]\nAutoReset=1\nAskFirst=0\n"
        << 1 << 0;
    QTest::newRow("10 MB value") << "[Settings]\nAutoReset=" + QByteArray(10 * 1024 * 1024, '1') +
                                        "\n"
                                 << none << none;
}

void TestSettingsStore::badValuesStopLoading()
{
    QFETCH(QByteArray, content);
    QVERIFY(write(settingsFile(), content));
    const SettingsStore::Options options = SettingsStore(settingsFile()).load();
    QTEST(orNone(options.autoReset), "autoReset");
    QTEST(orNone(options.askFirst), "askFirst");
    // Loading never changes the store.
    QVERIFY(read(settingsFile()) == content);
}

void TestSettingsStore::idleMinutes_data()
{
    QTest::addColumn<QByteArray>("content");
    // Has no -1 state: an absent key and a refused value both load as 0, which is off.
    QTest::addColumn<int>("minutes");
    QTest::addColumn<int>("autoReset");

    QTest::newRow("absent: off") << QByteArray("[Settings]\nAutoReset=1\n") << 0 << 1;
    QTest::newRow("0: off") << QByteArray("[Settings]\nIdleMinutes=0\n") << 0 << 0;
    QTest::newRow("240, the most") << QByteArray("[Settings]\nIdleMinutes=240\n") << 240 << 0;
    QTest::newRow("spaces around") << QByteArray("[Settings]\nIdleMinutes= 15 \n") << 15 << 0;
    // One above the limit turns the feature off; it is not cut down to 240.
    QTest::newRow("241: off") << QByteArray("[Settings]\nIdleMinutes=241\n") << 0 << 0;
    QTest::newRow("negative: off") << QByteArray("[Settings]\nIdleMinutes=-5\n") << 0 << 0;
    QTest::newRow("not a number: off, the others still read")
        << QByteArray("[Settings]\nAutoReset=1\nIdleMinutes=soon\n") << 0 << 1;
    // The bad AutoReset gives -1 for itself, but the minutes are read independently of it and
    // still come out as 30.
    QTest::newRow("read even when AutoReset stopped the loading")
        << QByteArray("[Settings]\nAutoReset=x\nIdleMinutes=30\n") << 30 << -1;
}

void TestSettingsStore::idleMinutes()
{
    QFETCH(QByteArray, content);
    QVERIFY(write(settingsFile(), content));
    const SettingsStore::Options options = SettingsStore(settingsFile()).load();
    QTEST(options.idleMinutes, "minutes");
    QTEST(orNone(options.autoReset), "autoReset");
}

void TestSettingsStore::saveWithoutIdleMinutesKeepsThem()
{
    SettingsStore store(settingsFile());
    QVERIFY(store.save(false, true, 45));
    QCOMPARE(store.load().idleMinutes, 45);
    QCOMPARE(QSettings(settingsFile(), QSettings::IniFormat)
                 .value(QStringLiteral("Settings/IdleMinutes"))
                 .toString(),
             QStringLiteral("45"));
    // A save that does not name them leaves them; one that does replaces them.
    QVERIFY(store.save(true, false));
    QCOMPARE(store.load().idleMinutes, 45);
    // A given 0 is a value like any other and replaces the 45; leaving the argument out is what
    // keeps the stored minutes.
    QVERIFY(store.save(true, false, 0));
    QCOMPARE(store.load().idleMinutes, 0);
}

void TestSettingsStore::defaultStoreIsThePerUserSettings()
{
    // Must come before the first default-constructed store, or the test would use the real
    // settings of whoever runs it. The path stays set for the whole process; the other tests are
    // unaffected because they name their file.
    QSettings::setPath(QSettings::NativeFormat, QSettings::UserScope, m_dir->path());
    // The Tallywick folder does not exist yet, so the save below has to make it.
    const QString file = m_dir->filePath(QStringLiteral("Tallywick/Tallywick.conf"));

    QCOMPARE(SettingsStore().fileName(), file);
    QCOMPARE(orNone(SettingsStore().load().autoReset), 0);
    QVERIFY(SettingsStore().save(true, false));
    QVERIFY(QFile::exists(file));
    const QByteArray text = read(file);
    QVERIFY2(text.startsWith("[Settings]\n"), text.constData());
    QVERIFY(text.contains("\nAutoReset=1\n"));
    QVERIFY(text.contains("\nAskFirst=0\n"));

    const SettingsStore::Options options = SettingsStore().load();
    QCOMPARE(orNone(options.autoReset), 1);
    QCOMPARE(orNone(options.askFirst), 0);
    QVERIFY(SettingsStore().save(false, true));
    // Written through the default store and read through one given the path, which shows that both
    // mean the same file.
    QCOMPARE(orNone(SettingsStore(file).load().askFirst), 1);
}

void TestSettingsStore::saveFailsUnderARegularFile()
{
    const QString blocker = m_dir->filePath(QStringLiteral("blocker"));
    QVERIFY(write(blocker, "not a directory"));
    // A regular file stands where the path needs a directory, so the settings file cannot be
    // created. This holds whatever the user's permissions are, even for root.
    SettingsStore store(blocker + QStringLiteral("/settings.ini"));
    QVERIFY(!store.save(true, true));
    QVERIFY(store.errorString().contains(store.fileName()));
    QCOMPARE(read(blocker), QByteArray("not a directory"));
    // The failed save must leave no temporary or lock file beside the blocker.
    QCOMPARE(entries(m_dir->path()), QStringList{QStringLiteral("blocker")});
}

// A directory has the settings file's name, so a save has nothing it could replace. The load must
// give an empty optional here, unlike a missing file, which gives false.
void TestSettingsStore::saveFailsOverADirectory()
{
    QVERIFY(QDir(m_dir->path()).mkdir(QStringLiteral("settings.ini")));
    QVERIFY(write(settingsFile() + QStringLiteral("/inside"), "kept"));
    SettingsStore store(settingsFile());
    QVERIFY(!store.save(true, true));
    QVERIFY(store.errorString().contains(settingsFile()));
    QVERIFY(QFileInfo(settingsFile()).isDir());
    // Nothing to read there either.
    QVERIFY(!store.load().autoReset);
    QCOMPARE(read(settingsFile() + QStringLiteral("/inside")), QByteArray("kept"));
}

// QSettings reads a value's quotes and backslash escapes before it looks for "@Variant(", so
// every spelling of the marker it would read is refused unread.
void TestSettingsStore::saveKeepsAFileWithASerialisedVariant_data()
{
    QTest::addColumn<QByteArray>("value");
    QTest::newRow("as written") << QByteArray("@Variant(\\0\\0\\0\\toReset=Reset=)");
    // QSettings drops the quote and joins the parts, so the value it sees starts with the whole
    // marker although the bytes of the file do not contain it.
    QTest::newRow("split by quotes") << QByteArray("@Vari\"ant(");
    QTest::newRow("quoted whole") << QByteArray("\"@Variant(\\0)\"");
    // Hex 61 is the letter a, which completes the marker.
    QTest::newRow("a hex escape") << QByteArray("@Vari\\x61nt(");
    // Octal 100 is 64, the code of the at sign that starts the marker.
    QTest::newRow("an octal escape") << QByteArray("\\100Variant(");
    // A backslash before a line end joins the two lines, so a search line by line would miss this
    // one.
    QTest::newRow("a line continued") << QByteArray("@Vari\\\nant(");
    // The unknown escape vanishes together with its letter, leaving Var and iant to join. Keeping
    // the q would give a text that is no marker.
    QTest::newRow("an escape that stands for nothing") << QByteArray("@Var\\qiant(");
}

void TestSettingsStore::saveKeepsAFileWithASerialisedVariant()
{
    QFETCH(QByteArray, value);
    const QByteArray old = "[Settings]\nAutoReset=" + value + "\n";
    QVERIFY(write(settingsFile(), old));
    SettingsStore store(settingsFile());
    QCOMPARE(orNone(store.load().autoReset), -1);
    // Saving is refused as well as loading, and the file must keep every byte, since its other
    // content could not be carried over unread.
    QVERIFY(!store.save(true, false));
    QVERIFY(store.errorString().contains(settingsFile()));
    QVERIFY(read(settingsFile()) == old);
}

// An escaped quote is a quote in the value, so this is no marker: the file is the user's to
// save over.
void TestSettingsStore::aMarkerQSettingsDoesNotReadIsNoVariant()
{
    // In the file the quote has one backslash before it, so the value has a quote in the middle of
    // the word. The at sign in the folder's name checks that this character alone does not make a
    // file refused.
    QVERIFY(write(settingsFile(), "[Other]\nKey=@Vari\\\"ant(\n[SaveAs]\nLastFolder=/home/a@b\n"));
    SettingsStore store(settingsFile());
    QVERIFY(store.save(true, false));
    // Tests that the optional holds a value, not that the value is true: the file is readable
    // again after the save.
    QVERIFY(SettingsStore(settingsFile()).load().autoReset);
}

void TestSettingsStore::failedWriteKeepsTheOldFile()
{
    // Other keys make the file too long to rewrite under the limit.
    const QByteArray old =
        "[Other]\nNote=" + QByteArray(2000, 'o') + "\n\n[Settings]\nAskFirst=0\nAutoReset=0\n";
    QVERIFY(write(settingsFile(), old));
    SettingsStore store(settingsFile());
    {
        // Lasts to the end of this block, so the save after it can succeed. The 2000 bytes of Note
        // alone are far above 64, so a complete new file cannot be written under it.
        FileSizeLimit limit(64);
        QVERIFY(limit.isActive());
        QVERIFY(!store.save(false, true));
        QVERIFY(!store.errorString().isEmpty());
    }
    QVERIFY(read(settingsFile()) == old);
    // Neither a half-written temporary file nor a lock may stay behind after the failure.
    QCOMPARE(entries(m_dir->path()), QStringList{QStringLiteral("settings.ini")});
    // The same store object must recover: once the limit is gone the save works and the earlier
    // error text is cleared.
    QVERIFY(store.save(false, true));
    QVERIFY(store.errorString().isEmpty());
    QCOMPARE(orNone(store.load().askFirst), 1);
}

void TestSettingsStore::emptyLockOfAKilledSaveIsTakenOver_data()
{
    QTest::addColumn<int>("ageMs");
    QTest::newRow("left a minute ago") << 60000;
    // A lock this fresh cannot be recognised as stale by its age, so its emptiness has to be
    // enough.
    QTest::newRow("left just now") << 0;
}

// A save killed after making QSettings' lock and before writing into it leaves the lock
// empty; QLockFile would wait 30 seconds for such a lock.
void TestSettingsStore::emptyLockOfAKilledSaveIsTakenOver()
{
    QFETCH(int, ageMs);
    const QString lock = settingsFile() + QStringLiteral(".lock");
    QFile made(lock);
    // Opening for writing creates the file, and nothing is written, which gives the empty lock.
    QVERIFY(made.open(QIODevice::WriteOnly));
    // Needs the file still open, so it comes before close(). For the first row it sets the time
    // back by 60000 ms.
    QVERIFY(made.setFileTime(QDateTime::currentDateTime().addMSecs(-ageMs),
                             QFileDevice::FileModificationTime));
    made.close();
    SettingsStore store(settingsFile());
    QElapsedTimer took;
    took.start();
    QVERIFY2(store.save(true, false), qPrintable(store.errorString()));
    // Ten seconds leaves room for a slow machine yet lies well below the 30 second wait, so a save
    // that waited would fail here.
    QVERIFY2(took.elapsed() < 10000, qPrintable(QString::number(took.elapsed())));
    QCOMPARE(store.load().autoReset, std::optional<bool>(true));
    QVERIFY(!QFile::exists(lock));
}

void TestSettingsStore::onlyAChangeIsWritten_data()
{
    QTest::addColumn<bool>("autoReset");
    QTest::addColumn<bool>("askFirst");
    QTest::addColumn<int>("idleMinutes");
    QTest::addColumn<bool>("written");
    QTest::newRow("the same options") << false << true << 15 << false;
    // The -1 stands for an argument left out; the test turns it into nullopt, and the 15 saved at
    // the start must remain.
    QTest::newRow("the same options, idle minutes not given") << false << true << -1 << false;
    QTest::newRow("Auto Reset changed") << true << true << 15 << true;
    QTest::newRow("Ask To Reset Note changed") << false << false << 15 << true;
    QTest::newRow("idle minutes changed") << false << true << 20 << true;
}

// A save of the timers saves the options too: those the file holds already are not written
// again, so nothing waits for their flush.
void TestSettingsStore::onlyAChangeIsWritten()
{
    QFETCH(bool, autoReset);
    QFETCH(bool, askFirst);
    QFETCH(int, idleMinutes);
    QFETCH(bool, written);
    SettingsStore store(settingsFile());
    // The starting state that every row is compared with: Auto Reset off, Ask To Reset Note on, 15
    // minutes.
    QVERIFY(store.save(false, true, 15));
    // The inode number tells whether the file was replaced. Modification times could be equal for
    // two saves in quick succession.
    struct stat before = {};
    QCOMPARE(::stat(QFile::encodeName(settingsFile()).constData(), &before), 0);
    QVERIFY(store.save(autoReset, askFirst,
                       idleMinutes < 0 ? std::nullopt : std::optional<int>(idleMinutes)));
    struct stat after = {};
    QCOMPARE(::stat(QFile::encodeName(settingsFile()).constData(), &after), 0);
    // Every write replaces the file: a new one takes its name.
    QCOMPARE(after.st_ino != before.st_ino, written);
    const SettingsStore::Options loaded = store.load();
    QCOMPARE(orNone(loaded.autoReset), int(autoReset));
    // For the row with -1 the expected value is the 15 of the first save, not the -1 itself.
    QCOMPARE(loaded.idleMinutes, idleMinutes < 0 ? 15 : idleMinutes);
    // Holds for the rows without a write too: finding nothing to change must not leave the lock
    // behind.
    QVERIFY(!QFile::exists(settingsFile() + QStringLiteral(".lock")));
}

// Runs the tests with a QCoreApplication, so they need no display.
QTEST_GUILESS_MAIN(TestSettingsStore)
#include "test_settingsstore.moc"
