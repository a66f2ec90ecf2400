#pragma once

#include "Layout.h"
#include "board/TimerSlot.h"

#include <QTimer>
#include <QWidget>

#include <utility>
#include <vector>

class QLabel;
class QLineEdit;
class QPushButton;
class TimerBoard;
class WrappingTextBox;

// One row of the main window (the panel "timerRow_<i>"): a view of board slot i.
// Edits go straight into the slot; every change of the slot shows at once. The row's
// one-second timer runs exactly while the slot is ticking.
class TimerRow : public QWidget
{
    Q_OBJECT

public:
    TimerRow(TimerBoard& board, int slot, QWidget* parent);

    // Shows a change of the row's slot; the owner calls it for each slotChanged of it.
    void showSlot();

signals:
    void resetClicked(int slot);
    void noteClicked(int slot);

protected:
    void showEvent(QShowEvent* event) override;
    void changeEvent(QEvent* event) override;

private:
    QString nameOf(const Layout::Control& control) const;
    void addTitleBox();
    void addTimeBoxes();
    void addButtons();
    void addTimeBox(const Layout::Control& control, QString TimerSlot::*field);
    void deleteClicked();
    void emitResetClicked();
    void emitNoteClicked();
    void showFields();
    // Only text that changed is set, so a tick repaints only what it changed.
    static void showLabel(QLabel* label, const QString& text);

    TimerBoard& m_board;
    const int m_slot;
    WrappingTextBox* m_title;
    std::vector<std::pair<QLineEdit*, QString TimerSlot::*>> m_timeBoxes;
    QLabel* m_status;
    QLabel* m_date;
    QPushButton* m_runButton;
    QTimer m_tickTimer;
    bool m_stale = true;
};
