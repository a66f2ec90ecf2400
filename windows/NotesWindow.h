#pragma once

#include <QWidget>

class NoteStore;
class QLabel;
class QPlainTextEdit;

// The Notes window: shows and edits the note of one slot; only its Close button saves.
class NotesWindow : public QWidget
{
    Q_OBJECT

public:
    NotesWindow(NoteStore& notes, QWidget* owner);

    // The window's slot as text; a change loads that slot's note.
    void setSlotText(const QString& slot);
    // Shows the window without blocking its owner, centred on it the first time.
    void showCentred();

private:
    void loadNote();
    void saveAndClose();

    NoteStore& m_notes;
    QPlainTextEdit* m_note;
    QLabel* m_slot;
    bool m_placed = false;
};
