// SPDX-License-Identifier: GPL-3.0-or-later
// SPDX-FileCopyrightText: 2026 The Tallywick developers

#include "HistoryRecords.h"
#include "TestFiles.h"
#include "history/HistoryCsv.h"
#include "history/HistoryFile.h"
#include "storage/ProgramNames.h"

#include <QScopeGuard>
#include <QTemporaryDir>
#include <QTest>

#include <future>
#include <memory>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

using namespace HistoryRecords;

// Tests the history file in a directory of its own, without a working day around it. Most tests
// append records, sometimes damage the file or its index by hand, and compare what is read back
// with what was written. The index is made by reading, so a test that changes it has to read once
// first.
class TestHistoryFile : public QObject
{
    Q_OBJECT

private slots:
    void init();

    void hostileTitlesReadBackExactly_data();
    void hostileTitlesReadBackExactly();
    void linesAsWritten();
    void appendingKeepsWhatIsThere();
    void damagedFilesRead_data();
    void damagedFilesRead();
    void aWriteCutShortCostsOnlyItsOwnLine();
    void readsOnlyThePeriod();
    void unusablePlacesFailWithTheReason();
    void theIndexChangesNothingThatIsRead_data();
    void theIndexChangesNothingThatIsRead();
    void whatIsNotAnIndexOfTheUsersIsNeverUsed_data();
    void whatIsNotAnIndexOfTheUsersIsNeverUsed();
    void aTamperedIndexIsMadeAgain_data();
    void aTamperedIndexIsMadeAgain();
    void historyAndIndexAreNoWiderThanTheTimersFile_data();
    void historyAndIndexAreNoWiderThanTheTimersFile();

private:
    // Reads through the public read() over a very wide period. A test that expects a failure calls
    // read() itself, because here a failure shows just as a warning and a short list.
    QList<HistoryRecord> readAll(const HistoryFile& file);
    // 2500 runs over three days, written to the history: an index of three blocks.
    QList<HistoryRecord> writeRuns(const HistoryFile& file);
    std::unique_ptr<QTemporaryDir> m_dir;
};

void TestHistoryFile::init()
{
    // A new directory for each row, so neither a history nor an index is carried over.
    m_dir = std::make_unique<QTemporaryDir>();
    QVERIFY(m_dir->isValid());
}

QList<HistoryRecord> TestHistoryFile::readAll(const HistoryFile& file)
{
    QList<HistoryRecord> records;
    QString error;
    // The period reaches from 1900 to 9999, far beyond the dates used in these tests, so no record
    // is left out for its date.
    const bool read = file.read(
        QDate(1900, 1, 1), QDate(9999, 12, 31),
        [&records](const HistoryRecord& r) { records << r; }, &error);
    // The QVERIFY macros return without a value and cannot be used in a function that returns a
    // list. The warning gives the reason, and the caller's comparison then fails.
    if (!read)
        qWarning() << "read failed:" << error;
    return records;
}

QList<HistoryRecord> TestHistoryFile::writeRuns(const HistoryFile& file)
{
    QList<HistoryRecord> written;
    const QDateTime morning(QDate(2026, 12, 14), QTime(0, 0, 0), Qt::OffsetFromUTC, 3600);
    for (int r = 0; r < 2500; ++r) {
        // Starts are 100 seconds apart and each run lasts 60, so runs never overlap. The last
        // starts 249900 seconds in, at 21:25 on the third day, so the dates are 14, 15 and 16
        // December.
        const QDateTime start = morning.addSecs(r * 100);
        written << HistoryRecord::run(r % 10, QStringLiteral("T%1").arg(r % 7), start,
                                      start.addSecs(60), 60);
    }
    QString error;
    if (!file.append(written, &error))
        qWarning() << "append failed:" << error;
    return written;
}

