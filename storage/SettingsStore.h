#pragma once

#include <QString>

#include <optional>

class QSettings;

// The two options, kept in the per-user settings under application "Tallywick",
// section "Settings", as the texts "0" and "1".
class SettingsStore
{
public:
    struct Options
    {
        // Absent when loading stopped before that key.
        std::optional<bool> autoReset;
        std::optional<bool> askFirst;
    };

    // The default store of the user; a settings file path for tests and tools.
    SettingsStore() = default;
    explicit SettingsStore(const QString& settingsFile);

    // The settings file this store reads and writes.
    QString fileName() const;

    // Writes "AutoReset", then "AskFirst". Returns whether both reached the store; when
    // not, errorString() says why. A file in the way that is not a regular file (a
    // directory, say) or is read-only is left as it is.
    bool save(bool autoReset, bool askFirst);

    // Reads "AutoReset", then "AskFirst". A missing key reads as 0; a value that is not
    // 0 or 1 stops the loading at that key. When both read 1, Ask To Reset Note reads 0:
    // Auto Reset wins. A settings file that is not a regular file, or cannot be opened,
    // loads nothing.
    Options load() const;

    QString errorString() const;

    // The folder the last Save-As copy went to, under "SaveAs/LastFolder" beside the two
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
