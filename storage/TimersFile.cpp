// SPDX-License-Identifier: GPL-3.0-or-later
// SPDX-FileCopyrightText: 2026 The Tallywick developers

#include "TimersFile.h"

#include "AtomicFile.h"
#include "LineReader.h"
#include "ProgramNames.h"
#include "board/LocaleTexts.h"
#include "board/TimerBoard.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>

namespace {

const QString Separator = QStringLiteral("||");
const QString EmptyLine = QStringLiteral("||0||0||0||0||0||0||0");
const QString LineEnd = QStringLiteral("\r\n");
const QString LineBreakRun = QString(21, u' ');
constexpr int FieldCount = 8;

// A field may hold anything the user typed. Line breaks become the 21-space run so a
// field never spans lines. A pipe that could join the separator ("||" inside, or one at
// either edge) would shift the fields after it, so in such a field every "|" is written
// as a broken bar, which reads the same.
QString fieldText(const QString& text)
{
    QString field = text;
    field.replace(LineEnd, LineBreakRun);
    field.replace(u'\n', LineBreakRun);
    field.replace(u'\r', LineBreakRun);
    if (field.contains(Separator) || field.startsWith(u'|') || field.endsWith(u'|'))
        field.replace(u'|', u'\u00A6');
    return field;
}

} // namespace

TimersFile::TimersFile(const QString& directory)
    : m_path(QDir(directory).filePath(ProgramNames::timersFileName()))
{
}

QString TimersFile::path() const
{
    return m_path;
}

QString TimersFile::errorString() const
{
    return m_errorString;
}

bool TimersFile::save(const TimerBoard& board)
{
    if (m_backupPending && !keepBackup())
        return false;

    QString text;
    for (int i = 0; i < TimerBoard::SlotCount; ++i) {
        const TimerSlot& s = board.slot(i);
        if (s.title.isEmpty()) {
            text += EmptyLine + LineEnd;
            continue;
        }
        const QString stopField = s.isRunning() ? timeOfDayText(board.now()) : s.stopTime;
        const QStringList fields = {s.title, s.hours,     s.minutes, s.seconds, QStringLiteral("0"),
                                    s.date,  s.startTime, stopField};
        QStringList written;
        for (const QString& field : fields)
            written << fieldText(field);
        text += written.join(Separator) + LineEnd;
    }
    return AtomicFile::write(m_path, text, &m_errorString);
}

bool TimersFile::load(TimerBoard& board)
{
    LineReader reader(m_path);
    if (!reader.isOpen()) {
        m_errorString =
            reader.isMissing()
                ? QString()
                : QStringLiteral("%1 cannot be read: %2").arg(m_path, reader.errorString());
        return false;
    }

    // Only the lines that are loaded are held: a line that stops the loading is looked at
    // as it streams past, and nothing after it is read.
    int separators = 0;
    bool startsWithSeparator = false;
    qint64 seen = 0;
    bool pendingPipe = false;
    const auto shape = [&](QByteArrayView piece) {
        // Past the bound only the length counts: the line will not be loaded.
        if (seen > LineReader::LargestShownText) {
            seen += piece.size();
            return;
        }
        for (const char c : piece) {
            if (c == '|' && pendingPipe) {
                ++separators;
                startsWithSeparator = startsWithSeparator || seen == 1;
            }
            pendingPipe = c == '|' && !pendingPipe;
            ++seen;
        }
    };

    int i = 0;
    bool completed = true;
    for (;; ++i) {
        if (i == TimerBoard::SlotCount) {
            completed = reader.atEnd();
            break;
        }
        separators = 0;
        startsWithSeparator = false;
        seen = 0;
        pendingPipe = false;
        if (!reader.nextLine(shape))
            break;
        if (seen == 0) {
            completed = false;
            break;
        }
        // A line too long for the window stops the loading as a malformed one does: it
        // stays whole in the file, and in the backup the next save keeps.
        if (seen > LineReader::LargestShownText) {
            completed = false;
            break;
        }
        if (startsWithSeparator) {
            board.markReusable(i);
        } else if (separators < FieldCount - 1) {
            completed = false;
            break;
        } else {
            const QStringList fields = reader.lineText().split(Separator);
            TimerSlot loaded;
            loaded.title = fields.at(0);
            loaded.hours = fields.at(1);
            loaded.minutes = fields.at(2);
            loaded.seconds = fields.at(3);
            loaded.date = fields.at(5);
            loaded.startTime = fields.at(6);
            loaded.stopTime = fields.at(7);
            board.loadSlot(i, loaded);
        }
    }
    if (reader.hasError()) {
        completed = false;
        m_errorString = QStringLiteral("%1 cannot be read: %2").arg(m_path, reader.errorString());
    }
    m_backupPending = !completed;
    return completed;
}

bool TimersFile::copyTo(const QString& destination) const
{
    // Written whole or not at all, so a failed copy never leaves a half file behind.
    QString error;
    return AtomicFile::copy(m_path, destination, AtomicFile::Existing::Replace, &error);
}

QString TimersFile::pendingBackupPath() const
{
    if (!m_backupPending)
        return {};
    const QString stem = m_path.chopped(4) + QStringLiteral(".backup");
    QString candidate = stem + QStringLiteral(".txt");
    for (int n = 2; QFile::exists(candidate); ++n)
        candidate = stem + QStringLiteral("-%1.txt").arg(n);
    return candidate;
}

bool TimersFile::keepBackup()
{
    const QString backup = pendingBackupPath();
    QString reason;
    // Kept under a new name only, so an earlier backup stays.
    if (QFileInfo::exists(m_path) &&
        !AtomicFile::copy(m_path, backup, AtomicFile::Existing::Keep, &reason)) {
        m_errorString = QStringLiteral("Could not keep a backup of the partly read file as %1: %2")
                            .arg(backup, reason);
        return false;
    }
    m_backupPending = false;
    return true;
}
