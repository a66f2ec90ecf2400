// SPDX-License-Identifier: GPL-3.0-or-later
// SPDX-FileCopyrightText: 2026 The Tallywick developers

#include "Translations.h"

#include <QCoreApplication>
#include <QLibraryInfo>
#include <QLocale>

namespace {

// The program's .qm files are built into the windows library under this resource path.
const QString ProgramTranslations = QStringLiteral(":/translations");

} // namespace

Translations::Translations(const QStringList& uiLanguages)
{
    // The sources say "%n minute(s)": English too takes its singular and plural from a
    // translation, installed first so that another language's comes before it.
    if (m_english.load(QStringLiteral("tallywick_en"), ProgramTranslations))
        QCoreApplication::installTranslator(&m_english);
    for (const QString& name : uiLanguages) {
        const QLocale locale(name);
        const bool unknown = locale.language() == QLocale::C && name != QLatin1String("C") &&
                             name != QLatin1String("POSIX");
        if (unknown)
            continue;
        if (locale.language() == QLocale::English || locale.language() == QLocale::C)
            return;
        if (!m_program.load(locale, QStringLiteral("tallywick"), QStringLiteral("_"),
                            ProgramTranslations))
            continue;
        QCoreApplication::installTranslator(&m_program);
        m_language = m_program.language();
        m_hasQtTexts = m_qt.load(locale, QStringLiteral("qtbase"), QStringLiteral("_"),
                                 QLibraryInfo::path(QLibraryInfo::TranslationsPath)) &&
                       QCoreApplication::installTranslator(&m_qt);
        return;
    }
}

Translations::~Translations()
{
    QCoreApplication::removeTranslator(&m_qt);
    QCoreApplication::removeTranslator(&m_program);
    QCoreApplication::removeTranslator(&m_english);
}

QStringList Translations::systemLanguages()
{
    return QLocale::system().uiLanguages();
}
