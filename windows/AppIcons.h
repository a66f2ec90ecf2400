#pragma once

#include <QIcon>

// The program's three icons, the same square dial with hands in three colourings, each
// drawn at 16, 22, 32 and 48 pixels. Each is built on first use and shared afterwards.
namespace AppIcons {

// White dial in a red frame: the main window, and the tray until the first Hide.
QIcon application();
// Green dial in a white frame: the Notes window, and the tray while timers run.
QIcon running();
// Red dial in a white frame: the Save-As window, and the tray when no timer runs.
QIcon stopped();

} // namespace AppIcons
