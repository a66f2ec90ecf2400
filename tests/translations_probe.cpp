// SPDX-License-Identifier: GPL-3.0-or-later
// SPDX-FileCopyrightText: 2026 The Tallywick developers

// Prints the language the program picks from this process's environment, and two texts in
// it: a caption of the main window and Qt's own Yes button.
#include "windows/Translations.h"

#include <QCoreApplication>

#include <cstdio>

int main(int argc, char* argv[])
{
    QCoreApplication app(argc, argv);
    const Translations translations;
    std::printf("%s\n%s\n%s\n", qPrintable(translations.language()),
                QCoreApplication::translate("MainWindow", "Add Timer").toUtf8().constData(),
                QCoreApplication::translate("QPlatformTheme", "&Yes").toUtf8().constData());
    return 0;
}
