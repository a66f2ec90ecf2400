// SPDX-License-Identifier: GPL-3.0-or-later
// SPDX-FileCopyrightText: 2026 The Tallywick developers

#pragma once

#include <QString>
#include <QStringList>
#include <QTranslator>

// The program's translation and Qt's own (the buttons of a message box) in one language,
// installed for as long as this object lives. The language is the first of the user's
// languages (LANGUAGE, then LC_ALL, LC_MESSAGES, LANG) that Tallywick speaks: English,
// the language of the sources, needs no translation and ends the search; a language
// Tallywick has no translation for is passed over, so the windows and Qt's buttons
// always speak the same one.
class Translations
{
public:
    explicit Translations(const QStringList& uiLanguages = systemLanguages());
    ~Translations();
    Translations(const Translations&) = delete;
    Translations& operator=(const Translations&) = delete;

    static QStringList systemLanguages();

    // The language the windows speak: "en", or the translation's own ("de_DE").
    QString language() const { return m_language; }
    // Whether Qt's own texts were found in that language too (they need Debian's
    // qt6-translations-l10n); English always has them.
    bool hasQtTexts() const { return m_hasQtTexts; }

private:
    QTranslator m_english;
    QTranslator m_program;
    QTranslator m_qt;
    QString m_language = QStringLiteral("en");
    bool m_hasQtTexts = true;
};
