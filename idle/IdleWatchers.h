// SPDX-License-Identifier: GPL-3.0-or-later
// SPDX-FileCopyrightText: 2026 The Tallywick developers

#pragma once

#include "IdleWatcher.h"

#include <QString>

#include <memory>

// The watcher this desktop offers, or why there is none.
namespace IdleWatchers {

struct Choice
{
    std::unique_ptr<IdleWatcher> watcher;
    // Empty when there is a watcher; else a sentence for the user.
    QString whyNone;
};

// platformName is Qt's ("xcb", "wayland", "offscreen"...). On X11: SYNC's IDLETIME, else
// MIT-SCREEN-SAVER; on Wayland, and on XWayland: GNOME's idle monitor, else the freedesktop
// screen saver, on the session bus.
Choice forPlatform(const QString& platformName);

} // namespace IdleWatchers
