// SPDX-License-Identifier: GPL-3.0-or-later
// SPDX-FileCopyrightText: 2026 The Tallywick developers

#pragma once

#include "app/control/ControlRequest.h"

#include <QLockFile>
#include <QObject>

class ControlServer;
class DataDirectory;

// One running board per data directory: two would overwrite each other's timers file.
// The first start holds a lock file there and answers on the control socket beside it; a
// later start asks through the socket for the running window to be shown, and leaves.
class SingleInstance : public QObject
{
    Q_OBJECT

public:
    enum class Claim
    {
        // This process holds the lock and listens.
        Owned,
        // Another running instance holds the lock.
        Held,
        // The lock cannot be taken: failure() says why.
        Failed,
    };

    explicit SingleInstance(const DataDirectory& directory);
    ~SingleInstance() override;

    // A lock left by a run that has ended is taken over (its process is gone, or lives on
    // without keeping the lock open: its number was given again), and so is an empty lock
    // file or one that cannot be read. A lock taken on another host is left alone (Failed).
    Claim claim();
    QString failure() const { return m_failure; }
    // The channel of the owned instance; null unless owned.
    ControlServer* server() const { return m_server; }

    // For a later start: asks the instance that holds the lock to show its window. Waits a
    // little for one that has the lock but does not listen yet. Returns the reason when the
    // request was not taken.
    QString askRunningToShow(ControlRequest::Command command = ControlRequest::Command::Show) const;

    // Gives up the socket and the lock, so that a new start opens a board of its own.
    void release();

private:
    bool takeOverUnreadableLock();
    bool takeOverLockNotHeldBy(qint64 pid);

    const QString m_dataDir;
    const QString m_lockPath;
    QLockFile m_lock;
    ControlServer* m_server = nullptr;
    QString m_failure;
};
