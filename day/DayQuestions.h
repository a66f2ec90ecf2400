#pragma once

#include <QDateTime>
#include <QString>

// What the working day asks or tells a person. The main window answers in message boxes;
// with no one there (a command, a signal, the end of the session) the day takes the safe
// answer itself.
class DayQuestions
{
public:
    virtual ~DayQuestions() = default;

    // A failure the person should know of: a save that did not work.
    virtual void tell(const QString& failure) = 0;
    // The timers could not be saved at Close: whether to close all the same, losing the
    // time counted since the last save.
    virtual bool closeDespiteFailedSave(const QString& failure) = 0;
    // Reset with Ask To Reset Note: whether the slot's note is reset too.
    virtual bool resetNoteToo(int slot) = 0;

    // The last run did not end normally: whether to restore the board kept at when.
    virtual bool restoreRecovered(const QDateTime& when) = 0;
    enum class CloseAnswer
    {
        Save,
        DontSave,
        Cancel,
    };
    // The window is closed with something unsaved: save it, leave it, or stay.
    virtual CloseAnswer saveBeforeClosing() = 0;
    // The day ends while a question is open: it is answered the safe way and goes.
    virtual void withdrawQuestions() = 0;
};