// Titles that could be taken for part of the file's own syntax. Each must come back character for
// character, neither cleaned nor refused.
void TestHistoryFile::hostileTitlesReadBackExactly_data()
{
    QTest::addColumn<QString>("title");
    QTest::newRow("plain") << QStringLiteral("Report");
    QTest::newRow("comma") << QStringLiteral("Report, part 2");
    QTest::newRow("quotes inside") << QStringLiteral("the \"big\" one");
    QTest::newRow("only a quote") << QStringLiteral("\"");
    QTest::newRow("only two quotes") << QStringLiteral("\"\"");
    // Looks like the end of a quoted title followed by a slot. A reader that stops at the first
    // quote would take 3 for the slot.
    QTest::newRow("quote then comma and digit") << QStringLiteral("\",3");
    QTest::newRow("CR LF inside") << QStringLiteral("A\r\nB");
    QTest::newRow("LF and CR alone") << QStringLiteral("A\nB\rC\n");
    QTest::newRow("the timers file's separator") << QStringLiteral("a||b||0");
    QTest::newRow("empty (untitled timer)") << QString();
    QTest::newRow("blank") << QStringLiteral("   ");
    // Written without quoting, this title would put a complete record of its own on the second
    // line. Reading must give one record with a long title, and none called Forged.
    QTest::newRow("a line break then a whole record")
        << QStringLiteral("x\n2026-12-25,run,2026-12-25T09:00:00+01:00,2026-12-25T10:00:00+01:00,"
                          "3600,Forged,3\n");
    // An escape character, then a backslash and the letter n as two characters. The last two must
    // not be turned into a line break on the way back.
    QTest::newRow("escape sequence and backslash") << QStringLiteral("\x1b[2J\\n");
    // The emoji takes two UTF-16 units, and the e is followed by a combining accent. Joining the
    // pair into one é would change the title, so no normalising may take place.
    QTest::newRow("wide, right-to-left and outside the BMP")
        << QStringLiteral("報告 تقرير \U0001F600 e\u0301");
}

void TestHistoryFile::hostileTitlesReadBackExactly()
{
    QFETCH(QString, title);
    const HistoryFile file(m_dir->path());
    // The same title goes into a run and a correction, so both kinds of line are tested with it.
    // Whole records are compared, with times and slot, since a badly parsed title would shift the
    // fields after it.
    const QList<HistoryRecord> records{
        run(QStringLiteral("2026-12-21 09:00:00"), 3930, title, 3),
        correction(QStringLiteral("2026-12-21 18:00:00"), -600, title, 3),
        // Neighbours that must not be swallowed by the title's quotes or line breaks.
        run(QStringLiteral("2026-12-22 08:00:00"), 60, QStringLiteral("After"), 9),
    };
    QString error;
    QVERIFY2(file.append(records, &error), qPrintable(error));
    QCOMPARE(readAll(file), records);
}

// Fixes the format byte by byte. The other tests write and read with the same code, so they would
// still pass if both sides changed together and old files could no longer be read.
void TestHistoryFile::linesAsWritten()
{
    const HistoryFile file(m_dir->path());
    QCOMPARE(file.path(), m_dir->filePath(QStringLiteral("Tallywick.history.csv")));
    // An offset of -12600 seconds, written as -03:30. The minus sign and the half hour would show
    // an offset cut to whole hours or rounded the wrong way.
    const QDateTime start(QDate(2026, 12, 21), QTime(23, 30, 0), Qt::OffsetFromUTC,
                          -(3 * 3600 + 1800));
    QString error;
    // The run lasts 3600 seconds by its times but counts 3599, and the file must keep both. The
    // correction comes 7200 seconds after 23:30, at 01:30, and so has the next day's date.
    QVERIFY2(file.append({HistoryRecord::run(2, QStringLiteral("Café, \"late\""), start,
                                             start.addSecs(3600), 3599),
                          HistoryRecord::correction(0, QString(), start.addSecs(7200), -90)},
                         &error),
             qPrintable(error));
    // The stop keeps its own date; the run counts on the day it started.
    QCOMPARE(TestFiles::read(file.path()),
             QByteArray("date,kind,start,stop,seconds,title,slot\n"
                        "2026-12-21,run,2026-12-21T23:30:00-03:30,2026-12-22T00:30:00-03:30,3599,"
                        "\"Caf\xC3\xA9, \"\"late\"\"\",2\n"
                        "2026-12-22,correction,2026-12-22T01:30:00-03:30,"
                        "2026-12-22T01:30:00-03:30,-90,,0\n"));
}

