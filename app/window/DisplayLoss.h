// SPDX-License-Identifier: GPL-3.0-or-later
// SPDX-FileCopyrightText: 2026 The Tallywick developers

#pragma once

#include <QObject>
#include <QSemaphore>
#include <QString>

#include <atomic>

class WorkingDay;

// When the connection to the display breaks, the day ends as on SIGTERM, with the same
// save; the lock and the socket are given up, and one line says so on stderr. Qt 6.4 gives a
// program no chance of its own there: its X11 plugin warns "The X11 connection broke" and calls
// exit(1) from the event loop; its Wayland plugin warns "The Wayland connection broke" from its
// event thread and calls _exit(), which runs no handler at all. So the warning itself is the hook:
// it comes just before the end, and the end waits until the day has been saved on the main thread.
class DisplayLoss : public QObject
{
    Q_OBJECT

public:
    // One at a time; it watches Qt's messages from construction to destruction.
    explicit DisplayLoss(WorkingDay& day, QObject* parent = nullptr);
    ~DisplayLoss() override;

    // Qt's warning that the display's connection broke, in words for the user; empty for
    // any other message.
    static QString lossIn(const QString& message);

signals:
    // The day has ended for a lost display, just before the program ends.
    void dayEnded();

private:
    static void handleMessage(QtMsgType type, const QMessageLogContext& context,
                              const QString& message);
    void onLost(const QString& cause);
    void endDay();

    enum State
    {
        Watching,
        Lost,   // the day's end is asked of the main thread
        Ending, // the main thread ends the day
    };

    WorkingDay& m_day;
    QString m_cause;
    std::atomic<int> m_state{Watching};
    QSemaphore m_ended;
};
