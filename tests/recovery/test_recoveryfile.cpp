// SPDX-License-Identifier: GPL-3.0-or-later
// SPDX-FileCopyrightText: 2026 The Tallywick developers

// The recovery file's records: what a reader finds after writes cut short, after a power cut
// that drops what was not flushed, and in files that are not recovery files at all.

#include "TestFiles.h"
#include "storage/RecoveryFile.h"

#include <QDir>
#include <QFileInfo>
#include <QRandomGenerator>
#include <QScopeGuard>
#include <QTemporaryDir>
#include <QTest>
#include <QtEndian>

#include <sys/stat.h>
#include <unistd.h>

using namespace TestFiles;

namespace {

// A payload that tells which write it came from: payload(3) is "3:" and 38 times 'd', 40 bytes
// together. The letter changes with n, so a mixture of two neighbouring writes differs from both.
// A size smaller than the prefix gives the prefix alone.
QByteArray payload(int n, int size = 40)
{
    QByteArray bytes = QByteArray::number(n) + ':';
    bytes.append(QByteArray(qMax(0, size - int(bytes.size())), char('a' + n % 26)));
    return bytes;
}

// CRC-32 of the file's format, a bit at a time, over the parts given.
quint32 bitwiseCrc(std::initializer_list<QByteArrayView> parts)
{
    quint32 crc = 0xFFFFFFFFu;
    for (const QByteArrayView part : parts) {
        for (const char byte : part) {
            crc ^= quint8(byte);
            for (int k = 0; k < 8; ++k)
                crc = (crc & 1) ? 0xEDB88320u ^ (crc >> 1) : crc >> 1;
        }
    }
    return ~crc;
}

// The record's CRC-32 made again, for a header changed by hand.
void sealRecord(QByteArray& record)
{
    const QByteArrayView bytes(record);
    qToLittleEndian<quint32>(
        bitwiseCrc({bytes.first(24), bytes.sliced(RecoveryFile::PayloadOffset)}),
        record.data() + 24);
}

// Gives back the n of payload(n), or -1 if the reader found no record. The tests number their
// writes from 1, so -1 cannot pass for a write.
int payloadNumber(const std::optional<QByteArray>& bytes)
{
    return bytes ? bytes->left(bytes->indexOf(':')).toInt() : -1;
}

} // namespace

class TestRecoveryFile : public QObject
{
    Q_OBJECT

private slots:
    void init();

    void readsTheNewestRecord_data();
    void readsTheNewestRecord();
    void recordsAndFieldsAreSealedWithTheFormatsCrc_data();
    void recordsAndFieldsAreSealedWithTheFormatsCrc();
    void damagedNewestRecordGivesTheOneBefore_data();
    void damagedNewestRecordGivesTheOneBefore();
    void powerCutKeepsTheLastFlushedRecord();
    void largerPayloadMakesLargerRecords();
    void notARecoveryFile_data();
    void notARecoveryFile();
    void removeAndKeepAside();
    void failedWriteKeepsEarlierRecords();
    void fileCutShortAfterAWholeRecordGivesIt();
    void headersBeyondWhatAWriterWritesAreRefused_data();
    void headersBeyondWhatAWriterWritesAreRefused();
    void fileIsPrivate();
    void aFileNotOursIsNeverDeletedNorReplaced();

private:
    QString dir() const { return m_dir->path(); }
    // Held by pointer so that init() can replace it; destroying the old QTemporaryDir deletes its
    // directory with everything in it.
    std::unique_ptr<QTemporaryDir> m_dir;
};

// Qt Test calls this before each test function and each data row, so every case starts in an empty
// directory.
void TestRecoveryFile::init()
{
    m_dir = std::make_unique<QTemporaryDir>();
    QVERIFY(m_dir->isValid());
}

void TestRecoveryFile::readsTheNewestRecord_data()
{
    QTest::addColumn<int>("writes");
    QTest::addColumn<int>("flushEvery");
    QTest::newRow("the first write alone") << 1 << 0;
    QTest::newRow("two writes") << 2 << 0;
    // 17 writes go round the three records more than five times, so old records are overwritten
    // again and again.
    QTest::newRow("records reused many times, never flushed") << 17 << 0;
    QTest::newRow("records reused many times, flushed every third") << 17 << 3;
    QTest::newRow("flushed after every write") << 9 << 1;
}

