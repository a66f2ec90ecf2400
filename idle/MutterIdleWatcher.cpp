// SPDX-License-Identifier: GPL-3.0-or-later
// SPDX-FileCopyrightText: 2026 The Tallywick developers

#include "MutterIdleWatcher.h"

#include <QDBusConnectionInterface>
#include <QDBusMessage>
#include <QDBusPendingCallWatcher>
#include <QDBusPendingReply>

namespace {

// Follows GNOME's idle monitor over D-Bus. watch() registers an idle watch; when WatchFired brings
// its id, the watcher asks for the exact idle time, reports the absence and registers a
// user-active watch, whose firing reports the return. The ids arrive in asynchronous replies, and
// each reply handler compares the generation it was made with to m_generation, so that an answer
// to an earlier watch() is dropped.
const QString Path = QStringLiteral("/org/gnome/Mutter/IdleMonitor/Core");
const QString Interface = QStringLiteral("org.gnome.Mutter.IdleMonitor");

} // namespace

QString MutterIdleWatcher::serviceName()
{
    return QStringLiteral("org.gnome.Mutter.IdleMonitor");
}

bool MutterIdleWatcher::isOffered(const QDBusConnection& bus)
{
    // The interface pointer is null when there is no connection, and a failed query gives false.
    return bus.isConnected() && bus.interface() &&
           bus.interface()->isServiceRegistered(serviceName()).value();
}

// The signal is subscribed to before any watch is added, so no firing can come before the slot is
// connected.
MutterIdleWatcher::MutterIdleWatcher(const QDBusConnection& bus, QObject* parent)
    : IdleWatcher(parent), m_bus(bus)
{
    m_bus.connect(serviceName(), Path, Interface, QStringLiteral("WatchFired"), this,
                  SLOT(onWatchFired(uint)));
}

// Removes the watches still known from the monitor, since the bus connection can outlive this
// object.
MutterIdleWatcher::~MutterIdleWatcher()
{
    watch(0);
}

void MutterIdleWatcher::watch(qint64 thresholdMs)
{
    // Raised before anything else, so replies still under way no longer match and cannot set an id
    // or report an absence for the old threshold.
    ++m_generation;
    removeWatch(m_idleWatch);
    removeWatch(m_activeWatch);
    m_thresholdMs = thresholdMs;
    if (m_thresholdMs > 0)
        addIdleWatch();
}

void MutterIdleWatcher::onWatchFired(uint id)
{
    // 0 stands for no watch in both members, so an id of 0 would match one that is not set.
    if (id == 0)
        return;
    const QDateTime now = QDateTime::currentDateTime();
    if (id == m_idleWatch) {
        // The idle watch stays and fires again next time; the user-active watch fires once.
        const quint64 generation = m_generation;
        // now is taken before the call, so a slow reply does not shift the start. Fired at
        // 12:05:00 with an idle time of 300000 ms, the input stopped at 12:00:00.
        call(QStringLiteral("GetIdletime"), {}, [this, now, generation](const QVariant& idle) {
            if (generation != m_generation)
                return;
            // An invalid reply falls back to the threshold, which is about how long input had been
            // away when the watch fired.
            const qint64 idleMs = idle.isValid() ? qint64(idle.toULongLong()) : m_thresholdMs;
            emit awayBegan(now.addMSecs(-idleMs));
        });
        addUserActiveWatch();
    } else if (id == m_activeWatch) {
        // This watch is used up once it fires, so its id is forgotten and removeWatch() will not
        // ask for it again.
        m_activeWatch = 0;
        emit awayEnded(now);
    }
}

void MutterIdleWatcher::addIdleWatch()
{
    const quint64 generation = m_generation;
    call(QStringLiteral("AddIdleWatch"), {QVariant::fromValue(quint64(m_thresholdMs))},
         [this, generation](const QVariant& id) {
             if (generation == m_generation)
                 m_idleWatch = id.toUInt();
         });
}

void MutterIdleWatcher::addUserActiveWatch()
{
    const quint64 generation = m_generation;
    call(QStringLiteral("AddUserActiveWatch"), {}, [this, generation](const QVariant& id) {
        if (generation == m_generation)
            m_activeWatch = id.toUInt();
    });
}

// Takes the member itself, so that the id is cleared along with the watch; calling it again does
// nothing.
void MutterIdleWatcher::removeWatch(uint& id)
{
    if (id == 0)
        return;
    QDBusMessage message = QDBusMessage::createMethodCall(serviceName(), Path, Interface,
                                                          QStringLiteral("RemoveWatch"));
    message << id;
    m_bus.send(message);
    id = 0;
}

void MutterIdleWatcher::call(const QString& method, const QVariantList& arguments,
                             const std::function<void(const QVariant&)>& done)
{
    QDBusMessage message = QDBusMessage::createMethodCall(serviceName(), Path, Interface, method);
    message.setArguments(arguments);
    // The pending call is a child of this object, so done, which captures this, does not run after
    // the watcher is destroyed.
    auto* pending = new QDBusPendingCallWatcher(m_bus.asyncCall(message), this);
    connect(pending, &QDBusPendingCallWatcher::finished, this,
            [done](QDBusPendingCallWatcher* finished) {
                const QDBusMessage reply = finished->reply();
                // done runs for an error or an empty reply too, with an invalid QVariant; toUInt()
                // turns that into 0, no watch.
                done(reply.type() == QDBusMessage::ReplyMessage && !reply.arguments().isEmpty()
                         ? reply.arguments().constFirst()
                         : QVariant());
                finished->deleteLater();
            });
}
