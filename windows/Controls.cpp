#include "Controls.h"

#include <QFont>
#include <QLabel>
#include <QPushButton>

namespace Controls {

QPushButton* button(QWidget* parent, const Layout::Control& control, const QString& caption,
                    const QString& name)
{
    auto* button = create<QPushButton>(parent, control, name);
    button->setText(caption);
    button->setAccessibleName(caption);
    button->setAutoDefault(false);
    return button;
}

QPushButton* button(QWidget* parent, const Layout::Control& control, const QString& caption)
{
    return button(parent, control, caption, QLatin1String(control.name));
}

QLabel* label(QWidget* parent, const Layout::Control& control, const QString& caption)
{
    auto* label = new QLabel(caption, parent);
    label->setObjectName(QLatin1String(control.name));
    label->move(control.place.pixels().topLeft());
    label->adjustSize();
    return label;
}

void useDesignFont(QWidget* window)
{
    QFont font = window->font();
    font.setFamilies({QStringLiteral("Liberation Sans"), font.family()});
    font.setPixelSize(11);
    window->setFont(font);
}

} // namespace Controls
