// SPDX-License-Identifier: GPL-3.0-or-later
// SPDX-FileCopyrightText: 2026 The Tallywick developers

#pragma once

// Looks at and drives the X display from outside the program, through xdotool and
// xwininfo, the way a user's pointer would.

#include "Waits.h"

#include <QDeadlineTimer>
#include <QProcess>
#include <QRect>
#include <QRegularExpression>
#include <QString>
#include <QStringList>
#include <QTest>

#include <functional>

namespace XTools {

// Whether DISPLAY is one that tests/support/run_isolated.py started for this test: a test
// that clicks must never do so on the desktop it was started from.
inline bool onOwnDisplay()
{
    const QByteArray display = qgetenv("DISPLAY");
    return !display.isEmpty() && display == qgetenv("TALLYWICK_ISOLATED_DISPLAY");
}

inline const char* const NotOwnDisplay =
    "not on a display of the test's own: run it through ctest, which starts one "
    "(tests/support/run_isolated.py)";

// The standard output of a short command, trimmed; empty when it failed or took too long.
inline QString run(const QString& program, const QStringList& arguments)
{
    QProcess process;
    process.start(program, arguments);
    if (!process.waitForFinished(Waits::OutcomeMs)) {
        process.kill();
        process.waitForFinished(1000);
        return {};
    }
    return QString::fromLocal8Bit(process.readAllStandardOutput()).trimmed();
}

inline QList<quint64> windowIds(const QString& listing)
{
    QList<quint64> ids;
    for (const QString& line : listing.split(u'\n', Qt::SkipEmptyParts))
        ids << line.trimmed().toULongLong();
    return ids;
}

inline qint64 ownerPid(quint64 window)
{
    return run(QStringLiteral("xdotool"), {QStringLiteral("getwindowpid"), QString::number(window)})
        .toLongLong();
}

// Mapped windows whose name matches the pattern, of one process when pid is not 0.
// (xdotool 3.20160805 ignores --name when --pid is given, so the owner is checked here.)
inline QList<quint64> visibleWindows(const QString& namePattern, qint64 pid = 0)
{
    const QList<quint64> named = windowIds(
        run(QStringLiteral("xdotool"), {QStringLiteral("search"), QStringLiteral("--onlyvisible"),
                                        QStringLiteral("--name"), namePattern}));
    QList<quint64> windows;
    for (quint64 window : named) {
        if (pid == 0 || ownerPid(window) == pid)
            windows << window;
    }
    return windows;
}

// The window's rectangle on the screen; empty when there is no such window.
inline QRect geometry(quint64 window)
{
    const QString shell =
        run(QStringLiteral("xdotool"), {QStringLiteral("getwindowgeometry"),
                                        QStringLiteral("--shell"), QString::number(window)});
    int x = 0, y = 0, width = 0, height = 0;
    for (const QString& line : shell.split(u'\n')) {
        const int value = line.section(u'=', 1).toInt();
        if (line.startsWith(QLatin1String("X=")))
            x = value;
        else if (line.startsWith(QLatin1String("Y=")))
            y = value;
        else if (line.startsWith(QLatin1String("WIDTH=")))
            width = value;
        else if (line.startsWith(QLatin1String("HEIGHT=")))
            height = value;
    }
    return {x, y, width, height};
}

// The icon windows of one process that the tray host has embedded in its panel.
inline QList<quint64> embeddedIcons(qint64 pid)
{
    QList<quint64> icons;
    const QList<quint64> panels = windowIds(
        run(QStringLiteral("xdotool"),
            {QStringLiteral("search"), QStringLiteral("--classname"), QStringLiteral("^panel$")}));
    static const QRegularExpression namedWindow(QStringLiteral("^\\s*(0x[0-9a-f]+) \""));
    for (quint64 panel : panels) {
        const QString tree =
            run(QStringLiteral("xwininfo"),
                {QStringLiteral("-tree"), QStringLiteral("-id"), QString::number(panel)});
        // Only descendants are listed as "0x... "name"", the panel itself as "Window id:".
        for (const QString& line : tree.split(u'\n')) {
            const QRegularExpressionMatch match = namedWindow.match(line);
            if (!match.hasMatch())
                continue;
            const quint64 window = match.captured(1).toULongLong(nullptr, 0);
            if (ownerPid(window) == pid)
                icons << window;
        }
    }
    return icons;
}

// Moves the pointer to the point and clicks the button (1 left, 3 right).
inline void click(const QPoint& point, int button)
{
    run(QStringLiteral("xdotool"),
        {QStringLiteral("mousemove"), QString::number(point.x()), QString::number(point.y()),
         QStringLiteral("click"), QString::number(button)});
}

// Moves the pointer to the point and presses, or releases, the button.
inline void press(const QPoint& point, int button)
{
    run(QStringLiteral("xdotool"),
        {QStringLiteral("mousemove"), QString::number(point.x()), QString::number(point.y()),
         QStringLiteral("mousedown"), QString::number(button)});
}

inline void release(int button)
{
    run(QStringLiteral("xdotool"), {QStringLiteral("mouseup"), QString::number(button)});
}

// Clicks until the condition holds, giving each click some time to act: a click that
// lands while a window is still settling can be lost.
inline bool clickUntil(const QPoint& point, int button, const std::function<bool()>& done,
                       int perClickMs = 1000, int totalMs = 10000)
{
    QDeadlineTimer total(totalMs);
    while (!total.hasExpired()) {
        click(point, button);
        QDeadlineTimer wait(perClickMs);
        while (!wait.hasExpired()) {
            if (done())
                return true;
            QTest::qWait(20);
        }
    }
    return done();
}

} // namespace XTools
