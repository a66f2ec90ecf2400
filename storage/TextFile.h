#pragma once

#include <QString>
#include <QStringList>

#include <optional>

// Reading and writing of the program's small text files.
namespace TextFile {

// The file's lines, without their CR LF or LF ends; nothing when it cannot be opened.
// Text that is not valid UTF-8 is taken as Windows-1252, as older files were written.
std::optional<QStringList> readLines(const QString& path);

// Replaces the file with the UTF-8 bytes of text, or leaves the old file whole and
// returns false with the reason in errorString. Data and directory are flushed to disk.
bool write(const QString& path, const QString& text, QString* errorString);

// The same for bytes as they are.
bool writeBytes(const QString& path, const QByteArray& bytes, QString* errorString);

} // namespace TextFile
