// SPDX-License-Identifier: GPL-3.0-or-later
// SPDX-FileCopyrightText: 2026 The Tallywick developers

#pragma once

#include <QDateTime>
#include <QString>

#include <functional>

// What the working day asks or tells a person. The main window answers in message boxes
// that it opens and leaves open: the day goes on serving the event loop and carries on
// when the answer comes, through the function it gave with the question. An answer may
// also come before the call returns. With no one there (a command, a signal, the end of
// the session, a platform nobody can see) the day takes the safe answer itself.
class DayQuestions
{
public:
    virtual ~DayQuestions() = default;

    template <class Answer> using Then = std::function<void(Answer)>;

    // A failure the person should know of: a save that did not work. dismissed, when given,
    // runs once the person has read it.
    virtual void tell(const QString& failure, std::function<void()> dismissed) = 0;
    // The timers could not be saved at Close: whether to close all the same, losing the
    // time counted since the last save.
    virtual void closeDespiteFailedSave(const QString& failure, Then<bool> answered) = 0;
    // Reset with Ask To Reset Note: whether the slot's note is reset too.
    virtual void resetNoteToo(int slot, Then<bool> answered) = 0;

    // The last run did not end normally: whether to restore the board kept at when.
    virtual void restoreRecovered(const QDateTime& when, Then<bool> answered) = 0;
    enum class CloseAnswer
    {
        Save,
        DontSave,
        Cancel,
    };
    // The window is closed with something unsaved: save it, leave it, or stay.
    virtual void saveBeforeClosing(Then<CloseAnswer> answered) = 0;

    // Whether a question waits for its answer.
    virtual bool isAsking() const = 0;
    // Someone wants the board while a question waits: the question comes to the front.
    virtual void raiseQuestions() = 0;
    // The day ends: every open question goes, and its answer is never given.
    virtual void withdrawQuestions() = 0;
};
