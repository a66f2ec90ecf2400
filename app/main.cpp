#include "ProgramLifetime.h"
#include "SingleInstance.h"
#include "storage/ProgramNames.h"
#include "storage/SettingsStore.h"
#include "windows/AppIcons.h"
#include "windows/MainWindow.h"

#include <QApplication>

#include <cstdio>

int main(int argc, char* argv[])
{
    QApplication app(argc, argv);
    QApplication::setApplicationName(ProgramNames::programName());
    QApplication::setWindowIcon(AppIcons::application());

    const QString programDir = QCoreApplication::applicationDirPath();
    SingleInstance instance(programDir);
    if (!instance.claim()) {
        std::fprintf(stderr, "Tallywick is already running from this directory; "
                             "showing its window.\n");
        return instance.askRunningToShow() ? 0 : 1;
    }

    SettingsStore settings;
    MainWindow window(programDir, settings);
    // Once unloaded, the main window only waits for the Save-As window to close.
    QObject::connect(&instance, &SingleInstance::showRequested, &window, [&window] {
        if (!window.isUnloaded())
            window.restoreWindow();
    });
    const ProgramLifetime lifetime(window);
    window.startUp();
    return app.exec();
}
