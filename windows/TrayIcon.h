// SPDX-License-Identifier: GPL-3.0-or-later
// SPDX-FileCopyrightText: 2026 The Tallywick developers

#pragma once

#include <QObject>
#include <QSystemTrayIcon>

// The program's one tray icon: the program's icon at start-up, then the running or stopped
// icon with the count of running timers in its tooltip, from the first Hide or the first
// change of the count on. A left or right click on it asks for the window back once the button is
// released.
class TrayIcon : public QObject
{
    Q_OBJECT

public:
    explicit TrayIcon(QObject* parent = nullptr);

    QSystemTrayIcon& systemTrayIcon() { return m_icon; }

    // Puts the program's icon into the tray, with the stopped tooltip.
    void showAtStartUp();
    // Shows the running or stopped icon and the count of running timers.
    void showRunningCount(int runningCount);
    // The same, only when the count differs from the one shown: the board announces every
    // tick, and most change nothing here.
    void followRunningCount(int runningCount);
    void remove();
    bool isShown() const { return m_icon.isVisible(); }

    static QString toolTipFor(int runningCount);

signals:
    void restoreRequested();

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    void onActivated(QSystemTrayIcon::ActivationReason reason);
    void show(const QIcon& icon, const QString& toolTip);

    QSystemTrayIcon m_icon;
    int m_shownCount = 0;
    bool m_waitingForRelease = false;
};
