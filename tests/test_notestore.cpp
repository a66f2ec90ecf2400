// SPDX-License-Identifier: GPL-3.0-or-later
// SPDX-FileCopyrightText: 2026 The Tallywick developers

#include "TestFiles.h"
#include "storage/LineReader.h"
#include "storage/NoteStore.h"

#include <QRandomGenerator>
#include <QTemporaryDir>
#include <QTest>

using namespace TestFiles;

// Checks how the numbered notes of a NoteStore go to disk and come back, each test in a fresh
// temporary directory that init() makes. Reading turns the line ends to LF, closes the last line
// and decodes UTF-8, with Windows-1252 for bytes that are not UTF-8; writing gives UTF-8 with CR
// LF. The data functions pair file bytes with text for one direction, and the round trips join
// both. The failure tests put a directory, a regular file or a size limit in the way and then look
// at what is left on disk.
class TestNoteStore : public QObject
{
    Q_OBJECT

private slots:
    void init();

    void fileNamedAfterTheSlot();
    void missingOrUnreadableNoteIsNothing();
    void read_data();
    void read();
    void write_data();
    void write();
    void readAndWrittenBackStaysTheSame_data();
    void readAndWrittenBackStaysTheSame();
    void binaryJunkIsReadWhole();
    void noteTooLargeToShowIsNotRead_data();
    void noteTooLargeToShowIsNotRead();
    void slotsAreSeparateFiles();
    void eraseNote();
    void failedWriteKeepsTheOldNote();
    void writeFailsUnderARegularFile();
    void writeFailsOverADirectory();

private:
    QString dir() const { return m_dir->path(); }
    // Replaced before each test function and each data row, as Qt Test calls init() for both.
    // Destroying the old object removes its directory, so no note of one row can reach the next.
    std::unique_ptr<QTemporaryDir> m_dir;
};

void TestNoteStore::init()
{
    m_dir = std::make_unique<QTemporaryDir>();
    QVERIFY(m_dir->isValid());
}

void TestNoteStore::fileNamedAfterTheSlot()
{
    const NoteStore notes(dir());
    QCOMPARE(notes.path(0), m_dir->filePath(QStringLiteral("0.txt")));
    QCOMPARE(notes.path(9), m_dir->filePath(QStringLiteral("9.txt")));
}

void TestNoteStore::missingOrUnreadableNoteIsNothing()
{
    const NoteStore notes(dir());
    QVERIFY(!notes.read(4).has_value());
    // A directory of the note's name exists but cannot be opened as a file, so it has to read as
    // no note, just as a missing file does.
    QVERIFY(QDir(dir()).mkdir(QStringLiteral("5.txt")));
    QVERIFY(!notes.read(5).has_value());
    QVERIFY(!NoteStore(m_dir->filePath(QStringLiteral("no such dir"))).read(0).has_value());
}

