// SPDX-License-Identifier: GPL-3.0-or-later
// SPDX-FileCopyrightText: 2026 The Tallywick developers

#pragma once

// Scratch files and checks shared by the fuzz targets. Each input is written to a real file
// and read through the program's own readers, as the program reads it at start-up.

#include <QByteArray>
#include <QDir>
#include <QFile>
#include <QString>
#include <QTemporaryDir>

#include <cstdint>
#include <cstdio>
#include <cstdlib>

namespace FuzzFiles {

// A broken promise of the code under test ends the run like a crash, so libFuzzer keeps
// the input that showed it.
[[noreturn]] inline void fail(const char* what, const QString& detail = QString())
{
    std::fprintf(stderr, "==fuzz== check failed: %s\n", what);
    if (!detail.isEmpty())
        std::fprintf(stderr, "==fuzz== %s\n", qPrintable(detail));
    std::fflush(stderr);
    std::abort();
}

inline void check(bool condition, const char* what)
{
    if (!condition)
        fail(what);
}

// One directory for the whole run, removed at exit. It lies under the temporary path, which
// fuzz.sh points at memory.
inline QString directory(const QString& name)
{
    static QTemporaryDir root;
    check(root.isValid(), "no scratch directory");
    const QString path = root.filePath(name);
    check(QDir().mkpath(path), "could not make a scratch directory");
    return path;
}

inline QByteArray bytes(const uint8_t* data, size_t size)
{
    return QByteArray(reinterpret_cast<const char*>(data), static_cast<qsizetype>(size));
}

inline QByteArray read(const QString& path)
{
    QFile file(path);
    check(file.open(QIODevice::ReadOnly), "could not open a file the test wrote");
    return file.readAll();
}

inline void write(const QString& path, const QByteArray& content)
{
    QFile file(path);
    check(file.open(QIODevice::WriteOnly | QIODevice::Truncate) &&
              file.write(content) == content.size() && file.flush(),
          "could not write the input file");
}

// Starts every input from an empty directory.
inline void clear(const QString& path)
{
    QDir dir(path);
    const QStringList names =
        dir.entryList(QDir::Files | QDir::Hidden | QDir::System | QDir::NoDotAndDotDot);
    for (const QString& name : names)
        check(dir.remove(name), "could not empty the scratch directory");
}

} // namespace FuzzFiles
