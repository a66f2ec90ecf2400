// SPDX-License-Identifier: GPL-3.0-or-later
// SPDX-FileCopyrightText: 2026 The Tallywick developers

#pragma once

#include <QWidget>

// Says a short message to a screen reader, once: "Report started", "Timers saved". Qt 6.4 has
// no announcement API, and Orca 43 drops Qt's name changes; what it does speak is a
// notification that becomes visible. So the announcer is an invisible notification in its
// window, named by the message, and each message shows it anew.
class Announcer : public QWidget
{
    Q_OBJECT

public:
    explicit Announcer(QWidget* window);

    void say(const QString& text);
    // The last message said, for the tests.
    QString lastSaid() const { return accessibleName(); }

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;
};