void TestNoteStore::read_data()
{
    QTest::addColumn<QByteArray>("bytes");
    QTest::addColumn<QString>("text");

    QTest::newRow("lines A and B with CR LF read with LF") << QByteArray("A\r\nB\r\n") << "A\nB\n";
    QTest::newRow("LF line ends read as they are") << QByteArray("A\nB\n") << "A\nB\n";
    QTest::newRow("mixed line ends") << QByteArray("A\r\nB\nC\r\n") << "A\nB\nC\n";
    QTest::newRow("last line without an end gets one") << QByteArray("A\r\nB") << "A\nB\n";
    // An empty file still is a note: the result holds an empty text, which differs from the
    // missing value of an absent file. No line end is added here, since there is no line to close.
    QTest::newRow("empty file is an empty text") << QByteArray() << "";
    QTest::newRow("one empty line") << QByteArray("\r\n") << "\n";
    QTest::newRow("empty lines inside are kept")
        << QByteArray("A\r\n\r\n\r\nB\r\n") << "A\n\n\nB\n";
    QTest::newRow("a lone CR ends a line too") << QByteArray("A\rB\r\n") << "A\nB\n";
    QTest::newRow("UTF-8") << QByteArray("日本 \xe2\x82\xac\r\n") << "日本 €\n";
    QTest::newRow("Windows-1252 e acute") << QByteArray("Caf\xe9 au lait\r\n") << "Café au lait\n";
    // 0xE9 would open a three-byte UTF-8 sequence, and here the file ends right after it. The
    // reader must neither drop the byte nor wait for more, but fall back to Windows-1252.
    QTest::newRow("Windows-1252 e acute at the very end") << QByteArray("Caf\xe9") << "Café\n";
    QTest::newRow("Windows-1252 euro sign") << QByteArray("\x80") << "€\n";
    QTest::newRow("Windows-1252 quotes and dash")
        << QByteArray("\x93quoted\x94 \x96 x\r\n") << "\u201Cquoted\u201D \u2013 x\n";
    QTest::newRow("one Windows-1252 line leaves the UTF-8 lines alone")
        << QByteArray("Caf\xc3\xa9 \xe6\x97\xa5\xe6\x9c\xac\r\nCaf\xe9\r\n\xc2\xa0\xe2\x82\xac\r\n")
        << "Café 日本\nCafé\n\u00A0€\n";
    // The literals are split because a hex escape takes in as many hex digits as follow: "\xa0b"
    // in one piece would swallow the b. The first line holds a bare 0xA0 and is read as
    // Windows-1252, the second holds the same character as UTF-8, and both give U+00A0.
    QTest::newRow("a non-breaking space in a Windows-1252 line") << QByteArray("a\xa0"
                                                                               "b \x80\r\nc\xc2\xa0"
                                                                               "d\r\n")
                                                                 << "a\u00A0b €\nc\u00A0d\n";
    QTest::newRow("U+FEFF at the start of a later line is text") << QByteArray("A\r\n\xef\xbb\xbf"
                                                                               "B\r\n")
                                                                 << "A\n\uFEFFB\n";
    // The file is read 64 KiB at a time.
    QTest::newRow("CR LF split between two reads is one line end")
        << QByteArray(65535, 'a') + "\r\nB\r\n"
        << QString(65535, u'a') + "\nB\n";
    QTest::newRow("a lone CR at the end of a read")
        << QByteArray(65535, 'a') + "\rB" << QString(65535, u'a') + "\nB\n";
    // The byte that is not UTF-8 lies beyond the first 65536 bytes, so the line has to be put
    // together from two reads. The next line, in UTF-8, shows that the fallback does not carry
    // over.
    QTest::newRow("a line longer than one read, in Windows-1252")
        << QByteArray(100000, 'a') + "\xe9\r\n\xc3\xa9\r\n"
        << QString(100000, u'a') + "é\né\n";
    QTest::newRow("a stray Windows-1252 byte leaves the line's UTF-8 alone")
        << QByteArray("Na\xc3\xafve caf\xe9\r\n") << "Naïve café\n";
    // The lengths are given because a NUL would otherwise end the literal: a, NUL, b, CR and LF
    // are 5 bytes, and the text without the CR has 4 characters.
    QTest::newRow("NUL bytes are kept")
        << QByteArray("a\0b\r\n", 5) << QString::fromUtf8("a\0b\n", 4);
}

void TestNoteStore::read()
{
    QFETCH(QByteArray, bytes);
    QFETCH(QString, text);
    const NoteStore notes(dir());
    QVERIFY(TestFiles::write(notes.path(2), bytes));
    const std::optional<QString> note = notes.read(2);
    QVERIFY(note.has_value());
    QCOMPARE(*note, text);
}

void TestNoteStore::write_data()
{
    QTest::addColumn<QString>("text");
    QTest::addColumn<QByteArray>("bytes");

    QTest::newRow("X gains one closing CR LF") << "X" << QByteArray("X\r\n");
    // The closing line end is added only where the text has none, so a note that was read with its
    // last LF does not gain a line when it is written. Empty text has no line end yet and
    // therefore becomes a lone CR LF.
    QTest::newRow("text already ending in CR LF gains nothing") << "X\r\n" << QByteArray("X\r\n");
    QTest::newRow("a final empty line is kept") << "X\r\n\r\n" << QByteArray("X\r\n\r\n");
    QTest::newRow("LF line ends are written as CR LF") << "A\nB" << QByteArray("A\r\nB\r\n");
    QTest::newRow("a final LF becomes the closing CR LF") << "A\nB\n" << QByteArray("A\r\nB\r\n");
    QTest::newRow("a lone CR is written as CR LF") << "A\rB" << QByteArray("A\r\nB\r\n");
    QTest::newRow("CR LF inside stays one line end") << "A\r\nB" << QByteArray("A\r\nB\r\n");
    QTest::newRow("empty text is one empty line") << "" << QByteArray("\r\n");
    QTest::newRow("placeholder") << "N/A" << QByteArray("N/A\r\n");
    QTest::newRow("written as UTF-8") << "Café €" << QByteArray("Caf\xc3\xa9 \xe2\x82\xac\r\n");
}

void TestNoteStore::write()
{
    QFETCH(QString, text);
    QFETCH(QByteArray, bytes);
    NoteStore notes(dir());
    QVERIFY(notes.write(7, text));
    QCOMPARE(TestFiles::read(notes.path(7)), bytes);
    // The directory must hold the note and nothing else, so a write may leave no helper file
    // behind.
    QCOMPARE(entries(dir()), QStringList{QStringLiteral("7.txt")});
}

