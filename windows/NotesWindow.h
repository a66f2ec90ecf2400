// SPDX-License-Identifier: GPL-3.0-or-later
// SPDX-FileCopyrightText: 2026 The Tallywick developers

#pragma once

#include <QWidget>

class NoteStore;
class WrappingTextBox;

// The Notes window: shows and edits the note of one slot; its Close button, Escape and its
// close box save it.
class NotesWindow : public QWidget
{
    Q_OBJECT

public:
    NotesWindow(NoteStore& notes, QWidget* owner);

    // The window's slot; a change loads that slot's note.
    int slot() const { return m_slot; }
    void setSlot(int slot);
    // Names the window for a screen reader after the slot's timer and its row; the caption
    // stays "Timer Notes".
    void setTimerTitle(const QString& title);
    // Shows the window without blocking its owner, centred on it the first time.
    void showCentred();
    // False while the window shows a note too large to edit here: it then only says so,
    // and nothing it holds is ever written to the note.
    bool isNoteEditable() const { return !m_tooLarge; }
    // What the note box holds now.
    QString typedText() const;

signals:
    // The person changed the text: it differs from the note file until Close writes it.
    void noteTyped();

protected:
    void closeEvent(QCloseEvent* event) override;

private:
    void loadNote();
    void placeCaret();
    void saveAndClose();
    bool writeNote();

    NoteStore& m_notes;
    WrappingTextBox* m_note;
    int m_slot = -1;
    bool m_placed = false;
    bool m_tooLarge = false;
    bool m_loading = false;
};
