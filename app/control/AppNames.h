// SPDX-License-Identifier: GPL-3.0-or-later
// SPDX-FileCopyrightText: 2026 The Tallywick developers

#pragma once

#include "ProgramRules.h"

#include <QString>

// The names by which the desktop and a later start find a running program: its desktop id,
// and the lock and socket it holds beside its data.
namespace AppNames {

// The desktop's name for the program: its desktop entry, icon and metainfo carry it.
inline QString applicationId()
{
    return QLatin1String(ProgramRules::ApplicationId);
}

// Held while a board runs on a data directory, and the socket it answers commands on.
inline QString lockFileName()
{
    return QString::fromStdString(ProgramRules::lockName());
}

inline QString controlSocketName()
{
    return QString::fromStdString(ProgramRules::socketName());
}

} // namespace AppNames
