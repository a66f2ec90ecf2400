#pragma once

#include <QString>

// One row of the board. Every time-related field is text, exactly as shown and edited;
// only the tick reads hours, minutes and seconds as numbers.
struct TimerSlot
{
    bool inUse = false;
    QString title;
    QString hours = QStringLiteral("0");
    QString minutes = QStringLiteral("0");
    QString seconds = QStringLiteral("0");
    QString status;
    QString date;
    QString startTime = QStringLiteral("0");
    QString stopTime = QStringLiteral("0");
    bool ticking = false;
    QString runCaption = QStringLiteral("Start Timer");
};