// The first append makes the file with its header; later ones may only add at the end. That the
// new bytes begin with all the old ones shows that nothing was rewritten.
void TestHistoryFile::appendingKeepsWhatIsThere()
{
    const HistoryFile file(m_dir->path());
    QString error;
    QVERIFY(
        file.append({run(QStringLiteral("2026-12-21 09:00:00"), 10, QStringLiteral("A"))}, &error));
    const QByteArray before = TestFiles::read(file.path());
    QVERIFY(
        file.append({run(QStringLiteral("2026-12-21 10:00:00"), 20, QStringLiteral("B"))}, &error));
    const QByteArray after = TestFiles::read(file.path());
    QVERIFY(after.startsWith(before));
    // Had each append written a header, there would be two here.
    QCOMPARE(after.count("date,kind"), 1);
    QCOMPARE(readAll(file).size(), 2);
    // An empty file gets its header, as a new one does.
    QVERIFY(TestFiles::write(file.path(), QByteArray()));
    QVERIFY(
        file.append({run(QStringLiteral("2026-12-21 11:00:00"), 30, QStringLiteral("C"))}, &error));
    QVERIFY(TestFiles::read(file.path()).startsWith(HistoryCsv::header()));
}

// Files changed by an editor, a copy or a crash. A line that is no whole record is left out, and
// the good lines around it must still be read.
void TestHistoryFile::damagedFilesRead_data()
{
    QTest::addColumn<QByteArray>("bytes");
    QTest::addColumn<QStringList>("expected"); // title:seconds of what is read
    const QByteArray head = HistoryCsv::header();
    const QByteArray a =
        "2026-12-21,run,2026-12-21T09:00:00+01:00,2026-12-21T10:00:00+01:00,3600,A,0";
    // The title of b holds a comma, doubled quotes and a CR LF, so this one record spans two lines
    // of the file. The rows that cut it use that.
    const QByteArray b = "2026-12-21,run,2026-12-21T11:00:00+01:00,2026-12-21T11:01:00+01:00,60,"
                         "\"B, \"\"two\"\"\r\nlines\",1";
    const QByteArray c = "2026-12-22,correction,2026-12-22T08:00:00+01:00,"
                         "2026-12-22T08:00:00+01:00,-30,C,2";
    const QStringList all{QStringLiteral("A:3600"), QStringLiteral("B, \"two\"\r\nlines:60"),
                          QStringLiteral("C:-30")};

    QTest::newRow("as written") << head + a + '\n' + b + '\n' + c + '\n' << all;
    // The line ends become CR LF, while the CR LF inside the title of b has to stay part of the
    // title.
    QTest::newRow("CR LF line ends")
        << QByteArray(head).replace("\n", "\r\n") + a + "\r\n" + b + "\r\n" + c + "\r\n"
        << all;
    QTest::newRow("byte order mark") << "\xEF\xBB\xBF" + head + a + '\n' + b + '\n' + c + '\n'
                                     << all;
    // Nothing is missing but the line break, so the record counts.
    QTest::newRow("last line whole but for its end") << head + a + '\n' + b + '\n' + c << all;
    // Taking one character off c removes its slot and leaves the comma before it. Without a slot
    // the line is not a record, unlike in the row above.
    QTest::newRow("last line torn in the slot's comma")
        << head + a + '\n' + b + '\n' + c.chopped(1) << all.mid(0, 2);
    QTest::newRow("last line torn inside quotes")
        << head + a + '\n' + b.left(b.indexOf("two")) << all.mid(0, 1);
    // The first 40 bytes of c are 22 for the date and kind and 18 of the start time, which ends as
    // 2026-12-22T08:00:0.
    QTest::newRow("last line torn in a time")
        << head + a + '\n' + b + '\n' + c.left(40) << all.mid(0, 2);
    // The open quote could swallow the rest of the file as one long title. The reader has to give
    // up the torn line and take up again at c.
    QTest::newRow("torn line with an open quote, ended, then more")
        << head + a + '\n' + b.left(b.indexOf("two")) + '\n' + c + '\n'
        << QStringList{all[0], all[2]};
    QTest::newRow("blank lines, junk and a second header")
        << head + '\n' + a + "\n\n\x00\x00\x00\n" + head + "not,a,record\n" + c + '\n'
        << QStringList{all[0], all[2]};
    // Extra fields make a line invalid; they are not ignored. The line of a is dropped although
    // its first seven fields are good.
    QTest::newRow("a field too many") << head + a + ",extra\n" + c + '\n' << all.mid(2);
    // Three lines, each wrong in one value: 30 February, a run of -5 seconds and slot 10. The row
    // ends with c, whose -30 seconds are valid because a correction may be negative and a run may
    // not.
    QTest::newRow("impossible date, negative run, slot 10")
        << head + QByteArray(a).replace("2026-12-21,", "2026-02-30,") + '\n' +
               QByteArray(a).replace(",3600,", ",-5,") + '\n' + QByteArray(c).chopped(1) + "10\n" +
               c + '\n'
        << all.mid(2);
    QTest::newRow("only a header") << head << QStringList();
    QTest::newRow("empty file") << QByteArray() << QStringList();
}

