// SPDX-License-Identifier: GPL-3.0-or-later
// SPDX-FileCopyrightText: 2026 The Tallywick developers

#include "WrappingTextBox.h"

#include "storage/LineReader.h"

#include <QApplication>
#include <QMimeData>
#include <QTextCursor>

namespace {

// Three bytes of UTF-8 at most for each UTF-16 unit: a text this long still fits a line of the
// timers file that is read back, with room for the other fields.
constexpr qsizetype LongestText = LineReader::LargestShownText / 4;

bool holdsLongWord(const QString& text)
{
    if (text.size() <= WrappingTextBox::LongestWrappedWord)
        return false;
    qsizetype run = 0;
    for (const QChar c : text) {
        run = c.isSpace() ? 0 : run + 1;
        if (run > WrappingTextBox::LongestWrappedWord)
            return true;
    }
    return false;
}

} // namespace

WrappingTextBox::WrappingTextBox(QWidget* parent) : QPlainTextEdit(parent)
{
    setWordWrapMode(QTextOption::WrapAtWordBoundaryOrAnywhere);
    // Typing can make a word long, and deleting can end one.
    connect(this, &QPlainTextEdit::textChanged, this, &WrappingTextBox::chooseWrapAfterChange);
}

void WrappingTextBox::showText(const QString& text)
{
    wrapAnywhereFor(text);
    setPlainText(text);
}

void WrappingTextBox::insertFromMimeData(const QMimeData* source)
{
    if (source && source->hasText()) {
        // The insertion replaces the selection, and may lengthen the word around it.
        const QTextCursor cursor = textCursor();
        const QString text = toPlainText();
        const QString pasted = source->text();
        // Far longer texts break Qt's text layout, and the files would not read them back.
        if (text.size() - (cursor.selectionEnd() - cursor.selectionStart()) + pasted.size() >
            LongestText) {
            QApplication::beep();
            return;
        }
        wrapAnywhereFor(text.left(cursor.selectionStart()) + pasted +
                        text.mid(cursor.selectionEnd()));
    }
    QPlainTextEdit::insertFromMimeData(source);
}

void WrappingTextBox::wrapAnywhereFor(const QString& text)
{
    if (holdsLongWord(text))
        setWrap(QTextOption::WrapAnywhere);
}

void WrappingTextBox::chooseWrapAfterChange()
{
    setWrap(holdsLongWord(toPlainText()) ? QTextOption::WrapAnywhere
                                         : QTextOption::WrapAtWordBoundaryOrAnywhere);
}

// A change of mode lays the whole text out again: only when it is a change.
void WrappingTextBox::setWrap(QTextOption::WrapMode mode)
{
    if (wordWrapMode() != mode)
        setWordWrapMode(mode);
}
