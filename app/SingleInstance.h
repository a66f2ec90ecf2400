#pragma once

#include <QLockFile>
#include <QObject>

class QSocketNotifier;

// One running board per program directory: two would overwrite each other's timers file.
// The first start holds a lock file there and listens on a named pipe beside it; a later
// start writes to the pipe, so the first shows its window, and leaves.
class SingleInstance : public QObject
{
    Q_OBJECT

public:
    explicit SingleInstance(const QString& programDir);
    ~SingleInstance() override;

    // False when another running instance owns the directory. A lock left by a crashed
    // run is taken over.
    bool claim();
    // From a later start: asks the running instance to show its window.
    bool askRunningToShow();

signals:
    void showRequested();

private:
    void listen();

    QLockFile m_lock;
    const QByteArray m_pipePath;
    int m_pipe = -1;
    // Our own writer keeps the pipe open, so it never reads as closed between requests.
    int m_pipeWriter = -1;
    QSocketNotifier* m_notifier = nullptr;
};
