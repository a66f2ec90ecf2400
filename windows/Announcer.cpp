// SPDX-License-Identifier: GPL-3.0-or-later
// SPDX-FileCopyrightText: 2026 The Tallywick developers

#include "Announcer.h"

#include <QAccessibleWidget>
#include <QEvent>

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
    window->installEventFilter(this);
}

void Announcer::say(const QString& text)
{
    // Hidden first, so the same message twice ("Timers saved") is heard twice.
    hide();
    setAccessibleName(text);
    // Said while its window is hidden, nobody hears it; shown, it would be heard late.
    if (parentWidget()->isVisible())
        show();
}

// A message belongs to its moment: shown with its window again, it would be heard again
// ("Timers saved, hidden to the tray" as the window comes back from the tray).
bool Announcer::eventFilter(QObject* watched, QEvent* event)
{
    if (watched == parent() && event->type() == QEvent::Hide)
        hide();
    return QWidget::eventFilter(watched, event);
}
