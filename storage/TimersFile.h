// SPDX-License-Identifier: GPL-3.0-or-later
// SPDX-FileCopyrightText: 2026 The Tallywick developers

#pragma once

#include <QString>

class TimerBoard;

// The timers file "Tallywick.txt": ten lines, one per slot, of eight "||"-separated fields.
class TimersFile
{
public:
    explicit TimersFile(const QString& directory);

    QString path() const;

    // Rewrites the whole file from the board. Returns false, with errorString() set and
    // the previous file left as it was, when writing fails.
    bool save(const TimerBoard& board);

    // Fills the board at start-up. Returns true only when the whole file was read; lines
    // before a stop stay applied, and nothing after the stop is read. A malformed line
    // stops it, and so does one longer than LineReader::LargestShownText. A file that stopped
    // early is kept as a backup (a streamed copy) by the next save, so the lines after the
    // stop are not lost. A file that is there but cannot be read, or is not a regular
    // file, loads nothing and sets errorString(); a missing one leaves it empty.
    bool load(TimerBoard& board);

    // Copies the file as last saved to destination, replacing a file there unless that
    // file is read-only or not a regular file. Fails when the timers file was never written.
    bool copyTo(const QString& destination) const;

    // The next save first keeps the file as it is now as a backup, as after a partly read
    // file: for a board that replaces the file's content with one from elsewhere.
    void keepBackupAtNextSave() { m_backupPending = true; }

    QString errorString() const;
    // Where the next save will first keep the partly loaded original; empty when none.
    QString pendingBackupPath() const;

private:
    bool keepBackup();

    QString m_path;
    QString m_errorString;
    bool m_backupPending = false;
};
