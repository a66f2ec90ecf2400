// SPDX-License-Identifier: GPL-3.0-or-later
// SPDX-FileCopyrightText: 2026 The Tallywick developers

// How long a huge unbroken text takes to reach the screen: a row's title box and the Notes
// window's box, set from the board or pasted, with the text wrapped as the program wraps it.
//
//   bench_large_texts SIZE
//
// Prints one line per case: the seconds from setting the text to the end of its first paint.
// SIZE is in characters (1048576 for 1 MB). Run it with QT_QPA_PLATFORM=offscreen.

#include "board/SlotCommands.h"
#include "board/TimerBoard.h"
#include "storage/NoteStore.h"
#include "windows/NotesWindow.h"
#include "windows/TimerRow.h"

#include <QApplication>
#include <QClipboard>
#include <QElapsedTimer>
#include <QPlainTextEdit>
#include <QTemporaryDir>

#include <cstdio>
#include <functional>

namespace {

double secondsFor(const std::function<void()>& work)
{
    QElapsedTimer clock;
    clock.start();
    work();
    QCoreApplication::processEvents();
    return double(clock.nsecsElapsed()) / 1e9;
}

void report(const char* what, double seconds)
{
    std::printf("%-40s %8.3f s\n", what, seconds);
    std::fflush(stdout);
}

// The row's commands carried out on the bare board: the texts' cost, without a day.
class BoardCommands : public SlotCommands
{
public:
    explicit BoardCommands(TimerBoard& board) : m_board(board) {}
    const TimerSlot& slot(int i) const override { return m_board.slot(i); }
    void toggleRun(int slot) override { m_board.toggleRun(slot); }
    void deleteTimer(int slot) override { m_board.deleteTimer(slot); }
    void setText(int slot, QString TimerSlot::*field, const QString& text) override
    {
        m_board.setText(slot, field, text);
    }
    void finishTimeEdit(int slot) override { m_board.finishTimeEdit(slot); }

private:
    TimerBoard& m_board;
};

} // namespace

int main(int argc, char* argv[])
{
    QApplication app(argc, argv);
    const int size = argc > 1 ? std::atoi(argv[1]) : 1 << 20;
    const QString unbroken(size, u'x');
    const QString words = QStringLiteral("ordinary words ").repeated(size / 15 + 1).left(size);

    QTemporaryDir dir;
    if (!dir.isValid())
        return 1;
    TimerBoard board;
    BoardCommands commands(board);
    QWidget window;
    window.resize(200, 100);
    auto* row = new TimerRow(commands, 0, &window);
    QObject::connect(&board, &TimerBoard::slotChanged, row, &TimerRow::showSlot);
    board.addTimer(QStringLiteral("first"));
    window.show();
    QCoreApplication::processEvents();
    auto* title = row->findChild<QPlainTextEdit*>(QStringLiteral("rowTitleBox_0"));

    report("title set, unbroken",
           secondsFor([&] { board.setText(0, &TimerSlot::title, unbroken); }));
    report("title set, words", secondsFor([&] { board.setText(0, &TimerSlot::title, words); }));
    for (const auto& [what, text] : {std::pair{"title pasted, unbroken", &unbroken},
                                     std::pair{"title pasted, words", &words}}) {
        board.setText(0, &TimerSlot::title, QStringLiteral("first"));
        QCoreApplication::processEvents();
        QApplication::clipboard()->setText(*text);
        title->setFocus();
        title->moveCursor(QTextCursor::End);
        report(what, secondsFor([&] { title->paste(); }));
        if (board.slot(0).title.size() != text->size() + 5)
            std::fprintf(stderr, "bench_large_texts: the paste did not reach the board\n");
    }

    NoteStore notes(dir.path());
    for (const auto& [what, text] :
         {std::pair{"note opened, unbroken", &unbroken}, std::pair{"note opened, words", &words}}) {
        notes.write(0, *text);
        auto* notesWindow = new NotesWindow(notes, &window);
        report(what, secondsFor([&] {
                   notesWindow->setSlot(0);
                   notesWindow->show();
               }));
        notesWindow->close();
        QCoreApplication::processEvents();
    }
    return 0;
}
