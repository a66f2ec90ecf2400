// SPDX-License-Identifier: GPL-3.0-or-later
// SPDX-FileCopyrightText: 2026 The Tallywick developers

#pragma once

#include "IdleWatcher.h"

#include <QString>

#include <functional>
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

// How to make the watcher later, when it is first needed: making one opens a connection of
// its own to the display server or the session bus, which a day with the option off never
// needs.
struct Offer
{
    // Set where the platform alone says there is no watcher; then make is empty.
    QString whyNone;
    std::function<Choice()> make;
};

// The platform's offer, found without connecting to anything. An empty platformName is a
// platform that tells nothing about input.
Offer offerFor(const QString& platformName);

} // namespace IdleWatchers
