// SPDX-License-Identifier: GPL-3.0-or-later
// SPDX-FileCopyrightText: 2026 The Tallywick developers

#pragma once

#include <QAbstractButton>
#include <QApplication>
#include <QList>
#include <QMessageBox>
#include <QPushButton>
#include <QTimer>

// Answers every message box that opens while it exists: records what the box said and
// presses the button the test chose, so a box never blocks a test and a test can check
// that none appeared. A box without that button is answered with its escape button. The
// program opens its boxes and returns: a test answers them when the event loop next runs,
// or at once with answerOpenBoxes().
class MessageBoxAnswerer : public QObject
{
public:
    struct Box
    {
        QString title;
        QString text;
        QString informativeText;
        QMessageBox::Icon icon = QMessageBox::NoIcon;
        QMessageBox::StandardButtons buttons;
        QMessageBox::StandardButton defaultButton = QMessageBox::NoButton;
    };

    explicit MessageBoxAnswerer(QMessageBox::StandardButton answer) : m_answer(answer)
    {
        // Answers what opens while the test waits in the event loop.
        m_poll.setInterval(5);
        connect(&m_poll, &QTimer::timeout, this, &MessageBoxAnswerer::answerOpenBox);
        m_poll.start();
    }

    const QList<Box>& boxes() const { return m_boxes; }

    // Answers the boxes open now, and those their answers open in turn.
    void answerOpenBoxes()
    {
        // A box that its button did not close would be answered for ever.
        for (int answered = 0; answered < 10 && answerOpenBox(); ++answered) {
        }
    }

private:
    bool answerOpenBox()
    {
        auto* box = qobject_cast<QMessageBox*>(QApplication::activeModalWidget());
        if (!box || !box->isVisible())
            return false;
        Box seen;
        seen.title = box->windowTitle();
        seen.text = box->text();
        seen.informativeText = box->informativeText();
        seen.icon = box->icon();
        seen.buttons = box->standardButtons();
        seen.defaultButton = box->standardButton(box->defaultButton());
        m_boxes.append(seen);

        if (QAbstractButton* button = box->button(m_answer))
            button->click();
        else
            box->reject();
        return true;
    }

    const QMessageBox::StandardButton m_answer;
    QTimer m_poll;
    QList<Box> m_boxes;
};
