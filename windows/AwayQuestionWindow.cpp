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
        const char* caption;
        AwayTracker::Answer answer;
    };
    static const Choice choices[] = {
        {"removeButton", QT_TR_NOOP("Remove Them"), AwayTracker::Answer::Remove},
        {"removeAndStopButton", QT_TR_NOOP("Remove Them and Stop the Timers"),
         AwayTracker::Answer::RemoveAndStop},
        {"keepButton", QT_TR_NOOP("Keep Them"), AwayTracker::Answer::Keep},
    };
    auto* buttons = new QHBoxLayout;
    for (const Choice& choice : choices) {
        auto* button = new QPushButton(tr(choice.caption), this);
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
    QStringList titles;
    for (const AwayTracker::Share& share : question.shares)
        titles << share.title;
    // "Report and Meetings", "Report, Email and Meetings".
    QString timerNames = titles.value(0);
    if (titles.size() > 1) {
        const QString last = titles.takeLast();
        //: The last two of the timers' titles: "Report and Meetings".
        timerNames = tr("%1 and %2").arg(titles.join(QLatin1String(", ")), last);
    }
    const int minutes = qMax(1, int((question.awaySeconds + 30) / 60));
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

void AwayQuestionWindow::showQuestion(const AwayTracker::Question& question)
{
    m_text->setText(questionText(question));
    adjustSize();
    if (!isVisible()) {
        m_answer = AwayTracker::Answer::Keep;
        const QRect screen = (this->screen() ? this->screen() : QGuiApplication::primaryScreen())
                                 ->availableGeometry();
        move(screen.center() - rect().center());
        show();
    }
    m_announcer->say(m_text->text());
}
