// SPDX-License-Identifier: GPL-3.0-or-later
// SPDX-FileCopyrightText: 2026 The Tallywick developers

#include "BoardSlots.h"
#include "TestFiles.h"
#include "board/LocaleTexts.h"
#include "board/TimerBoard.h"
#include "storage/LineReader.h"
#include "storage/TimersFile.h"

#include <QFileInfo>
#include <QRandomGenerator>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QTest>

#include <unistd.h>

using namespace TestFiles;

namespace {

// The line of a free slot: an empty title and seven zeros, eight fields in all with "||" between
// them. It is not the same as a blank line, which has no separator and stops the loading.
const QByteArray EmptyLine = "||0||0||0||0||0||0||0\r\n";
// What one line break inside a field turns into when it is saved: 21 spaces.
const QString Spaces21 = QString(21, u' ');
// Where the tests' clock stands at first. A board follows it only after useClock.
const QDateTime Morning(QDate(2011, 3, 14), QTime(9, 0, 0));

// The slot fields a line carries, in the order of the line (field 4 is a constant "0").
const QList<QString TimerSlot::*> LineFields = {
    &TimerSlot::title, &TimerSlot::hours, &TimerSlot::minutes,   &TimerSlot::seconds,
    nullptr,           &TimerSlot::date,  &TimerSlot::startTime, &TimerSlot::stopTime};

// Builds one file line from raw bytes, so that titles which are not valid UTF-8 can be written
// too. With the default rest, line("A") is "A||1||2||3||0||d||s||t" and a CR LF, the eight fields
// a line needs.
QByteArray line(const QByteArray& title, const QByteArray& rest = "1||2||3||0||d||s||t")
{
    return title + "||" + rest + "\r\n";
}

// A file that exactly fills the board, with titles T0 to T9. Whatever a test appends to it is an
// eleventh line.
QByteArray tenLines()
{
    QByteArray bytes;
    for (int i = 0; i < TimerBoard::SlotCount; ++i)
        bytes += line("T" + QByteArray::number(i));
    return bytes;
}

QByteArray repeated(const QByteArray& bytes, int times)
{
    QByteArray result;
    for (int i = 0; i < times; ++i)
        result += bytes;
    return result;
}

// Random bytes with no "|" and no line end at the start: one line of one field first.
QByteArray junk()
{
    // The fixed seed gives the same bytes in each run, so a failure can be repeated.
    QRandomGenerator random(20110314);
    QByteArray bytes(4096, '\0');
    for (char& c : bytes) {
        c = static_cast<char>(random.bounded(256));
        if (c == '|')
            c = 'x';
    }
    bytes[0] = 'J';
    return bytes;
}

// Splits a file into lines without their ends. "A\r\nB\r\n" first gives "A\r", "B\r" and an empty
// piece; the empty piece goes and so do the CRs. One empty piece at most is dropped, so blank
// lines before it still count.
QList<QByteArray> linesOf(const QByteArray& bytes)
{
    QList<QByteArray> lines = bytes.split('\n');
    if (!lines.isEmpty() && lines.last().isEmpty())
        lines.removeLast();
    for (QByteArray& l : lines) {
        if (l.endsWith('\r'))
            l.chop(1);
    }
    return lines;
}

} // namespace

// Tests the timers file against real files in a temporary folder, comparing bytes on disk, the
// board's slots and the names in the folder. Saving writes ten lines, one per slot. Loading
// returns true if the file was read to its end; at a line it cannot use it stops, keeps what it
// has and returns false. The TimersFile object then remembers that a backup is due, and its next
// save copies the old file before replacing it. Tests about backups therefore use the same object
// for the load and the save after it.
class TestTimersFile : public QObject
{
    Q_OBJECT

private slots:
    void init();

    void pathIsBesideTheProgram();
    void emptyBoardIsTenEmptyLines();
    void exactLineFormat();
    void runningSlotStoresTheTimeOfSaving();
    void roundTrip();
    void writtenAsUtf8();

    void lineBreaksBecomeSpaces_data();
    void lineBreaksBecomeSpaces();
    void pipesKeepEveryFieldInPlace_data();
    void pipesKeepEveryFieldInPlace();

    void missingFileLeavesBoardEmpty();
    void load_data();
    void load();
    void legacyEncoding_data();
    void legacyEncoding();
    void encodingIsDecidedPerLine_data();
    void encodingIsDecidedPerLine();
    void loadReadsNoFurtherThanItStops_data();
    void loadReadsNoFurtherThanItStops();
    void lineTooLongToShowStopsTheLoading_data();
    void lineTooLongToShowStopsTheLoading();

    void saveFailsUnderARegularFile();
    void saveFailsOverADirectory();
    void saveThroughALinkKeepsTheLink();
    void failedWriteKeepsTheOldFile();
    void backupNeverOverwritesAnEarlierOne();
    void failedBackupKeepsEverything();
    void copyToWritesTheFileAsSaved();

private:
    QString dir() const { return m_dir->path(); }
    QString filePath() const { return m_dir->filePath(QStringLiteral("Tallywick.txt")); }
    // The suffix goes before the extension: none gives Tallywick.backup.txt, "-2" gives
    // Tallywick.backup-2.txt.
    QString backupPath(const QString& suffix = QString()) const
    {
        return m_dir->filePath(QStringLiteral("Tallywick.backup%1.txt").arg(suffix));
    }
    // For the tests whose result depends on times. The board reads m_now at each call, so
    // assigning the member moves its time.
    void useClock(TimerBoard& board)
    {
        board.setClock([this] { return m_now; });
    }

    QDateTime m_now;
    // Held by pointer so that init can replace it; a QTemporaryDir removes its folder when it is
    // destroyed, which gives each test and data row an empty one.
    std::unique_ptr<QTemporaryDir> m_dir;
};

void TestTimersFile::init()
{
    m_now = Morning;
    m_dir = std::make_unique<QTemporaryDir>();
    // When a check in init fails, QtTest skips the test function, so no test goes on without its
    // folder.
    QVERIFY(m_dir->isValid());
}

void TestTimersFile::pathIsBesideTheProgram()
{
    QCOMPARE(TimersFile(dir()).path(), filePath());
}

// Free slots are written too, which keeps line numbers and slot numbers in step: line n belongs to
// slot n even if the slots before it are empty.
void TestTimersFile::emptyBoardIsTenEmptyLines()
{
    TimerBoard board;
    TimersFile file(dir());
    QVERIFY(file.save(board));
    QCOMPARE(read(filePath()), repeated(EmptyLine, 10));
    // The folder listing also shows that saving leaves no helper file behind.
    QCOMPARE(entries(dir()), QStringList{QStringLiteral("Tallywick.txt")});
}

