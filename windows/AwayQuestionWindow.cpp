// SPDX-License-Identifier: GPL-3.0-or-later
// SPDX-FileCopyrightText: 2026 The Tallywick developers

#include "AwayQuestionWindow.h"

#include "Announcer.h"
#include "Controls.h"
#include "storage/ProgramNames.h"

#include <QGuiApplication>
#include <QHBoxLayout>
#include <QLabel>
#include <QLocale>
#include <QPushButton>
#include <QRegularExpression>
#include <QScreen>
#include <QVBoxLayout>

namespace {

// The question speaks in whole minutes.
int minutesOf(qint64 seconds)
{
    return qMax(1, int((seconds + 30) / 60));
}

} // namespace

AwayQuestionWindow::AwayQuestionWindow(QWidget* parent) : QDialog(parent)
{
    setModal(false);
    setObjectName(QStringLiteral("awayQuestionWindow"));
    setWindowTitle(ProgramNames::programName());
    Controls::useDesignFont(this);
    Controls::setWindowRole(this, QAccessible::Dialog);
    setAttribute(Qt::WA_ShowWithoutActivating);

    m_text = new QLabel(this);
    m_text->setObjectName(QStringLiteral("awayQuestionText"));
    m_text->setWordWrap(true);
    m_text->setMinimumWidth(360);
    m_announcer = new Announcer(this);

    struct Choice
    {
        const char* name;
        QPushButton*& button;
        AwayTracker::Answer answer;
    };
    const Choice choices[] = {
        {"removeButton", m_remove, AwayTracker::Answer::Remove},
        {"removeAndStopButton", m_removeAndStop, AwayTracker::Answer::RemoveAndStop},
        {"keepButton", m_keep, AwayTracker::Answer::Keep},
    };
    auto* buttons = new QHBoxLayout;
    for (const Choice& choice : choices) {
        auto* button = new QPushButton(this);
        choice.button = button;
        button->setObjectName(QLatin1String(choice.name));
        const AwayTracker::Answer answer = choice.answer;
        connect(button, &QPushButton::clicked, this, [this, answer] {
            m_answer = answer;
            accept();
        });
        buttons->addWidget(button);
        button->setDefault(answer == AwayTracker::Answer::Remove);
    }
    connect(this, &QDialog::finished, this, [this](int result) {
        emit answered(result == Accepted ? m_answer : AwayTracker::Answer::Keep);
    });

    auto* layout = new QVBoxLayout(this);
    layout->addWidget(m_text);
    layout->addLayout(buttons);
}

QString AwayQuestionWindow::questionText(const AwayTracker::Question& question)
{
    const QLocale locale;
    // Minutes are what the question is about: the locale's short time without its seconds
    // (some locales, C among them, have them in the short form).
    const QString timeFormat = locale.timeFormat(QLocale::ShortFormat)
                                   .remove(QRegularExpression(QStringLiteral("[:.]ss?")));
    QStringList periods;
    for (const AwayTracker::Period& period : question.periods) {
        //: One time away, as in "from 12:02 to 12:40".
        periods << tr("from %1 to %2")
                       .arg(locale.toString(period.from.time(), timeFormat),
                            locale.toString(period.to.time(), timeFormat));
    }
    const QString timerNames = spokenList(titlesOf(question.shares));
    const int minutes = minutesOf(question.awaySeconds);
    const QString length = tr("%n minute(s)", nullptr, minutes);
    //: %1: when ("from 12:02 to 12:40"), %2: how long ("38 minutes"), %3: the timer's title.
    const QString oneTimer = tr("You were away %1 (%2) while %3 was running.");
    //: As above, with the timers' titles ("Report and Email").
    const QString timers = tr("You were away %1 (%2) while %3 were running.");
    const QString sentence = (question.shares.size() == 1 ? oneTimer : timers)
                                 .arg(locale.createSeparatedList(periods), length, timerNames);
    const QString what = tr("What should happen to those %n minute(s)?", nullptr, minutes);
    return sentence + u' ' + what;
}

QStringList AwayQuestionWindow::titlesOf(const QList<AwayTracker::Share>& shares)
{
    QStringList titles;
    for (const AwayTracker::Share& share : shares)
        titles << share.title;
    return titles;
}

// "Report and Meetings", "Report, Email and Meetings".
QString AwayQuestionWindow::spokenList(QStringList items)
{
    if (items.size() < 2)
        return items.value(0);
    const QString last = items.takeLast();
    //: The last two of a list, as of the timers' titles: "Report and Meetings".
    return tr("%1 and %2").arg(items.join(QLatin1String(", ")), last);
}

QString AwayQuestionWindow::answerText(AwayTracker::Answer answer,
                                       const AwayTracker::Question& asked,
                                       const QList<AwayTracker::Share>& removed)
{
    QStringList parts;
    for (const AwayTracker::Share& share : removed) {
        const QString length = share.seconds < 60
                                   ? tr("%n second(s)", nullptr, int(share.seconds))
                                   : tr("%n minute(s)", nullptr, minutesOf(share.seconds));
        //: What an answer took off a timer: "5 minutes taken off Report".
        parts << tr("%1 taken off %2").arg(length, share.title);
    }
    const QString all = spokenList(titlesOf(asked.shares));
    switch (answer) {
    case AwayTracker::Answer::Keep:
        //: The answer Keep Them: "The time away stays on Report and Email".
        return tr("The time away stays on %1").arg(all);
    case AwayTracker::Answer::Remove:
        return spokenList(parts);
    case AwayTracker::Answer::RemoveAndStop:
        //: %1: what was taken off ("5 minutes taken off Report"), %2: the timers' titles.
        return tr("%1. %2 stopped").arg(spokenList(parts), all);
    }
    return QString();
}

void AwayQuestionWindow::nameAnswers(const AwayTracker::Question& question)
{
    const int minutes = minutesOf(question.awaySeconds);
    //: Takes the time away off the timers; "Remove It" when it was one minute.
    const QString remove = tr("Remove Them", nullptr, minutes);
    m_remove->setText(remove);
    //: %1: the answer Remove Them ("Remove It" for one minute); the timers are those that ran.
    m_removeAndStop->setText(
        tr("%1 and Stop the Timers", nullptr, int(question.shares.size())).arg(remove));
    //: Keeps the time away on the timers; "Keep It" when it was one minute.
    m_keep->setText(tr("Keep Them", nullptr, minutes));
}

void AwayQuestionWindow::bringForward()
{
    show();
    raise();
    activateWindow();
    m_remove->setFocus(Qt::ShortcutFocusReason);
}

void AwayQuestionWindow::showQuestion(const AwayTracker::Question& question)
{
    m_text->setText(questionText(question));
    nameAnswers(question);
    adjustSize();
    if (!isVisible()) {
        m_answer = AwayTracker::Answer::Keep;
        const QRect screen = (this->screen() ? this->screen() : QGuiApplication::primaryScreen())
                                 ->availableGeometry();
        move(screen.center() - rect().center());
        show();
    }
    // A screen reader says a notification with the window around it, the question's text
    // included, unless its keyboard is in that window already: the announcement adds only
    // what is not said with the window, so the question is heard once.
    if (isActiveWindow()) {
        m_announcer->say(m_text->text());
        return;
    }
    //: Said after the question, which does not take the keyboard: "Press Ctrl+I to answer."
    m_announcer->say(tr("Press %1 to answer.").arg(answerKey().toString(QKeySequence::NativeText)));
}
