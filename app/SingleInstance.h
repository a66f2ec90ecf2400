#pragma once

#include <QLocalServer>
#include <QLockFile>
#include <QObject>

// One running board per program directory: two would overwrite each other's timers file.
// The first start holds a lock file there and listens for later starts, which ask it to
// show its window and then leave.
class SingleInstance : public QObject
{
    Q_OBJECT

public:
    explicit SingleInstance(const QString& programDir);

    // False when another running instance owns the directory. A lock left by a crashed
    // run is taken over.
    bool claim();
    // From a later start: asks the running instance to show its window.
    bool askRunningToShow();

signals:
    void showRequested();

private:
    QLockFile m_lock;
    QString m_serverName;
    QLocalServer m_server;
};
