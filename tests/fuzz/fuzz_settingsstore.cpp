// SPDX-License-Identifier: GPL-3.0-or-later
// SPDX-FileCopyrightText: 2026 The Tallywick developers

// Any bytes as the settings file: loading must neither crash nor read a value other than
// 0 or 1 nor both as set, and after a save both options read back as saved (both set as
// Auto Reset alone) and the save says it worked.

#include "FuzzFiles.h"
#include "storage/SerialisedValueFinder.h"
#include "storage/SettingsStore.h"

#include <QDateTime>
#include <QFile>

using FuzzFiles::check;

namespace {

// QSettings keeps every file it has read in a process-wide cache and trusts it while the
// file's size and modification time look unchanged, and real time stamps are coarse. Each
// file gets a time of its own, so every load reads what is on disk.
void stamp(const QString& path)
{
    static qint64 serial = 0;
    QFile file(path);
    check(file.open(QIODevice::ReadWrite) &&
              file.setFileTime(QDateTime::fromSecsSinceEpoch(1000000000 + ++serial, Qt::UTC),
                               QFileDevice::FileModificationTime),
          "could not set the time of a settings file");
}

void checkOptions(const SettingsStore::Options& options)
{
    check(options.autoReset || !options.askFirst, "AskFirst was read after AutoReset stopped");
    check(options.autoReset != 1 || options.askFirst != 1, "both options read as set");
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    const QString directory = FuzzFiles::directory(QStringLiteral("settings"));
    FuzzFiles::clear(directory);
    const QString path = directory + QStringLiteral("/settings.conf");
    FuzzFiles::write(path, FuzzFiles::bytes(data, size));
    stamp(path);

    SettingsStore store(path);
    checkOptions(store.load());

    // The values to save come from the input, so all four pairs are tried. The scratch
    // directory is writable, so both values reach the file, however broken it was before.
    const int autoReset = size > 0 ? data[0] & 1 : 0;
    const int askFirst = size > 0 ? (data[0] >> 1) & 1 : 1;
    const bool saved = store.save(autoReset, askFirst);
    // A serialised value, however spelled, is never handed to QSettings: nothing is read,
    // nothing replaced. One that the finder misses fails the reading back below.
    const QByteArray input = FuzzFiles::bytes(data, size);
    if (SerialisedValueFinder::holdsOne(input)) {
        check(!saved, "a file holding a serialised value was replaced");
        check(FuzzFiles::read(path) == input, "a file holding a serialised value was changed");
        return 0;
    }
    // Read back through another file, so the values come from the disk, not from the cache.
    const QString copy = directory + QStringLiteral("/copy.conf");
    check(QFile::copy(path, copy), "could not copy the saved settings");
    stamp(copy);
    const SettingsStore::Options options = SettingsStore(copy).load();
    checkOptions(options);
    check(options.autoReset == autoReset, "AutoReset did not read back as saved");
    // Both set read back as Auto Reset alone.
    check(options.askFirst == (autoReset == 1 ? 0 : askFirst),
          "AskFirst did not read back as saved");
    check(saved, "save reported a failure, yet both values reached the file");
    return 0;
}
