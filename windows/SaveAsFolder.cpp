// SPDX-License-Identifier: GPL-3.0-or-later
// SPDX-FileCopyrightText: 2026 The Tallywick developers

#include "SaveAsFolder.h"

#include <QDir>
#include <QFileInfo>
#include <QStandardPaths>

SaveAsFolder SaveAsFolder::programFolder(const QString& programDir)
{
    SaveAsFolder folder;
    folder.m_programDir = programDir;
    return folder;
}

SaveAsFolder SaveAsFolder::lastUsed(const SettingsStore& settings)
{
    SaveAsFolder folder;
    folder.m_settings = settings;
    return folder;
}

QString SaveAsFolder::start() const
{
    if (!m_settings)
        return m_programDir;
    // A folder that has gone since, or a documents folder never made, is passed over.
    const QString last = m_settings->lastCopyFolder();
    if (!last.isEmpty() && QFileInfo(last).isDir())
        return last;
    const QString documents = QStandardPaths::writableLocation(QStandardPaths::DocumentsLocation);
    if (!documents.isEmpty() && QFileInfo(documents).isDir())
        return documents;
    return QDir::homePath();
}

void SaveAsFolder::remember(const QString& folder)
{
    // The copy itself is saved: a settings file that cannot be written only costs the next
    // window its starting folder, which is not worth a message.
    if (m_settings)
        m_settings->saveLastCopyFolder(QDir(folder).absolutePath());
}
