// SPDX-License-Identifier: GPL-3.0-or-later
// SPDX-FileCopyrightText: 2026 The Tallywick developers

#pragma once

#include <QString>
#include <QStringList>

// Whether a window can be shown at all, asked before an application object exists: a
// QApplication that finds no display aborts the program, with a text that tells the user
// nothing useful and after the lock and the socket are taken. Mirrors how Qt picks its
// platform (-platform, QT_QPA_PLATFORM, else X11 or Wayland by the session's variables) and
// connects to each display server it would try, in its order, as Qt's own plugins do.
class DisplayCheck
{
public:
    // arguments: the program's command line, for Qt's -platform and -display.
    explicit DisplayCheck(const QStringList& arguments);

    // Empty when one of the platforms Qt would try can be used; otherwise one line that
    // says there is no display to show the window on.
    QString problem() const { return m_problem; }

private:
    QString m_problem;
};
