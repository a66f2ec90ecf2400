// SPDX-License-Identifier: GPL-3.0-or-later
// SPDX-FileCopyrightText: 2026 The Tallywick developers

#pragma once

// A settings store of the test's own: a settings file in a temporary directory, never the
// user's.

#include "storage/SettingsStore.h"

#include <QSettings>
#include <QString>
#include <QTemporaryDir>
#include <QVariant>

class IsolatedSettings
{
public:
    IsolatedSettings() : m_store(path()) {}

    bool isValid() const { return m_dir.isValid(); }
    QString path() const { return m_dir.filePath(QStringLiteral("settings.conf")); }
    SettingsStore& store() { return m_store; }

    // Stores the two options as the given texts, as an earlier run may have left them.
    void write(const QString& autoReset, const QString& askFirst) const
    {
        QSettings settings(path(), QSettings::IniFormat);
        settings.setValue(QStringLiteral("Settings/AutoReset"), autoReset);
        settings.setValue(QStringLiteral("Settings/AskFirst"), askFirst);
        settings.sync();
    }

    // What the store holds for "AutoReset" or "AskFirst".
    QVariant value(const QString& key) const
    {
        return QSettings(path(), QSettings::IniFormat).value(QStringLiteral("Settings/") + key);
    }

private:
    QTemporaryDir m_dir;
    SettingsStore m_store;
};
