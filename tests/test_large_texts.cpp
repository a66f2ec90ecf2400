// SPDX-License-Identifier: GPL-3.0-or-later
// SPDX-FileCopyrightText: 2026 The Tallywick developers

#include "MainWindowFixture.h"
#include "TimersLines.h"
#include "storage/NoteStore.h"
#include "windows/NotesWindow.h"

#include <QApplication>
#include <QClipboard>
#include <QCryptographicHash>
#include <QElapsedTimer>
#include <QFileInfo>
#include <QPlainTextEdit>
#include <QPointer>
#include <QPushButton>
#include <QSignalSpy>
#include <QTest>

#include <functional>

namespace {

// A megabyte of letters and digits, with no space and nowhere a line may break (a hyphen,
// a punctuation mark or an ideograph would give one), each character in a known place, so
// a lost, moved or changed character shows.
QString unbrokenText()
{
    const QString alphabet =
        QStringLiteral("abcdefghijklmnopqrstuvwxyzABCDEFGHIJKLMNOPQRSTUVWXYZ0123456789éüßÅ");
    QString text;
    text.reserve(1 << 20);
    for (int i = 0; text.size() < (1 << 20); ++i)
        text += alphabet.at((i * 7 + i / alphabet.size()) % alphabet.size());
    return text;
}

// Far beyond what any layout of such a text takes once it is linear (a fraction of a second
// here), far below the minutes of a layout that grows with the square of the length: this
// catches a freeze, it does not time anything.
constexpr qint64 FreezeMs = 15000;

// A main window with a running timer in slot 0 and a second timer in slot 1 that the test
// gives the huge text.
class LargeTextFixture : public MainWindowFixture
{
public:
    MainWindow& start()
    {
        writeTimers({TimersLines::timerLine(QStringLiteral("Clock")),
                     TimersLines::timerLine(QStringLiteral("Target"))});
        MainWindow& window = MainWindowFixture::start();
        window.board().toggleRun(0);
        return window;
    }

    int secondsCounted() const { return window().board().slot(0).seconds.toInt(); }

    NotesWindow* openNote(int slot)
    {
        QTest::mouseClick(row(slot).note, Qt::LeftButton);
        return window().findChild<NotesWindow*>(QStringLiteral("notesWindow"));
    }
    static QPlainTextEdit* noteBox(NotesWindow* notes)
    {
        return notes ? notes->findChild<QPlainTextEdit*>(QStringLiteral("noteBox")) : nullptr;
    }
};

// Far beyond what Qt's text layout takes (it crashed on a line of 160 MB).
constexpr qint64 HostileSize = qint64(200) << 20;

// Writes head, then `size` bytes of one unbroken line, then tail, a megabyte at a time.
bool writeHugeLine(const QString& path, const QByteArray& head, qint64 size, const QByteArray& tail)
{
    QFile file(path);
    if (!file.open(QIODevice::WriteOnly) || file.write(head) != head.size())
        return false;
    const QByteArray chunk(1 << 20, 'w');
    for (qint64 written = 0; written < size; written += chunk.size()) {
        const QByteArray piece = chunk.left(qMin<qint64>(chunk.size(), size - written));
        if (file.write(piece) != piece.size())
            return false;
    }
    return file.write(tail) == tail.size();
}

QByteArray digestOf(const QString& path)
{
    QFile file(path);
    QCryptographicHash hash(QCryptographicHash::Sha256);
    if (!file.open(QIODevice::ReadOnly) || !hash.addData(&file))
        return {};
    return hash.result();
}

void pasteInto(QPlainTextEdit* box, const QString& text)
{
    QApplication::clipboard()->setText(text);
    box->setFocus();
    box->selectAll();
    box->paste();
}

} // namespace

class TestLargeTexts : public QObject
{
    Q_OBJECT

private slots:
    void hugeTextKeepsTheClockRunning_data();
    void hugeTextKeepsTheClockRunning();
    void hugeTitleLoadsAndSavesWhole();
    void normalTitleWrapsAtWords();
    void timersLineTooLargeToShowIsKeptInTheBackup();
    void noteTooLargeToEditOpensReadOnly();
    void pasteTooLargeToShowIsRefused_data();
    void pasteTooLargeToShowIsRefused();
};

void TestLargeTexts::hugeTextKeepsTheClockRunning_data()
{
    QTest::addColumn<QString>("how");
    QTest::newRow("title set on the board") << "set title";
    QTest::newRow("title pasted into the row") << "paste title";
    QTest::newRow("note opened from its file") << "open note";
    QTest::newRow("note pasted and closed") << "paste note";
}

