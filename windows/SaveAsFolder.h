// SPDX-License-Identifier: GPL-3.0-or-later
// SPDX-FileCopyrightText: 2026 The Tallywick developers

#pragma once

#include "storage/SettingsStore.h"

#include <QString>

#include <optional>

// The folder the Save-As window opens in. A portable copy opens in its program's folder,
// where its files are. An installed copy keeps its files in a hidden data directory where
// nobody would look for a copy, so it opens where the last copy was saved, remembered in
// the settings, else in the user's documents folder.
class SaveAsFolder
{
public:
    static SaveAsFolder programFolder(const QString& programDir);
    static SaveAsFolder lastUsed(const SettingsStore& settings);

    QString start() const;
    // A copy was saved in folder: the next window of an installed copy opens there.
    void remember(const QString& folder);

private:
    QString m_programDir;
    std::optional<SettingsStore> m_settings;
};
