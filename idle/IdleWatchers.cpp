// SPDX-License-Identifier: GPL-3.0-or-later
// SPDX-FileCopyrightText: 2026 The Tallywick developers

#include "IdleWatchers.h"

#include "MutterIdleWatcher.h"
#include "ScreenSaverIdleWatcher.h"
#include "X11ScreenSaverIdleWatcher.h"
#include "X11SyncIdleWatcher.h"

#include <QCoreApplication>

namespace IdleWatchers {

namespace {

QString tr(const char* text)
{
    return QCoreApplication::translate("IdleWatchers", text);
}

// GNOME's idle monitor, else a screen saver service, on the session bus; none when neither.
std::unique_ptr<IdleWatcher> busWatcher(const QDBusConnection& bus)
{
    if (MutterIdleWatcher::isOffered(bus))
        return std::make_unique<MutterIdleWatcher>(bus);
    if (ScreenSaverIdleWatcher::isOffered(bus))
        return std::make_unique<ScreenSaverIdleWatcher>(bus);
    return nullptr;
}

} // namespace

Choice forPlatform(const QString& platformName)
{
    Choice choice;
    // Under XWayland the X server sees only the input of X programs: typing in any other
    // window would look like time away. The Wayland desktop's own services tell the truth.
    const bool xwayland = platformName == u"xcb" && !qEnvironmentVariableIsEmpty("WAYLAND_DISPLAY");
    if (xwayland) {
        choice.watcher = busWatcher(QDBusConnection::sessionBus());
        if (!choice.watcher)
            choice.whyNone = tr("Under XWayland the X server sees only the input of X "
                                "programs, and this Wayland desktop offers neither GNOME's "
                                "idle monitor nor a screen saver service.");
    } else if (platformName == u"xcb") {
        if (auto sync = X11SyncIdleWatcher::create({}))
            choice.watcher = std::move(sync);
        else if (auto saver = X11ScreenSaverIdleWatcher::create({}))
            choice.watcher = std::move(saver);
        else
            choice.whyNone = tr("This X server tells programs nothing about input: it has "
                                "neither the SYNC nor the MIT-SCREEN-SAVER extension.");
    } else if (platformName.startsWith(QLatin1String("wayland"))) {
        const QDBusConnection bus = QDBusConnection::sessionBus();
        if (bus.isConnected())
            choice.watcher = busWatcher(bus);
        if (!bus.isConnected())
            choice.whyNone = tr("On Wayland the desktop tells of input through the session "
                                "bus, and there is none.");
        else if (!choice.watcher)
            choice.whyNone = tr("This Wayland desktop tells programs nothing about input: it "
                                "offers neither GNOME's idle monitor nor a screen saver "
                                "service.");
    } else {
        choice.whyNone = tr("This display tells programs nothing about input.");
    }
    return choice;
}

Offer offerFor(const QString& platformName)
{
    if (platformName == u"xcb" || platformName.startsWith(QLatin1String("wayland")))
        return {{}, [platformName] { return forPlatform(platformName); }};
    // Any other platform is answered without a connection.
    return {forPlatform(platformName).whyNone, {}};
}

} // namespace IdleWatchers
