// SPDX-License-Identifier: GPL-3.0-or-later
// SPDX-FileCopyrightText: 2026 The Tallywick developers

#pragma once

#include "IdleWatcher.h"

#include <QSocketNotifier>

#include <memory>

#include <xcb/sync.h>
#include <xcb/xcb.h>

// The X server's IDLETIME counter (the SYNC extension) with two alarms: one when the
// counter reaches the threshold, one when input sets it back. The watcher keeps an X
// connection of its own, so its events reach it whatever Qt does with its own.
class X11SyncIdleWatcher : public IdleWatcher
{
    Q_OBJECT

public:
    // Nothing when the display cannot be opened or has no SYNC with an IDLETIME counter.
    // An empty displayName is the one in DISPLAY.
    static std::unique_ptr<X11SyncIdleWatcher> create(const QByteArray& displayName,
                                                      QObject* parent = nullptr);
    ~X11SyncIdleWatcher() override;

    void watch(qint64 thresholdMs) override;

private:
    X11SyncIdleWatcher(xcb_connection_t* connection, xcb_sync_counter_t idleCounter,
                       quint8 firstEvent, QObject* parent);
    void readEvents();
    void handleAlarm(const xcb_sync_alarm_notify_event_t& alarm);
    // Sets alarm (made on first use) to fire when IDLETIME compares with value by test.
    void armAlarm(xcb_sync_alarm_t& alarm, qint64 value, xcb_sync_testtype_t test);
    void destroyAlarms();

    xcb_connection_t* m_connection;
    xcb_sync_counter_t m_idleCounter;
    quint8 m_firstEvent;
    QSocketNotifier m_notifier;
    qint64 m_thresholdMs = 0;
    xcb_sync_alarm_t m_idleAlarm = 0;
    xcb_sync_alarm_t m_backAlarm = 0;
};
