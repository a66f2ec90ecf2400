// SPDX-License-Identifier: GPL-3.0-or-later
// SPDX-FileCopyrightText: 2026 The Tallywick developers

#pragma once

#include "board/AwayTracker.h"

#include <QDialog>

class Announcer;
class QLabel;
class QPushButton;

// The question after a time away: what happens to the time counted while the user was
// gone. A window of its own, not modal: the board goes on ticking while it waits, and it
// shows without the main window, which may be hidden in the tray. It does not take the
// keyboard when it appears, so keys typed in another window cannot answer it; a screen
// reader hears the question all the same.
class AwayQuestionWindow : public QDialog
{
    Q_OBJECT

public:
    explicit AwayQuestionWindow(QWidget* parent = nullptr);

    // The question's text, in the user's language.
    static QString questionText(const AwayTracker::Question& question);
    void showQuestion(const AwayTracker::Question& question);

signals:
    // Closing the window without a button (its close box, Escape) keeps the time.
    void answered(AwayTracker::Answer answer);

private:
    QLabel* m_text;
    Announcer* m_announcer;
    AwayTracker::Answer m_answer = AwayTracker::Answer::Keep;
};