void TestHistoryFile::damagedFilesRead()
{
    QFETCH(QByteArray, bytes);
    QFETCH(QStringList, expected);
    const HistoryFile file(m_dir->path());
    QVERIFY(TestFiles::write(file.path(), bytes));
    QStringList read;
    // Title and seconds are enough to tell the three records apart and to show that the title kept
    // its quotes and line break.
    for (const HistoryRecord& r : readAll(file))
        read << r.title + u':' + QString::number(r.seconds);
    QCOMPARE(read, expected);
}

// A torn line must cost neither the record before it nor the one appended after it.
void TestHistoryFile::aWriteCutShortCostsOnlyItsOwnLine()
{
    const HistoryFile file(m_dir->path());
    QString error;
    const HistoryRecord first =
        run(QStringLiteral("2026-12-21 09:00:00"), 100, QStringLiteral("First"));
    QVERIFY(file.append({first}, &error));
    // The limit below is counted from here, so the cut falls inside the second line whatever the
    // length of the first.
    const qint64 size = QFileInfo(file.path()).size();
    const HistoryRecord cut =
        run(QStringLiteral("2026-12-21 10:00:00"), 200, QStringLiteral("Cut \"short\", here"));
    {
        // The disk fills up in the middle of the title's quotes.
        TestFiles::FileSizeLimit limit(size + 80);
        // If the limit could not be set, the append would succeed and the checks after it would
        // say nothing about a full disk.
        QVERIFY(limit.isActive());
        QVERIFY(!file.append({cut}, &error));
        QVERIFY2(!error.isEmpty(), "a failed append says why");
    }
    // The 80 bytes that fitted stay in the file. Before the title the line takes 71 bytes, with
    // each time 25 long, so nine bytes of the title remain and its opening quote is never closed.
    QCOMPARE(QFileInfo(file.path()).size(), size + 80);
    QCOMPARE(readAll(file), QList<HistoryRecord>{first});

    const HistoryRecord later =
        run(QStringLiteral("2026-12-21 11:00:00"), 300, QStringLiteral("Later"));
    // This append meets a file that ends in the middle of a line. It has to begin on a line of its
    // own, or the record would be read as more of the cut title.
    QVERIFY2(file.append({later}, &error), qPrintable(error));
    QCOMPARE(readAll(file), (QList<HistoryRecord>{first, later}));
}

// Both ends of the period belong to it: midnight on the first day and one second before midnight
// on the last are read, while their neighbours, one second away on either side, are not.
void TestHistoryFile::readsOnlyThePeriod()
{
    const HistoryFile file(m_dir->path());
    QString error;
    QVERIFY(file.append({run(QStringLiteral("2026-12-20 23:59:59"), 1, QStringLiteral("before")),
                         run(QStringLiteral("2026-12-21 00:00:00"), 2, QStringLiteral("first")),
                         run(QStringLiteral("2026-12-27 23:59:59"), 3, QStringLiteral("last")),
                         run(QStringLiteral("2026-12-28 00:00:00"), 4, QStringLiteral("after"))},
                        &error));
    QStringList titles;
    QVERIFY(file.read(
        QDate(2026, 12, 21), QDate(2026, 12, 27),
        [&titles](const HistoryRecord& r) { titles << r.title; }, &error));
    QCOMPARE(titles, (QStringList{QStringLiteral("first"), QStringLiteral("last")}));
}

