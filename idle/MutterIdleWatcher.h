// SPDX-License-Identifier: GPL-3.0-or-later
// SPDX-FileCopyrightText: 2026 The Tallywick developers

#pragma once

#include "IdleWatcher.h"

#include <QDBusConnection>

// GNOME's idle monitor on the session bus (org.gnome.Mutter.IdleMonitor): an idle watch
// fires when input has stopped for the threshold, a user-active watch when it comes back.
// Every call is asynchronous, so a slow bus never holds up the board's tick.
class MutterIdleWatcher : public IdleWatcher
{
    Q_OBJECT

public:
    static QString serviceName();
    // Whether the monitor is on bus now.
    static bool isOffered(const QDBusConnection& bus);

    explicit MutterIdleWatcher(const QDBusConnection& bus, QObject* parent = nullptr);
    ~MutterIdleWatcher() override;

    void watch(qint64 thresholdMs) override;

private slots:
    void onWatchFired(uint id);

private:
    void addIdleWatch();
    void addUserActiveWatch();
    void removeWatch(uint& id);
    // Calls method with arguments; done gets the reply's first argument.
    void call(const QString& method, const QVariantList& arguments,
              const std::function<void(const QVariant&)>& done);

    QDBusConnection m_bus;
    qint64 m_thresholdMs = 0;
    uint m_idleWatch = 0;
    uint m_activeWatch = 0;
    // Replies that come after a later watch() belong to the old threshold.
    quint64 m_generation = 0;
};
