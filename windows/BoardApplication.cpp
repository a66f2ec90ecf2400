// SPDX-License-Identifier: GPL-3.0-or-later
// SPDX-FileCopyrightText: 2026 The Tallywick developers

#include "BoardApplication.h"

#include <QTimer>

BoardApplication::BoardApplication(int& argc, char** argv) : QApplication(argc, argv) {}

bool BoardApplication::notify(QObject* receiver, QEvent* event)
{
    // Only a QTimer itself: a subclass may be anything, and Qt's gestures time themselves
    // with timer events of their own objects.
    if (event->type() == QEvent::Timer && receiver->metaObject() == &QTimer::staticMetaObject)
        return QCoreApplication::notify(receiver, event);
    return QApplication::notify(receiver, event);
}
