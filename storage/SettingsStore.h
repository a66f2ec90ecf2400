// SPDX-License-Identifier: GPL-3.0-or-later
// SPDX-FileCopyrightText: 2026 The Tallywick developers

#pragma once

#include <QString>

#include <optional>

class QSettings;

// The options, kept in the per-user settings under application "Tallywick", section
// "Settings": Auto Reset and Ask To Reset Note as the texts "0" and "1", and after how many
// minutes away to ask about the time, as "0" (off) or the minutes.
class SettingsStore
{
public:
    struct Options
    {
        // Absent when loading stopped before that key.
        std::optional<bool> autoReset;
        std::optional<bool> askFirst;
        // 0 when off, absent, or not a number of minutes from 1 to MaxIdleMinutes.
        int idleMinutes = 0;
    };

    static constexpr int MaxIdleMinutes = 240;

    // The default store of the user; a settings file path for tests and tools.
    SettingsStore() = default;
    explicit SettingsStore(const QString& settingsFile);

    // The settings file this store reads and writes.
    QString fileName() const;

    // Writes "AutoReset", then "AskFirst", then "IdleMinutes" when given (else the stored
    // value stays). Returns whether they reached the store; when not, errorString() says
    // why. A file in the way that is not a regular file (a directory, say) or is read-only
    // is left as it is.
    bool save(bool autoReset, bool askFirst, std::optional<int> idleMinutes = std::nullopt);

    // Reads "AutoReset", then "AskFirst". A missing key reads as 0; a value that is not
    // 0 or 1 stops the loading at that key. When both read 1, Ask To Reset Note reads 0:
    // Auto Reset wins. "IdleMinutes" is an option of its own, read whatever the other two
    // were. A settings file that is not a regular file, or cannot be opened, loads nothing.
    Options load() const;

    QString errorString() const;

    // The folder the last Save-As copy went to, under "SaveAs/LastFolder" beside the
    // options, which saving it leaves as they are; empty when there is none. Saving it
    // fails as save() does, with errorString() saying why.
    QString lastCopyFolder() const;
    bool saveLastCopyFolder(const QString& folder);

private:
    // Whether the settings file may be replaced; when not, m_errorString says why.
    bool checkReplaceable(const QString& file);
    // Writes what settings holds; when that failed, m_errorString says why.
    bool checkWritten(QSettings& settings);

    QString m_settingsFile;
    QString m_errorString;
};
