// SPDX-License-Identifier: GPL-3.0-or-later
// SPDX-FileCopyrightText: 2026 The Tallywick developers

#pragma once

// Runs the real program with a command line and collects what it says.

#include "ProgramProcess.h"
#include "Waits.h"

#include <QDeadlineTimer>
#include <QDir>
#include <QFile>
#include <QProcess>
#include <QString>
#include <QStringList>
#include <QTest>

namespace CommandRun {

struct Result
{
    bool finished = false;
    int exitCode = -1;
    QByteArray out;
    QByteArray err;
};

// A run's environment: the program copies' own, with a data directory of the test's own
// too, and no display unless one is passed on.
inline QProcessEnvironment environment(const QString& home, bool withDisplay)
{
    QProcessEnvironment environment = ProgramProcess::environment(home);
    environment.insert(QStringLiteral("XDG_DATA_HOME"),
                       QDir(home).filePath(QStringLiteral("data")));
    if (!withDisplay) {
        environment.remove(QStringLiteral("DISPLAY"));
        environment.remove(QStringLiteral("WAYLAND_DISPLAY"));
    }
    return environment;
}

inline Result run(const QString& program, const QStringList& arguments,
                  const QProcessEnvironment& environment, int timeoutMs = 20000)
{
    QProcess process;
    process.setProcessEnvironment(environment);
    process.start(program, arguments);
    Result result;
    result.finished = process.waitForFinished(timeoutMs);
    if (!result.finished) {
        process.kill();
        process.waitForFinished(2000);
    }
    result.exitCode = process.exitStatus() == QProcess::NormalExit ? process.exitCode() : -1;
    result.out = process.readAllStandardOutput();
    result.err = process.readAllStandardError();
    return result;
}

// Starts the program with no command, as a user does, and waits for its main window: the
// process (kept in processes, for ProgramProcess::killAll), or nullptr when no window came.
inline QProcess* startBoard(const QString& program, const QProcessEnvironment& environment,
                            QList<QProcess*>& processes)
{
    auto* process = new QProcess;
    processes << process;
    process->setProcessEnvironment(environment);
    process->start(program, {});
    if (!process->waitForStarted(Waits::OutcomeMs))
        return nullptr;
    QDeadlineTimer deadline(Waits::OutcomeMs);
    while (!deadline.hasExpired() && ProgramProcess::mainWindow(process->processId()) == 0)
        QTest::qWait(20);
    return ProgramProcess::mainWindow(process->processId()) != 0 ? process : nullptr;
}

} // namespace CommandRun