// Reads back after each write and not just at the end, through the static read(), which knows
// nothing but the path. Unflushed writes must therefore be visible to another reader of the file
// at once.
void TestRecoveryFile::readsTheNewestRecord()
{
    QFETCH(int, writes);
    QFETCH(int, flushEvery);
    RecoveryFile file(dir());
    for (int n = 1; n <= writes; ++n) {
        QVERIFY2(file.write(payload(n)), qPrintable(file.errorString()));
        if (flushEvery > 0 && n % flushEvery == 0)
            QVERIFY(file.flush());
        QCOMPARE(payloadNumber(RecoveryFile::read(file.path())), n);
    }
    // The file has room for its three records from the first write on: 3 * 4096 = 12288 bytes,
    // even in the row with a single write.
    QCOMPARE(QFileInfo(file.path()).size(),
             RecoveryFile::RecordCount * RecoveryFile::MinimumRecordSize);
    // Nothing but the records: no temporary file left beside it.
    QCOMPARE(entries(dir()), QStringList{QFileInfo(file.path()).fileName()});
}

// The CRC is made several bytes a step: every length of a step's tail must give the CRC of
// the format, for the header and payload as for the field's copy.
void TestRecoveryFile::recordsAndFieldsAreSealedWithTheFormatsCrc_data()
{
    QTest::addColumn<int>("size");
    QTest::newRow("no payload") << 0;
    QTest::newRow("a payload shorter than a step") << 5;
    QTest::newRow("a payload of whole steps") << 16;
    QTest::newRow("whole steps and a tail of seven") << 31;
    QTest::newRow("a payload of a hundred bytes") << 100;
}

void TestRecoveryFile::recordsAndFieldsAreSealedWithTheFormatsCrc()
{
    QFETCH(int, size);
    RecoveryFile file(dir());
    QByteArray payload(size, Qt::Uninitialized);
    QByteArray field(RecoveryFile::FieldSize, Qt::Uninitialized);
    QRandomGenerator random(size);
    for (char& byte : payload)
        byte = char(random.bounded(256));
    for (char& byte : field)
        byte = char(random.bounded(256));
    QVERIFY2(file.write(payload), qPrintable(file.errorString()));
    QVERIFY2(file.writeField(field), qPrintable(file.errorString()));

    // The first record, the only one written.
    const QByteArray bytes = read(file.path());
    const QByteArrayView record(bytes);
    QCOMPARE(qFromLittleEndian<quint32>(bytes.constData() + 24),
             bitwiseCrc({record.first(24), record.sliced(RecoveryFile::PayloadOffset, size)}));
    const QByteArrayView copy =
        record.sliced(RecoveryFile::HeaderSize, RecoveryFile::FieldCopySize);
    QCOMPARE(copy.sliced(16), QByteArrayView(field));
    QCOMPARE(qFromLittleEndian<quint32>(copy.data() + 12),
             bitwiseCrc({copy.first(12), copy.sliced(16)}));
    QByteArray readField;
    QCOMPARE(RecoveryFile::read(file.path(), nullptr, &readField), payload);
    QCOMPARE(readField, field);
}

void TestRecoveryFile::damagedNewestRecordGivesTheOneBefore_data()
{
    // Where in the newest record the damage is, and what it is.
    QTest::addColumn<int>("offset");
    QTest::addColumn<QByteArray>("bytes");
    QTest::newRow("cut short in the payload") << 200 << QByteArray(3000, '\0');
    QTest::newRow("header never written") << 0 << QByteArray(32, '\0');
    QTest::newRow("one byte of the payload changed")
        << int(RecoveryFile::PayloadOffset + 8) << QByteArray("#");
    QTest::newRow("sequence number changed") << 16 << QByteArray("\x7f");
    QTest::newRow("length says more than the record holds")
        << 12 << QByteArray("\xff\xff\x00\x00", 4);
}

void TestRecoveryFile::damagedNewestRecordGivesTheOneBefore()
{
    QFETCH(int, offset);
    QFETCH(QByteArray, bytes);
    RecoveryFile file(dir());
    // The first write goes to record 0, then 1, then 2: the newest is record 2.
    for (int n = 1; n <= 3; ++n)
        QVERIFY(file.write(payload(n, 3500)));
    QByteArray image = read(file.path());
    // Record 2 starts at 2 * 4096 = 8192. As many bytes are replaced as are put in, so the file
    // keeps its size and the damage alone decides.
    image.replace(2 * RecoveryFile::MinimumRecordSize + offset, bytes.size(), bytes);
    QVERIFY(write(file.path(), image));
    // Write 3 is damaged, so the answer is write 2, which lies untouched in record 1.
    QCOMPARE(payloadNumber(RecoveryFile::read(file.path())), 2);
}