void TestHistoryFile::unusablePlacesFailWithTheReason()
{
    const HistoryRecord record = run(QStringLiteral("2026-12-21 09:00:00"), 1, QStringLiteral("A"));
    QString error;
    // A directory where the file should be: nothing appended, nothing read.
    QVERIFY(QDir(m_dir->path()).mkdir(ProgramNames::historyFileName()));
    const HistoryFile blocked(m_dir->path());
    QVERIFY(!blocked.append({record}, &error));
    QVERIFY2(error.contains(blocked.path()), qPrintable(error));
    // Cleared so that the next check sees the message of the read and not the one left by the
    // append.
    error.clear();
    QVERIFY(!blocked.read(
        QDate(2026, 1, 1), QDate(2026, 12, 31), [](const HistoryRecord&) {}, &error));
    QVERIFY2(error.contains(blocked.path()), qPrintable(error));

    // A data directory under a regular file.
    QVERIFY(TestFiles::write(m_dir->filePath(QStringLiteral("plain")), "x"));
    const HistoryFile under(m_dir->filePath(QStringLiteral("plain")));
    // The path goes through a regular file, so the system refuses it before the history file
    // itself comes into question. Its own reason has to reach the message.
    error.clear();
    QVERIFY(!under.append({record}, &error));
    QVERIFY2(error.contains(QStringLiteral("Not a directory")), qPrintable(error));

    // A missing file is an empty history, not an error.
    const HistoryFile missing(m_dir->filePath(QStringLiteral("nothing-here")));
    // Without this the error of the failed append above would still be there, and the check that
    // it is empty would fail.
    error.clear();
    QVERIFY(missing.read(
        QDate(2026, 1, 1), QDate(2026, 12, 31), [](const HistoryRecord&) {}, &error));
    QVERIFY(error.isEmpty());
}

void TestHistoryFile::theIndexChangesNothingThatIsRead_data()
{
    QTest::addColumn<QString>("change"); // what happens between the first and second read
    QTest::newRow("nothing") << "nothing";
    QTest::newRow("more lines appended") << "append";
    QTest::newRow("a torn line, then more") << "torn";
    QTest::newRow("the file replaced by another") << "replace";
    QTest::newRow("the file cut short") << "truncate";
    QTest::newRow("the index is junk") << "junk";
    QTest::newRow("the index is gone") << "remove";
}

