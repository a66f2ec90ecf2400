// SPDX-License-Identifier: GPL-3.0-or-later
// SPDX-FileCopyrightText: 2026 The Tallywick developers

#pragma once

#include <QByteArray>
#include <QByteArrayView>
#include <QString>

#include <functional>

// Reads a text file one line at a time, holding one buffer of it, never the whole file.
// CR LF, LF and a lone CR (old Mac files) each end a line; a final line end closes the
// last line and opens no other. A leading UTF-8 byte order mark is not part of the text.
// Only a regular file is read (a link to one is followed).
class LineReader
{
public:
    // The most text of one line, or of one note, that goes into a text box, in bytes of the
    // file. Qt 6.4's text layout of one unbroken block is right up to 2^26 characters (64 MB
    // took 26 s and 5.9 GB) and breaks beyond (96, 128 and 200 MB were laid out in a
    // fraction of that memory, so wrongly; 160 MB crashed); it is slow long before (8 MB
    // took 4 s). A few megabytes still show in about a second.
    static constexpr qint64 LargestShownText = 4 * 1024 * 1024;

    explicit LineReader(const QString& path);
    ~LineReader();
    LineReader(const LineReader&) = delete;
    LineReader& operator=(const LineReader&) = delete;

    // False when the file is missing, cannot be opened or is not a regular file.
    bool isOpen() const;
    // Whether nothing is there at all, as opposed to something that cannot be read.
    bool isMissing() const;
    // Why the file could not be opened or read on.
    QString errorString() const;
    // Reading stopped at an error before the end of the file.
    bool hasError() const;

    // True when no line is left (or reading failed). Reads at most one buffer ahead.
    bool atEnd();
    // Moves over the next line, giving its bytes to visit piece by piece; returns false at
    // the end of the file or on an error.
    bool nextLine(const std::function<void(QByteArrayView)>& visit = {});
    // The line nextLine moved over, without its line end, read again from the file.
    // UTF-8, as this program writes; a byte that is not part of a valid UTF-8 sequence is
    // read as Windows-1252, as older files were written.
    QString lineText();

private:
    bool ensureBuffered();

    int m_fd = -1;
    bool m_missing = false;
    bool m_error = false;
    QString m_errorString;
    QByteArray m_buffer;
    qsizetype m_position = 0;
    qint64 m_bufferOffset = 0;
    qint64 m_lineStart = 0;
    qint64 m_lineLength = 0;
};