// A power cut keeps what was flushed; of every write since, the disk may hold all, a part or
// nothing, in any order. Whatever it holds, the reader finds the last flushed record or a
// newer whole one.
void TestRecoveryFile::powerCutKeepsTheLastFlushedRecord()
{
    RecoveryFile file(dir());
    const QString flushedCopy = dir() + QStringLiteral("/flushed");
    int flushedNumber = 0;
    int written = 0;
    file.setFlushedHook([&] {
        QFile::remove(flushedCopy);
        QVERIFY(QFile::copy(file.path(), flushedCopy));
        flushedNumber = written;
    });
    QRandomGenerator random(18);
    const qint64 recordSize = RecoveryFile::MinimumRecordSize;
    for (int round = 0; round < 400; ++round) {
        ++written;
        QVERIFY(file.write(payload(written, int(random.bounded(100, 3800)))));
        if (random.bounded(10) == 0)
            QVERIFY(file.flush());

        const QByteArray before = read(flushedCopy);
        const QByteArray after = read(file.path());
        QCOMPARE(before.size(), after.size());
        for (int trial = 0; trial < 8; ++trial) {
            QByteArray disk = before;
            for (int r = 0; r < RecoveryFile::RecordCount; ++r) {
                const qint64 kept = random.bounded(int(recordSize) + 1);
                disk.replace(r * recordSize, kept, after.mid(r * recordSize, kept));
            }
            const QString cut = dir() + QStringLiteral("/cut");
            QVERIFY(write(cut, disk));
            const int found = payloadNumber(RecoveryFile::read(cut));
            QVERIFY2(found >= flushedNumber && found <= written,
                     qPrintable(QStringLiteral("write %1, flushed %2, found %3")
                                    .arg(written)
                                    .arg(flushedNumber)
                                    .arg(found)));
        }
    }
}

void TestRecoveryFile::largerPayloadMakesLargerRecords()
{
    RecoveryFile file(dir());
    QVERIFY(file.write(payload(1)));
    // 5000 bytes and the header of 32 no longer fit 4096, so the records become 8192 bytes each
    // and the file 24576. The new payload must be readable from the larger file.
    QVERIFY(file.write(payload(2, 5000)));
    QCOMPARE(QFileInfo(file.path()).size(), RecoveryFile::RecordCount * 8192);
    QCOMPARE(payloadNumber(RecoveryFile::read(file.path())), 2);
    QCOMPARE(RecoveryFile::read(file.path())->size(), 5000);
    QVERIFY(file.write(payload(3)));
    // 8000 + 32 = 8032 bytes still fit a record of 8192. The payload is compared whole, as its
    // number alone would not show a cut end.
    QVERIFY(file.write(payload(4, 8000)));
    QCOMPARE(RecoveryFile::read(file.path()), payload(4, 8000));
}

void TestRecoveryFile::notARecoveryFile_data()
{
    QTest::addColumn<QByteArray>("content");
    QTest::newRow("empty") << QByteArray();
    QTest::newRow("a timers file") << QByteArray("Report||01||05||30||0||d||s||e\r\n");
    // The right size, but a record of zeros must not pass for a valid, empty one.
    QTest::newRow("three records of zeros") << QByteArray(3 * 4096, '\0');
    QTest::newRow("a size that is not three records") << QByteArray(3 * 4096 + 1, '\0');
    QByteArray noise(3 * 4096, '\0');
    // A fixed seed gives the same noise in every run, so a failure can be repeated.
    QRandomGenerator random(7);
    for (char& c : noise)
        c = char(random.bounded(256));
    QTest::newRow("noise") << noise;
}