void TestNoteStore::readAndWrittenBackStaysTheSame_data()
{
    QTest::addColumn<QByteArray>("bytes");

    QTest::newRow("one line") << QByteArray("X\r\n");
    QTest::newRow("two lines") << QByteArray("A\r\nB\r\n");
    QTest::newRow("ending in an empty line") << QByteArray("A\r\n\r\n");
    QTest::newRow("only an empty line") << QByteArray("\r\n");
    QTest::newRow("UTF-8") << QByteArray("Caf\xc3\xa9\r\n");
    // Blanks at the start and end of lines belong to the note, so neither reading nor writing may
    // trim them, whether they are ASCII or not. The literals are split before a and b, which are
    // hex digits too.
    QTest::newRow("non-breaking spaces and other blanks")
        << QByteArray("\xc2\xa0"
                      "a\xe2\x80\xaf"
                      "b\xe3\x80\x80\t \r\n \xc2\xa0\r\n");
    QTest::newRow("3 MB line") << QByteArray(3 * 1024 * 1024, 'n') + "\r\n";
}

void TestNoteStore::readAndWrittenBackStaysTheSame()
{
    QFETCH(QByteArray, bytes);
    NoteStore notes(dir());
    QVERIFY(TestFiles::write(notes.path(1), bytes));
    // The text of one round is the input of the next, so a line end gained or lost per pass shows
    // up. The round number is printed on failure, as the bytes may be 3 MB long.
    for (int round = 0; round < 3; ++round) {
        const std::optional<QString> note = notes.read(1);
        QVERIFY(note.has_value());
        QVERIFY(notes.write(1, *note));
        QVERIFY2(TestFiles::read(notes.path(1)) == bytes, qPrintable(QString::number(round)));
    }
}

void TestNoteStore::binaryJunkIsReadWhole()
{
    // Every other byte is ASCII, so no two bytes make a UTF-8 sequence.
    QRandomGenerator random(7);
    QByteArray junk(64 * 1024, '\0');
    for (qsizetype i = 0; i < junk.size(); ++i) {
        char& c = junk[i];
        // Odd positions get printable ASCII, 0x20 to 0x7E since the upper bound is excluded; even
        // ones get any byte. CR and LF are then blanked, as either would split the single line
        // that the size check below counts on.
        c = static_cast<char>(i % 2 ? random.bounded(0x20, 0x7F) : random.bounded(256));
        if (c == '\r' || c == '\n')
            c = ' ';
    }
    NoteStore notes(dir());
    QVERIFY(TestFiles::write(notes.path(0), junk));
    const std::optional<QString> note = notes.read(0);
    QVERIFY(note.has_value());
    // Not UTF-8, so read as Windows-1252: one character per byte, all on one line.
    QCOMPARE(note->size(), junk.size() + 1);
    QVERIFY(note->endsWith(u'\n'));
    for (qsizetype i = 0; i < junk.size(); ++i) {
        const auto byte = static_cast<unsigned char>(junk.at(i));
        // Outside 0x80 to 0x9F a Windows-1252 byte equals its code point, so 0xE9 is U+00E9.
        // Inside that range it does not, as 0x80 is U+20AC, and those bytes are left out of the
        // comparison.
        if (byte < 0x80 || byte >= 0xA0)
            QCOMPARE(note->at(i).unicode(), char16_t(byte));
    }
    // The file now holds UTF-8 and no longer the junk bytes, so the texts are compared and not the
    // files.
    QVERIFY(notes.write(0, *note));
    QCOMPARE(notes.read(0).value_or(QString()), *note);
}

void TestNoteStore::noteTooLargeToShowIsNotRead_data()
{
    QTest::addColumn<QByteArray>("bytes");
    QTest::addColumn<bool>("tooLarge");

    const qint64 bound = LineReader::LargestShownText;
    QTest::newRow("one line a byte beyond the bound") << QByteArray(bound, 'n') + "\r\n" << true;
    // Each line is 16 bytes on disk but 15 characters once CR LF is read as LF. Dividing by 15 and
    // adding one line goes past the bound in characters: a bound of 100 would give 7 lines and 105
    // characters.
    QTest::newRow("short lines beyond the bound")
        << QByteArray("0123456789abcd\r\n").repeated(bound / 15 + 1) << true;
    QTest::newRow("line ends alone beyond the bound")
        << QByteArray("\n").repeated(bound + 1) << true;
    // bound - 1 letters and one LF make exactly the bound, which still fits. The first row has one
    // letter more and is refused.
    QTest::newRow("one line that fills the bound") << QByteArray(bound - 1, 'n') + "\r\n" << false;
}

