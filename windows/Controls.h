#pragma once

#include <QString>

class QLabel;
class QPoint;
class QPushButton;
class QRect;
class QWidget;

// Controls are named for what they are ("addTimerButton", "startStopButton_3" for row 3) so tests
// and screen readers find them; a button's caption is also its accessible name.
namespace Controls {

QPushButton* button(QWidget* parent, const QString& name, const QRect& place,
                    const QString& caption);

// An auto-sized label.
QLabel* label(QWidget* parent, const QString& name, const QPoint& place, const QString& caption);

} // namespace Controls
