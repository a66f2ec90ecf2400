// SPDX-License-Identifier: GPL-3.0-or-later
// SPDX-FileCopyrightText: 2026 The Tallywick developers

#pragma once

#include "ProgramName.h"

#include <QString>

// The program's name and the names of the files it keeps beside itself. Everything that
// shows or opens one of them asks here.
namespace ProgramNames {

inline QString programName()
{
    return QLatin1String(ProgramName::Name);
}

// The timers file, "Tallywick.txt".
inline QString timersFileName()
{
    return programName() + QStringLiteral(".txt");
}

// Every finished run and every correction, one line each, only ever appended to.
inline QString historyFileName()
{
    return programName() + QStringLiteral(".history.csv");
}

// Where each stretch of the history's lines begins and which days it holds, so that a
// report reads only the stretches of its period. Made again from the history when lost.
inline QString historyIndexFileName()
{
    return programName() + QStringLiteral(".history.index");
}

// The history's lines it could not take yet, until it does. Hidden: the program's own.
inline QString pendingHistoryFileName()
{
    return QString::fromStdString(ProgramName::hiddenFile(".history.pending"));
}

// The note of one slot, "0.txt" to "9.txt".
inline QString noteFileName(int slot)
{
    return QString::number(slot) + QStringLiteral(".txt");
}

// The board as it was a moment ago while something was unsaved: what a crash leaves. Hidden
// like the lock: it is the program's, not a file to open or copy.
inline QString recoveryFileName()
{
    return QString::fromStdString(ProgramName::hiddenFile(".recovery"));
}

} // namespace ProgramNames
