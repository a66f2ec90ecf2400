#include "Announcer.h"

#include <QAccessibleWidget>

namespace {

QAccessibleInterface* notificationInterface(const QString&, QObject* object)
{
    if (auto* announcer = qobject_cast<Announcer*>(object))
        return new QAccessibleWidget(announcer, QAccessible::Notification);
    return nullptr;
}

} // namespace

Announcer::Announcer(QWidget* window) : QWidget(window)
{
    static const bool installed = [] {
        QAccessible::installFactory(notificationInterface);
        return true;
    }();
    Q_UNUSED(installed);
    setObjectName(QStringLiteral("announcer"));
    // Nothing to see or to click: it only needs to be shown to be heard.
    setAttribute(Qt::WA_TransparentForMouseEvents);
    setFocusPolicy(Qt::NoFocus);
    setGeometry(0, 0, 1, 1);
    hide();
}

void Announcer::say(const QString& text)
{
    // Hidden first, so the same message twice ("Timers saved") is heard twice.
    hide();
    setAccessibleName(text);
    show();
}
