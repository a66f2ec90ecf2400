/*
 * Writes history records to a CSV file in a temporary directory and checks what is read back, both
 * from files the program appended to and from bytes written by hand. Damage may cost only the
 * lines it touches, a failed write must give its reason, and a later append must still work. The
 * last test makes a history large enough for several blocks of the index kept beside the file,
 * changes one of the two between reads, and compares each answer with a plain filter over the
 * records in memory.
 */
#include "HistoryRecords.h"
#include "TestFiles.h"
#include "history/HistoryCsv.h"
#include "history/HistoryFile.h"
#include "storage/ProgramNames.h"

#include <QTemporaryDir>
#include <QTest>

#include <memory>

using namespace HistoryRecords;

// A function with a _data twin runs once per row, and init gives each row a new directory, so no
// row sees a history or index left by another.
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

private:
    QList<HistoryRecord> readAll(const HistoryFile& file);
    std::unique_ptr<QTemporaryDir> m_dir;
};

void TestHistoryFile::init()
{
    m_dir = std::make_unique<QTemporaryDir>();
    QVERIFY(m_dir->isValid());
}

// The period is wide enough for every record the tests make. A failed read only warns and returns
// what had arrived by then, so callers notice it by comparing the records.
QList<HistoryRecord> TestHistoryFile::readAll(const HistoryFile& file)
{
    QList<HistoryRecord> records;
    QString error;
    const bool read = file.read(
        QDate(1900, 1, 1), QDate(9999, 12, 31),
        [&records](const HistoryRecord& r) { records << r; }, &error);
    if (!read)
        qWarning() << "read failed:" << error;
    return records;
}

void TestHistoryFile::hostileTitlesReadBackExactly_data()
{
    QTest::addColumn<QString>("title");
    QTest::newRow("plain") << QStringLiteral("Report");
    QTest::newRow("comma") << QStringLiteral("Report, part 2");
    QTest::newRow("quotes inside") << QStringLiteral("the \"big\" one");
    QTest::newRow("only a quote") << QStringLiteral("\"");
    QTest::newRow("only two quotes") << QStringLiteral("\"\"");
    // Read carelessly, this title's quote would close the field and its ",3" would pass for the
    // slot.
    QTest::newRow("quote then comma and digit") << QStringLiteral("\",3");
    QTest::newRow("CR LF inside") << QStringLiteral("A\r\nB");
    QTest::newRow("LF and CR alone") << QStringLiteral("A\nB\rC\n");
    QTest::newRow("the timers file's separator") << QStringLiteral("a||b||0");
    QTest::newRow("empty (untitled timer)") << QString();
    QTest::newRow("blank") << QStringLiteral("   ");
    // If the line break inside the quotes ended the record, a run titled Forged would appear in
    // the history.
    QTest::newRow("a line break then a whole record")
        << QStringLiteral("x\n2026-12-25,run,2026-12-25T09:00:00+01:00,2026-12-25T10:00:00+01:00,"
                          "3600,Forged,3\n");
    // The backslash and the n are two characters here and must not come back as a line break.
    QTest::newRow("escape sequence and backslash") << QStringLiteral("\x1b[2J\\n");
    // The e and its combining accent must stay two code points; turning them into a single é would
    // change the title.
    QTest::newRow("wide, right-to-left and outside the BMP")
        << QStringLiteral("報告 تقرير \U0001F600 e\u0301");
}