void TestTimersFile::exactLineFormat()
{
    // Slots 0 and 2 in use, 1 freed, 3 in use with its title erased.
    TimerBoard board;
    useClock(board);
    board.addTimer(QStringLiteral("Report"));
    board.addTimer(QStringLiteral("Gone"));
    board.addTimer(QStringLiteral("Third"));
    board.addTimer(QStringLiteral("Erased"));
    // Slots 1 and 3 end up as the same empty line for different reasons: 1 is deleted, 3 is in use
    // but has no title. The "7" set as its hours further down is not written, so without a title a
    // timer is lost in the file.
    board.deleteTimer(1);
    board.setText(0, &TimerSlot::hours, QStringLiteral("01"));
    board.setText(0, &TimerSlot::minutes, QStringLiteral("05"));
    board.setText(0, &TimerSlot::seconds, QStringLiteral("30"));
    board.setText(0, &TimerSlot::startTime, QStringLiteral("9:00:00 AM"));
    board.setText(0, &TimerSlot::stopTime, QStringLiteral("10:05:30 AM"));
    board.setText(3, &TimerSlot::title, QString());
    board.setText(3, &TimerSlot::hours, QStringLiteral("7"));

    TimersFile file(dir());
    QVERIFY(file.save(board));

    // Computed and not spelled out, since the date's text depends on the system locale.
    const QByteArray date = shortDateText(Morning).toUtf8();
    // The ten lines are slots 0, 1 and 2 and then seven empty ones, for slot 3 with the erased
    // title and the six that were never used.
    const QByteArray expected = "Report||01||05||30||0||" + date + "||9:00:00 AM||10:05:30 AM\r\n" +
                                EmptyLine + "Third||0||0||0||0||" + date + "||0||0\r\n" +
                                repeated(EmptyLine, 7);
    QCOMPARE(read(filePath()), expected);
}

// A slot whose status reads running is saved with the time of saving as its stop time; a stopped
// one keeps its own. The value goes to the file only and the board is left as it was.
void TestTimersFile::runningSlotStoresTheTimeOfSaving()
{
    TimerBoard board;
    useClock(board);
    board.addTimer(QStringLiteral("restarted"));
    board.addTimer(QStringLiteral("reset while running"));
    board.addTimer(QStringLiteral("stopped"));
    board.toggleRun(0);
    board.toggleRun(1);
    board.toggleRun(2);
    m_now = QDateTime(Morning.date(), QTime(9, 10, 0));
    // By 9:20 slot 0 has been stopped at 9:10 and started again, slot 1 has been reset while
    // running, and slot 2 has rested since 9:10.
    board.toggleRun(0);
    board.toggleRun(2);
    m_now = QDateTime(Morning.date(), QTime(9, 20, 0));
    board.toggleRun(0);
    board.resetTimer(1);

    // Copies taken before the save, to be compared with the slots after it.
    std::array<TimerSlot, TimerBoard::SlotCount> before;
    for (int i = 0; i < TimerBoard::SlotCount; ++i)
        before[i] = board.slot(i);

    m_now = QDateTime(Morning.date(), QTime(10, 5, 30));
    TimersFile file(dir());
    QVERIFY(file.save(board));

    const QList<QByteArray> lines = linesOf(read(filePath()));
    QCOMPARE(lines.size(), 10);
    const QByteArray savedAt = timeOfDayText(m_now).toUtf8();
    const QByteArray stoppedAt = timeOfDayText(QDateTime(Morning.date(), QTime(9, 10, 0))).toUtf8();
    // Splitting at single pipes yields empty pieces between the fields, but the last piece is
    // still the whole last field, the stop time.
    QCOMPARE(lines.at(0).split('|').last(), savedAt);
    QCOMPARE(lines.at(1).split('|').last(), savedAt); // status still reads "Enabled"
    QCOMPARE(lines.at(2).split('|').last(), stoppedAt);

    // Saving changes nothing on the board.
    for (int i = 0; i < TimerBoard::SlotCount; ++i) {
        QCOMPARE(board.slot(i).stopTime, before[i].stopTime);
        QCOMPARE(board.slot(i).statusText(), before[i].statusText());
        QCOMPARE(board.slot(i).ticking, before[i].ticking);
    }
    // On the board slot 0 still shows the stop of 9:10, while its line in the file says 10:05:30.
    QCOMPARE(board.slot(0).stopTime, QString::fromUtf8(stoppedAt));
    QCOMPARE(board.slot(1).stopTime, QStringLiteral("0"));
}

