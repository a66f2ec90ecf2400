// SPDX-License-Identifier: GPL-3.0-or-later
// SPDX-FileCopyrightText: 2026 The Tallywick developers

#include "IdleWatch.h"

#include "board/AwayTracker.h"
#include "idle/IdleWatchers.h"

// Makes the idle watcher from the current offer the first time watch() gets a positive number of
// minutes, connects it to the away tracker, and from then on passes it every interval, 0 included.
IdleWatch::IdleWatch(AwayTracker& away, QObject* parent)
    : QObject(parent), m_away(away), m_offer(std::make_unique<IdleWatchers::Offer>())
{
    setOffer(IdleWatchers::offerFor(QString()));
}

IdleWatch::~IdleWatch() = default;

void IdleWatch::setOffer(IdleWatchers::Offer offer)
{
    // The old watcher goes first, so that the next watch() above zero makes one from the new
    // offer.
    m_watcher.reset();
    *m_offer = std::move(offer);
    if (m_whyNone == m_offer->whyNone)
        return;
    m_whyNone = m_offer->whyNone;
    emit whyNoneChanged();
}

void IdleWatch::watch(int minutes)
{
    if (minutes > 0 && !m_watcher && m_offer->make) {
        IdleWatchers::Choice desktop = m_offer->make();
        // Asked once: what the desktop offers does not change while the day runs.
        m_offer->make = {};
        m_watcher = std::move(desktop.watcher);
        if (m_watcher) {
            connect(m_watcher.get(), &IdleWatcher::awayBegan, &m_away, &AwayTracker::awayBegan);
            connect(m_watcher.get(), &IdleWatcher::awayEnded, &m_away, &AwayTracker::awayEnded);
        } else {
            m_whyNone = desktop.whyNone;
            emit whyNoneChanged();
        }
    }
    // 5 minutes become 300000 ms; widening before the multiplication keeps large values from
    // overflowing int.
    if (m_watcher)
        m_watcher->watch(qint64(minutes) * 60 * 1000);
}
