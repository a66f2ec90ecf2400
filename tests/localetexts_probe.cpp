// SPDX-License-Identifier: GPL-3.0-or-later
// SPDX-FileCopyrightText: 2026 The Tallywick developers

// Prints the locale texts of 2011-03-14 09:00:07 in the system locale this process was
// started with: the locale's name, timeOfDayText, the locale's own long time format and
// shortDateText, one a line.
#include "board/LocaleTexts.h"

#include <QLocale>

#include <cstdio>

int main()
{
    const QDateTime t(QDate(2011, 3, 14), QTime(9, 0, 7));
    const QLocale locale = QLocale::system();
    const QStringList lines = {locale.name(), timeOfDayText(t),
                               locale.toString(t.time(), QLocale::LongFormat), shortDateText(t)};
    std::fputs(lines.join(u'\n').append(u'\n').toUtf8().constData(), stdout);
    return 0;
}