// Saves a board with a gap, a running timer and unusual texts, loads it into a second board, saves
// that one and expects the same bytes. Digit fields are plain text to the file: "100" hours, a
// lone "7" and "not a number" come back unchanged.
void TestTimersFile::roundTrip()
{
    TimerBoard board;
    useClock(board);
    board.addTimer(QStringLiteral("Report"));
    board.addTimer(QStringLiteral("Gone"));
    // The last character is the broken bar that saving puts in place of some pipes. A title that
    // already contains it must come back unchanged.
    board.addTimer(QStringLiteral("Café ☕ 日本 \u00A6"));
    board.addTimer(QStringLiteral("Running"));
    board.setText(0, &TimerSlot::hours, QStringLiteral("100"));
    board.setText(0, &TimerSlot::minutes, QStringLiteral("05"));
    board.setText(0, &TimerSlot::seconds, QStringLiteral("7"));
    board.setText(0, &TimerSlot::startTime, QStringLiteral("8:00"));
    board.setText(0, &TimerSlot::stopTime, QStringLiteral("8:30"));
    board.setText(2, &TimerSlot::minutes, QStringLiteral("not a number"));
    board.deleteTimer(1);
    board.toggleRun(3);
    // Timer 3 still runs at this moment, so 10:00 is the stop time the file gets for it.
    m_now = QDateTime(Morning.date(), QTime(10, 0, 0));

    TimersFile file(dir());
    QVERIFY(file.save(board));
    const QByteArray saved = read(filePath());

    TimerBoard loaded;
    QSignalSpy counts(&loaded, &TimerBoard::countChanged);
    TimersFile reader(dir());
    QVERIFY(reader.load(loaded));
    // One count signal per loaded timer; the lines of free slots send none.
    QCOMPARE(counts.count(), 3);
    QCOMPARE(loaded.lastIndex(), 2);
    QCOMPARE(inUseSlots(loaded), QList<int>({0, 2, 3}));
    // Free slots are written as empty lines, and every empty line marks its slot reusable.
    QCOMPARE(reusableSlots(loaded), QList<int>({1, 4, 5, 6, 7, 8, 9}));

    // The stop time is checked separately below, because for the running slot 3 the file holds
    // another value than the board.
    for (int i : {0, 2, 3}) {
        const TimerSlot& original = board.slot(i);
        const TimerSlot& s = loaded.slot(i);
        QCOMPARE(s.title, original.title);
        QCOMPARE(s.hours, original.hours);
        QCOMPARE(s.minutes, original.minutes);
        QCOMPARE(s.seconds, original.seconds);
        QCOMPARE(s.date, original.date);
        QCOMPARE(s.startTime, original.startTime);
        QCOMPARE(s.statusText(), QStringLiteral("Disenabled"));
        QVERIFY(!s.ticking);
        QCOMPARE(s.runCaption(), QStringLiteral("Start Timer"));
    }
    QCOMPARE(loaded.slot(0).stopTime, QStringLiteral("8:30"));
    QCOMPARE(loaded.slot(2).stopTime, QStringLiteral("0"));
    QCOMPARE(loaded.slot(3).stopTime, timeOfDayText(m_now));
    QCOMPARE(loaded.slot(3).startTime, timeOfDayText(Morning));

    // What was read writes back to the same bytes, and no backup is made.
    QVERIFY(reader.save(loaded));
    // The bytes can match even though the file was written from a running timer: slot 3 was loaded
    // as stopped, so this save takes its stored stop time and not the current time.
    QCOMPARE(read(filePath()), saved);
    QCOMPARE(entries(dir()), QStringList{QStringLiteral("Tallywick.txt")});
    QCOMPARE(reader.pendingBackupPath(), QString());

    // Slot 1, free in the file, is the lowest reusable slot and is filled ahead of the ones after
    // the timers.
    QCOMPARE(loaded.addTimer(QStringLiteral("next")), 1);
}

// Checks the raw bytes: the e with acute takes two and the euro sign three. As the file has to
// start with "Caf", no byte order mark may precede the text.
void TestTimersFile::writtenAsUtf8()
{
    TimerBoard board;
    board.addTimer(QStringLiteral("Café €"));
    QVERIFY(TimersFile(dir()).save(board));
    QVERIFY(read(filePath()).startsWith("Caf\xc3\xa9 \xe2\x82\xac||"));
}

void TestTimersFile::lineBreaksBecomeSpaces_data()
{
    // The column holds an index into LineFields. 4 does not occur, since that entry is null and
    // has no slot field behind it.
    QTest::addColumn<int>("field");
    QTest::addColumn<QString>("text");
    QTest::addColumn<QString>("expected");

    const QString s = Spaces21;
    QTest::newRow("title over two lines with CR LF") << 0 << "A\r\nB"
                                                     << "A" + s + "B";
    QTest::newRow("title with a lone LF") << 0 << "A\nB"
                                          << "A" + s + "B";
    QTest::newRow("title with a lone CR") << 0 << "A\rB"
                                          << "A" + s + "B";
    QTest::newRow("title with an empty line between") << 0 << "A\r\n\r\nB"
                                                      << "A" + s + s + "B";
    // CR LF in this order is one break, while a lone CR or LF is one by itself. "A\n\rB" therefore
    // has two breaks and gets 42 spaces, where "A\r\nB" gets 21.
    QTest::newRow("LF then CR are two breaks") << 0 << "A\n\rB"
                                               << "A" + s + s + "B";
    QTest::newRow("title ending in a line break") << 0 << "A\r\n"
                                                  << "A" + s;
    // The title becomes 21 spaces and not an empty text, so the line still loads as a timer.
    QTest::newRow("title that is only a line break") << 0 << "\r\n" << s;
    QTest::newRow("hours with a line break") << 1 << "1\n2"
                                             << "1" + s + "2";
    QTest::newRow("seconds with a lone CR") << 3 << "5\r"
                                            << "5" + s;
    QTest::newRow("date with CR LF") << 5 << "14\r\nMar"
                                     << "14" + s + "Mar";
    QTest::newRow("stop time with a line break") << 7 << "10:00\n"
                                                 << "10:00" + s;
}

void TestTimersFile::lineBreaksBecomeSpaces()
{
    QFETCH(int, field);
    QFETCH(QString, text);
    QFETCH(QString, expected);
    TimerBoard board;
    board.addTimer(QStringLiteral("T"));
    board.addTimer(QStringLiteral("next"));
    board.setText(0, LineFields.at(field), text);

    QVERIFY(TimersFile(dir()).save(board));
    const QByteArray bytes = read(filePath());
    // Ten pairs, and in the next two checks ten LFs and ten CRs in total: no break is left outside
    // the line ends.
    QCOMPARE(bytes.count("\r\n"), 10);
    QCOMPARE(bytes.count('\n'), 10);
    QCOMPARE(bytes.count('\r'), 10);

    TimerBoard loaded;
    QVERIFY(TimersFile(dir()).load(loaded));
    QCOMPARE(loaded.slot(0).*LineFields.at(field), expected);
    // A break left in slot 0 would have pushed this title to a later line and slot.
    QCOMPARE(loaded.slot(1).title, QStringLiteral("next"));
}

