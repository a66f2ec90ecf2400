// SPDX-License-Identifier: GPL-3.0-or-later
// SPDX-FileCopyrightText: 2026 The Tallywick developers

// Saves a changing board and several notes over and over until it is killed:
//   save_loop DIRECTORY FIRST_GENERATION
// After each file is written whole it reports on standard output, unbuffered, "T n" for the
// timers file or "N slot n" for a note, so whoever kills it knows what was committed.

#include "Generation.h"
#include "storage/NoteStore.h"
#include "storage/TimersFile.h"

#include <QByteArray>

#include <cstdio>
#include <cstdlib>

#include <unistd.h>

namespace {

void report(const QByteArray& line)
{
    const QByteArray text = line + '\n';
    if (::write(STDOUT_FILENO, text.constData(), static_cast<size_t>(text.size())) != text.size())
        std::exit(3);
}

} // namespace

int main(int argc, char** argv)
{
    if (argc != 3) {
        std::fprintf(stderr, "usage: save_loop DIRECTORY FIRST_GENERATION\n");
        return 2;
    }
    const QString directory = QString::fromLocal8Bit(argv[1]);
    const qint64 first = QByteArray(argv[2]).toLongLong();
    TimersFile timers(directory);
    NoteStore notes(directory);
    for (qint64 generation = first;; ++generation) {
        TimerBoard board;
        Generation::fill(board, generation);
        if (!timers.save(board)) {
            std::fprintf(stderr, "save_loop: %s\n", qPrintable(timers.errorString()));
            return 1;
        }
        report("T " + QByteArray::number(generation));
        for (const int slot : Generation::NoteSlots) {
            if (!notes.write(slot, Generation::note(slot, generation))) {
                std::fprintf(stderr, "save_loop: %s\n", qPrintable(notes.errorString()));
                return 1;
            }
            report("N " + QByteArray::number(slot) + ' ' + QByteArray::number(generation));
        }
    }
}
