#pragma once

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
};