// A field gets its pipes replaced by broken bars if it starts or ends with one or contains "||".
// Otherwise the separator could not be found again: the title "x|" before hours "1" would give
// "x|||1", which splits into "x" and "|1". A single pipe inside a field is harmless and stays, as
// in "a|b".
void TestTimersFile::pipesKeepEveryFieldInPlace_data()
{
    QTest::addColumn<int>("field");
    QTest::addColumn<QString>("text");
    QTest::addColumn<QString>("expected");

    QTest::newRow("title a||b") << 0 << "a||b"
                                << "a¦¦b";
    QTest::newRow("title ending in a pipe") << 0 << "x|"
                                            << "x¦";
    QTest::newRow("title that is only a pipe") << 0 << "|"
                                               << "¦";
    QTest::newRow("title that is only the separator") << 0 << "||"
                                                      << "¦¦";
    QTest::newRow("title of three pipes") << 0 << "|||"
                                          << "¦¦¦";
    // Once a field needs the replacement, its single pipes are replaced as well, not just the pair
    // that made it necessary.
    QTest::newRow("title with every pipe of a joining field replaced") << 0 << "a|b||c"
                                                                       << "a¦b¦¦c";
    QTest::newRow("title with one inner pipe is kept") << 0 << "a|b"
                                                       << "a|b";
    QTest::newRow("hours starting with a pipe") << 1 << "|5"
                                                << "¦5";
    QTest::newRow("minutes ending in a pipe") << 2 << "5|"
                                              << "5¦";
    QTest::newRow("seconds holding the separator") << 3 << "1||2"
                                                   << "1¦¦2";
    QTest::newRow("date holding the separator") << 5 << "14||03"
                                                << "14¦¦03";
    QTest::newRow("start time that is only a pipe") << 6 << "|"
                                                    << "¦";
    QTest::newRow("stop time, the last field, ending in a pipe") << 7 << "10:00|"
                                                                 << "10:00¦";
    QTest::newRow("stop time starting with a pipe") << 7 << "|10:00"
                                                    << "¦10:00";
}

void TestTimersFile::pipesKeepEveryFieldInPlace()
{
    QFETCH(int, field);
    QFETCH(QString, text);
    QFETCH(QString, expected);
    // Each field has a value of its own, so a shift by one field shows up. The "0" at index 4 is
    // the constant the line carries there.
    const QStringList values = {QStringLiteral("T"), QStringLiteral("1"), QStringLiteral("2"),
                                QStringLiteral("3"), QStringLiteral("0"), QStringLiteral("D"),
                                QStringLiteral("S"), QStringLiteral("P")};
    TimerBoard board;
    board.addTimer(QString());
    for (int f = 0; f < LineFields.size(); ++f) {
        // Entry 4 is a null pointer to member and must not be used to reach a field.
        if (LineFields.at(f))
            board.setText(0, LineFields.at(f), f == field ? text : values.at(f));
    }

    QVERIFY(TimersFile(dir()).save(board));
    // Splits the way a reader would. Eight parts mean that no pipe of a field's text was taken for
    // a separator or ran into one.
    const QStringList written =
        QString::fromUtf8(linesOf(read(filePath())).at(0)).split(QStringLiteral("||"));
    QCOMPARE(written.size(), 8);
    for (int f = 0; f < written.size(); ++f)
        QCOMPARE(written.at(f), f == field ? expected : values.at(f));

    TimerBoard loaded;
    QVERIFY(TimersFile(dir()).load(loaded));
    QCOMPARE(inUseSlots(loaded), QList<int>{0});
    // The loaded board shows the broken bars: the replacement is not undone on reading.
    for (int f = 0; f < LineFields.size(); ++f) {
        if (LineFields.at(f))
            QCOMPARE(loaded.slot(0).*LineFields.at(f), f == field ? expected : values.at(f));
    }
}

// load returns false here as it does for a broken file, but no backup is due. Its result alone
// therefore does not say whether the next save makes one.
void TestTimersFile::missingFileLeavesBoardEmpty()
{
    TimerBoard board;
    QSignalSpy counts(&board, &TimerBoard::countChanged);
    QSignalSpy slotsChanged(&board, &TimerBoard::slotChanged);
    TimersFile file(dir());
    QVERIFY(!file.load(board));
    QCOMPARE(board.lastIndex(), -1);
    // No slot is marked reusable, unlike after a file of ten empty lines.
    QVERIFY(reusableSlots(board).isEmpty());
    QCOMPARE(counts.count(), 0);
    QCOMPARE(slotsChanged.count(), 0);

    // Nothing was there to keep, so the first save makes no backup.
    QCOMPARE(file.pendingBackupPath(), QString());
    QVERIFY(file.save(board));
    QCOMPARE(entries(dir()), QStringList{QStringLiteral("Tallywick.txt")});
}

