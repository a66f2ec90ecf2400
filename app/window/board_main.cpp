// SPDX-License-Identifier: GPL-3.0-or-later
// SPDX-FileCopyrightText: 2026 The Tallywick developers

#include "ControlDispatcher.h"
#include "DisplayCheck.h"
#include "DisplayLoss.h"
#include "ProgramLifetime.h"
#include "SingleInstance.h"
#include "app/commands/CommandLine.h"
#include "app/commands/CommandLineRunner.h"
#include "app/control/AppNames.h"
#include "app/control/ControlServer.h"
#include "app/control/DataDirectory.h"
#include "day/WorkingDay.h"
#include "idle/IdleWatchers.h"
#include "storage/ProgramNames.h"
#include "storage/SettingsStore.h"
#include "windows/AppIcons.h"
#include "windows/BoardApplication.h"
#include "windows/MainWindow.h"
#include "windows/SaveAsFolder.h"
#include "windows/Translations.h"

#include <QApplication>
#include <QDir>
#include <QFileInfo>
#include <QMessageBox>

#include <cstdio>

namespace {

// Started from a desktop's menu, nobody reads stderr: where there is a display, the reason
// is also shown in a message box.
int refuseToStart(int& argc, char* argv[], const QString& reason, const DisplayCheck& display)
{
    std::fprintf(stderr, "%s\n", qPrintable(reason));
    if (!display.problem().isEmpty())
        return 1;
    QApplication app(argc, argv);
    if (QGuiApplication::platformName() == QLatin1String("offscreen"))
        return 1;
    const Translations translations;
    QMessageBox::critical(nullptr, ProgramNames::programName(), reason);
    return 1;
}

// Where no person can see a window (the offscreen and minimal platforms), or where a script
// says so, a question would wait for ever: the day takes the safe answers itself.
bool nobodyToAsk()
{
    const QString platform = QGuiApplication::platformName();
    return platform == QLatin1String("offscreen") || platform == QLatin1String("minimal") ||
           qEnvironmentVariableIntValue("TALLYWICK_NO_QUESTIONS") == 1;
}

} // namespace

int main(int argc, char* argv[])
{
    // 1. What needs no display is done before an application object exists.
    QStringList arguments;
    for (int i = 0; i < argc; ++i)
        arguments << QString::fromLocal8Bit(argv[i]);
    const CommandLine line(arguments);
    const DataDirectory directory =
        DataDirectory::resolve(line.dataDir(), DataDirectory::currentExecutable());
    if (line.action() == CommandLine::Action::Control && directory.path().isEmpty()) {
        std::fprintf(stderr, "%s\n", qPrintable(directory.prepare()));
        return 1;
    }
    if (line.action() != CommandLine::Action::RunBoard)
        return CommandLineRunner::run(line, directory);

    // 2. One board per data directory; a later start shows the running one.
    const DisplayCheck display(arguments);
    const QString problem = directory.prepare();
    if (!problem.isEmpty())
        return refuseToStart(argc, argv, problem, display);
    if (!display.problem().isEmpty()) {
        std::fprintf(stderr, "%s\n", qPrintable(display.problem()));
        return 1;
    }
    SingleInstance instance(directory);
    switch (instance.claim()) {
    case SingleInstance::Claim::Owned:
        break;
    case SingleInstance::Claim::Held: {
        const QString failure =
            instance.askRunningToShow(line.request().command == ControlRequest::Command::ShowReport
                                          ? ControlRequest::Command::ShowReport
                                          : ControlRequest::Command::Show);
        if (!failure.isEmpty()) {
            std::fprintf(stderr,
                         "Tallywick runs on %s but could not be asked to show its "
                         "window: %s.\n",
                         qPrintable(directory.path()), qPrintable(failure));
            return 1;
        }
        std::fprintf(stderr, "Tallywick is already running on %s; showing its window.\n",
                     qPrintable(directory.path()));
        return 0;
    }
    case SingleInstance::Claim::Failed:
        std::fprintf(stderr, "%s\n", qPrintable(instance.failure()));
        return 1;
    }

    // 3. The board.
    BoardApplication app(argc, argv);
    QApplication::setApplicationName(ProgramNames::programName());
    QGuiApplication::setDesktopFileName(AppNames::applicationId());
    QApplication::setWindowIcon(AppIcons::application());
    const Translations translations;

    SettingsStore settings;
    WorkingDay day(directory.path(), settings);
    day.idleWatch().setOffer(IdleWatchers::offerFor(QGuiApplication::platformName()));
    // Once the day has ended a new start may open a board of its own on the directory,
    // even while the Save-As window keeps this process alive.
    QObject::connect(&day, &WorkingDay::ended, &instance, &SingleInstance::release);
    MainWindow window(day);
    if (nobodyToAsk())
        day.setQuestions(nullptr);
    // A portable copy's board runs beside its front end, an installed one's from libexec/:
    // only a portable copy's Save-As window starts in its program's folder.
    const QDir boardDir = QFileInfo(DataDirectory::currentExecutable()).absoluteDir();
    if (!QFileInfo::exists(boardDir.filePath(QStringLiteral("tallywick"))))
        window.setSaveAsFolder(SaveAsFolder::lastUsed(settings));
    ControlDispatcher dispatcher(day, [&window] { window.reportCommand(); });
    instance.server()->serve(
        [&dispatcher](const ControlRequest& request) { return dispatcher.handle(request); });
    const ProgramLifetime lifetime(day);
    const DisplayLoss displayLoss(day);
    window.startUp();
    if (line.request().command == ControlRequest::Command::ShowReport && !day.hasEnded())
        window.reportCommand();
    const int exitCode = app.exec();
    instance.release();
    return exitCode;
}