// Checks the two ways read() can come back without a record: with an error text if something is
// there that it can't use, and with an empty one if there is no file. A caller can so tell damage
// from having nothing to restore.
void TestRecoveryFile::notARecoveryFile()
{
    QFETCH(QByteArray, content);
    const QString path = dir() + QStringLiteral("/.Tallywick.recovery");
    QVERIFY(write(path, content));
    QString error;
    QVERIFY(!RecoveryFile::read(path, &error));
    QVERIFY(!error.isEmpty());
    // Reading must leave the file alone, whatever it is, so that it can still be set aside.
    QCOMPARE(read(path), content);

    // error still holds the text of the failed read above, so finding it empty shows that read()
    // clears it.
    QVERIFY(!RecoveryFile::read(dir() + QStringLiteral("/missing"), &error));
    QVERIFY(error.isEmpty());
    QVERIFY(!RecoveryFile::read(dir(), &error));
    QVERIFY(!error.isEmpty());
}

void TestRecoveryFile::removeAndKeepAside()
{
    RecoveryFile file(dir());
    QVERIFY(file.write(payload(1)));
    QVERIFY(file.exists());
    file.remove();
    QVERIFY(!file.exists());
    QVERIFY(entries(dir()).isEmpty());

    QStringList kept;
    // The same object writes again after remove() and after each keepAside(), and has to make a
    // new file every time. Earlier files set aside are not overwritten: the second gets -2 in its
    // name and the third -3.
    for (int n = 1; n <= 3; ++n) {
        QVERIFY(file.write(payload(n)));
        const QString aside = file.keepAside();
        QVERIFY2(!aside.isEmpty(), qPrintable(file.errorString()));
        QVERIFY(!file.exists());
        QCOMPARE(payloadNumber(RecoveryFile::read(aside)), n);
        kept << QFileInfo(aside).fileName();
    }
    QCOMPARE(kept, (QStringList{QStringLiteral("Tallywick.unrestored.recovery"),
                                QStringLiteral("Tallywick.unrestored-2.recovery"),
                                QStringLiteral("Tallywick.unrestored-3.recovery")}));
}

void TestRecoveryFile::failedWriteKeepsEarlierRecords()
{
    {
        // A file cut short under the writer (by another program, or a full copy-on-write
        // disk) is made anew, whole, with the newest record in it.
        QVERIFY(QDir(dir()).mkdir(QStringLiteral("cut")));
        RecoveryFile cut(dir() + QStringLiteral("/cut"));
        QVERIFY(cut.write(payload(1)));
        QVERIFY(cut.write(payload(2)));
        QVERIFY(::truncate(QFile::encodeName(cut.path()).constData(), 0) == 0);
        QVERIFY(cut.write(payload(3)));
        QVERIFY(cut.write(payload(4)));
        QCOMPARE(QFileInfo(cut.path()).size(), RecoveryFile::RecordCount * 4096);
        QCOMPARE(payloadNumber(RecoveryFile::read(cut.path())), 4);
    }
    RecoveryFile file(dir());
    QVERIFY(file.write(payload(1)));
    QVERIFY(file.write(payload(2)));
    {
        // Growing the file past the limit fails as a full disk does.
        FileSizeLimit limit(3 * 4096);
        QVERIFY(limit.isActive());
        QVERIFY(!file.write(payload(3, 6000)));
        QVERIFY(!file.errorString().isEmpty());
    }
    QCOMPARE(payloadNumber(RecoveryFile::read(file.path())), 2);

    RecoveryFile under(dir() + QStringLiteral("/.Tallywick.recovery/below"));
    QVERIFY(!under.write(payload(1)));
    QVERIFY(!under.errorString().isEmpty());
}

void TestRecoveryFile::fileCutShortAfterAWholeRecordGivesIt()
{
    RecoveryFile file(dir());
    QVERIFY(file.write(payload(1)));
    QVERIFY(::truncate(QFile::encodeName(file.path()).constData(),
                       RecoveryFile::PayloadOffset + 40) == 0);
    QCOMPARE(payloadNumber(RecoveryFile::read(file.path())), 1);
    QVERIFY(::truncate(QFile::encodeName(file.path()).constData(),
                       RecoveryFile::PayloadOffset + 39) == 0);
    QVERIFY(!RecoveryFile::read(file.path()));
}

void TestRecoveryFile::headersBeyondWhatAWriterWritesAreRefused_data()
{
    QTest::addColumn<qint64>("recordSize");
    QTest::addColumn<char>("version");
    QTest::addColumn<QString>("reason");
    QTest::newRow("records of 256 MiB, more than any board needs")
        << (qint64(256) << 20) << '2' << QStringLiteral("It is not a recovery file.");
    QTest::newRow("records of 1 GiB")
        << (qint64(1) << 30) << '2' << QStringLiteral("It is not a recovery file.");
    QTest::newRow("a newer format")
        << qint64(4096) << '7'
        << QStringLiteral("It is a recovery file of format version 7, which this Tallywick "
                          "does not read (it reads version 2).");
}

