// SPDX-License-Identifier: GPL-3.0-or-later
// SPDX-FileCopyrightText: 2026 The Tallywick developers

#include "TrayIcon.h"

#include "AppIcons.h"
#include "storage/ProgramNames.h"

#include <QCoreApplication>
#include <QEvent>
#include <QGuiApplication>

TrayIcon::TrayIcon(QObject* parent) : QObject(parent)
{
    connect(&m_icon, &QSystemTrayIcon::activated, this, &TrayIcon::onActivated);
}

QString TrayIcon::toolTipFor(int runningCount)
{
    if (runningCount >= 1)
        return ProgramNames::programName() + tr(" - %1 Running").arg(runningCount);
    return ProgramNames::programName() + tr(" - Stopped");
}

void TrayIcon::showAtStartUp()
{
    m_shownCount = 0;
    show(AppIcons::application(), toolTipFor(0));
}

void TrayIcon::showRunningCount(int runningCount)
{
    m_shownCount = runningCount;
    show(runningCount >= 1 ? AppIcons::running() : AppIcons::stopped(), toolTipFor(runningCount));
}

void TrayIcon::followRunningCount(int runningCount)
{
    if (runningCount != m_shownCount)
        showRunningCount(runningCount);
}

void TrayIcon::remove()
{
    m_icon.hide();
}

void TrayIcon::show(const QIcon& icon, const QString& toolTip)
{
    m_icon.setIcon(icon);
    m_icon.setToolTip(toolTip);
    m_icon.show();
}

// A left click is a Trigger, a right click a Context; a double click starts with a Trigger.
// An X tray reports them as the button goes down: the window comes back when it goes up,
// so the release does not land on whatever the window now covers. A tray that reports
// whole clicks has no button down, and the window comes back at once.
void TrayIcon::onActivated(QSystemTrayIcon::ActivationReason reason)
{
    if (reason != QSystemTrayIcon::Trigger && reason != QSystemTrayIcon::Context)
        return;
    if (QGuiApplication::mouseButtons() == Qt::NoButton) {
        emit restoreRequested();
        return;
    }
    if (!m_waitingForRelease) {
        m_waitingForRelease = true;
        QCoreApplication::instance()->installEventFilter(this);
    }
}

bool TrayIcon::eventFilter(QObject* watched, QEvent* event)
{
    if (m_waitingForRelease && event->type() == QEvent::MouseButtonRelease &&
        QGuiApplication::mouseButtons() == Qt::NoButton) {
        m_waitingForRelease = false;
        QCoreApplication::instance()->removeEventFilter(this);
        emit restoreRequested();
    }
    return QObject::eventFilter(watched, event);
}
