// SPDX-License-Identifier: GPL-3.0-or-later
// SPDX-FileCopyrightText: 2026 The Tallywick developers

#include "SettingsStore.h"

#include "AtomicFile.h"
#include "ProgramNames.h"
#include "SerialisedValueFinder.h"

#include <QDateTime>
#include <QFile>
#include <QFileInfo>
#include <QSettings>
#include <QThread>

#include <algorithm>
#include <memory>

#include <unistd.h>

namespace {

const QString AutoResetKey = QStringLiteral("Settings/AutoReset");
const QString AskFirstKey = QStringLiteral("Settings/AskFirst");
const QString IdleMinutesKey = QStringLiteral("Settings/IdleMinutes");
const QString LastCopyFolderKey = QStringLiteral("SaveAs/LastFolder");

// QSettings reads its files as soon as it is made, so a FIFO or a device in their place
// would hang it or fill the memory before anything could be checked. The file of the
// default store is therefore found first, through the organisation's own store, and looked
// at before QSettings opens it.
QString defaultSettingsFile()
{
    const QSettings organisation(QSettings::NativeFormat, QSettings::UserScope,
                                 ProgramNames::programName());
    return QFileInfo(organisation.fileName()).absolutePath() + u'/' + ProgramNames::programName() +
           u'/' + ProgramNames::programName() + QStringLiteral(".conf");
}

std::optional<bool> readOption(const QSettings& settings, const QString& key)
{
    bool ok = false;
    const int value = settings.value(key, QStringLiteral("0")).toString().trimmed().toInt(&ok);
    if (!ok || (value != 0 && value != 1))
        return std::nullopt;
    return value == 1;
}

int readMinutes(const QSettings& settings)
{
    bool ok = false;
    const int value =
        settings.value(IdleMinutesKey, QStringLiteral("0")).toString().trimmed().toInt(&ok);
    return ok && value >= 0 && value <= SettingsStore::MaxIdleMinutes ? value : 0;
}

// QSettings turns a value written as "@Variant(...)" back into the object it names, and a
// hostile one makes it allocate without bound. This program writes only small whole numbers
// and a folder: a file that holds such a value, however it is spelled, is not handed to
// QSettings at all.
bool holdsSerialisedVariant(int fd)
{
    SerialisedValueFinder finder;
    char chunk[64 * 1024];
    for (;;) {
        const ssize_t n = ::read(fd, chunk, sizeof chunk);
        if (n <= 0)
            return n < 0;
        finder.feed(QByteArrayView(chunk, n));
        if (finder.found())
            return true;
    }
}

// Whether the settings file may be given to QSettings: it is not there yet, or it is a
// regular file that holds no serialised value.
bool isSafeToOpen(const QString& file, QString* reason)
{
    if (!QFileInfo::exists(file) && !QFileInfo(file).isSymLink())
        return true;
    const int fd = AtomicFile::openRegularFile(file, reason);
    if (fd < 0)
        return false;
    const bool foreign = holdsSerialisedVariant(fd);
    ::close(fd);
    if (foreign)
        *reason = QStringLiteral("It holds values this program does not write.");
    return !foreign;
}

// QSettings holds "<file>.lock" while it writes. A run killed between making that lock and
// writing its owner into it leaves it empty, and QLockFile takes an empty lock for a live one
// for 30 seconds: the next save, and the start that makes it, would hang that long. No writer
// holds an empty lock for a second.
void removeEmptyLeftLock(const QString& file)
{
    const QString lock = file + QStringLiteral(".lock");
    for (int attempt = 0; attempt < 2; ++attempt) {
        const QFileInfo info(lock);
        if (!info.exists() || info.size() != 0)
            return;
        const qint64 age = info.lastModified().msecsTo(QDateTime::currentDateTime());
        if (age >= 1000) {
            QFile::remove(lock);
            return;
        }
        QThread::msleep(ulong(1000 - qMax<qint64>(age, 0)));
    }
}

} // namespace

SettingsStore::SettingsStore(const QString& settingsFile) : m_settingsFile(settingsFile) {}

QString SettingsStore::fileName() const
{
    return m_settingsFile.isEmpty() ? defaultSettingsFile() : m_settingsFile;
}

bool SettingsStore::checkReplaceable(const QString& file)
{
    m_errorString.clear();
    QString refusal;
    if (!AtomicFile::mayReplace(file, &refusal) || !isSafeToOpen(file, &refusal)) {
        m_errorString = QStringLiteral("%1: %2").arg(file, refusal);
        return false;
    }
    removeEmptyLeftLock(file);
    return true;
}

bool SettingsStore::save(bool autoReset, bool askFirst, std::optional<int> idleMinutes)
{
    const QString file = fileName();
    if (!checkReplaceable(file))
        return false;
    QSettings settings(file, QSettings::IniFormat);
    // A value the file holds already is not set again: options that did not change are not
    // written, and a save of the timers waits for no flush of theirs.
    const auto keep = [&settings](const QString& key, int value) {
        const QString text = QString::number(value);
        if (settings.value(key).toString() != text)
            settings.setValue(key, text);
    };
    keep(AutoResetKey, autoReset ? 1 : 0);
    keep(AskFirstKey, askFirst ? 1 : 0);
    if (idleMinutes)
        keep(IdleMinutesKey, std::clamp(*idleMinutes, 0, MaxIdleMinutes));
    return checkWritten(settings);
}

bool SettingsStore::checkWritten(QSettings& settings)
{
    settings.sync();
    // A FormatError only says the old file had lines it could not read; the values were
    // still written.
    if (settings.status() == QSettings::AccessError) {
        m_errorString =
            QStringLiteral("%1 could not be written: its folder cannot be made or written, "
                           "or the disk is full.")
                .arg(settings.fileName());
        return false;
    }
    return true;
}

SettingsStore::Options SettingsStore::load() const
{
    const QString file = fileName();
    QString reason;
    if (!isSafeToOpen(file, &reason))
        return {};
    const QSettings settings(file, QSettings::IniFormat);
    Options options;
    options.autoReset = readOption(settings, AutoResetKey);
    if (options.autoReset)
        options.askFirst = readOption(settings, AskFirstKey);
    // Auto Reset already erases the note; asking first as well cannot be meant.
    if (options.autoReset.value_or(false) && options.askFirst.value_or(false))
        options.askFirst = false;
    options.idleMinutes = readMinutes(settings);
    return options;
}

QString SettingsStore::errorString() const
{
    return m_errorString;
}

QString SettingsStore::lastCopyFolder() const
{
    const QString file = fileName();
    QString reason;
    if (!isSafeToOpen(file, &reason))
        return {};
    return QSettings(file, QSettings::IniFormat).value(LastCopyFolderKey).toString();
}

bool SettingsStore::saveLastCopyFolder(const QString& folder)
{
    const QString file = fileName();
    if (!checkReplaceable(file))
        return false;
    QSettings settings(file, QSettings::IniFormat);
    settings.setValue(LastCopyFolderKey, folder);
    return checkWritten(settings);
}
