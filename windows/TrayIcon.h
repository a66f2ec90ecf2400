#pragma once

#include "TrayRecord.h"

#include <QObject>
#include <QSystemTrayIcon>

class QWidget;

namespace TrayMod {

// The program's one tray icon. Its icon and tooltip change only when the window is
// hidden to the tray; a left or right click on it brings the window back.
class TrayIcon : public QObject
{
    Q_OBJECT

public:
    // Messages the tray reports to the window, as in the tray record's callback.
    enum Message
    {
        LeftButtonUp = 514,
        LeftButtonDoubleClick = 515,
        RightButtonUp = 517,
        MiddleButtonUp = 520,
    };
    enum Operation
    {
        Add = 0,
        Modify = 1,
        Delete = 2
    };

    explicit TrayIcon(QWidget* window);

    const TrayRecord& record() const { return m_record; }
    QSystemTrayIcon& systemTrayIcon() { return m_icon; }

    void add();
    // Shows the running or stopped icon with the count, then hides the window. Where the
    // desktop has no tray the window is minimised instead, so it can still be found.
    void hideToTray(int runningCount);
    // Brings the window back on a left or right button release; other messages are ignored.
    void restore(int message);
    void remove();

private:
    void notify(Operation operation);

    TrayRecord m_record;
    QSystemTrayIcon m_icon;
};

} // namespace TrayMod
