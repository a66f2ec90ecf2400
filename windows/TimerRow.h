// SPDX-License-Identifier: GPL-3.0-or-later
// SPDX-FileCopyrightText: 2026 The Tallywick developers

#pragma once

#include "Layout.h"
#include "board/SlotCommands.h"
#include "board/TimerSlot.h"

#include <QWidget>

#include <utility>
#include <vector>

class QLabel;
class QLineEdit;
class QPushButton;
class WrappingTextBox;

// One row of the main window (the panel "timerRow_<i>"): a view of board slot i.
// Its buttons and edits are commands to the slot; every change of the slot shows at once.
class TimerRow : public QWidget
{
    Q_OBJECT

public:
    // commands must outlive the row.
    TimerRow(SlotCommands& commands, int slot, QWidget* parent);

    // Shows a change of the row's slot; the owner calls it for each slotChanged of it.
    void showSlot();
    // Shows the slot's time; the owner calls it for each tick of the slot while the row
    // is shown.
    void showTime();
    // Another slot changed: its title may make this row's accessible names ambiguous, or
    // no longer so. The owner calls it for each slotChanged of another slot.
    void otherSlotChanged(int slot);

signals:
    void resetClicked(int slot);
    void noteClicked(int slot);

protected:
    void showEvent(QShowEvent* event) override;
    void hideEvent(QHideEvent* event) override;
    void changeEvent(QEvent* event) override;

private:
    QString nameOf(const Layout::Control& control) const;
    void addTitleBox();
    void addTimeBoxes();
    void addButtons();
    void addTimeBox(const Layout::Control& control, QString TimerSlot::*field,
                    const char* accessibleName);
    void deleteClicked();
    void emitResetClicked();
    void emitNoteClicked();
    void showFields();
    void showTimeBoxes(const TimerSlot& s);
    // The accessible names say which timer a control belongs to, so they follow every title.
    void showNames();
    QString timerName() const;
    void showTitleTip();
    // Only text that changed is set, so a tick repaints only what it changed.
    static void showLabel(QLabel* label, const QString& text);

    SlotCommands& m_commands;
    const int m_slot;
    WrappingTextBox* m_title;
    struct TimeField
    {
        QLineEdit* box;
        QString TimerSlot::*field;
        // "%1: hours", translated when named; %1 is the timer.
        const char* accessibleName;
    };
    std::vector<TimeField> m_timeBoxes;
    // Every button of the row, the run button first.
    std::vector<QPushButton*> m_buttons;
    // Each slot's title as last named, none for a slot not in use.
    std::vector<std::pair<bool, QString>> m_namedTitles;
    QLabel* m_status;
    QLabel* m_date;
    QPushButton* m_runButton;
    bool m_stale = true;
};
