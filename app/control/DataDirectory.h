// SPDX-License-Identifier: GPL-3.0-or-later
// SPDX-FileCopyrightText: 2026 The Tallywick developers

#pragma once

#include <QString>

// Where the timers file, the note files, the backups, the lock and the control socket live.
// A portable copy (a build tree, an unpacked folder) keeps them beside the executable; an
// installed one, in the user's data directory; --data-dir names one for either.
class DataDirectory
{
public:
    // Decides the directory without creating anything and without an application object.
    // explicitDir is the --data-dir value, or empty. An installed copy with no place for
    // the user's data has an empty path, which prepare() refuses.
    static DataDirectory resolve(const QString& explicitDir, const QString& executablePath);
    // The executable of this process, found without an application object.
    static QString currentExecutable();
    // An installed layout: the executable sits in a "bin" directory beside a
    // share/applications holding the program's desktop entry.
    static bool isInstalledLayout(const QString& executablePath);

    QString path() const { return m_path; }
    QString filePath(const QString& name) const;

    // Creates the directory where missing and checks that files can be made in it and that
    // it can be listed; when that fails, returns the reason, naming the directory.
    QString prepare() const;

private:
    explicit DataDirectory(const QString& path) : m_path(path) {}

    QString m_path;
};
