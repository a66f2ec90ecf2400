// SPDX-License-Identifier: GPL-3.0-or-later
// SPDX-FileCopyrightText: 2026 The Tallywick developers

#include "ScreenSaverIdleWatcher.h"

#include <QDBusConnectionInterface>

// Turns the screen saver's ActiveChanged signal into awayBegan and awayEnded. The signal is
// connected for the object's whole life, and watch() only decides whether it is passed on.
QString ScreenSaverIdleWatcher::serviceName()
{
    return QStringLiteral("org.freedesktop.ScreenSaver");
}

bool ScreenSaverIdleWatcher::isOffered(const QDBusConnection& bus)
{
    return bus.isConnected() && bus.interface() &&
           bus.interface()->isServiceRegistered(serviceName()).value();
}

ScreenSaverIdleWatcher::ScreenSaverIdleWatcher(const QDBusConnection& bus, QObject* parent)
    : IdleWatcher(parent), m_bus(bus)
{
    m_bus.connect(serviceName(), QStringLiteral("/org/freedesktop/ScreenSaver"), serviceName(),
                  QStringLiteral("ActiveChanged"), this, SLOT(onActiveChanged(bool)));
}

void ScreenSaverIdleWatcher::watch(qint64 thresholdMs)
{
    // The length of the threshold is not used, only whether it is above 0.
    m_watching = thresholdMs > 0;
    m_away = false;
}

void ScreenSaverIdleWatcher::onActiveChanged(bool active)
{
    // A repeated state is dropped, so the two signals alternate. After watch() the state is not
    // away, so a saver that was already running and then ends reports nothing.
    if (!m_watching || active == m_away)
        return;
    m_away = active;
    if (active)
        emit awayBegan(QDateTime::currentDateTime());
    else
        emit awayEnded(QDateTime::currentDateTime());
}