// One read makes the index, then the files are changed behind it, then several periods are read
// again. Whatever the index says by then, the result must equal a plain search through the records
// in written.
void TestHistoryFile::theIndexChangesNothingThatIsRead()
{
    QFETCH(QString, change);
    const HistoryFile file(m_dir->path());
    const QString indexPath = m_dir->filePath(ProgramNames::historyIndexFileName());
    // Five days of 1000 runs, the last run of each day past midnight, a line break and
    // quotes in some titles: several index blocks, each holding more than one day.
    QList<HistoryRecord> written;
    // Adds the runs of day d to written, not to the file. Starts are 86 seconds apart, so the last
    // of 1000 is at 23:51:54 and stops the next day. The seconds equal the run's number, which
    // makes a record that is skipped, doubled or out of place visible.
    const auto day = [&written](int d, int runs, const QString& prefix) {
        const QDateTime morning(QDate(2026, 12, 14).addDays(d), QTime(0, 0, 0), Qt::OffsetFromUTC,
                                3600);
        for (int r = 0; r < runs; ++r) {
            const QDateTime start = morning.addSecs(r * 86);
            written << HistoryRecord::run(
                r % 10, prefix + QString::number(r % 7) + (r % 5 == 0 ? "\n\"x\"" : ""), start,
                start.addSecs(3600), r);
        }
    };
    for (int d = 0; d < 5; ++d)
        day(d, 1000, QStringLiteral("T"));
    QString error;
    QVERIFY(file.append(written, &error));

    // The result of read() and its reason are dropped: if it fails, too few records come back and
    // the comparison shows it.
    const auto readBack = [&file](QDate from, QDate to) {
        QList<HistoryRecord> records;
        QString reason;
        file.read(
            from, to, [&records](const HistoryRecord& r) { records << r; }, &reason);
        return records;
    };
    // The reference answer: a filter over the records in memory, with both ends included, which
    // uses neither the file nor the index.
    const auto expected = [&written](QDate from, QDate to) {
        QList<HistoryRecord> records;
        for (const HistoryRecord& r : std::as_const(written)) {
            if (r.date >= from && r.date <= to)
                records << r;
        }
        return records;
    };
    const QDate wednesday(2026, 12, 16);
    QCOMPARE(readBack(wednesday, wednesday), expected(wednesday, wednesday));
    QVERIFY2(QFileInfo::exists(indexPath), "the first read makes the index");
    const QByteArray madeIndex = TestFiles::read(indexPath);
    // 5000 records at 1000 to a line make five lines, and with the two header lines seven line
    // breaks.
    QCOMPARE(madeIndex.count('\n'), 2 + 5); // its two header lines and a line per 1000

    if (change == QLatin1String("append")) {
        // At 86 seconds each, 1500 runs take longer than a day: from run 1005 on they start on 20
        // December. So the new lines matter to the later periods, the one for the 20th alone among
        // them.
        day(5, 1500, QStringLiteral("U"));
        // The first 5000 are in the file already, so just the new ones are passed on.
        QVERIFY(file.append(written.mid(5000), &error));
    } else if (change == QLatin1String("torn")) {
        QFile raw(file.path());
        // Written past HistoryFile, since its append would never leave half a line on purpose. The
        // text stops inside the start time and has no line break.
        QVERIFY(raw.open(QIODevice::Append) && raw.write("2026-12-19,run,2026-12-19T1") > 0);
        raw.close();
        day(5, 10, QStringLiteral("V"));
        QVERIFY(file.append(written.mid(5000), &error));
    } else if (change == QLatin1String("replace")) {
        // As long as the old one, its ends the same, maybe even its inode number (a freed
        // one is given again): only its birth time tells.
        QByteArray bytes = TestFiles::read(file.path());
        const qsizetype at = bytes.indexOf("2026-12-16,run");
        // Old and new date are both ten bytes long, so the size of the file and the place of each
        // line stay the same and cannot give the change away.
        bytes.replace(at, 10, "2026-12-20");
        // Removed and written anew: writing into the old file would keep its birth time, which
        // this case depends on.
        QVERIFY(QFile::remove(file.path()));
        QVERIFY(TestFiles::write(file.path(), bytes));
        // The changed line is the first run of 16 December, number 2000 in the list. An index that
        // still counted it among the 16th would lose it from a read of the 20th.
        written[2000].date = QDate(2026, 12, 20);
    } else if (change == QLatin1String("truncate")) {
        QFile raw(file.path());
        // Cuts right after the line break that ends the last line of the 16th. Three days of 1000
        // runs remain, while the index still describes five.
        QVERIFY(raw.resize(TestFiles::read(file.path()).indexOf("\n2026-12-17,") + 1));
        written = written.mid(0, 3000);
    } else if (change == QLatin1String("junk")) {
        // Moves the 15th to another year and puts an extra number before each line but the first.
        // A reader that believed this index would pass over the records of the 15th.
        QVERIFY(TestFiles::write(
            indexPath,
            QByteArray(madeIndex).replace(" 2026-12-15", " 2027-12-15").replace("\n", "\n0 ")));
    } else if (change == QLatin1String("remove")) {
        QVERIFY(QFile::remove(indexPath));
    }

    // Each period has its purpose: the 16th as in the first read, the 15th for the junk index, the
    // 18th onward for what was added or cut at the end, the 20th for the changed date, and a
    // century for the whole file.
    for (const auto& [from, to] :
         {std::pair{wednesday, wednesday}, std::pair{QDate(2026, 12, 15), QDate(2026, 12, 15)},
          std::pair{QDate(2026, 12, 18), QDate(2026, 12, 31)},
          std::pair{QDate(2026, 12, 20), QDate(2026, 12, 20)},
          std::pair{QDate(2000, 1, 1), QDate(2100, 1, 1)}}) {
        const QList<HistoryRecord> read = readBack(from, to);
        // Comparing the sizes first makes a failure easier to read: it shows at once whether
        // records are missing or doubled.
        QCOMPARE(read.size(), expected(from, to).size());
        QCOMPARE(read, expected(from, to));
    }
    // 1500 new records at 1000 to a line bring one more line, so the index goes from seven line
    // breaks to eight. It has to keep up with the file.
    if (change == QLatin1String("append")) // the index grew by the block of new lines
        QCOMPARE(TestFiles::read(indexPath).count('\n'), 2 + 6);
}

void TestHistoryFile::whatIsNotAnIndexOfTheUsersIsNeverUsed_data()
{
    QTest::addColumn<QString>("kind");
    QTest::newRow("a link to a file of the user's") << "link";
    QTest::newRow("a FIFO") << "fifo";
    QTest::newRow("a link to a FIFO") << "link to fifo";
    QTest::newRow("another user's file") << "foreign";
}