// Each file is loaded, then saved twice: a file that stopped early must be kept whole as
// the backup by the first save, and by no later one; a complete file gets no backup.
void TestTimersFile::load_data()
{
    // Columns: the file's bytes, whether it is read to its end, the slots then in use, the slots
    // marked reusable, and the titles of the slots in use in slot order.
    QTest::addColumn<QByteArray>("content");
    QTest::addColumn<bool>("completed");
    QTest::addColumn<QList<int>>("inUse");
    QTest::addColumn<QList<int>>("reusable");
    QTest::addColumn<QStringList>("titles");

    const QList<int> none;
    const QList<int> all = {0, 1, 2, 3, 4, 5, 6, 7, 8, 9};
    QStringList tenTitles;
    for (int i = 0; i < 10; ++i)
        tenTitles << QStringLiteral("T%1").arg(i);

    QTest::newRow("ten full lines") << tenLines() << true << all << none << tenTitles;
    QTest::newRow("ten empty-title lines: ten reusable slots, count -1")
        << repeated(EmptyLine, 10) << true << none << all << QStringList();
    // Nothing to read counts as complete, so no backup is made, and no slot is marked.
    QTest::newRow("empty file reads completely")
        << QByteArray() << true << none << none << QStringList();
    QTest::newRow("three lines: later slots stay as they started")
        << line("A") + EmptyLine + line("C") << true << QList<int>{0, 2} << QList<int>{1}
        << QStringList{QStringLiteral("A"), QStringLiteral("C")};
    // The middle line is just "||0": with an empty title the number of fields does not matter and
    // the slot is marked. With a title, a line of too few fields stops the loading.
    QTest::newRow("LF line ends") << QByteArray(
                                         "A||1||2||3||0||d||s||t\n||0\nC||1||2||3||0||d||s||t\n")
                                  << true << QList<int>{0, 2} << QList<int>{1}
                                  << QStringList{QStringLiteral("A"), QStringLiteral("C")};
    QTest::newRow("lone CR line ends of old Mac files")
        << QByteArray("A||1||2||3||0||d||s||t\r||0\rC||1||2||3||0||d||s||t\r") << true
        << QList<int>{0, 2} << QList<int>{1}
        << QStringList{QStringLiteral("A"), QStringLiteral("C")};
    QTest::newRow("no line end after the last line")
        << line("A") + "B||1||2||3||0||d||s||t" << true << QList<int>{0, 1} << none
        << QStringList{QStringLiteral("A"), QStringLiteral("B")};
    QTest::newRow("fields after the eighth are ignored")
        << line("A", "1||2||3||0||d||s||t||extra||more") << true << QList<int>{0} << none
        << QStringList{QStringLiteral("A")};
    QTest::newRow("empty title with too few fields still marks the slot")
        << QByteArray("||x\r\n") + line("B") << true << QList<int>{1} << QList<int>{0}
        << QStringList{QStringLiteral("B")};
    // The length is given because a C string would end at the NUL and leave just "A".
    QTest::newRow("NUL bytes inside a title")
        << line(QByteArray("A\0B", 3)) << true << QList<int>{0} << none
        << QStringList{QString::fromUtf8("A\0B", 3)};
    QTest::newRow("3 MB title on a full line")
        << line(QByteArray(3 * 1024 * 1024, 'x')) << true << QList<int>{0} << none
        << QStringList{QString(3 * 1024 * 1024, u'x')};

    // A blank line has no separator and so is not an empty-title line. It marks nothing and ends
    // the loading, so D is not loaded although its line is complete.
    QTest::newRow("third line empty: slots 0 and 1 loaded")
        << line("A") + line("B") + "\r\n" + line("D") << false << QList<int>{0, 1} << none
        << QStringList{QStringLiteral("A"), QStringLiteral("B")};
    QTest::newRow("empty first line: nothing loaded")
        << "\r\n" + line("B") << false << none << none << QStringList();
    // The line has seven fields instead of eight. Slot 1 is then neither in use nor marked, as if
    // the line had not been there.
    QTest::newRow("short line stops without applying it")
        << line("A") + "B||1||2||3||0||d||s\r\n" + line("C") << false << QList<int>{0} << none
        << QStringList{QStringLiteral("A")};
    QTest::newRow("a line of blanks is a short line")
        << line("A") + "   \r\n"
        << false << QList<int>{0} << none << QStringList{QStringLiteral("A")};
    // Ten lines fill the board, so an eleventh makes the file incomplete. The ten timers stay
    // loaded, and the backup preserves the line that found no slot.
    QTest::newRow("eleventh line stops")
        << tenLines() + line("K") << false << all << none << tenTitles;
    QTest::newRow("eleventh empty-title line stops too")
        << tenLines() + EmptyLine << false << all << none << tenTitles;
    // Even a line with nothing in it counts as an eleventh, so the file is backed up.
    QTest::newRow("blank line after the tenth stops") << tenLines() + "\r\n"
                                                      << false << all << none << tenTitles;
    QTest::newRow("empty line after empty-title lines")
        << EmptyLine + EmptyLine + "\r\n" + line("C") << false << none << QList<int>{0, 1}
        << QStringList();
    QTest::newRow("binary junk") << junk() << false << none << none << QStringList();
    // The zeros form one line without a separator, which is handled as a short line.
    QTest::newRow("only NUL bytes")
        << QByteArray(64, '\0') << false << none << none << QStringList();
    QTest::newRow("10 MB line without separators")
        << line("A") + QByteArray(10 * 1024 * 1024, 'y') + "\r\n"
        << false << QList<int>{0} << none << QStringList{QStringLiteral("A")};
}

void TestTimersFile::load()
{
    QFETCH(QByteArray, content);
    QFETCH(bool, completed);
    QFETCH(QList<int>, inUse);
    QFETCH(QList<int>, reusable);
    QFETCH(QStringList, titles);
    QVERIFY(write(filePath(), content));

    TimerBoard board;
    QSignalSpy counts(&board, &TimerBoard::countChanged);
    TimersFile file(dir());
    QCOMPARE(file.load(board), completed);
    QCOMPARE(inUseSlots(board), inUse);
    QCOMPARE(reusableSlots(board), reusable);
    // Gives -1 for the rows that load nothing.
    QCOMPARE(board.lastIndex(), inUse.size() - 1);
    QCOMPARE(counts.count(), inUse.size());
    QStringList loadedTitles;
    for (int i : inUse) {
        loadedTitles << board.slot(i).title;
        QCOMPARE(board.slot(i).statusText(), QStringLiteral("Disenabled"));
    }
    QCOMPARE(loadedTitles, titles);

    // The first save makes the backup, if one is due, and then replaces the file. The second must
    // give the same bytes and add no file to the folder.
    QVERIFY2(file.save(board), qPrintable(file.errorString()));
    const QByteArray firstSave = read(filePath());
    QCOMPARE(linesOf(firstSave).size(), 10);
    QVERIFY(file.save(board));
    QCOMPARE(read(filePath()), firstSave);
    if (completed) {
        QCOMPARE(entries(dir()), QStringList{QStringLiteral("Tallywick.txt")});
    } else {
        QCOMPARE(entries(dir()), QStringList({QStringLiteral("Tallywick.backup.txt"),
                                              QStringLiteral("Tallywick.txt")}));
        // Compared with the bytes written at the start, so the backup holds the file as it was,
        // with the lines that were not loaded.
        QVERIFY(read(backupPath()) == content);
    }
}

void TestTimersFile::legacyEncoding_data()
{
    QTest::addColumn<QByteArray>("content");
    QTest::addColumn<QString>("title");
    QTest::addColumn<QString>("stopTime");

    QTest::newRow("UTF-8") << QByteArray("Caf\xc3\xa9||0||0||0||0||d||s||10 \xe2\x82\xac\r\n")
                           << "Café"
                           << "10 €";
    QTest::newRow("Windows-1252 e acute")
        << QByteArray("Caf\xe9||0||0||0||0||d||s||t\r\n") << "Café"
        << "t";
    // Byte 0x80 is the euro sign in Windows-1252, while in UTF-8 it cannot begin a character.
    QTest::newRow("Windows-1252 euro sign")
        << QByteArray("\x80 5||0||0||0||0||d||s||t\r\n") << "€ 5"
        << "t";
    QTest::newRow("Windows-1252 byte at the very end of the file")
        << QByteArray("A||0||0||0||0||d||s||Caf\xe9") << "A"
        << "Café";
    // 0xC3 begins a two-byte character whose second byte is missing at the end of the file. It is
    // read by itself as the Windows-1252 letter instead of being dropped or replaced.
    QTest::newRow("UTF-8 cut off at the end is read as Windows-1252")
        << QByteArray("A||0||0||0||0||d||s||Caf\xc3") << "A"
        << "CafÃ";
    QTest::newRow("UTF-8 byte order mark is not part of the title")
        << QByteArray("\xef\xbb\xbfTitle||0||0||0||0||d||s||t\r\n") << "Title"
        << "t";
}

