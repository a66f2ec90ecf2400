#pragma once

// A program directory and a settings location of the test's own, for a main window that a
// test starts on them.

#include "windows/MainWindow.h"

#include <QDir>
#include <QSettings>
#include <QString>
#include <QTemporaryDir>

#include <memory>

class MainWindowFixture
{
public:
    MainWindowFixture()
    {
        QSettings::setPath(QSettings::NativeFormat, QSettings::UserScope, m_settingsDir.path());
    }

    bool isValid() const { return m_programDir.isValid() && m_settingsDir.isValid(); }
    QString dir() const { return m_programDir.path(); }
    QString timersPath() const { return QDir(dir()).filePath(QStringLiteral("Tallywick.txt")); }
    QString notePath(int slot) const
    {
        return QDir(dir()).filePath(QString::number(slot) + QStringLiteral(".txt"));
    }

    MainWindow& form() { return *m_form; }

private:
    QTemporaryDir m_programDir;
    QTemporaryDir m_settingsDir;

protected:
    // Declared after the directories, so the window goes before they do.
    std::unique_ptr<MainWindow> m_form;
};
