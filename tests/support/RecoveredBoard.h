// SPDX-License-Identifier: GPL-3.0-or-later
// SPDX-FileCopyrightText: 2026 The Tallywick developers

#pragma once

// The recovery file a run that did not end normally leaves: one timer, "Recovered", running
// at 01:02:03, and a typed note, as kept at RecordedAt.

#include "storage/RecoveryFile.h"
#include "storage/RecoveryState.h"

#include <QDateTime>
#include <QString>

namespace RecoveredBoard {

inline const QDateTime RecordedAt(QDate(2011, 3, 14), QTime(11, 22, 33));

inline bool write(const QString& directory)
{
    RecoveryState state;
    state.when = RecordedAt;
    state.timers[0] = {QStringLiteral("Recovered"),   QStringLiteral("01"),
                       QStringLiteral("02"),          QStringLiteral("03"),
                       QStringLiteral("14 Mar 2011"), QStringLiteral("09:00:00"),
                       QStringLiteral("0"),           true};
    state.noteSlot = 0;
    state.noteText = QStringLiteral("typed note");
    return RecoveryFile(directory).write(state.encode());
}

} // namespace RecoveredBoard
