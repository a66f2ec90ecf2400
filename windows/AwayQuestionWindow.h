// SPDX-License-Identifier: GPL-3.0-or-later
// SPDX-FileCopyrightText: 2026 The Tallywick developers

#pragma once

#include "board/AwayTracker.h"

#include <QDialog>
#include <QKeySequence>

class Announcer;
class QLabel;
class QPushButton;

// The question after a time away: what happens to the time counted while the user was
// gone. A window of its own, not modal: the board goes on ticking while it waits, and it
// shows without the main window, which may be hidden in the tray. It does not take the
// keyboard when it appears, so keys typed in another window cannot answer it; a screen
// reader hears the question all the same, with the key that brings it to the keyboard.
class AwayQuestionWindow : public QDialog
{
    Q_OBJECT

public:
    explicit AwayQuestionWindow(QWidget* parent = nullptr);

    // The question's text, in the user's language.
    static QString questionText(const AwayTracker::Question& question);
    void showQuestion(const AwayTracker::Question& question);
    // What an answer did, for a screen reader: "1 minute taken off Report".
    static QString answerText(AwayTracker::Answer answer, const AwayTracker::Question& asked,
                              const QList<AwayTracker::Share>& removed);

    // The key, in any of the program's windows, that brings the question to the front with
    // the keyboard on its default answer.
    static QKeySequence answerKey() { return Qt::CTRL | Qt::Key_I; }
    void bringForward();

signals:
    // Closing the window without a button (its close box, Escape) keeps the time.
    void answered(AwayTracker::Answer answer);

private:
    static QStringList titlesOf(const QList<AwayTracker::Share>& shares);
    static QString spokenList(QStringList items);
    // "Remove It" for one minute, "Stop the Timer" for one timer.
    void nameAnswers(const AwayTracker::Question& question);

    QLabel* m_text;
    QPushButton* m_remove = nullptr;
    QPushButton* m_removeAndStop = nullptr;
    QPushButton* m_keep = nullptr;
    Announcer* m_announcer;
    AwayTracker::Answer m_answer = AwayTracker::Answer::Keep;
};
