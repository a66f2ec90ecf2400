#include "NoteStore.h"

#include "ProgramNames.h"
#include "TextFile.h"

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

std::optional<QString> NoteStore::read(int slot) const
{
    const std::optional<QStringList> lines = TextFile::readLines(path(slot));
    if (!lines)
        return std::nullopt;
    QString text;
    for (const QString& line : *lines)
        text += line + LineEnd;
    return text;
}

bool NoteStore::write(int slot, const QString& text)
{
    // Text boxes here end lines with LF; the note file keeps CR LF throughout.
    static const QRegularExpression anyLineEnd(QStringLiteral("\r\n|\r|\n"));
    QString content = text;
    content.replace(anyLineEnd, LineEnd);
    if (!content.endsWith(LineEnd))
        content += LineEnd;
    return TextFile::write(path(slot), content, &m_errorString);
}

void NoteStore::EraseNote(int slot)
{
    write(slot, emptyNote());
}

QString NoteStore::errorString() const
{
    return m_errorString;
}