// The load must also report completion: bytes that are not UTF-8 do not count as a malformed file.
void TestTimersFile::legacyEncoding()
{
    QFETCH(QByteArray, content);
    QFETCH(QString, title);
    QFETCH(QString, stopTime);
    QVERIFY(write(filePath(), content));
    TimerBoard board;
    QVERIFY(TimersFile(dir()).load(board));
    QCOMPARE(board.slot(0).title, title);
    QCOMPARE(board.slot(0).stopTime, stopTime);
}

void TestTimersFile::encodingIsDecidedPerLine_data()
{
    QTest::addColumn<QByteArray>("content");
    QTest::addColumn<QStringList>("titles");

    // The seven fields after the title, plain ASCII, so that in most rows the title alone decides
    // how a line is read.
    const QByteArray rest = "||0||0||0||0||d||s||t\r\n";
    QTest::newRow("one Windows-1252 line leaves the UTF-8 line after it alone")
        << "Caf\xe9" + rest + "Caf\xc3\xa9 \xe6\x97\xa5\xe6\x9c\xac" + rest
        << QStringList{QStringLiteral("Café"), QStringLiteral("Café 日本")};
    QTest::newRow("one Windows-1252 line leaves the UTF-8 line before it alone")
        << "\xe6\x97\xa5\xe6\x9c\xac \xe2\x82\xac" + rest + "\x80 \x93q\x94" + rest
        << QStringList{QStringLiteral("日本 €"), QStringLiteral("€ \u201Cq\u201D")};
    // The stray byte sits in the stop time of line B. The titles in the lines before and after it
    // must still be read as UTF-8.
    QTest::newRow("a stray byte in another field of another line")
        << "Caf\xc3\xa9" + rest + "B||0||0||0||0||d||s||\xff\r\n" + "Na\xc3\xafve" + rest
        << QStringList{QStringLiteral("Café"), QStringLiteral("B"), QStringLiteral("Naïve")};
    // The literals are split because a hex escape takes in every hex digit that follows: written
    // in one piece, "\xa0B" would be a single escape.
    QTest::newRow("non-breaking spaces in both encodings")
        << "A\xa0"
           "B" +
               rest +
               "C\xc2\xa0"
               "D" +
               rest
        << QStringList{QStringLiteral("A\u00A0B"), QStringLiteral("C\u00A0D")};
    QTest::newRow("UTF-8 cut off at a line end spoils only that line")
        << "Caf\xc3" + rest + "Caf\xc3\xa9" + rest
        << QStringList{QStringLiteral("CafÃ"), QStringLiteral("Café")};
    QTest::newRow("byte order mark before a Windows-1252 first line")
        << "\xef\xbb\xbf"
           "Caf\xe9" +
               rest + "\xc3\xa9" + rest
        << QStringList{QStringLiteral("Café"), QStringLiteral("é")};
    // The decision falls within the line: the pair C3 AF stays one UTF-8 character, while the lone
    // E9 after it is read as Windows-1252.
    QTest::newRow("one stray Windows-1252 byte leaves the line's UTF-8 alone")
        << "Na\xc3\xafve caf\xe9" + rest << QStringList{QStringLiteral("Naïve café")};
    // 0x93 and 0x94 are the curly quotes of Windows-1252. Both also have the form of UTF-8
    // continuation bytes, but here they follow no character that needs one.
    QTest::newRow("four-byte UTF-8 beside stray bytes at both ends")
        << "\x93\xf0\x9f\x98\x80 \xe2\x82\xac\x94" + rest
        << QStringList{QStringLiteral("\u201C\U0001F600 €\u201D")};
    // E2 82 would need a third byte, but the ASCII letter A follows. The two bytes become two
    // characters, and the A is not swallowed.
    QTest::newRow("a sequence cut short before ASCII is two Windows-1252 bytes")
        << "\xe2\x82"
           "A \xc3\xa9" +
               rest
        << QStringList{QStringLiteral("â‚A é")};
    // C0 AF would be a slash in two bytes and ED A0 80 half of a surrogate pair, both forbidden in
    // UTF-8. Their five bytes are read singly; the valid C3 A9 after them is not.
    QTest::newRow("overlong forms and a surrogate are not UTF-8")
        << "\xc0\xaf \xed\xa0\x80 \xc3\xa9" + rest << QStringList{QStringLiteral("À¯ í\u00A0€ é")};
    // F4 90 80 80 would be U+110000, one beyond the last code point. 0x90 has no character in
    // Windows-1252 and comes out as U+0090, so no byte is lost.
    QTest::newRow("a code point above U+10FFFF is not UTF-8")
        << "\xf4\x90\x80\x80 \xc3\xa9" + rest << QStringList{QStringLiteral("ô\u0090€€ é")};
    // The three bytes are dropped at the start of the file only. On a later line they are kept as
    // a character of the title.
    QTest::newRow("U+FEFF at the start of a later line is text")
        << "A" + rest + "\xef\xbb\xbf" + "B" + rest
        << QStringList{QStringLiteral("A"), QStringLiteral("\uFEFFB")};
}

// Each line is read as UTF-8 and only the bytes that are not valid UTF-8 as Windows-1252;
// what was read is saved as UTF-8 with every character as it was read.
void TestTimersFile::encodingIsDecidedPerLine()
{
    QFETCH(QByteArray, content);
    QFETCH(QStringList, titles);
    QVERIFY(write(filePath(), content));
    TimerBoard board;
    TimersFile file(dir());
    QVERIFY(file.load(board));
    QStringList loaded;
    for (const int i : inUseSlots(board))
        loaded << board.slot(i).title;
    QCOMPARE(loaded, titles);

    QVERIFY(file.save(board));
    const QList<QByteArray> saved = linesOf(read(filePath()));
    // The first piece up to a pipe is the title, since none of these titles contains one. It must
    // be stored as UTF-8 even if the line it came from was not.
    for (int i = 0; i < titles.size(); ++i)
        QCOMPARE(saved.at(i).split('|').first(), titles.at(i).toUtf8());
    // Reads the file once more, now that it is UTF-8 throughout, to show that a second pass does
    // not alter the texts.
    TimerBoard reloaded;
    QVERIFY(TimersFile(dir()).load(reloaded));
    for (int i = 0; i < titles.size(); ++i)
        QCOMPARE(reloaded.slot(i).title, titles.at(i));
}

