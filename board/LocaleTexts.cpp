#include "LocaleTexts.h"

#include <QLocale>

namespace {

// The locale's long time format carries seconds but ends in a time zone ("h:mm:ss AP t");
// the short one has no seconds. Take the long one and drop its unquoted zone field.
QString timeFormatWithoutZone(const QLocale& locale)
{
    const QString format = locale.timeFormat(QLocale::LongFormat);
    QString result;
    bool quoted = false;
    for (const QChar c : format) {
        if (c == u'\'')
            quoted = !quoted;
        if (quoted || c != u't')
            result += c;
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
