// SPDX-License-Identifier: GPL-3.0-or-later
// SPDX-FileCopyrightText: 2026 The Tallywick developers

#pragma once

#include <QApplication>

// The window program's application object. The first scroll area (each row's title box is
// one) makes Qt create its gesture manager, and from then on QApplication::notify() asks it
// about nearly every event it delivers, each tick's too, at a cost above the board's own
// work for the tick. The expiry of a QTimer is never part of a gesture, so it goes
// straight to QCoreApplication::notify(), which delivers it the same way (application event
// filters, then the timer's own), and everything else takes QApplication's way.
class BoardApplication : public QApplication
{
    Q_OBJECT

public:
    BoardApplication(int& argc, char** argv);

    bool notify(QObject* receiver, QEvent* event) override;
};
