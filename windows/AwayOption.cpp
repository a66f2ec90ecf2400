// SPDX-License-Identifier: GPL-3.0-or-later
// SPDX-FileCopyrightText: 2026 The Tallywick developers

#include "AwayOption.h"

#include "AwayQuestionWindow.h"
#include "Controls.h"
#include "day/WorkingDay.h"

#include <QCheckBox>
#include <QLabel>
#include <QSignalBlocker>
#include <QSpinBox>

namespace {

// The minutes offered when the option is first ticked.
constexpr int FirstMinutes = 15;

} // namespace

AwayOption::AwayOption(WorkingDay& day, QWidget* window)
    : QObject(window), m_day(day), m_window(window)
{
    m_box = Controls::create<QCheckBox>(window, Layout::Main::awayBox);
    m_minutes = Controls::create<QSpinBox>(window, Layout::Main::awayMinutesBox);
    m_minutes->setRange(1, SettingsStore::MaxIdleMinutes);
    m_minutes->setValue(FirstMinutes);
    m_minutes->setAccessibleName(tr("Minutes away before asking"));
    m_label = Controls::label(window, Layout::Main::awayMinutesLabel, QString());
    showSentence();
    // The row flows with the captions' lengths in the user's language.
    m_box->setFixedWidth(m_box->sizeHint().width());
    const int gap = Layout::Main::awayMinutesBox.place.pixels().left() -
                    Layout::Main::awayBox.place.pixels().right() - 1;
    m_minutes->move(m_box->geometry().right() + 1 + gap, m_minutes->y());
    m_label->move(m_minutes->geometry().right() + 1 + gap, m_label->y());

    connect(m_box, &QCheckBox::toggled, this, &AwayOption::setOption);
    connect(m_minutes, &QSpinBox::valueChanged, this, &AwayOption::setOption);
    connect(m_minutes, &QSpinBox::valueChanged, this, &AwayOption::showSentence);
    connect(&m_day, &WorkingDay::optionsChanged, this, &AwayOption::showOption);
    connect(&m_day.idleWatch(), &IdleWatch::whyNoneChanged, this, &AwayOption::showWhyNone);
    connect(&m_day.away(), &AwayTracker::questionChanged, this, &AwayOption::showQuestion);
    showWhyNone();
}

void AwayOption::showOption()
{
    const int minutes = m_day.idleMinutes();
    {
        const QSignalBlocker boxBlocker(m_box);
        const QSignalBlocker minutesBlocker(m_minutes);
        m_box->setChecked(minutes > 0);
        if (minutes > 0)
            m_minutes->setValue(minutes);
    }
    showSentence();
    const bool offered = m_day.idleWatch().whyNone().isEmpty();
    m_minutes->setEnabled(offered && minutes > 0);
    m_label->setEnabled(offered && minutes > 0);
}

// The minutes stay as they are: the same settings may serve a desktop that has a watcher.
void AwayOption::showWhyNone()
{
    const QString whyNone = m_day.idleWatch().whyNone();
    m_box->setEnabled(whyNone.isEmpty());
    for (QWidget* control : {static_cast<QWidget*>(m_box), static_cast<QWidget*>(m_minutes),
                             static_cast<QWidget*>(m_label)})
        control->setToolTip(whyNone);
    showOption();
}

// One sentence around the number, so that a language puts the number where it belongs and
// says "1 minute" as it says "15 minutes".
void AwayOption::showSentence()
{
    const int minutes = m_minutes->value();
    //: The option in the title row: "Ask after [15] minutes away". The number stands for the
    //: minutes box; the text before it is the check box's, the text after it the label's.
    const QString sentence = tr("Ask after %n minute(s) away", nullptr, minutes);
    const QString number = QString::number(minutes);
    m_box->setText(sentence.section(number, 0, 0).trimmed());
    m_label->setText(sentence.section(number, 1).trimmed());
    m_label->adjustSize();
    // The check box's own caption is only the start of the sentence.
    m_box->setAccessibleName(sentence);
}

void AwayOption::setOption()
{
    m_day.setIdleMinutes(m_box->isChecked() ? m_minutes->value() : 0);
}

void AwayOption::showQuestion()
{
    AwayTracker& away = m_day.away();
    if (!away.hasQuestion()) {
        // Answered elsewhere (the command line), or its timers were reset or deleted.
        if (m_question)
            m_question->hide();
        return;
    }
    if (!m_question) {
        m_question = new AwayQuestionWindow(m_window);
        connect(m_question, &AwayQuestionWindow::answered, &m_day, &WorkingDay::answerAway);
    }
    m_question->showQuestion(away.question());
}
