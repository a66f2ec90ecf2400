#include "Controls.h"

#include <QLabel>
#include <QPushButton>

namespace Controls {

QPushButton* button(QWidget* parent, const QString& name, const QRect& place,
                    const QString& caption)
{
    auto* button = new QPushButton(caption, parent);
    button->setObjectName(name);
    button->setAccessibleName(caption);
    button->setGeometry(place);
    button->setAutoDefault(false);
    return button;
}

QLabel* label(QWidget* parent, const QString& name, const QPoint& place, const QString& caption)
{
    auto* label = new QLabel(caption, parent);
    label->setObjectName(name);
    label->move(place);
    label->adjustSize();
    return label;
}

} // namespace Controls