// The text reaches the board or the file whole, and the running timer counts on: its
// one-second ticks keep up with the wall clock while the text is taken in.
void TestLargeTexts::hugeTextKeepsTheClockRunning()
{
    QFETCH(QString, how);
    LargeTextFixture w;
    QVERIFY(w.isValid());
    const QString huge = unbrokenText();
    MainWindow& window = w.start();
    QVERIFY(w.row(1).complete());
    if (how == QLatin1String("open note"))
        QVERIFY(NoteStore(w.dir()).write(1, huge));
    QPointer<NotesWindow> notes = how == QLatin1String("paste note") ? w.openNote(1) : nullptr;
    QVERIFY(how != QLatin1String("paste note") || LargeTextFixture::noteBox(notes));

    QTimer* tickTimer = w.tickTimer(0);
    QVERIFY(tickTimer && tickTimer->isActive());
    QSignalSpy ticks(tickTimer, &QTimer::timeout);
    const int secondsBefore = w.secondsCounted();
    QElapsedTimer clock;
    clock.start();

    if (how == QLatin1String("set title")) {
        window.board().setText(1, &TimerSlot::title, huge);
    } else if (how == QLatin1String("paste title")) {
        pasteInto(w.row(1).title, huge);
    } else if (how == QLatin1String("open note")) {
        notes = w.openNote(1);
    } else {
        pasteInto(LargeTextFixture::noteBox(notes), huge);
        QTest::mouseClick(notes->findChild<QPushButton*>(QStringLiteral("closeButton")),
                          Qt::LeftButton);
    }
    QCoreApplication::processEvents();
    QVERIFY2(clock.elapsed() < FreezeMs, "the window froze taking in the text");
    QTest::qWait(2500);

    // A tick is one second of the count; a freeze would have swallowed all but one of the
    // ticks due during it.
    const qint64 elapsedSeconds = clock.elapsed() / 1000;
    QVERIFY2(ticks.count() >= elapsedSeconds - 1,
             qPrintable(QStringLiteral("%1 ticks in %2 s").arg(ticks.count()).arg(elapsedSeconds)));
    QCOMPARE(w.secondsCounted() - secondsBefore, int(ticks.count()));

    if (how.endsWith(QLatin1String("title"))) {
        QCOMPARE(window.board().slot(1).title, huge);
        QCOMPARE(w.row(1).title->toPlainText(), huge);
        QVERIFY(window.day().save());
        QCOMPARE(
            TimersLines::fileLines(w.timersPath()).value(1).section(QStringLiteral("||"), 0, 0),
            huge);
    } else {
        // The file ends its last line; the box shows that end as a line feed.
        if (how == QLatin1String("open note"))
            QCOMPARE(LargeTextFixture::noteBox(notes)->toPlainText(), huge + u'\n');
        else
            QVERIFY2(!notes || !notes->isVisible(), "the note was not saved");
        QCOMPARE(NoteStore(w.dir()).read(1), std::optional<QString>(huge + u'\n'));
    }
}

// From the timers file to the row and back to the file, byte for byte, without a freeze.
void TestLargeTexts::hugeTitleLoadsAndSavesWhole()
{
    MainWindowFixture w;
    QVERIFY(w.isValid());
    const QStringList lines = TimersLines::tenLines(
        {TimersLines::timerLine(QStringLiteral("Clock")), TimersLines::timerLine(unbrokenText())});
    QVERIFY(w.writeTimers(lines));
    QElapsedTimer clock;
    clock.start();
    MainWindow& window = w.start();
    QCoreApplication::processEvents();
    QVERIFY2(clock.elapsed() < FreezeMs, "the window froze showing the title");
    QCOMPARE(w.row(1).title->toPlainText(), unbrokenText());
    QVERIFY(window.day().save());
    QCOMPARE(TimersLines::fileLines(w.timersPath()), lines);
}

// An ordinary title keeps its two lines broken between words, also after a huge text
// came and went.
void TestLargeTexts::normalTitleWrapsAtWords()
{
    LargeTextFixture w;
    QVERIFY(w.isValid());
    MainWindow& window = w.start();
    QPlainTextEdit* title = w.row(1).title;
    QVERIFY(title);
    QCOMPARE(title->wordWrapMode(), QTextOption::WrapAtWordBoundaryOrAnywhere);
    pasteInto(title, unbrokenText());
    QCOMPARE(title->wordWrapMode(), QTextOption::WrapAnywhere);
    window.board().setText(1, &TimerSlot::title, QStringLiteral("Write the quarterly report"));
    QCOMPARE(title->toPlainText(), QStringLiteral("Write the quarterly report"));
    QCOMPARE(title->wordWrapMode(), QTextOption::WrapAtWordBoundaryOrAnywhere);
}

