// SPDX-License-Identifier: GPL-3.0-or-later
// SPDX-FileCopyrightText: 2026 The Tallywick developers

#pragma once

// The four kinds of file the program saves, each saved once with a known content, shared
// by the save-safety tests and the helper they run as another user.

#include "board/TimerBoard.h"
#include "storage/NoteStore.h"
#include "storage/SettingsStore.h"
#include "storage/TimersFile.h"

#include <QDir>
#include <QString>

namespace SaveTargets {

enum class Target
{
    Timers,
    Note,
    Copy, // Save As: the timers file copied to a file the user names
    Settings,
};

constexpr int NoteSlot = 4;

inline QString name(Target target)
{
    switch (target) {
    case Target::Timers:
        return QStringLiteral("timers");
    case Target::Note:
        return QStringLiteral("note");
    case Target::Copy:
        return QStringLiteral("copy");
    case Target::Settings:
        return QStringLiteral("settings");
    }
    return {};
}

inline bool fromName(const QString& text, Target* target)
{
    for (const Target t : {Target::Timers, Target::Note, Target::Copy, Target::Settings}) {
        if (name(t) == text) {
            *target = t;
            return true;
        }
    }
    return false;
}

// Where the Save-As copy comes from: a timers file in a folder of its own.
inline QString copySourceDirectory(const QString& directory)
{
    return QDir(directory).filePath(QStringLiteral("source"));
}

inline QString path(Target target, const QString& directory)
{
    const QDir dir(directory);
    switch (target) {
    case Target::Timers:
        return TimersFile(directory).path();
    case Target::Note:
        return NoteStore(directory).path(NoteSlot);
    case Target::Copy:
        return dir.filePath(QStringLiteral("Saved copy.txt"));
    case Target::Settings:
        return dir.filePath(QStringLiteral("Tallywick.conf"));
    }
    return {};
}

// Text that the saved file holds once the save has gone through.
inline QByteArray savedMark(Target target)
{
    return target == Target::Settings ? QByteArray("AutoReset=1") : QByteArray("saved");
}

struct Outcome
{
    bool saved = false;
    QString errorString;
};

inline Outcome save(Target target, const QString& directory)
{
    Outcome outcome;
    switch (target) {
    case Target::Timers: {
        TimerBoard board;
        board.addTimer(QStringLiteral("saved"));
        TimersFile file(directory);
        outcome.saved = file.save(board);
        outcome.errorString = file.errorString();
        break;
    }
    case Target::Note: {
        NoteStore notes(directory);
        outcome.saved = notes.write(NoteSlot, QStringLiteral("saved"));
        outcome.errorString = notes.errorString();
        break;
    }
    case Target::Copy:
        outcome.saved =
            TimersFile(copySourceDirectory(directory)).copyTo(path(Target::Copy, directory));
        outcome.errorString = outcome.saved ? QString() : QStringLiteral("copy failed");
        break;
    case Target::Settings: {
        SettingsStore store(path(Target::Settings, directory));
        outcome.saved = store.save(1, 0);
        outcome.errorString = store.errorString();
        break;
    }
    }
    return outcome;
}

// Makes the Save-As source; a no-op for the other targets.
inline bool prepare(Target target, const QString& directory)
{
    if (target != Target::Copy)
        return true;
    const QString source = copySourceDirectory(directory);
    TimerBoard board;
    board.addTimer(QStringLiteral("saved"));
    return QDir().mkpath(source) && TimersFile(source).save(board);
}

} // namespace SaveTargets
