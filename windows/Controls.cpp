#include "Controls.h"

#include <QAccessibleWidget>
#include <QFont>
#include <QLabel>
#include <QPushButton>

namespace {

const char* const WindowRoleProperty = "tallywickWindowRole";

QAccessibleInterface* windowInterface(const QString&, QObject* object)
{
    auto* window = qobject_cast<QWidget*>(object);
    if (!window || !window->isWindow())
        return nullptr;
    const QVariant role = window->property(WindowRoleProperty);
    if (!role.isValid())
        return nullptr;
    return new QAccessibleWidget(window, QAccessible::Role(role.toInt()));
}

} // namespace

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

void setWindowRole(QWidget* window, QAccessible::Role role)
{
    static const bool installed = [] {
        QAccessible::installFactory(windowInterface);
        return true;
    }();
    Q_UNUSED(installed);
    window->setProperty(WindowRoleProperty, int(role));
}

} // namespace Controls
