// SPDX-License-Identifier: GPL-3.0-or-later
// SPDX-FileCopyrightText: 2026 The Tallywick developers

#pragma once

#include <QIcon>
#include <QImage>

class QPainter;

// The program's three icons, the same square dial with hands in three colourings. The one
// drawing serves the windows, the tray and the icons installed for the desktop, at any size.
namespace AppIcons {

enum class Kind
{
    Application, // white dial in a red frame
    Running,     // green dial in a white frame
    Stopped,     // red dial in a white frame
};

// The sizes the windows' and tray's icons carry, each drawn for its own pixels.
QList<int> iconSizes();

// Paints the icon in the square (0, 0, size, size) of the painter's coordinates. 16, 22,
// 24, 32 and 48 have geometries of their own; other sizes are the 48-pixel design scaled,
// with its lines rounded to whole pixels.
void paint(QPainter& painter, Kind kind, int size);
QImage image(Kind kind, int size);

// Each is built on first use and shared afterwards.
// The main window, and the tray until the first Hide.
QIcon application();
// The Notes window, and the tray while timers run.
QIcon running();
// The Save-As window, and the tray when no timer runs.
QIcon stopped();

} // namespace AppIcons
