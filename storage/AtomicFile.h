// SPDX-License-Identifier: GPL-3.0-or-later
// SPDX-FileCopyrightText: 2026 The Tallywick developers

#pragma once

#include <QByteArray>
#include <QString>

#include <optional>

#include <sys/types.h>

// The one save path of the program's files, and the safe opening of a file for reading.
namespace AtomicFile {

// Opens path (following links) for reading, only when it is a regular file: a FIFO, a
// device or a directory is refused without blocking. Returns the descriptor, or -1 with
// the reason in errorString and, when nothing is there, *missing set.
int openRegularFile(const QString& path, QString* errorString, bool* missing = nullptr);

// The bytes of path when it is a regular file of this user's of at most largest bytes, as the
// program's own hidden files are: a link is not followed, and a FIFO or a device is neither
// opened (it is looked at first) nor waited on (should it appear in between). Nothing, with
// the reason in errorString and, when nothing is there, *missing set, otherwise.
std::optional<QByteArray> readOwnFile(const QString& path, qint64 largest, QString* errorString,
                                      bool* missing = nullptr);

// Moves whatever has the name path (a link as the link) to the first free name of stem +
// suffix, stem + "-2" + suffix, ... in the same directory, never replacing a file there, and
// puts the move on disk. A regular file of this user's is made private (at most 0600).
// Returns the new path, or an empty one with the reason in errorString.
QString moveAside(const QString& path, const QString& stem, const QString& suffix,
                  QString* errorString);

// Replaces the file with the UTF-8 bytes of text, or leaves the old file whole and
// returns false with the reason in errorString. Data and directory are flushed to disk.
// A link is kept (the file it points to is replaced); the new file keeps the old one's
// permissions, and its owner and group where this process may set them. A target that
// is not a regular file, cannot be read or has no write permission is never replaced.
bool write(const QString& path, const QString& text, QString* errorString);

// The same for bytes as they are.
bool writeBytes(const QString& path, const QByteArray& bytes, QString* errorString);

// Writes bytes as a file the program keeps for itself (a cache), with the permissions mode:
// it is made anew beside and renamed into place, so whatever has the name (a link, a FIFO,
// a device, another user's file) is replaced, never followed, opened or written through.
bool writeOwnFile(const QString& path, const QByteArray& bytes, mode_t mode, QString* errorString);

// Whether the file at path (following links) may be replaced: true when nothing is there;
// false with the reason when it is not a regular file, cannot be read or is read-only.
bool mayReplace(const QString& path, QString* errorString);

enum class Existing
{
    Replace,
    Keep, // fail rather than replace a file at the destination
};

// Streams the regular file source into destination through the same save path.
bool copy(const QString& source, const QString& destination, Existing existing,
          QString* errorString);

} // namespace AtomicFile
