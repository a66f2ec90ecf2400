// SPDX-License-Identifier: GPL-3.0-or-later
// SPDX-FileCopyrightText: 2026 The Tallywick developers

#pragma once

#include <QObject>
#include <QString>

#include <memory>

class AwayTracker;
class IdleWatcher;
namespace IdleWatchers {
struct Offer;
}

// The desktop's idle watcher that serves the option "Ask after N minutes away", owned by the
// day: it tells the day's away tracker when input stopped and came back. The watcher is made
// the first time the option is in force, never before: it opens a connection of its own to
// the display server or the session bus, which a day with the option off never needs.
class IdleWatch : public QObject
{
    Q_OBJECT

public:
    explicit IdleWatch(AwayTracker& away, QObject* parent = nullptr);
    ~IdleWatch() override;

    // How this desktop's watcher is made; until it is given, there is none.
    void setOffer(IdleWatchers::Offer offer);
    // Tells of this many minutes without input from now on; 0 stops telling.
    void watch(int minutes);
    // Empty while the desktop has, or may have, a watcher; else a sentence for the user.
    QString whyNone() const { return m_whyNone; }
    bool hasWatcher() const { return m_watcher != nullptr; }

signals:
    // The desktop turned out to have no watcher: whyNone() says why.
    void whyNoneChanged();

private:
    AwayTracker& m_away;
    std::unique_ptr<IdleWatchers::Offer> m_offer;
    std::unique_ptr<IdleWatcher> m_watcher;
    QString m_whyNone;
};