// Whatever has the index's name, the history reads whole, without waiting, and what was
// there is replaced by an index of the program's own: nothing is written through it.
void TestHistoryFile::whatIsNotAnIndexOfTheUsersIsNeverUsed()
{
    QFETCH(QString, kind);
    const HistoryFile file(m_dir->path());
    const QList<HistoryRecord> written = writeRuns(file);
    // This read makes the index. Its bytes are kept and the file removed, so that the name is free
    // for whatever the row puts there.
    QCOMPARE(readAll(file), written);
    const QString indexPath = m_dir->filePath(ProgramNames::historyIndexFileName());
    const QByteArray index = TestFiles::read(indexPath);
    QVERIFY(QFile::remove(indexPath));

    const QString victim = m_dir->filePath(QStringLiteral("victim.txt"));
    const QByteArray victimBytes = "someone else's words\n";
    const QString fifo = m_dir->filePath(QStringLiteral("fifo"));
    if (kind == QLatin1String("link")) {
        QVERIFY(TestFiles::write(victim, victimBytes));
        // The target is relative to the directory of the link. If the program wrote through the
        // link, victim.txt would change, and the check at the end would show it.
        QVERIFY(QFile::link(QStringLiteral("victim.txt"), indexPath));
    } else if (kind == QLatin1String("fifo")) {
        QCOMPARE(::mkfifo(QFile::encodeName(indexPath).constData(), 0600), 0);
    } else if (kind == QLatin1String("link to fifo")) {
        QCOMPARE(::mkfifo(QFile::encodeName(fifo).constData(), 0600), 0);
        QVERIFY(QFile::link(QStringLiteral("fifo"), indexPath));
    } else {
        // Giving a file away with chown needs root, so without it this row is skipped and not
        // counted as passed.
        if (::geteuid() != 0)
            QSKIP("only root can give a file to another user");
        // The right index, but another user's: they could change it at any time.
        QVERIFY(TestFiles::write(indexPath, QByteArray(index).replace(" T", " X")));
        QCOMPARE(::chown(QFile::encodeName(indexPath).constData(), 65534, 65534), 0);
    }

    // Opening a FIFO to read can wait for ever for a writer. The read runs in another thread so
    // that the test can give up after 20 seconds and report it.
    std::future<QList<HistoryRecord>> reading =
        std::async(std::launch::async, [&] { return readAll(file); });
    const bool done = reading.wait_for(std::chrono::seconds(20)) == std::future_status::ready;
    if (!done) { // let the read that waits for a writer go, so the test can end
        const QString waitedOn = kind == QLatin1String("fifo") ? indexPath : fifo;
        // Opening the FIFO to write lets the waiting reader go on, and closing it gives that
        // reader the end of the file. With O_NONBLOCK this open fails at once if nobody is
        // reading, so it cannot hang in turn.
        const int writer = ::open(QFile::encodeName(waitedOn).constData(), O_WRONLY | O_NONBLOCK);
        if (writer >= 0)
            ::close(writer);
    }
    // Checked after the reader was let go. A failed QVERIFY returns, and the destructor of a
    // future from std::async waits for its thread, so checking earlier could hang the test.
    QVERIFY2(done, "reading waited on the index");
    QCOMPARE(reading.get(), written);

    QVERIFY(!QFileInfo(indexPath).isSymLink());
    // The same history gives the same index, so the new one can be compared byte by byte with the
    // one removed at the start.
    QCOMPARE(TestFiles::read(indexPath), index);
    if (kind == QLatin1String("link"))
        QCOMPARE(TestFiles::read(victim), victimBytes);
    // The right bytes are not enough here: the owner shows that the file was replaced and not just
    // written again in place.
    if (kind == QLatin1String("foreign"))
        QCOMPARE(QFileInfo(indexPath).ownerId(), ::geteuid());
}

// Each row gives the begin and end offsets of the block lines, where X stands for a real end taken
// from the index. The test fills in X and adds the dates.
void TestHistoryFile::aTamperedIndexIsMadeAgain_data()
{
    // How the block lines change; the two lines that name the file stay, so the index
    // still seems to belong to it.
    QTest::addColumn<QByteArray>("blocks");
    QTest::newRow("first block begins far before the file") << QByteArray("-100000000 X");
    // The header takes 40 bytes and the first record 75, so offset 100 lies inside that record. A
    // read from there would lose it.
    QTest::newRow("first block begins inside the records") << QByteArray("100 X");
    // The second block begins where the first ends, so the two fit each other. It is the size of
    // the file that they do not fit.
    QTest::newRow("a block ends beyond the end") << QByteArray("0 99999999999\n99999999999 X");
    // The second block begins 1000 bytes before the first one ends. Reading both as they stand
    // would give the records between twice.
    QTest::newRow("blocks overlap") << QByteArray("0 X-1000\nX-2000 X");
    // The blocks meet without a gap and end in the right place, so just a look at the file shows
    // that the border between them splits a line.
    QTest::newRow("a block ends inside a line") << QByteArray("0 X-10\nX-10 X");
    // These have 23 digits, more than a 64-bit number can hold, so converting them fails.
    QTest::newRow("numbers too large for any file")
        << QByteArray("0 99999999999999999999999\n99999999999999999999999 X");
}

