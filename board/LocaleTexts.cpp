// SPDX-License-Identifier: GPL-3.0-or-later
// SPDX-FileCopyrightText: 2026 The Tallywick developers

#include "LocaleTexts.h"

#include <QLocale>

namespace {

// The locale's long time format carries seconds but also a time zone ("h:mm:ss AP t",
// "H:mm:ss (t)", "HH:mm:ss, t"); the short one has no seconds. Take the long one and drop
// its unquoted zone field together with the brackets, comma and blanks around it.
QString timeFormatWithoutZone(const QLocale& locale)
{
    const QString format = locale.timeFormat(QLocale::LongFormat);
    const auto isAround = [](QChar c) { return QStringView(u" ,()[]").contains(c); };

    QString result;
    bool quoted = false;
    for (qsizetype i = 0; i < format.size(); ++i) {
        const QChar c = format.at(i);
        if (c == u'\'')
            quoted = !quoted;
        if (quoted || c != u't') {
            result += c;
            continue;
        }
        while (!result.isEmpty() && isAround(result.back()))
            result.chop(1);
        while (i + 1 < format.size() && (format.at(i + 1) == u't' || isAround(format.at(i + 1))))
            ++i;
        if (i + 1 < format.size() && !result.isEmpty())
            result += u' ';
    }
    return result.simplified();
}

} // namespace

QString timeOfDayText(const QDateTime& now)
{
    const QLocale locale = QLocale::system();
    return locale.toString(now.time(), timeFormatWithoutZone(locale));
}

QString shortDateText(const QDateTime& now)
{
    return QLocale::system().toString(now.date(), QLocale::ShortFormat);
}

QString longDateText(const QDateTime& now)
{
    return QLocale::system().toString(now.date(), QLocale::LongFormat);
}

QString longDatePrefix(const QDateTime& now)
{
    const QString date = longDateText(now);
    const qsizetype comma = date.indexOf(u',');
    return comma < 0 ? date : date.left(comma);
}