void TestHistoryFile::hostileTitlesReadBackExactly()
{
    QFETCH(QString, title);
    const HistoryFile file(m_dir->path());
    // The same title goes into a run and a correction, and the correction's negative seconds must
    // keep their sign.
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

void TestHistoryFile::linesAsWritten()
{
    const HistoryFile file(m_dir->path());
    QCOMPARE(file.path(), m_dir->filePath(QStringLiteral("Tallywick.history.csv")));
    // Minus 12600 seconds, written as -03:30: a negative offset that is no whole number of hours.
    const QDateTime start(QDate(2026, 12, 21), QTime(23, 30, 0), Qt::OffsetFromUTC,
                          -(3 * 3600 + 1800));
    QString error;
    // 3599 seconds are given for times 3600 apart, which shows that the count is stored as given
    // and not worked out from start and stop. The correction, two hours after 23:30, falls on the
    // 22nd, has equal start and stop, and leaves its empty title unquoted.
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
    // Appending may only add bytes at the end; the header must not come a second time.
    QVERIFY(after.startsWith(before));
    QCOMPARE(after.count("date,kind"), 1);
    QCOMPARE(readAll(file).size(), 2);
    // An empty file gets its header, as a new one does.
    QVERIFY(TestFiles::write(file.path(), QByteArray()));
    QVERIFY(
        file.append({run(QStringLiteral("2026-12-21 11:00:00"), 30, QStringLiteral("C"))}, &error));
    QVERIFY(TestFiles::read(file.path()).startsWith(HistoryCsv::header()));
}

void TestHistoryFile::damagedFilesRead_data()
{
    QTest::addColumn<QByteArray>("bytes");
    QTest::addColumn<QStringList>("expected"); // title:seconds of what is read
    const QByteArray head = HistoryCsv::header();
    // Three good records to damage in turn. The second has a comma, doubled quotes and a line
    // break in its title, so it spans two lines of the file.
    const QByteArray a =
        "2026-12-21,run,2026-12-21T09:00:00+01:00,2026-12-21T10:00:00+01:00,3600,A,0";
    const QByteArray b = "2026-12-21,run,2026-12-21T11:00:00+01:00,2026-12-21T11:01:00+01:00,60,"
                         "\"B, \"\"two\"\"\r\nlines\",1";
    const QByteArray c = "2026-12-22,correction,2026-12-22T08:00:00+01:00,"
                         "2026-12-22T08:00:00+01:00,-30,C,2";
    const QStringList all{QStringLiteral("A:3600"), QStringLiteral("B, \"two\"\r\nlines:60"),
                          QStringLiteral("C:-30")};

    QTest::newRow("as written") << head + a + '\n' + b + '\n' + c + '\n' << all;
    // Only the line ends outside quotes are dropped; the CR LF inside the second title belongs to
    // it and is expected back.
    QTest::newRow("CR LF line ends")
        << QByteArray(head).replace("\n", "\r\n") + a + "\r\n" + b + "\r\n" + c + "\r\n"
        << all;
    QTest::newRow("byte order mark") << "\xEF\xBB\xBF" + head + a + '\n' + b + '\n' + c + '\n'
                                     << all;
    // Every field is there, so the missing line end costs nothing.
    QTest::newRow("last line whole but for its end") << head + a + '\n' + b + '\n' + c << all;
    // Without its last character the line ends in a comma, so the slot is missing and the record
    // is not read.
    QTest::newRow("last line torn in the slot's comma")
        << head + a + '\n' + b + '\n' + c.chopped(1) << all.mid(0, 2);
    // The cut falls just after the doubled quote before "two", so the title's quotes are still
    // open when the file ends.
    QTest::newRow("last line torn inside quotes")
        << head + a + '\n' + b.left(b.indexOf("two")) << all.mid(0, 1);
    // 40 bytes reach as far as "2026-12-22T08:00:0", one digit short of the full seconds.
    QTest::newRow("last line torn in a time")
        << head + a + '\n' + b + '\n' + c.left(40) << all.mid(0, 2);
    // The open quote must not swallow the record after it: the reader has to give up the torn line
    // and begin again at the next one, so C is still found.
    QTest::newRow("torn line with an open quote, ended, then more")
        << head + a + '\n' + b.left(b.indexOf("two")) + '\n' + c + '\n'
        << QStringList{all[0], all[2]};
    QTest::newRow("blank lines, junk and a second header")
        << head + '\n' + a + "\n\n\x00\x00\x00\n" + head + "not,a,record\n" + c + '\n'
        << QStringList{all[0], all[2]};
    // Eight fields instead of seven: the whole line is dropped, though its first seven are good.
    QTest::newRow("a field too many") << head + a + ",extra\n" + c + '\n' << all.mid(2);
    // The first replace hits only the date column, since the dates within the times are followed
    // by T. Negative seconds are refused for a run, while C, a correction, keeps its -30. Slots
    // end at 9, so 10 is refused.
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
    // The bytes bypass append, so only the reader is tested here.
    QVERIFY(TestFiles::write(file.path(), bytes));
    QStringList read;
    for (const HistoryRecord& r : readAll(file))
        read << r.title + u':' + QString::number(r.seconds);
    QCOMPARE(read, expected);
}

void TestHistoryFile::aWriteCutShortCostsOnlyItsOwnLine()
{
    const HistoryFile file(m_dir->path());
    QString error;
    const HistoryRecord first =
        run(QStringLiteral("2026-12-21 09:00:00"), 100, QStringLiteral("First"));
    QVERIFY(file.append({first}, &error));
    // The size before the failing write, from which both the limit and the expected length are
    // counted.
    const qint64 size = QFileInfo(file.path()).size();
    const HistoryRecord cut =
        run(QStringLiteral("2026-12-21 10:00:00"), 200, QStringLiteral("Cut \"short\", here"));
    {
        // The disk fills up in the middle of the title's quotes.
        TestFiles::FileSizeLimit limit(size + 80);
        QVERIFY(limit.isActive());
        QVERIFY(!file.append({cut}, &error));
        QVERIFY2(!error.isEmpty(), "a failed append says why");
    }
    // The piece stays in the file. Date, kind, both times and the seconds take 71 of its 80 bytes,
    // so it breaks off nine bytes into the title field, with the quote still open.
    QCOMPARE(QFileInfo(file.path()).size(), size + 80);
    QCOMPARE(readAll(file), QList<HistoryRecord>{first});

    const HistoryRecord later =
        run(QStringLiteral("2026-12-21 11:00:00"), 300, QStringLiteral("Later"));
    // The limit ended with the block above. The new record must not be joined to the torn piece,
    // or it would be lost as well.
    QVERIFY2(file.append({later}, &error), qPrintable(error));
    QCOMPARE(readAll(file), (QList<HistoryRecord>{first, later}));
}

void TestHistoryFile::readsOnlyThePeriod()
{
    const HistoryFile file(m_dir->path());
    QString error;
    // Both ends of the period are included, and the start decides: "last" stops at 00:00:02 on the
    // 28th but counts for the 27th, and "before" stops at midnight of the 21st but counts for the
    // 20th.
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
    // Cleared so that the check after the read can't be met by the text the append left behind.
    error.clear();
    QVERIFY(!blocked.read(
        QDate(2026, 1, 1), QDate(2026, 12, 31), [](const HistoryRecord&) {}, &error));
    QVERIFY(!error.isEmpty());

    // A data directory under a regular file.
    QVERIFY(TestFiles::write(m_dir->filePath(QStringLiteral("plain")), "x"));
    const HistoryFile under(m_dir->filePath(QStringLiteral("plain")));
    error.clear();
    QVERIFY(!under.append({record}, &error));
    // The system's own reason has to be part of the message.
    QVERIFY2(error.contains(QStringLiteral("Not a directory")), qPrintable(error));

    // A missing file is an empty history, not an error.
    const HistoryFile missing(m_dir->filePath(QStringLiteral("nothing-here")));
    error.clear();
    // Not even the directory exists, yet the read must succeed and leave the error empty.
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

void TestHistoryFile::theIndexChangesNothingThatIsRead()
{
    QFETCH(QString, change);
    const HistoryFile file(m_dir->path());
    const QString indexPath = m_dir->filePath(ProgramNames::historyIndexFileName());
    // Five days of 1000 runs, the last run of each day past midnight, a line break and
    // quotes in some titles: several index blocks, each holding more than one day.
    QList<HistoryRecord> written;
    // Adds runs that start 86 seconds apart from midnight of the day d days after 14 December. The
    // 1000th starts at 999 * 86 = 85914 seconds, 23:51:54, so it still counts for its day though
    // it stops on the next. Every fifth title has a line break and quotes, so lines of the file
    // and records differ in number.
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

    // The result of the read is not looked at: a failure shows as records missing from the
    // comparison.
    const auto readBack = [&file](QDate from, QDate to) {
        QList<HistoryRecord> records;
        QString reason;
        file.read(
            from, to, [&records](const HistoryRecord& r) { records << r; }, &reason);
        return records;
    };
    // The reference: a filter by date that keeps the order of writing and knows nothing of the
    // index.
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
    QCOMPARE(madeIndex.count('\n'), 2 + 5); // its two header lines and a line per 1000

    if (change == QLatin1String("append")) {
        // 1500 runs at 86 seconds pass midnight: from number 1005 on, at 86430 seconds, they start
        // on 20 December, so that day gets 495 records.
        day(5, 1500, QStringLiteral("U"));
        // The first 5000 are in the file already, so only the new ones are appended.
        QVERIFY(file.append(written.mid(5000), &error));
    } else if (change == QLatin1String("torn")) {
        QFile raw(file.path());
        // A record without its line end, as an interrupted write leaves it. It is not added to the
        // expected records, and the runs appended next must not be lost with it.
        QVERIFY(raw.open(QIODevice::Append) && raw.write("2026-12-19,run,2026-12-19T1") > 0);
        raw.close();
        day(5, 10, QStringLiteral("V"));
        QVERIFY(file.append(written.mid(5000), &error));
    } else if (change == QLatin1String("replace")) {
        // As long as the old one, its ends the same, maybe even its inode number (a freed
        // one is given again): only its birth time tells.
        QByteArray bytes = TestFiles::read(file.path());
        // The first record of 16 December, number 2000 after two days of 1000. Ten bytes replace
        // ten, so the length stays; only the date column changes, not the start. Reading by an
        // index made for the old file could miss it on the 20th.
        const qsizetype at = bytes.indexOf("2026-12-16,run");
        bytes.replace(at, 10, "2026-12-20");
        QVERIFY(QFile::remove(file.path()));
        QVERIFY(TestFiles::write(file.path(), bytes));
        written[2000].date = QDate(2026, 12, 20);
    } else if (change == QLatin1String("truncate")) {
        QFile raw(file.path());
        // The + 1 keeps the line end before the first record of 17 December, so the file ends
        // cleanly after three days, 3000 records.
        QVERIFY(raw.resize(TestFiles::read(file.path()).indexOf("\n2026-12-17,") + 1));
        written = written.mid(0, 3000);
    } else if (change == QLatin1String("junk")) {
        // The index still looks like text with dates, but one day is moved by a year and each line
        // after the first begins with an extra 0.
        QVERIFY(TestFiles::write(
            indexPath,
            QByteArray(madeIndex).replace(" 2026-12-15", " 2027-12-15").replace("\n", "\n0 ")));
    } else if (change == QLatin1String("remove")) {
        QVERIFY(QFile::remove(indexPath));
    }

    // The 16th was read before the change, so it shows an answer gone stale. The 20th has records
    // only after "append" and "replace"; in the other rows it must come back empty.
    for (const auto& [from, to] :
         {std::pair{wednesday, wednesday}, std::pair{QDate(2026, 12, 15), QDate(2026, 12, 15)},
          std::pair{QDate(2026, 12, 18), QDate(2026, 12, 31)},
          std::pair{QDate(2026, 12, 20), QDate(2026, 12, 20)},
          std::pair{QDate(2000, 1, 1), QDate(2100, 1, 1)}}) {
        const QList<HistoryRecord> read = readBack(from, to);
        // Sizes first, so that lost or doubled records show as two plain numbers.
        QCOMPARE(read.size(), expected(from, to).size());
        QCOMPARE(read, expected(from, to));
    }
    // 6500 records make six full blocks of 1000; the 500 left over have no line yet.
    if (change == QLatin1String("append")) // the index grew by the block of new lines
        QCOMPARE(TestFiles::read(indexPath).count('\n'), 2 + 6);
}

QTEST_GUILESS_MAIN(TestHistoryFile)
#include "test_historyfile.moc"
