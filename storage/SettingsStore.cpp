#include "SettingsStore.h"

#include "ProgramNames.h"

#include <QSettings>

#include <memory>

namespace {

const QString AutoResetKey = QStringLiteral("Settings/AutoReset");
const QString AskFirstKey = QStringLiteral("Settings/AskFirst");

std::unique_ptr<QSettings> openSettings(const QString& settingsFile)
{
    if (settingsFile.isEmpty())
        return std::make_unique<QSettings>(ProgramNames::programName(),
                                           ProgramNames::programName());
    return std::make_unique<QSettings>(settingsFile, QSettings::IniFormat);
}

std::optional<bool> readOption(const QSettings& settings, const QString& key)
{
    bool ok = false;
    const int value = settings.value(key, QStringLiteral("0")).toString().trimmed().toInt(&ok);
    if (!ok || (value != 0 && value != 1))
        return std::nullopt;
    return value == 1;
}

} // namespace

SettingsStore::SettingsStore(const QString& settingsFile) : m_settingsFile(settingsFile) {}

bool SettingsStore::save(bool autoReset, bool askFirst)
{
    const auto settings = openSettings(m_settingsFile);
    settings->setValue(AutoResetKey, QString::number(autoReset ? 1 : 0));
    settings->setValue(AskFirstKey, QString::number(askFirst ? 1 : 0));
    settings->sync();
    // A FormatError only says the old file had lines it could not read; the values were
    // still written.
    return settings->status() != QSettings::AccessError;
}

SettingsStore::Options SettingsStore::load() const
{
    const auto settings = openSettings(m_settingsFile);
    Options options;
    options.autoReset = readOption(*settings, AutoResetKey);
    if (options.autoReset)
        options.askFirst = readOption(*settings, AskFirstKey);
    return options;
}
