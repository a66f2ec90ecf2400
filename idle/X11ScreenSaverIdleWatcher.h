// SPDX-License-Identifier: GPL-3.0-or-later
// SPDX-FileCopyrightText: 2026 The Tallywick developers

#pragma once

#include "IdleWatcher.h"

#include <QTimer>

#include <memory>

#include <xcb/xcb.h>

// For an X server without SYNC: the MIT-SCREEN-SAVER extension tells how long input has
// stopped, but sends no event when it reaches a threshold. So the watcher asks once, when
// the threshold would be reached if no input came (at most once a threshold while the user
// works), and once a second only while the user is away, to notice the return.
class X11ScreenSaverIdleWatcher : public IdleWatcher
{
    Q_OBJECT

public:
    // Nothing when the display cannot be opened or has no MIT-SCREEN-SAVER.
    static std::unique_ptr<X11ScreenSaverIdleWatcher> create(const QByteArray& displayName,
                                                             QObject* parent = nullptr);
    ~X11ScreenSaverIdleWatcher() override;

    void watch(qint64 thresholdMs) override;

private:
    X11ScreenSaverIdleWatcher(xcb_connection_t* connection, QObject* parent);
    void check();
    // The server's time since the last input, or -1 when it cannot be asked.
    qint64 idleMs() const;

    xcb_connection_t* m_connection;
    xcb_window_t m_root;
    QTimer m_timer;
    qint64 m_thresholdMs = 0;
    qint64 m_lastIdleMs = 0;
    bool m_away = false;
};
