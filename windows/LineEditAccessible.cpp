// SPDX-License-Identifier: GPL-3.0-or-later
// SPDX-FileCopyrightText: 2026 The Tallywick developers

#include "LineEditAccessible.h"

#include <QAbstractSpinBox>
#include <QComboBox>
#include <QFontMetrics>
#include <QLineEdit>

namespace {

// QLineEdit's own margin left of its text, which it does not publish.
constexpr int HorizontalMargin = 2;

} // namespace

LineEditAccessible::LineEditAccessible(QLineEdit* edit)
    : QAccessibleWidget(edit, QAccessible::EditableText)
{
}

bool LineEditAccessible::readsItself(const QLineEdit* edit)
{
    return !qobject_cast<QAbstractSpinBox*>(edit->parent()) &&
           !qobject_cast<QComboBox*>(edit->parent());
}

QLineEdit* LineEditAccessible::edit() const
{
    return static_cast<QLineEdit*>(widget());
}

QString LineEditAccessible::shownText() const
{
    // In the other echo modes this gives what the box displays, so a hidden password is not read
    // out in place of its mask characters.
    return edit()->echoMode() == QLineEdit::Normal ? edit()->text() : edit()->displayText();
}

void* LineEditAccessible::interface_cast(QAccessible::InterfaceType type)
{
    // The caller gets an untyped pointer, so each cast must pick the matching base: with several
    // bases their addresses differ within the object.
    if (type == QAccessible::TextInterface)
        return static_cast<QAccessibleTextInterface*>(this);
    // A read-only box offers no editing interface, in step with the flags that state() reports.
    if (type == QAccessible::EditableTextInterface && !edit()->isReadOnly())
        return static_cast<QAccessibleEditableTextInterface*>(this);
    return QAccessibleWidget::interface_cast(type);
}

QAccessible::State LineEditAccessible::state() const
{
    QAccessible::State state = QAccessibleWidget::state();
    state.editable = !edit()->isReadOnly();
    state.readOnly = edit()->isReadOnly();
    state.selectableText = true;
    state.passwordEdit = edit()->echoMode() != QLineEdit::Normal;
    return state;
}

QString LineEditAccessible::text(QAccessible::Text type) const
{
    if (type == QAccessible::Value)
        return shownText();
    return QAccessibleWidget::text(type);
}

void LineEditAccessible::setText(QAccessible::Text type, const QString& text)
{
    if (type != QAccessible::Value) {
        QAccessibleWidget::setText(type, text);
        return;
    }
    // QLineEdit applies its validator to typing but not to setText, so it is asked here. It may
    // alter the copy it is given, and the altered copy is what gets set. Text that is merely
    // incomplete (Intermediate) is refused like invalid text, and the box keeps its old content.
    QString checked = text;
    int position = 0;
    if (const QValidator* validator = edit()->validator();
        validator && validator->validate(checked, position) != QValidator::Acceptable)
        return;
    edit()->setText(checked);
}

void LineEditAccessible::selection(int selectionIndex, int* startOffset, int* endOffset) const
{
    *startOffset = *endOffset = 0;
    if (selectionIndex != 0 || !edit()->hasSelectedText())
        return;
    *startOffset = edit()->selectionStart();
    *endOffset = edit()->selectionEnd();
}

int LineEditAccessible::selectionCount() const
{
    return edit()->hasSelectedText() ? 1 : 0;
}

void LineEditAccessible::addSelection(int startOffset, int endOffset)
{
    // A line edit has at most one selection, so adding one replaces the one there was.
    setSelection(0, startOffset, endOffset);
}

void LineEditAccessible::removeSelection(int selectionIndex)
{
    if (selectionIndex == 0)
        edit()->deselect();
}

void LineEditAccessible::setSelection(int selectionIndex, int startOffset, int endOffset)
{
    // Qt's accessibility passes a start and an end, QLineEdit takes a start and a length: 2 to 5
    // becomes start 2, length 3.
    if (selectionIndex == 0)
        edit()->setSelection(startOffset, endOffset - startOffset);
}

int LineEditAccessible::cursorPosition() const
{
    return edit()->cursorPosition();
}

void LineEditAccessible::setCursorPosition(int position)
{
    edit()->setCursorPosition(position);
}

QString LineEditAccessible::text(int startOffset, int endOffset) const
{
    if (startOffset > endOffset)
        return QString();
    // The end offset is exclusive: 1 to 3 of "1234" gives "23". An end beyond the text is cut to
    // what is there.
    return shownText().mid(startOffset, endOffset - startOffset);
}

int LineEditAccessible::characterCount() const
{
    return int(shownText().size());
}

// Where the box shows its text from its start: the time boxes are wide enough never to
// scroll.
QRect LineEditAccessible::characterRect(int offset) const
{
    const QString shown = shownText();
    // The offset just after the last character is a valid cursor position but has no character, so
    // it gets an empty rectangle too.
    if (offset < 0 || offset >= shown.size())
        return QRect();
    const QFontMetrics metrics(edit()->font());
    const QRect contents = edit()->contentsRect().marginsRemoved(edit()->textMargins());
    // The left edge is the width of all the text before the character; for offset 2 of "1234" that
    // is the width of "12". The line is centred vertically: in contents 20 high, a font 14 high
    // starts 3 down.
    const QRect character(contents.left() + HorizontalMargin +
                              metrics.horizontalAdvance(shown.left(offset)),
                          contents.top() + (contents.height() - metrics.height()) / 2,
                          metrics.horizontalAdvance(shown.at(offset)), metrics.height());
    // Accessibility clients expect screen coordinates, not the box's own.
    return character.translated(edit()->mapToGlobal(QPoint(0, 0)));
}

int LineEditAccessible::offsetAtPoint(const QPoint& point) const
{
    return edit()->cursorPositionAt(edit()->mapFromGlobal(point));
}

void LineEditAccessible::scrollToSubstring(int startIndex, int endIndex)
{
    // Moving the cursor scrolls the box to it. The start comes last, so it is the end left in view
    // when both do not fit, and the cursor stays there.
    edit()->setCursorPosition(endIndex);
    edit()->setCursorPosition(startIndex);
}

QString LineEditAccessible::attributes(int offset, int* startOffset, int* endOffset) const
{
    const int count = characterCount();
    // An offset equal to the count is accepted, as the cursor may stand after the last character.
    // For "36", offsets 0, 1 and 2 all report the run 0 to 2.
    if (offset < 0 || offset > count) {
        *startOffset = *endOffset = -1;
        return QString();
    }
    *startOffset = 0;
    *endOffset = count;
    return QString();
}

void LineEditAccessible::deleteText(int startOffset, int endOffset)
{
    replaceText(startOffset, endOffset, QString());
}

void LineEditAccessible::insertText(int offset, const QString& text)
{
    replaceText(offset, offset, text);
}

void LineEditAccessible::replaceText(int startOffset, int endOffset, const QString& text)
{
    // The edit works on the real text, not on shownText(), so mask characters are never written
    // back as content.
    QString changed = edit()->text();
    if (startOffset < 0 || startOffset > endOffset || endOffset > changed.size())
        return;
    changed.replace(startOffset, endOffset - startOffset, text);
    // Going through setText lets the validator judge the whole result, for deletions and
    // insertions as well. Replacing 1 to 3 of "1234" with "9" submits "194"; if that is refused,
    // nothing changes.
    setText(QAccessible::Value, changed);
}
