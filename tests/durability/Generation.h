// SPDX-License-Identifier: GPL-3.0-or-later
// SPDX-FileCopyrightText: 2026 The Tallywick developers

#pragma once

// The content the save loop writes in its n-th round ("generation"), shared by the loop and
// the tests that check what it left. Every file names its generation, and its length and
// every field change from one generation to the next, so a file cut short or mixed from two
// generations cannot pass for either.

#include "board/TimerBoard.h"

#include <QString>
#include <QStringList>

#include <optional>

namespace Generation {

// The slots that get a note file each round.
constexpr int NoteSlots[] = {0, 3, 9};

inline bool slotInUse(qint64 generation, int slot)
{
    // Slot 0 always carries the generation; the others come and go.
    return slot == 0 || (generation + slot) % 3 != 0;
}

inline QString title(qint64 generation, int slot)
{
    return QStringLiteral("generation %1 slot %2 ").arg(generation).arg(slot) +
           QString(static_cast<int>((generation * 7 + slot) % 40), u'x');
}

// The board of a generation, as loading it gives it back.
inline void fill(TimerBoard& board, qint64 generation)
{
    for (int i = 0; i < TimerBoard::SlotCount; ++i) {
        if (!slotInUse(generation, i))
            continue;
        TimerSlot s;
        s.title = title(generation, i);
        s.hours = QString::number(generation % 100);
        s.minutes = QString::number((generation / 100) % 60);
        s.seconds = QString::number((generation + i) % 60);
        s.date = QStringLiteral("14 Mar 2011");
        s.startTime = QStringLiteral("09:00:%1").arg(i, 2, 10, QLatin1Char('0'));
        s.stopTime = QString::number(generation);
        board.loadSlot(i, s);
    }
}

// A note of a few hundred bytes to several kilobytes, lines ended by LF as a text box gives
// them; the file holds them with CR LF.
inline QString note(int slot, qint64 generation)
{
    QStringList lines = {QStringLiteral("note of slot %1 generation %2").arg(slot).arg(generation)};
    const int count = 20 + static_cast<int>((generation * 13 + slot) % 200);
    for (int i = 1; i <= count; ++i)
        lines << QStringLiteral("line %1 of generation %2").arg(i).arg(generation);
    return lines.join(u'\n') + u'\n';
}

// The generation a title or a note names right after its lead words.
inline std::optional<qint64> named(const QString& text, const QString& lead)
{
    if (!text.startsWith(lead))
        return std::nullopt;
    qsizetype end = lead.size();
    while (end < text.size() && text.at(end).isDigit())
        ++end;
    bool ok = false;
    const qint64 generation = text.mid(lead.size(), end - lead.size()).toLongLong(&ok);
    return ok ? std::optional<qint64>(generation) : std::nullopt;
}

} // namespace Generation
