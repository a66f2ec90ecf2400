#pragma once

#include <QDateTime>
#include <QString>

// Times and dates in the system locale's formats. They are stored and shown as text and
// never parsed back.
QString timeOfDayText(const QDateTime& now);
QString shortDateText(const QDateTime& now);
QString longDateText(const QDateTime& now);
