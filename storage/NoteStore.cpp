// SPDX-License-Identifier: GPL-3.0-or-later
// SPDX-FileCopyrightText: 2026 The Tallywick developers

#include "NoteStore.h"

#include "AtomicFile.h"
#include "LineReader.h"
#include "ProgramNames.h"

#include <QDir>
#include <QRegularExpression>

namespace {

const QString LineEnd = QStringLiteral("\r\n");

} // namespace

NoteStore::NoteStore(const QString& directory) : m_directory(directory) {}

QString NoteStore::path(int slot) const
{
    return QDir(m_directory).filePath(ProgramNames::noteFileName(slot));
}

std::optional<QString> NoteStore::read(int slot, bool* tooLarge) const
{
    if (tooLarge)
        *tooLarge = false;
    LineReader reader(path(slot));
    QString text;
    qint64 bytes = 0;
    const auto count = [&bytes](QByteArrayView piece) { bytes += piece.size(); };
    // Counted as the lines stream past, so a huge note is never held, whatever its lines.
    while (reader.nextLine(count)) {
        ++bytes; // its line end, which the text box shows as a line too
        if (bytes > LineReader::LargestShownText) {
            if (tooLarge)
                *tooLarge = true;
            return std::nullopt;
        }
        text += reader.lineText() + u'\n';
    }
    if (!reader.isOpen() || reader.hasError())
        return std::nullopt;
    return text;
}

bool NoteStore::write(int slot, const QString& text)
{
    // In memory lines end with LF; the note file keeps CR LF throughout.
    static const QRegularExpression anyLineEnd(QStringLiteral("\r\n|\r|\n"));
    QString content = text;
    content.replace(anyLineEnd, LineEnd);
    if (!content.endsWith(LineEnd))
        content += LineEnd;
    return AtomicFile::write(path(slot), content, &m_errorString);
}

void NoteStore::eraseNote(int slot)
{
    write(slot, emptyNote());
}

QString NoteStore::errorString() const
{
    return m_errorString;
}
