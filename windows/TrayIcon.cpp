#include "TrayIcon.h"

#include "AppIcons.h"

#include <QWidget>

namespace TrayMod {

namespace {

int messageFor(QSystemTrayIcon::ActivationReason reason)
{
    switch (reason) {
    case QSystemTrayIcon::Trigger:
        return TrayIcon::LeftButtonUp;
    case QSystemTrayIcon::Context:
        return TrayIcon::RightButtonUp;
    case QSystemTrayIcon::DoubleClick:
        return TrayIcon::LeftButtonDoubleClick;
    case QSystemTrayIcon::MiddleClick:
        return TrayIcon::MiddleButtonUp;
    case QSystemTrayIcon::Unknown:
        break;
    }
    return 0;
}

} // namespace

TrayIcon::TrayIcon(QWidget* window)
{
    m_record.window = window;
    connect(&m_icon, &QSystemTrayIcon::activated, this,
            [this](QSystemTrayIcon::ActivationReason reason) { restore(messageFor(reason)); });
}

void TrayIcon::add()
{
    m_record.icon = AppIcons::application();
    m_record.setTip(QStringLiteral("Tallywick - Stopped"));
    notify(Add);
}

void TrayIcon::hideToTray(int runningCount)
{
    if (runningCount >= 1) {
        m_record.icon = AppIcons::running();
        m_record.setTip(QStringLiteral("Tallywick - %1 Running").arg(runningCount));
    } else {
        m_record.icon = AppIcons::stopped();
        m_record.setTip(QStringLiteral("Tallywick - Stopped"));
    }
    notify(Modify);
    if (QSystemTrayIcon::isSystemTrayAvailable())
        m_record.window->hide();
    else
        m_record.window->showMinimized();
}

void TrayIcon::restore(int message)
{
    if (message != LeftButtonUp && message != RightButtonUp)
        return;
    QWidget* window = m_record.window;
    window->showNormal();
    window->raise();
    window->activateWindow();
}

void TrayIcon::remove()
{
    notify(Delete);
}

void TrayIcon::notify(Operation operation)
{
    switch (operation) {
    case Add:
    case Modify:
        m_icon.setIcon(m_record.icon);
        m_icon.setToolTip(m_record.tipText());
        m_icon.show();
        break;
    case Delete:
        m_icon.hide();
        break;
    }
}

} // namespace TrayMod