// A timers file with a line far too long for a text box: the window shows the lines before
// it and nothing of it, and the next save keeps the whole file, byte for byte, as the
// backup.
void TestLargeTexts::timersLineTooLargeToShowIsKeptInTheBackup()
{
    MainWindowFixture w;
    QVERIFY(w.isValid());
    const QByteArray before = TimersLines::timerLine(QStringLiteral("Before")).toUtf8() + "\r\n";
    const QByteArray after = "||0||0||0||0||d||s||t\r\n" +
                             TimersLines::timerLine(QStringLiteral("After")).toUtf8() + "\r\n";
    QVERIFY(writeHugeLine(w.timersPath(), before, HostileSize, after));
    const QByteArray original = digestOf(w.timersPath());
    const qint64 originalSize = QFileInfo(w.timersPath()).size();

    MainWindow& window = w.start();
    QCoreApplication::processEvents();
    QCOMPARE(window.board().slot(0).title, QStringLiteral("Before"));
    for (int slot = 1; slot < TimerBoard::SlotCount; ++slot) {
        QVERIFY(!window.board().slot(slot).inUse);
        QVERIFY(w.row(slot).title->toPlainText().isEmpty());
    }
    QVERIFY(window.day().save());
    const QString backup = QDir(w.dir()).filePath(QStringLiteral("Tallywick.backup.txt"));
    QCOMPARE(QFileInfo(backup).size(), originalSize);
    QCOMPARE(digestOf(backup), original);
    QCOMPARE(TimersLines::fileLines(w.timersPath()).value(0),
             TimersLines::timerLine(QStringLiteral("Before")));
}

// A note far too large for a text box opens read-only and says so; neither typing nor its
// Close button touches the file, and the next slot's note opens as usual.
void TestLargeTexts::noteTooLargeToEditOpensReadOnly()
{
    LargeTextFixture w;
    QVERIFY(w.isValid());
    w.start();
    const QString notePath = NoteStore(w.dir()).path(1);
    QVERIFY(writeHugeLine(notePath, "Start of a long note ", HostileSize, "\r\n"));
    const QByteArray original = digestOf(notePath);
    const QDateTime modified = QFileInfo(notePath).lastModified();

    QPointer<NotesWindow> notes = w.openNote(1);
    QPlainTextEdit* box = LargeTextFixture::noteBox(notes);
    QVERIFY(box);
    QVERIFY(box->isReadOnly());
    QVERIFY(!notes->isNoteEditable());
    const QString message = box->toPlainText();
    QVERIFY2(message.contains(QLatin1String("too large to edit here")), qPrintable(message));
    QVERIFY2(message.contains(notePath), qPrintable(message));
    QVERIFY(message.size() < 1000);
    box->setFocus();
    QTest::keyClicks(box, QStringLiteral("typed"));
    QTest::keyClick(box, Qt::Key_Delete, Qt::ControlModifier);
    QCOMPARE(box->toPlainText(), message);

    QTest::mouseClick(notes->findChild<QPushButton*>(QStringLiteral("closeButton")),
                      Qt::LeftButton);
    QTRY_VERIFY(!notes);
    QCOMPARE(QFileInfo(notePath).lastModified(), modified);
    QCOMPARE(digestOf(notePath), original);

    // Open again on the huge note, then move on to a slot with no note file: the message is
    // not carried over as that slot's note.
    notes = w.openNote(1);
    QVERIFY(notes && !notes->isNoteEditable());
    notes = w.openNote(0);
    box = LargeTextFixture::noteBox(notes);
    QVERIFY(box && notes->isNoteEditable() && !box->isReadOnly());
    QCOMPARE(box->toPlainText(), NoteStore::emptyNote());
    QTest::mouseClick(notes->findChild<QPushButton*>(QStringLiteral("closeButton")),
                      Qt::LeftButton);
    QTRY_VERIFY(!notes);
    QCOMPARE(NoteStore(w.dir()).read(0), std::optional<QString>(QStringLiteral("N/A\n")));
    QCOMPARE(digestOf(notePath), original);
}

void TestLargeTexts::pasteTooLargeToShowIsRefused_data()
{
    QTest::addColumn<bool>("intoNote");
    QTest::newRow("into a row's title") << false;
    QTest::newRow("into the note") << true;
}

// One character past what a box takes: nothing of it reaches the box, the board or a file.
void TestLargeTexts::pasteTooLargeToShowIsRefused()
{
    QFETCH(bool, intoNote);
    LargeTextFixture w;
    QVERIFY(w.isValid());
    w.start();
    QPointer<NotesWindow> notes = intoNote ? w.openNote(1) : nullptr;
    QPlainTextEdit* box = intoNote ? LargeTextFixture::noteBox(notes) : w.row(1).title;
    QVERIFY(box);
    const QString before = box->toPlainText();
    const QString titleBefore = w.day().board().slot(1).title;

    pasteInto(box, unbrokenText() + u'x');
    QCOMPARE(box->toPlainText(), before);
    QCOMPARE(w.day().board().slot(1).title, titleBefore);

    // What fits still goes in.
    pasteInto(box, unbrokenText());
    QCOMPARE(box->toPlainText(), unbrokenText());
}

QTEST_MAIN(TestLargeTexts)
#include "test_large_texts.moc"
