// SPDX-License-Identifier: GPL-3.0-or-later
// SPDX-FileCopyrightText: 2026 The Tallywick developers

#pragma once

#include "AwayQuestionWindow.h"

#include <QObject>
#include <QPointer>

class WorkingDay;
class QCheckBox;
class QLabel;
class QSpinBox;
class QWidget;

// The option "Ask after N minutes away" in the main window's title row and the question when
// the user comes back. The day holds the minutes and the desktop's idle watcher, and
// decides; this only shows them and passes on what the user says.
class AwayOption : public QObject
{
    Q_OBJECT

public:
    // Places the controls on window. On a desktop without a watcher they are disabled, and
    // their tooltip says why.
    AwayOption(WorkingDay& day, QWidget* window);

    // The question's window while one is or was shown.
    AwayQuestionWindow* questionWindow() const { return m_question; }

private:
    void showOption();
    void showWhyNone();
    void showSentence();
    void setOption();
    void showQuestion();

    WorkingDay& m_day;
    QWidget* m_window;
    QCheckBox* m_box;
    QSpinBox* m_minutes;
    QLabel* m_label;
    QPointer<AwayQuestionWindow> m_question;
};
