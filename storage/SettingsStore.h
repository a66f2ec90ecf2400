#pragma once

#include <QString>

#include <optional>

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

    // Writes "AutoReset", then "AskFirst". Returns whether both reached the store.
    bool save(bool autoReset, bool askFirst);

    // Reads "AutoReset", then "AskFirst". A missing key reads as 0; a value that is not
    // 0 or 1 stops the loading at that key.
    Options load() const;

private:
    QString m_settingsFile;
};
