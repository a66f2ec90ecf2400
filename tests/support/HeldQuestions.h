// SPDX-License-Identifier: GPL-3.0-or-later
// SPDX-FileCopyrightText: 2026 The Tallywick developers

#pragma once

#include "day/DayQuestions.h"

#include <QStringList>

// A person who has not answered yet: each question waits until the test answers it. A
// withdrawn question keeps its answer function, so a test can still answer it late, as a
// box left on screen would be.
class HeldQuestions : public DayQuestions
{
public:
    void tell(const QString& failure, std::function<void()> dismissed) override
    {
        told << failure;
        if (dismissed)
            dismissed();
    }
    void closeDespiteFailedSave(const QString&, Then<bool> answered) override
    {
        holdYesNo(QStringLiteral("close anyway"), std::move(answered));
    }
    void resetNoteToo(int, Then<bool> answered) override
    {
        holdYesNo(QStringLiteral("reset note"), std::move(answered));
    }
    void restoreRecovered(const QDateTime&, Then<bool> answered) override
    {
        holdYesNo(QStringLiteral("restore"), std::move(answered));
    }
    void saveBeforeClosing(Then<CloseAnswer> answered) override
    {
        asked << QStringLiteral("save before closing");
        m_close = std::move(answered);
        withdrawn = false;
    }
    bool isAsking() const override { return !withdrawn && (m_yesNo || m_close); }
    void raiseQuestions() override { ++raised; }
    void withdrawQuestions() override { withdrawn = true; }

    // Answers the question held; false when none is.
    bool answer(bool yes)
    {
        if (!m_yesNo)
            return false;
        std::exchange(m_yesNo, nullptr)(yes);
        return true;
    }
    bool answer(CloseAnswer closeAnswer)
    {
        if (!m_close)
            return false;
        std::exchange(m_close, nullptr)(closeAnswer);
        return true;
    }

    QStringList asked;
    QStringList told;
    int raised = 0;
    bool withdrawn = false;

private:
    void holdYesNo(const QString& question, Then<bool> answered)
    {
        asked << question;
        m_yesNo = std::move(answered);
        withdrawn = false;
    }

    Then<bool> m_yesNo;
    Then<CloseAnswer> m_close;
};