void TestTimersFile::loadReadsNoFurtherThanItStops_data()
{
    // The column holds the bytes before the hole. After the ten full lines, the zeros are the
    // start of an eleventh line.
    QTest::addColumn<QByteArray>("head");
    QTest::addColumn<QList<int>>("inUse");

    QTest::newRow("ten lines, then a terabyte")
        << tenLines() << QList<int>{0, 1, 2, 3, 4, 5, 6, 7, 8, 9};
    QTest::newRow("an empty line, then a terabyte") << line("A") + "\r\n" << QList<int>{0};
    QTest::newRow("a short line, then a terabyte") << line("A") + "short||line\r\n"
                                                   << QList<int>{0};
}

// The loading stops at the first line it cannot use, and reads nothing after it: the
// rest of the file is never held in memory, however large.
void TestTimersFile::loadReadsNoFurtherThanItStops()
{
    QFETCH(QByteArray, head);
    QFETCH(QList<int>, inUse);
    QVERIFY(write(filePath(), head));
    // A hole of zeros to a terabyte: read whole it would take hours and all memory.
    QFile file(filePath());
    // 1 << 40 is 1,099,511,627,776 bytes. Lengthening the file writes none of them where holes are
    // supported; elsewhere the resize may fail, and the row is skipped.
    if (!file.resize(qint64(1) << 40))
        QSKIP("this file system has no sparse files of that size");
    file.close();

    ::alarm(30); // a reader that goes on reading ends the run here
    TimerBoard board;
    TimersFile timers(dir());
    // Kept in a variable so that the alarm is switched off before a failing check can leave the
    // function and let it go off in a later test.
    const bool completed = timers.load(board);
    ::alarm(0);
    QVERIFY(!completed);
    QCOMPARE(inUseSlots(board), inUse);
    // The backup's name is settled by the load, but nothing is copied yet. The test does not save,
    // as that would copy the terabyte.
    QCOMPARE(timers.pendingBackupPath(), backupPath());
}

void TestTimersFile::lineTooLongToShowStopsTheLoading_data()
{
    QTest::addColumn<QByteArray>("longLine");
    QTest::addColumn<bool>("loads");

    // A line of exactly `length` bytes before its line end, its extra bytes in one field.
    const auto lineOf = [](qint64 length, bool inTitle) {
        // These six fields with their separators are 18 bytes. The 3 subtracted below is the
        // separator after the title plus the one byte of the short field, "t" or "T". The filler
        // is thus length - 21, and both forms come out at exactly the requested length.
        const QByteArray rest = "1||2||3||0||d||s||";
        const QByteArray filler(length - rest.size() - 3, inTitle ? 'x' : '9');
        return inTitle ? line(filler, rest + "t") : line("T", rest + filler);
    };
    // The bound applies to the whole line without its line end and not to one field: a line of
    // exactly this length loads, one byte more does not, whichever field is the long one.
    const qint64 bound = LineReader::LargestShownText;
    QTest::newRow("a title one byte beyond the bound") << lineOf(bound + 1, true) << false;
    QTest::newRow("a stop time one byte beyond the bound") << lineOf(bound + 1, false) << false;
    QTest::newRow("a line of 64 MB") << lineOf(qint64(64) << 20, true) << false;
    QTest::newRow("a title that fills the bound exactly") << lineOf(bound, true) << true;
}

// A line longer than the window can show is not loaded: the loading stops there, as at a
// malformed line, and the next save keeps the whole file, that line and the rest, as the
// backup.
void TestTimersFile::lineTooLongToShowStopsTheLoading()
{
    QFETCH(QByteArray, longLine);
    QFETCH(bool, loads);
    const QByteArray content = line("Before") + longLine + line("After");
    QVERIFY(write(filePath(), content));
    TimerBoard board;
    TimersFile file(dir());
    QCOMPARE(file.load(board), loads);
    // If the long line stops the loading, "After" is not loaded either, although its own line is
    // fine: a bad line is not skipped.
    const QList<int> inUse = loads ? QList<int>{0, 1, 2} : QList<int>{0};
    QCOMPARE(inUseSlots(board), inUse);
    QCOMPARE(board.slot(0).title, QStringLiteral("Before"));
    QVERIFY(file.save(board));
    if (loads) {
        // Written back as it was read, then the free slots.
        QVERIFY(!QFileInfo::exists(backupPath()));
        // Compares the beginning only, since seven empty lines follow the three timers.
        QVERIFY(read(filePath()).startsWith(content));
    } else {
        QVERIFY(read(backupPath()) == content);
        QCOMPARE(linesOf(read(filePath())).size(), TimerBoard::SlotCount);
    }
}

// The folder handed over is a regular file, so nothing can be created in it. The save must report
// failure with a message and leave that file as it is.
void TestTimersFile::saveFailsUnderARegularFile()
{
    const QString blocker = m_dir->filePath(QStringLiteral("blocker"));
    QVERIFY(write(blocker, "not a directory"));
    TimerBoard board;
    board.addTimer(QStringLiteral("t"));
    TimersFile file(blocker);
    QVERIFY(!file.save(board));
    QVERIFY(!file.errorString().isEmpty());
    QCOMPARE(read(blocker), QByteArray("not a directory"));
    QCOMPARE(entries(dir()), QStringList{QStringLiteral("blocker")});
}

// A timers file linked into another folder (a synced one, say) stays linked: the file it
// points to gets the new content.
void TestTimersFile::saveThroughALinkKeepsTheLink()
{
    QVERIFY(QDir(dir()).mkpath(QStringLiteral("elsewhere")));
    const QString real = m_dir->filePath(QStringLiteral("elsewhere/Tallywick.txt"));
    QVERIFY(write(real, line("Old")));
    // The link bears the timers file's name, and the real file lies in the subfolder.
    QVERIFY(QFile::link(real, filePath()));

    TimerBoard board;
    board.addTimer(QStringLiteral("New"));
    TimersFile file(dir());
    QVERIFY2(file.save(board), qPrintable(file.errorString()));
    // A save that renames a new file over this name would replace the link by a regular file, and
    // the linked one would keep its old content.
    QVERIFY(QFileInfo(filePath()).isSymLink());
    QVERIFY(read(real).startsWith("New||0||0||0||0||"));
    // No helper file may stay behind in the target's folder either.
    QCOMPARE(entries(m_dir->filePath(QStringLiteral("elsewhere"))),
             QStringList{QStringLiteral("Tallywick.txt")});
}