// A note larger than a text box can take is not read, and says why; one that fits is read
// whole.
void TestNoteStore::noteTooLargeToShowIsNotRead()
{
    QFETCH(QByteArray, bytes);
    QFETCH(bool, tooLarge);
    NoteStore notes(dir());
    QVERIFY(TestFiles::write(notes.path(4), bytes));
    // The flag starts out as the opposite of what is expected, so read() has to set it in both
    // cases; leaving it untouched fails the test.
    bool saidTooLarge = !tooLarge;
    const std::optional<QString> note = notes.read(4, &saidTooLarge);
    QCOMPARE(saidTooLarge, tooLarge);
    QCOMPARE(note.has_value(), !tooLarge);
    if (note)
        QCOMPARE(note->size(), bytes.size() - bytes.count('\r')); // read with LF
    QCOMPARE(TestFiles::read(notes.path(4)).size(), bytes.size());
}

void TestNoteStore::slotsAreSeparateFiles()
{
    NoteStore notes(dir());
    for (int slot = 0; slot < 10; ++slot)
        QVERIFY(notes.write(slot, QStringLiteral("note %1").arg(slot)));
    QVERIFY(notes.write(3, QStringLiteral("changed")));
    for (int slot = 0; slot < 10; ++slot) {
        const QString expected =
            slot == 3 ? QStringLiteral("changed\n") : QStringLiteral("note %1\n").arg(slot);
        QCOMPARE(notes.read(slot).value_or(QString()), expected);
    }
    QCOMPARE(entries(dir()).size(), 10);
}

void TestNoteStore::eraseNote()
{
    NoteStore notes(dir());
    notes.eraseNote(3);
    QCOMPARE(TestFiles::read(notes.path(3)), QByteArray("N/A\r\n"));

    QVERIFY(notes.write(4, QStringLiteral("long\r\nnote")));
    notes.eraseNote(4);
    QCOMPARE(TestFiles::read(notes.path(4)), QByteArray("N/A\r\n"));
    QCOMPARE(notes.read(4).value_or(QString()), QStringLiteral("N/A\n"));

    // Where nothing can be written the erase is silently skipped.
    const QString blocker = m_dir->filePath(QStringLiteral("blocker"));
    QVERIFY(TestFiles::write(blocker, "file"));
    NoteStore(blocker).eraseNote(0);
    QCOMPARE(TestFiles::read(blocker), QByteArray("file"));
    // The blocker is still the one regular file it was, and the skipped erase has added nothing
    // beside it.
    QCOMPARE(entries(dir()), QStringList({QStringLiteral("3.txt"), QStringLiteral("4.txt"),
                                          blocker.section(u'/', -1)}));
}

void TestNoteStore::failedWriteKeepsTheOldNote()
{
    NoteStore notes(dir());
    QVERIFY(notes.write(0, QStringLiteral("old note")));
    {
        FileSizeLimit limit(64);
        QVERIFY(limit.isActive());
        // 1000 letters and a line end are 1002 bytes, far over the limit of 64, while the five
        // bytes of the erased note stay below it.
        QVERIFY(!notes.write(0, QString(1000, u'n')));
        QVERIFY(!notes.errorString().isEmpty());
        notes.eraseNote(0); // "N/A" fits: the erase goes through
    }
    QCOMPARE(TestFiles::read(notes.path(0)), QByteArray("N/A\r\n"));
    {
        FileSizeLimit limit(64);
        QVERIFY(!notes.write(0, QString(1000, u'm')));
    }
    QCOMPARE(TestFiles::read(notes.path(0)), QByteArray("N/A\r\n"));
    QCOMPARE(entries(dir()), QStringList{QStringLiteral("0.txt")});
}

void TestNoteStore::writeFailsUnderARegularFile()
{
    const QString blocker = m_dir->filePath(QStringLiteral("blocker"));
    QVERIFY(TestFiles::write(blocker, "not a directory"));
    NoteStore notes(blocker);
    QVERIFY(!notes.write(0, QStringLiteral("text")));
    QVERIFY(!notes.errorString().isEmpty());
    QCOMPARE(TestFiles::read(blocker), QByteArray("not a directory"));
}

void TestNoteStore::writeFailsOverADirectory()
{
    NoteStore notes(dir());
    QVERIFY(QDir(dir()).mkpath(QStringLiteral("6.txt")));
    // The file inside keeps the directory from being empty, so it also shows whether a failed
    // write or erase cleared anything out of the way.
    QVERIFY(TestFiles::write(notes.path(6) + QStringLiteral("/inside"), "kept"));
    QVERIFY(!notes.write(6, QStringLiteral("text")));
    QVERIFY(!notes.errorString().isEmpty());
    notes.eraseNote(6);
    QVERIFY(QFileInfo(notes.path(6)).isDir());
    QCOMPARE(TestFiles::read(notes.path(6) + QStringLiteral("/inside")), QByteArray("kept"));
    QCOMPARE(entries(dir()), QStringList{QStringLiteral("6.txt")});
}

// The store needs no window, so the tests run on a QCoreApplication, without a display.
QTEST_GUILESS_MAIN(TestNoteStore)
#include "test_notestore.moc"
