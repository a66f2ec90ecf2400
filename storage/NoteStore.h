// SPDX-License-Identifier: GPL-3.0-or-later
// SPDX-FileCopyrightText: 2026 The Tallywick developers

#pragma once

#include <QString>

#include <optional>

// One note file per slot, "0.txt" to "9.txt", beside the timers file.
class NoteStore
{
public:
    explicit NoteStore(const QString& directory);

    // What a note holds when there is nothing in it: an erased note, an empty one saved.
    static QString emptyNote() { return QStringLiteral("N/A"); }

    QString path(int slot) const;

    // The note with each line followed by LF, or nothing when there is no readable file.
    // A note of more than LineReader::LargestShownText bytes is not read (nothing), and
    // tooLarge is set.
    std::optional<QString> read(int slot, bool* tooLarge = nullptr) const;

    // Replaces the slot's file with text ending in one line end (added only when text does
    // not already end with one), every line end written as CR LF. Returns false, with
    // errorString() set and the old file whole, when writing fails.
    bool write(int slot, const QString& text);

    // Overwrites the note with emptyNote(); a failure is ignored.
    void eraseNote(int slot);

    QString errorString() const;

private:
    QString m_directory;
    QString m_errorString;
};
