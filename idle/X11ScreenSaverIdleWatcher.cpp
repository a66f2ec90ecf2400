// SPDX-License-Identifier: GPL-3.0-or-later
// SPDX-FileCopyrightText: 2026 The Tallywick developers

#include "X11ScreenSaverIdleWatcher.h"

#include <cstdlib>

#include <xcb/screensaver.h>

namespace {

// Polls the X server's idle time with a single-shot timer that check() sets anew after each
// answer. While the user is present, the delay is the time left until the threshold; while away,
// it is this interval. m_away holds which of the two states applies, and m_lastIdleMs lets the
// next check see that the idle time fell, which means input came.
constexpr int AwayCheckMs = 1000;

} // namespace

std::unique_ptr<X11ScreenSaverIdleWatcher>
X11ScreenSaverIdleWatcher::create(const QByteArray& displayName, QObject* parent)
{
    xcb_connection_t* connection =
        xcb_connect(displayName.isEmpty() ? nullptr : displayName.constData(), nullptr);
    // xcb_connect returns an object even when it fails, so the error is asked for first, and the
    // connection is released on either failure. The extension data belongs to libxcb and is not
    // freed.
    const xcb_query_extension_reply_t* extension =
        xcb_connection_has_error(connection)
            ? nullptr
            : xcb_get_extension_data(connection, &xcb_screensaver_id);
    if (!extension || !extension->present) {
        xcb_disconnect(connection);
        return nullptr;
    }
    // The new object owns the connection from here on and closes it in its destructor.
    return std::unique_ptr<X11ScreenSaverIdleWatcher>(
        new X11ScreenSaverIdleWatcher(connection, parent));
}

X11ScreenSaverIdleWatcher::X11ScreenSaverIdleWatcher(xcb_connection_t* connection, QObject* parent)
    : IdleWatcher(parent), m_connection(connection),
      m_root(xcb_setup_roots_iterator(xcb_get_setup(connection)).data->root)
{
    m_timer.setSingleShot(true);
    connect(&m_timer, &QTimer::timeout, this, &X11ScreenSaverIdleWatcher::check);
}

X11ScreenSaverIdleWatcher::~X11ScreenSaverIdleWatcher()
{
    xcb_disconnect(m_connection);
}

void X11ScreenSaverIdleWatcher::watch(qint64 thresholdMs)
{
    m_thresholdMs = thresholdMs;
    m_away = false;
    m_timer.stop();
    // Checks at once rather than after a full threshold, as the user may already have been idle
    // for a while.
    if (m_thresholdMs > 0)
        check();
}

void X11ScreenSaverIdleWatcher::check()
{
    const qint64 idle = idleMs();
    // The timer is not started again after a failed query, so checking rests until the next
    // watch().
    if (idle < 0)
        return;
    const QDateTime now = QDateTime::currentDateTime();
    // While nobody touches the input the idle time only grows. If it was 301000 and is now 400,
    // input came 400 ms ago, and that moment is reported as the return.
    if (m_away && idle < m_lastIdleMs) {
        m_away = false;
        emit awayEnded(now.addMSecs(-idle));
    } else if (!m_away && idle >= m_thresholdMs) {
        m_away = true;
        emit awayBegan(now.addMSecs(-idle));
    }
    m_lastIdleMs = idle;
    // With a threshold of 300000 and 120000 idle, the next check comes in 180000 ms. The limit
    // keeps the value within QTimer's int.
    m_timer.start(m_away ? AwayCheckMs : int(qMin<qint64>(m_thresholdMs - idle, INT_MAX)));
}

qint64 X11ScreenSaverIdleWatcher::idleMs() const
{
    xcb_screensaver_query_info_reply_t* info = xcb_screensaver_query_info_reply(
        m_connection, xcb_screensaver_query_info(m_connection, m_root), nullptr);
    if (!info)
        return -1;
    const qint64 idle = info->ms_since_user_input;
    // The reply is allocated by libxcb and is the caller's to free.
    std::free(info);
    return idle;
}
