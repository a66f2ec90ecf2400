// SPDX-License-Identifier: GPL-3.0-or-later
// SPDX-FileCopyrightText: 2026 The Tallywick developers

#pragma once

#include "IdleWatcher.h"

#include <QDBusConnection>

// The freedesktop screen saver service on the session bus (org.freedesktop.ScreenSaver, as
// KDE Plasma and others offer it): the screen saver starting, or the screen locking, is
// the time away, and it ends when the saver does. The saver starts after its own time, not
// the threshold, and the service tells no idle time for sure, so the time away is counted
// from when the saver started.
class ScreenSaverIdleWatcher : public IdleWatcher
{
    Q_OBJECT

public:
    static QString serviceName();
    static bool isOffered(const QDBusConnection& bus);

    explicit ScreenSaverIdleWatcher(const QDBusConnection& bus, QObject* parent = nullptr);

    void watch(qint64 thresholdMs) override;

private slots:
    void onActiveChanged(bool active);

private:
    QDBusConnection m_bus;
    bool m_watching = false;
    bool m_away = false;
};
