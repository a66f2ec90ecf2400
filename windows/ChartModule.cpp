// SPDX-License-Identifier: GPL-3.0-or-later
// SPDX-FileCopyrightText: 2026 The Tallywick developers

#include "ChartModule.h"

#include "ChartRendererFactory.h"

#include <QCoreApplication>
#include <QDir>
#include <QPluginLoader>

namespace ChartModule {

// Gets a chart renderer from a factory, looking first among the plugins linked into the program
// and, when none of them offers one, in the module file at the given path. The failure text is
// written only when both ways fail.
QString pathBesideProgram()
{
    return QDir(QCoreApplication::applicationDirPath())
        .filePath(QStringLiteral(TALLYWICK_CHART_MODULE));
}

std::unique_ptr<ChartRenderer> createRenderer(const QString& path, QString* failure)
{
    const QObjectList linkedIn = QPluginLoader::staticInstances();
    for (QObject* instance : linkedIn) {
        if (auto* factory = qobject_cast<ChartRendererFactory*>(instance))
            return factory->create();
    }
    // This loader is local, but destroying a QPluginLoader does not unload its plugin, so the code
    // behind the renderer returned here stays in memory.
    QPluginLoader loader(path);
    auto* factory = qobject_cast<ChartRendererFactory*>(loader.instance());
    if (factory)
        return factory->create();
    *failure = loader.isLoaded() ? QStringLiteral("it is not Tallywick's chart module")
                                 : loader.errorString();
    return nullptr;
}

} // namespace ChartModule