// Sparse files: the records' headers are written by hand, each sealed with its CRC and with
// a whole payload after it, as a writer of that record size would make them.
void TestRecoveryFile::headersBeyondWhatAWriterWritesAreRefused()
{
    QFETCH(qint64, recordSize);
    QFETCH(char, version);
    QFETCH(QString, reason);
    RecoveryFile small(dir() + QStringLiteral("/small"));
    QVERIFY(QDir(dir()).mkdir(QStringLiteral("small")));
    QVERIFY(small.write(payload(1)));
    QByteArray record = read(small.path()).left(RecoveryFile::PayloadOffset + 40);
    record[7] = version;
    qToLittleEndian<quint32>(quint32(recordSize), record.data() + 8);
    sealRecord(record);
    QFile file(dir() + QStringLiteral("/.Tallywick.recovery"));
    QVERIFY(file.open(QIODevice::WriteOnly));
    for (int i = 0; i < RecoveryFile::RecordCount; ++i) {
        QVERIFY(file.seek(i * recordSize));
        QVERIFY(file.write(record) == record.size());
    }
    QVERIFY(file.resize(RecoveryFile::RecordCount * recordSize));
    file.close();
    QString error;
    QVERIFY(!RecoveryFile::read(file.fileName(), &error));
    QCOMPARE(error, reason);
}

void TestRecoveryFile::fileIsPrivate()
{
    const mode_t before = ::umask(022);
    const auto restoreUmask = qScopeGuard([before] { ::umask(before); });
    // An older run's file, made as open as the umask let it be.
    const QString older = dir() + QStringLiteral("/.Tallywick.recovery");
    QVERIFY(write(older, "older"));
    QCOMPARE(QFileInfo(older).permissions() & QFileDevice::ReadOther, QFileDevice::ReadOther);
    RecoveryFile file(dir());
    const QString kept = file.keepAside();
    QVERIFY(!kept.isEmpty());
    const auto modeOf = [](const QString& path) {
        struct stat st = {};
        return ::stat(QFile::encodeName(path).constData(), &st) == 0 ? st.st_mode & 0777 : 0777;
    };
    QCOMPARE(modeOf(kept), mode_t(0600));

    QVERIFY(file.write(payload(1)));
    QCOMPARE(modeOf(file.path()), mode_t(0600));
    QVERIFY(file.write(payload(2, 5000)));
    QCOMPARE(modeOf(file.path()), mode_t(0600));
    QCOMPARE(modeOf(file.keepAside()), mode_t(0600));
}

// A file put at the name by someone else (a copy, a file another user left that this one
// cannot read) is neither deleted at the end nor written over: it is moved aside, whole.
void TestRecoveryFile::aFileNotOursIsNeverDeletedNorReplaced()
{
    const QString path = dir() + QStringLiteral("/.Tallywick.recovery");
    QVERIFY(write(path, "not ours"));
    RecoveryFile file(dir());
    file.remove();
    QCOMPARE(read(path), QByteArray("not ours"));

    QVERIFY(file.write(payload(1)));
    QCOMPARE(payloadNumber(RecoveryFile::read(path)), 1);
    const QString aside = dir() + QStringLiteral("/Tallywick.unrestored.recovery");
    QCOMPARE(read(aside), QByteArray("not ours"));

    // Replaced under the writer: the next write keeps the newcomer and makes the file anew.
    QVERIFY(QFile::remove(path));
    QVERIFY(write(path, "newcomer"));
    QVERIFY(file.write(payload(2)));
    QCOMPARE(payloadNumber(RecoveryFile::read(path)), 2);
    QCOMPARE(read(dir() + QStringLiteral("/Tallywick.unrestored-2.recovery")),
             QByteArray("newcomer"));
    file.remove();
    QVERIFY(!file.exists());
    QCOMPARE(entries(dir()), (QStringList{QStringLiteral("Tallywick.unrestored-2.recovery"),
                                          QStringLiteral("Tallywick.unrestored.recovery")}));
}

QTEST_GUILESS_MAIN(TestRecoveryFile)
#include "test_recoveryfile.moc"
