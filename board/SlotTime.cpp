// SPDX-License-Identifier: GPL-3.0-or-later
// SPDX-FileCopyrightText: 2026 The Tallywick developers

#include "SlotTime.h"

#include "TickNumbers.h"

#include <limits>

namespace {

constexpr int SecondsPerHour = 3600;
constexpr qint64 Max = std::numeric_limits<qint64>::max();

qint64 saturatingAdd(qint64 a, qint64 b)
{
    // Comparing with Max - b avoids overflowing the sum itself; b must not be negative.
    return a > Max - b ? Max : a + b;
}

} // namespace

void SlotTime::set(const QString& hours, const QString& minutes, const QString& seconds)
{
    using namespace TickNumbers;
    // The first field that starts with a non-ASCII digit decides, seconds before minutes before
    // hours.
    m_zero = zeroDigitOf({seconds, minutes, hours});
    m_textsAsSet = true;
    m_carried = false;
    m_hoursCounted = false;

    // The count the first tick makes of these texts, one second less.
    qint64 h = leadingNumber(hours);
    qint64 m = leadingNumber(minutes);
    qint64 s = saturatingAdd(leadingNumber(seconds), 1);
    if (s >= 60) {
        m = saturatingAdd(m, s / 60);
        // Typed seconds of 75 are 76 by now: one minute is carried and the other 16 are dropped.
        s = 0;
    }
    m_firstTickCarries = m > 59;
    if (m_firstTickCarries) {
        h = saturatingAdd(h, m / 60);
        m = 0;
    }
    // At least one second: the seconds or the carry made one.
    m_secondOfHour = int(m * 60 + s) - 1;
    // 0:59:59 has become 1 hour and 0 seconds; taking the added second off again borrows that
    // hour, leaving 0 hours and 3599 seconds.
    if (m_secondOfHour < 0) {
        m_secondOfHour = SecondsPerHour - 1;
        --h;
    }
    m_hours = h;
}

void SlotTime::tick()
{
    const bool wraps = ++m_secondOfHour == SecondsPerHour;
    if (wraps) {
        m_secondOfHour = 0;
        m_hours = saturatingAdd(m_hours, 1);
    }
    // Typed minutes of 75 carry on the first tick without the hour wrapping, so that tick goes by
    // what set() found.
    m_carried = m_textsAsSet ? m_firstTickCarries : wraps;
    m_hoursCounted = m_hoursCounted || m_carried;
    m_textsAsSet = false;
}

qint64 SlotTime::totalSeconds() const
{
    // Compared by division, since the product could overflow.
    if (m_hours > (Max - m_secondOfHour) / SecondsPerHour)
        return Max;
    return m_hours * SecondsPerHour + m_secondOfHour;
}

void SlotTime::writeTexts(QString& hours, QString& minutes, QString& seconds) const
{
    using TickNumbers::text;
    if (m_textsAsSet)
        return;
    seconds = text(m_secondOfHour % 60, m_zero);
    minutes = m_carried ? text(0, m_zero) : text(m_secondOfHour / 60, m_zero, 2);
    if (m_hoursCounted)
        hours = text(m_hours, m_zero, 2);
}
