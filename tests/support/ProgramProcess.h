// SPDX-License-Identifier: GPL-3.0-or-later
// SPDX-FileCopyrightText: 2026 The Tallywick developers

#pragma once

// Copies of the real program run as separate processes on the test display, and their main
// window found from outside, through XTools.

#include "XTools.h"
#include "windows/Layout.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QList>
#include <QPoint>
#include <QProcess>
#include <QSize>
#include <QString>

namespace ProgramProcess {

// The main window's client area in pixels; there is no window manager, so no frame either.
inline const QSize MainSize = Layout::Main::window.pixels().size();

// Button centres inside the main window.
inline const QPoint SaveTimersAsButton = Layout::Main::saveAsButton.place.pixelCentre();
inline const QPoint HideButton = Layout::Main::hideButton.place.pixelCentre();
inline const QPoint MainCloseButton = Layout::Main::closeButton.place.pixelCentre();

// The window program and the command program the front end starts, beside it in the build.
inline const QString BoardProgramName = QStringLiteral("tallywick-board");
inline const QString CommandProgramName = QStringLiteral("tallywick-command");
// The module the window program loads with its first Report window, beside it.
inline const QString ChartModuleName = QStringLiteral("tallywick-chart.so");

// Copies the program to path (its directory made first), keeping it executable, with the
// window and command programs and the chart module beside it, so that it runs from there;
// false when the copy failed.
inline bool copyProgram(const QString& program, const QString& path)
{
    const QDir directory = QFileInfo(path).absoluteDir();
    QDir().mkpath(directory.path());
    const QDir from = QFileInfo(program).absoluteDir();
    return QFile::copy(program, path) &&
           QFile::copy(from.filePath(BoardProgramName), directory.filePath(BoardProgramName)) &&
           QFile::copy(from.filePath(CommandProgramName), directory.filePath(CommandProgramName)) &&
           QFile::copy(from.filePath(ChartModuleName), directory.filePath(ChartModuleName));
}

// A copy of the program in directory, where its timers file and notes then land: the copy's
// path, or empty when the copy failed.
inline QString installCopy(const QString& program, const QString& directory)
{
    const QString copy = QDir(directory).filePath(QStringLiteral("tallywick"));
    return copyProgram(program, copy) ? copy : QString();
}

// A copy's environment: a home and a configuration directory of the test's own, and the
// real display rather than the offscreen platform.
inline QProcessEnvironment environment(const QString& home)
{
    QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
    environment.insert(QStringLiteral("HOME"), home);
    environment.insert(QStringLiteral("XDG_CONFIG_HOME"),
                       QDir(home).filePath(QStringLiteral("config")));
    environment.remove(QStringLiteral("QT_QPA_PLATFORM"));
    return environment;
}

// Kills those still running and deletes them all.
inline void killAll(QList<QProcess*>& processes)
{
    for (QProcess* process : std::as_const(processes)) {
        if (process->state() != QProcess::NotRunning) {
            process->kill();
            process->waitForFinished(5000);
        }
        delete process;
    }
    processes.clear();
}

// The process's mapped window of that name and size; 0 when there is none. The tray
// icon's window carries the main window's name too, so the size tells them apart.
inline quint64 shownWindow(qint64 pid, const QString& name, const QSize& size)
{
    for (quint64 window : XTools::visibleWindows(name, pid)) {
        if (XTools::geometry(window).size() == size)
            return window;
    }
    return 0;
}

inline quint64 mainWindow(qint64 pid)
{
    return shownWindow(pid, QStringLiteral("^Tallywick$"), MainSize);
}

} // namespace ProgramProcess
