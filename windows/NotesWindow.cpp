// SPDX-License-Identifier: GPL-3.0-or-later
// SPDX-FileCopyrightText: 2026 The Tallywick developers

#include "NotesWindow.h"

#include "AppIcons.h"
#include "Controls.h"
#include "FocusRing.h"
#include "WrappingTextBox.h"
#include "storage/NoteStore.h"

#include <QCloseEvent>
#include <QDir>
#include <QFileInfo>
#include <QLocale>
#include <QMessageBox>
#include <QPushButton>
#include <QScopedValueRollback>
#include <QTextCursor>

NotesWindow::NotesWindow(NoteStore& notes, QWidget* owner)
    : QWidget(owner,
              Qt::Tool | Qt::CustomizeWindowHint | Qt::WindowTitleHint | Qt::WindowCloseButtonHint),
      m_notes(notes)
{
    setObjectName(QStringLiteral("notesWindow"));
    setAttribute(Qt::WA_DeleteOnClose);
    setWindowTitle(tr("Timer Notes"));
    setWindowIcon(AppIcons::running());
    setFixedSize(Layout::Notes::window.pixels().size());
    Controls::useDesignFont(this);
    Controls::setWindowRole(this, QAccessible::Dialog);
    new FocusRing(this);

    m_note = Controls::create<WrappingTextBox>(this, Layout::Notes::noteBox);
    m_note->showText(NoteStore::emptyNote());
    m_note->setAccessibleName(tr("Note"));
    m_note->setTabChangesFocus(true);
    placeCaret();
    QPushButton* closeButton = Controls::button(this, Layout::Notes::closeButton, tr("Close"));
    // Escape is the Close button, which saves: leaving by the keyboard loses nothing typed.
    closeButton->setShortcut(Qt::Key_Escape);
    connect(closeButton, &QPushButton::clicked, this, &NotesWindow::saveAndClose);
    connect(m_note, &QPlainTextEdit::textChanged, this, [this] {
        if (!m_loading)
            emit noteTyped();
    });
}

QString NotesWindow::typedText() const
{
    return m_note->toPlainText();
}

void NotesWindow::setSlot(int slot)
{
    if (m_slot == slot)
        return;
    m_slot = slot;
    loadNote();
}

void NotesWindow::setTimerTitle(const QString& title)
{
    const QString timer = Controls::spokenTitle(title);
    const int row = m_slot + 1;
    //: The Notes window for a screen reader: "Timer Notes: Report, row 1".
    setAccessibleName(timer.isEmpty() ? tr("Timer Notes: row %1").arg(row)
                                      : tr("Timer Notes: %1, row %2").arg(timer).arg(row));
    setAccessibleDescription(timer.isEmpty()
                                 ? tr("The note of the timer in row %1").arg(row)
                                 : tr("The note of the timer %1 in row %2").arg(timer).arg(row));
}

void NotesWindow::showCentred()
{
    if (!m_placed) {
        m_placed = true;
        const QWidget* owner = parentWidget();
        move(owner->frameGeometry().center() - rect().center());
    }
    show();
    raise();
    activateWindow();
}

// A slot without a readable note keeps what the window shows. A note too large for a text
// box is not put into one: the window says so and stays read-only, and its file is never
// replaced from here.
void NotesWindow::loadNote()
{
    bool tooLarge = false;
    const std::optional<QString> note = m_notes.read(m_slot, &tooLarge);
    const bool wasTooLarge = m_tooLarge;
    m_tooLarge = tooLarge;
    m_note->setReadOnly(tooLarge);
    const QScopedValueRollback<bool> loading(m_loading, true);
    if (tooLarge) {
        const qint64 size = QFileInfo(m_notes.path(m_slot)).size();
        m_note->showText(
            tr("This note is too large to edit here (%1). It stays as it is in %2.")
                .arg(QLocale().formattedDataSize(size, 0, QLocale::DataSizeTraditionalFormat),
                     QDir::toNativeSeparators(m_notes.path(m_slot))));
        m_note->setFocus();
        return;
    }
    if (note)
        m_note->showText(*note);
    else if (wasTooLarge) // what is on screen is the message, not a note for this slot
        m_note->showText(NoteStore::emptyNote());
    placeCaret();
}

// The caret goes where a screen reader reads the note from: a screen reader reads the line of
// the caret, and after the note's last line end that line is empty. So the placeholder is
// selected up to its own end (typing replaces it), and a real note is continued at the end
// of its last line with text.
void NotesWindow::placeCaret()
{
    const QString text = m_note->toPlainText();
    const bool placeholder = text.trimmed() == NoteStore::emptyNote();
    qsizetype end = text.size();
    while (end > 0 && text.at(end - 1).isSpace())
        --end;
    QTextCursor cursor = m_note->textCursor();
    cursor.setPosition(int(placeholder ? text.indexOf(NoteStore::emptyNote()) : end));
    if (placeholder)
        cursor.setPosition(int(end), QTextCursor::KeepAnchor);
    m_note->setTextCursor(cursor);
    m_note->setFocus();
}

void NotesWindow::saveAndClose()
{
    if (writeNote())
        close();
}

// The close box (Alt+F4 with most window managers) keeps the typed note as Close and Escape
// do. A close that is not the window system's is the program's, at the end of the day, which
// has written the typed note itself.
void NotesWindow::closeEvent(QCloseEvent* event)
{
    if (event->spontaneous() && !writeNote())
        event->ignore();
    else
        event->accept();
}

// A note that could not be written stays on screen, so the text is not lost with it.
bool NotesWindow::writeNote()
{
    if (m_tooLarge)
        return true;
    QString note = m_note->toPlainText();
    if (note.isEmpty())
        note = NoteStore::emptyNote();
    if (!m_notes.write(m_slot, note)) {
        Controls::openMessage(this, QMessageBox::Warning,
                              tr("The note could not be saved to %1.\n\n%2")
                                  .arg(m_notes.path(m_slot), m_notes.errorString()));
        return false;
    }
    return true;
}