// A folder occupies the timers file's name. It can be neither read nor replaced, so load and save
// both fail and its content stays.
void TestTimersFile::saveFailsOverADirectory()
{
    QVERIFY(QDir(dir()).mkpath(QStringLiteral("Tallywick.txt")));
    const QString inner = filePath() + QStringLiteral("/inside");
    // Puts a file inside, so that a save which cleared the folder out of its way would be noticed.
    QVERIFY(write(inner, "kept"));
    TimerBoard board;
    TimersFile file(dir());
    QVERIFY(!file.load(board));
    QCOMPARE(board.lastIndex(), -1);
    QVERIFY(!file.save(board));
    QVERIFY(!file.errorString().isEmpty());
    QVERIFY(QFileInfo(filePath()).isDir());
    QCOMPARE(read(inner), QByteArray("kept"));
    QCOMPARE(entries(dir()), QStringList{QStringLiteral("Tallywick.txt")});
}

void TestTimersFile::failedWriteKeepsTheOldFile()
{
    TimerBoard board;
    TimersFile file(dir());
    QVERIFY(file.save(board));
    const QByteArray old = read(filePath());

    // Ten titles of 100 letters, from a to j, make the new content far longer than the limit set
    // below.
    for (int i = 0; i < TimerBoard::SlotCount; ++i)
        board.addTimer(QString(100, QChar(u'a' + i)));
    {
        // Makes the write fail partway. The block ends the limit's life before the checks and the
        // later save, which need to work normally.
        FileSizeLimit limit(64);
        QVERIFY(limit.isActive());
        QVERIFY(!file.save(board));
    }
    QVERIFY(!file.errorString().isEmpty());
    // The old file is complete and there is no second one: a failed save neither shortens it nor
    // leaves a part of the new content beside it.
    QCOMPARE(read(filePath()), old);
    QCOMPARE(entries(dir()), QStringList{QStringLiteral("Tallywick.txt")});

    // The same object can save again, so a failure does not leave it unusable.
    QVERIFY(file.save(board));
    QVERIFY(read(filePath()).startsWith(QByteArray(100, 'a') + "||"));
}

void TestTimersFile::backupNeverOverwritesAnEarlierOne()
{
    // The first two names are taken. Numbering goes from no suffix straight to -2, so the next
    // free name is -3.
    QVERIFY(write(backupPath(), "first"));
    QVERIFY(write(backupPath(QStringLiteral("-2")), "second"));
    // The second line has a single field and stops the loading, which makes the backup necessary.
    const QByteArray partial = line("A") + "broken\r\n";
    QVERIFY(write(filePath(), partial));

    TimerBoard board;
    TimersFile file(dir());
    QVERIFY(!file.load(board));
    QCOMPARE(file.pendingBackupPath(), backupPath(QStringLiteral("-3")));
    QVERIFY(file.save(board));
    // Cleared once the backup is made; a path left here would mean another copy at the next save,
    // and then of the new file.
    QCOMPARE(file.pendingBackupPath(), QString());
    QCOMPARE(read(backupPath(QStringLiteral("-3"))), partial);
    QCOMPARE(read(backupPath()), QByteArray("first"));
    QCOMPARE(read(backupPath(QStringLiteral("-2"))), QByteArray("second"));

    // The next partly read file goes to the next free name.
    const QByteArray partialAgain = line("B") + line("C") + "again\r\n";
    QVERIFY(write(filePath(), partialAgain));
    TimerBoard next;
    // A new object, as at the next start of the program, has to find the free name from the folder
    // alone.
    TimersFile again(dir());
    QVERIFY(!again.load(next));
    QVERIFY(again.save(next));
    QVERIFY(again.save(next));
    QCOMPARE(read(backupPath(QStringLiteral("-4"))), partialAgain);
    QCOMPARE(read(backupPath(QStringLiteral("-3"))), partial);
    // The timers file and four backups: the second save of this round added none.
    QCOMPARE(entries(dir()).size(), 5);
}

void TestTimersFile::failedBackupKeepsEverything()
{
    // The long title makes the file 4036 bytes, so its copy cannot be written under the limit of
    // 1000.
    const QByteArray partial = line(QByteArray(4000, 'x')) + "short||line\r\n";
    QVERIFY(write(filePath(), partial));
    TimerBoard board;
    TimersFile file(dir());
    QVERIFY(!file.load(board));
    board.addTimer(QStringLiteral("added after loading"));
    {
        FileSizeLimit limit(1000);
        QVERIFY(limit.isActive());
        // The backup comes first, and when it fails the save must give up. Going on would destroy
        // the one copy of the lines that were not loaded.
        QVERIFY(!file.save(board));
    }
    QVERIFY(!file.errorString().isEmpty());
    QCOMPARE(read(filePath()), partial);
    // An incomplete backup must not stay behind, as it would occupy the name and look like a whole
    // one.
    QCOMPARE(entries(dir()), QStringList{QStringLiteral("Tallywick.txt")});
    // The backup is still due, under the same name, so a later save tries again.
    QCOMPARE(file.pendingBackupPath(), backupPath());

    // Once writing works again, the backup is still made first.
    QVERIFY(file.save(board));
    QCOMPARE(read(backupPath()), partial);
    TimerBoard reloaded;
    QVERIFY(TimersFile(dir()).load(reloaded));
    // Slot 0 holds the long title, and the short line after it took no slot, so the added timer
    // went to 1.
    QCOMPARE(reloaded.slot(1).title, QStringLiteral("added after loading"));
}

void TestTimersFile::copyToWritesTheFileAsSaved()
{
    const QString copy = m_dir->filePath(QStringLiteral("copy.txt"));
    TimersFile file(dir());
    // Before the first save there is no file to copy. The call fails and does not create an empty
    // one.
    QVERIFY(!file.copyTo(copy)); // never written
    QVERIFY(!QFile::exists(copy));

    TimerBoard board;
    board.addTimer(QStringLiteral("Report"));
    QVERIFY(file.save(board));
    // The target already exists, so the copy has to replace its content entirely.
    QVERIFY(write(copy, "older copy"));
    QVERIFY(file.copyTo(copy));
    QCOMPARE(read(copy), read(filePath()));

    const QString blocker = m_dir->filePath(QStringLiteral("blocker"));
    QVERIFY(write(blocker, "file"));
    // A target below a regular file cannot be created; the call returns false and that file is
    // left alone.
    QVERIFY(!file.copyTo(blocker + QStringLiteral("/copy.txt")));
    QCOMPARE(read(blocker), QByteArray("file"));
}

QTEST_GUILESS_MAIN(TestTimersFile)
#include "test_timersfile.moc"
