// SPDX-License-Identifier: GPL-3.0-or-later
// SPDX-FileCopyrightText: 2026 The Tallywick developers

#pragma once

#include <QDateTime>
#include <QObject>

// Tells, from the desktop's own events, when the user's input stopped for a while and when
// it came back. Nothing is polled while the user works.
class IdleWatcher : public QObject
{
    Q_OBJECT

public:
    using QObject::QObject;

    // Tells of threshold milliseconds without input from now on; 0 stops telling.
    virtual void watch(qint64 thresholdMs) = 0;

signals:
    // Input stopped at inputStopped, taken from the desktop's idle time: usually the
    // threshold before the signal.
    void awayBegan(const QDateTime& inputStopped);
    void awayEnded(const QDateTime& back);
};