// An index that seems to belong to the history but whose numbers do not fit it is not
// trusted: every record is read from the file, and the index is made again.
void TestHistoryFile::aTamperedIndexIsMadeAgain()
{
    QFETCH(QByteArray, blocks);
    const HistoryFile file(m_dir->path());
    const QList<HistoryRecord> written = writeRuns(file);
    QCOMPARE(readAll(file), written);
    const QString indexPath = m_dir->filePath(ProgramNames::historyIndexFileName());
    const QByteArray index = TestFiles::read(indexPath);
    const QList<QByteArray> lines = index.split('\n');
    // Two header lines, at least two blocks and the empty piece after the last line break make
    // five. With fewer, the lines picked below would not be block lines.
    QVERIFY(lines.size() > 4);
    // X is where the history's last whole block ends; its dates cover everything.
    const QByteArray end = lines[lines.size() - 2].split(' ')[1];
    QByteArray tampered = blocks;
    // The longest pattern goes first: X-10 is also the beginning of X-1000, and X is part of both,
    // so another order would spoil the longer ones.
    tampered.replace("X-1000", QByteArray::number(end.toLongLong() - 1000))
        .replace("X-10", QByteArray::number(end.toLongLong() - 10))
        .replace("X", end);
    QByteArray changed = lines[0] + '\n' + lines[1] + '\n';
    // Every block gets the dates 14 to 16 December, the whole range of the runs. None can be
    // passed over for its dates, so the offsets alone decide what is read.
    for (const QByteArray& block : tampered.split('\n'))
        changed += block + " 2026-12-14 2026-12-16\n";
    QVERIFY(TestFiles::write(indexPath, changed));

    QCOMPARE(readAll(file), written);
    // Byte for byte the index from before the change: reading the records correctly is not enough,
    // the changed index must also be gone from the disk.
    QCOMPARE(TestFiles::read(indexPath), index);
}

void TestHistoryFile::historyAndIndexAreNoWiderThanTheTimersFile_data()
{
    QTest::addColumn<int>("timersMode"); // -1: no timers file
    QTest::addColumn<int>("expected");
    QTest::newRow("private timers file") << 0600 << 0600;
    QTest::newRow("timers file its group may read") << 0640 << 0640;
    // The umask of 022 takes the right to write from group and others, so 0666 becomes 0644. In
    // the rows above, 0600 and 0640 have nothing for it to take.
    QTest::newRow("timers file anyone may write") << 0666 << 0644;
    QTest::newRow("no timers file: as the umask says") << -1 << 0644;
}

// The history holds the timers' titles and the index their days: neither is wider than the
// timers file, and none wider than the umask allows.
void TestHistoryFile::historyAndIndexAreNoWiderThanTheTimersFile()
{
    QFETCH(int, timersMode);
    QFETCH(int, expected);
    // Set to a known value, since the expected modes depend on it. It belongs to the whole
    // process, so it is put back when the test ends, even when a failed check returns early.
    const mode_t umaskBefore = ::umask(022);
    const auto restore = qScopeGuard([umaskBefore] { ::umask(umaskBefore); });
    const QString timers = m_dir->filePath(ProgramNames::timersFileName());
    if (timersMode >= 0) {
        QVERIFY(TestFiles::write(timers, "timers\n"));
        // Set with chmod because the mode of a new file is cut by the umask: without this the
        // timers file could never be 0666 here.
        QVERIFY(::chmod(QFile::encodeName(timers).constData(), mode_t(timersMode)) == 0);
    }
    const HistoryFile file(m_dir->path());
    QCOMPARE(readAll(file), writeRuns(file));
    // Gives the permission bits with the set-id and sticky bits, so an extra one would show too. A
    // file that is missing gives -1, which no row expects, so it fails the comparison.
    const auto modeOf = [](const QString& path) {
        struct stat status;
        return ::stat(QFile::encodeName(path).constData(), &status) == 0
                   ? int(status.st_mode & 07777)
                   : -1;
    };
    QCOMPARE(modeOf(file.path()), expected);
    QCOMPARE(modeOf(m_dir->filePath(ProgramNames::historyIndexFileName())), expected);
}

QTEST_GUILESS_MAIN(TestHistoryFile)
#include "test_historyfile.moc"
