// SPDX-License-Identifier: GPL-3.0-or-later
// SPDX-FileCopyrightText: 2026 The Tallywick developers

#pragma once

// Lines of a timers file, built as the program writes them, and read back.

#include "TestFiles.h"
#include "board/TimerBoard.h"

#include <QByteArray>
#include <QString>
#include <QStringList>

namespace TimersLines {

inline const QString EmptyLine = QStringLiteral("||0||0||0||0||0||0||0");
inline const QString LoadedDate = QStringLiteral("1 Jan 2010");

// A slot's line: the title and time used, a date, a start and a stop time.
inline QString timerLine(const QString& title, const QString& hours = QStringLiteral("0"),
                         const QString& minutes = QStringLiteral("0"),
                         const QString& seconds = QStringLiteral("0"))
{
    return QStringList{title,
                       hours,
                       minutes,
                       seconds,
                       QStringLiteral("0"),
                       LoadedDate,
                       QStringLiteral("08:00:00"),
                       QStringLiteral("09:00:00")}
        .join(QStringLiteral("||"));
}

// The lines given, then free slots up to ten lines.
inline QStringList tenLines(QStringList lines)
{
    while (lines.size() < TimerBoard::SlotCount)
        lines << EmptyLine;
    return lines;
}

// The file's bytes: every line ended by CR LF.
inline QByteArray withLineEnds(const QStringList& lines)
{
    QByteArray bytes;
    for (const QString& text : lines)
        bytes += text.toUtf8() + "\r\n";
    return bytes;
}

// The lines of a file, without their CR LF ends.
inline QStringList fileLines(const QString& path)
{
    QString text = QString::fromUtf8(TestFiles::read(path));
    if (text.endsWith(QLatin1String("\r\n")))
        text.chop(2);
    return text.split(QStringLiteral("\r\n"));
}

} // namespace TimersLines
