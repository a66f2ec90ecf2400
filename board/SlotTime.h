// SPDX-License-Identifier: GPL-3.0-or-later
// SPDX-FileCopyrightText: 2026 The Tallywick developers

#pragma once

#include <QString>
#include <QtGlobal>

// The time a slot has counted, as numbers, and how its three texts (hours, minutes,
// seconds) are made from them. Texts that were set (typed, loaded, reset) are shown as they
// are until the tick rewrites them; what they hold is read once, when set, by the tick's
// rule: their leading digits in any script, seconds of 60 or more carried into minutes and
// minutes of 60 or more into hours, each carry dropping what is left over.
//
// The count is whole hours and the seconds of the hour begun, not one number of seconds:
// a typed number of hours or minutes may carry to more hours than a qint64 of seconds
// holds, and the hours then saturate instead.
class SlotTime
{
public:
    // The texts as set; they are what the slot shows until the next tick.
    void set(const QString& hours, const QString& minutes, const QString& seconds);
    // One second more, with the carries.
    void tick();

    // The seconds counted; the largest number when they do not fit.
    qint64 totalSeconds() const;
    // Whether the three texts are still as they were set, not yet made from the count.
    bool textsAsSet() const { return m_textsAsSet; }
    // Makes the texts of a count that ticked since its texts were set, in the digits they
    // were typed in and with the widths the tick writes; hours stay as set until a carry.
    void writeTexts(QString& hours, QString& minutes, QString& seconds) const;

private:
    qint64 m_hours = 0;
    int m_secondOfHour = 0;
    // The zero of the script the texts are written in.
    char32_t m_zero = U'0';
    bool m_textsAsSet = true;
    // The set texts carry into hours on their first tick, which writes the minutes as "0".
    bool m_firstTickCarries = false;
    // The last tick carried into hours.
    bool m_carried = false;
    // The hours are written from the count since a carry, no longer as they were set.
    bool m_hoursCounted = false;
};
