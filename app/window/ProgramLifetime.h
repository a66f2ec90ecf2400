// SPDX-License-Identifier: GPL-3.0-or-later
// SPDX-FileCopyrightText: 2026 The Tallywick developers

#pragma once

#include <QObject>

class SignalWatcher;
class WorkingDay;

// Ends the program once the working day has ended and no window is left open.
// Qt's own last-window rule does not fit: it ignores the Save-As window, a tool window
// with no owner, and would end the program while the main window is only hidden.
// A termination signal or the end of the session acts as Close with nobody to ask: the
// day saves and ends, and the program ends.
class ProgramLifetime : public QObject
{
    Q_OBJECT

public:
    explicit ProgramLifetime(WorkingDay& day);

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    void quitWhenNoWindowIsLeft();
    void endWithoutAsking(const char* cause);

    WorkingDay& m_day;
    SignalWatcher* m_signals;
};
