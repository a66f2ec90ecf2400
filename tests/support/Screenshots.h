// SPDX-License-Identifier: GPL-3.0-or-later
// SPDX-FileCopyrightText: 2026 The Tallywick developers

#pragma once

// Pictures of what a test looked at, for a person to look at too: saved as PNG when
// TALLYWICK_SCREENSHOTS names a directory, and not at all otherwise.

#include <QDir>
#include <QPixmap>
#include <QString>
#include <QTest>

namespace Screenshots {

inline void save(const QPixmap& picture, const QString& name)
{
    const QString dir = qEnvironmentVariable("TALLYWICK_SCREENSHOTS");
    if (dir.isEmpty())
        return;
    QDir().mkpath(dir);
    QString file = name;
    for (QChar& c : file) {
        if (!c.isLetterOrNumber())
            c = u'-';
    }
    picture.save(QDir(dir).filePath(file + QStringLiteral(".png")));
}

// The name of the running test function and data row, for the picture's file.
inline QString currentName()
{
    QString name = QString::fromLatin1(QTest::currentTestFunction());
    if (const char* row = QTest::currentDataTag())
        name += u'-' + QString::fromUtf8(row);
    return name;
}

} // namespace Screenshots
