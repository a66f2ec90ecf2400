// SPDX-License-Identifier: GPL-3.0-or-later
// SPDX-FileCopyrightText: 2026 The Tallywick developers

#include "CommandRun.h"
#include "MainWindowFixture.h"
#include "MessageBoxAnswerer.h"
#include "TestFiles.h"
#include "Waits.h"
#include "storage/ProgramNames.h"
#include "windows/Translations.h"
#include "windows/TrayIcon.h"

#include <QAbstractButton>
#include <QApplication>
#include <QCheckBox>
#include <QElapsedTimer>
#include <QFile>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QLabel>
#include <QMap>
#include <QMessageBox>
#include <QProcess>
#include <QRegularExpression>
#include <QTemporaryDir>
#include <QTest>
#include <QXmlStreamReader>

#include <algorithm>
#include <memory>

// The windows speak the user's language, and Qt's buttons with them; the board's words and
// the files stay as they are in every language.
class TestTranslations : public QObject
{
    Q_OBJECT

private slots:
    // Qt Test runs these slots in the order they are declared. A slot ending in _data is not a
    // case itself: it fills the table of rows for the slot of the same name, which then runs once
    // per row.
    void choosesLanguage_data();
    void choosesLanguage();
    void followsEnvironment_data();
    void followsEnvironment();
    void germanIsComplete();
    void pluralForms_data();
    void pluralForms();
    void oneCaptionOneTranslation();
    void oneWordForOneThing_data();
    void oneWordForOneThing();
    void windowsSpeakGerman();
    void boardWordsStayEnglish();
    void filesReadBackInAnotherLanguage_data();
    void filesReadBackInAnotherLanguage();
};

namespace {

// Looked up at each call through the translators installed at that moment, so the answer changes
// when a Translations object is made or destroyed. With no translator that knows the text,
// translate() hands back the English source.
QString addTimerCaption()
{
    return QCoreApplication::translate("MainWindow", "Add Timer");
}

// QPlatformTheme is a context of Qt's own, so this answer comes from Qt's texts and not from the
// program's. Together with addTimerCaption() it shows whether both sets are in.
QString yesCaption()
{
    return QCoreApplication::translate("QPlatformTheme", "&Yes");
}

// Every text a person reads in a window and its controls, by object name and kind.
QMap<QString, QString> textsOf(const QWidget* window)
{
    // Keys are the object name and a kind, such as "addTimerButton/text". Two widgets of one name
    // share a key and the later one replaces the earlier, so a control needs a name of its own to
    // be checked. The map is sorted by key, so two runs can be compared by their key lists.
    QMap<QString, QString> texts;
    texts.insert(window->objectName() + QStringLiteral("/title"), window->windowTitle());
    for (const QWidget* widget : window->findChildren<QWidget*>()) {
        const QString name = widget->objectName();
        // Controls without a name are the parts of Qt's own views (scroll bars, headers).
        if (name.isEmpty() || !widget->isVisibleTo(window))
            continue;
        // A row's date is data: the date the timer started, in the locale's form.
        if (name.startsWith(QLatin1String("dateLabel")))
            continue;
        // Label and button write the same "/text" key. No widget is both, so neither overwrites
        // the other.
        if (const auto* label = qobject_cast<const QLabel*>(widget))
            texts.insert(name + QStringLiteral("/text"), label->text());
        if (const auto* button = qobject_cast<const QAbstractButton*>(widget))
            texts.insert(name + QStringLiteral("/text"), button->text());
        // Inserted even when empty, so that the set of keys depends on the controls shown and not
        // on which of them have a text. windowsSpeakGerman() compares the keys first and passes
        // over the empty values.
        texts.insert(name + QStringLiteral("/accessibleName"), widget->accessibleName());
        texts.insert(name + QStringLiteral("/toolTip"), widget->toolTip());
    }
    return texts;
}

QWidget* topLevel(const QString& name)
{
    // A window that was closed may still exist in this list, hence the test for visibility. The
    // result is null when no visible window has the name.
    for (QWidget* widget : QApplication::topLevelWidgets()) {
        if (widget->objectName() == name && widget->isVisible())
            return widget;
    }
    return nullptr;
}

// The main window with a running and a stopped timer, its Notes window and its Save-As
// window open: every text they show, and what the tray and a reset's question say.
QMap<QString, QString> everyText()
{
    // The fixture and its windows are built anew in each call, so their texts come from the
    // translators installed at the time. On failure the map comes back empty: the first caller
    // checks for that, and the second run is caught when its keys are compared with those of the
    // first.
    MainWindowFixture w;
    if (!w.isValid())
        return {};
    MainWindow& window = w.start();
    window.board().addTimer(QStringLiteral("Report"));
    window.board().addTimer(QStringLiteral("Review"));
    // One toggle leaves timer 0 running; two toggles start and stop timer 1. That way the captions
    // of both states are on show.
    window.board().toggleRun(0);
    window.board().toggleRun(1);
    window.board().toggleRun(1);
    QTest::mouseClick(w.row(0).note, Qt::LeftButton);
    QTest::mouseClick(w.find<QPushButton>(Layout::Main::saveAsButton), Qt::LeftButton);

    QMap<QString, QString> texts = textsOf(&window);
    // Both windows must have been opened by the clicks above; if one is absent the whole result is
    // given up, as a partial map would hide its texts from the comparison. Each is closed once its
    // texts are copied, before the reset question is raised.
    for (const char* name : {"notesWindow", "saveAsWindow"}) {
        QWidget* shown = topLevel(QLatin1String(name));
        if (!shown)
            return {};
        texts.insert(textsOf(shown));
        shown->close();
    }
    // Asked for directly with a count of running timers, so both wordings are covered without a
    // tray and without changing the board.
    texts.insert(QStringLiteral("tray/running"), TrayIcon::toolTipFor(2));
    texts.insert(QStringLiteral("tray/stopped"), TrayIcon::toolTipFor(0));

    // The box is ticked so that a reset asks first. The answerer has to exist before the click
    // that raises the question, and exactly one box must have appeared; otherwise its text could
    // not be taken as the reset's question.
    w.find<QCheckBox>(Layout::Main::askToResetNoteBox)->setChecked(true);
    MessageBoxAnswerer answerer(QMessageBox::No);
    QTest::mouseClick(w.row(0).reset, Qt::LeftButton);
    answerer.answerOpenBoxes();
    if (answerer.boxes().size() != 1)
        return {};
    texts.insert(QStringLiteral("resetQuestion"), answerer.boxes().first().text);
    return texts;
}

// The .ts sources in the checkout.
QString germanSource()
{
    // TRANSLATIONS_DIR is a string literal from the build; the compiler joins it to the file name,
    // so there must be no operator between them.
    return QStringLiteral(TRANSLATIONS_DIR "/tallywick_de.ts");
}

// Every message of a .ts file: its English source and its translation, by context.
struct Message
{
    QString context;
    QString source;
    // The forms of a plural joined by "|", singular first, so that a message is one string to
    // compare or search, whether it has one form or two.
    QString translation;
};

// The text of the translation element the reader is on: one, or each form of a plural.
QStringList translationForms(QXmlStreamReader& xml)
{
    // The reader must stand on the start of a translation element and is left on its end. A plain
    // translation arrives as characters, perhaps in several pieces, and is gathered in text. A
    // plural has one child element per form; the blanks between them also land in text, which is
    // then ignored. An empty translation gives a list with one empty string, not an empty list.
    QStringList forms;
    QString text;
    // Invalid ends the loop too, since a broken or cut-off file would never reach the closing tag.
    // Callers find the error through hasError().
    while (xml.readNext() != QXmlStreamReader::Invalid &&
           !(xml.isEndElement() && xml.name() == QLatin1String("translation"))) {
        if (xml.isStartElement())
            forms << xml.readElementText();
        else if (xml.isCharacters())
            text += xml.text();
    }
    return forms.isEmpty() ? QStringList{text} : forms;
}

// One Message is carried through the file. A .ts file names the context once and then lists its
// messages, each with its source before its translation, so context and source are already filled
// when a translation completes the entry. An unreadable file gives an empty list, which callers
// have to check for.
QList<Message> messagesOf(const QString& path)
{
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        return {};
    QXmlStreamReader xml(&file);
    QList<Message> messages;
    Message message;
    while (!xml.atEnd()) {
        xml.readNext();
        if (!xml.isStartElement())
            continue;
        if (xml.name() == QLatin1String("name")) {
            message.context = xml.readElementText();
        } else if (xml.name() == QLatin1String("source")) {
            message.source = xml.readElementText();
        } else if (xml.name() == QLatin1String("translation")) {
            message.translation = translationForms(xml).join(u'|');
            messages.append(message);
        }
    }
    // An error part way through discards what was read, so that no case passes on the first half
    // of a file.
    return xml.hasError() ? QList<Message>() : messages;
}

// Sorted because a translation may put the markers in another order: "%1 of %2" and "%2 von %1"
// both give %1, %2. Repeats are kept, so a translation that drops one of two equal markers still
// differs.
QStringList placeholders(const QString& text)
{
    QStringList found;
    const QRegularExpression marker(QStringLiteral("%[\\dn]"));
    for (const QRegularExpressionMatch& match : marker.globalMatch(text))
        found << match.captured();
    found.sort();
    return found;
}

} // namespace

void TestTranslations::choosesLanguage_data()
{
    QTest::addColumn<QStringList>("uiLanguages");
    QTest::addColumn<QString>("language");

    // The second column is what language() answers, not what was asked for: every German variant
    // ends at de_DE, and en stands for the program's own English, also when nothing in the list
    // could be used.
    const QString german = QStringLiteral("de_DE");
    const QString english = QStringLiteral("en");
    QTest::newRow("German") << QStringList{QStringLiteral("de-DE")} << german;
    QTest::newRow("Austrian German takes German") << QStringList{QStringLiteral("de-AT")} << german;
    QTest::newRow("bare German") << QStringList{QStringLiteral("de")} << german;
    QTest::newRow("English before German stays English")
        << QStringList{QStringLiteral("en-US"), QStringLiteral("de-DE")} << english;
    QTest::newRow("German before English")
        << QStringList{QStringLiteral("de-DE"), QStringLiteral("en-US")} << german;
    QTest::newRow("a language without a translation is passed over")
        << QStringList{QStringLiteral("fr-FR"), QStringLiteral("de-DE")} << german;
    QTest::newRow("only languages without a translation")
        << QStringList{QStringLiteral("fr-FR"), QStringLiteral("ja-JP")} << english;
    QTest::newRow("an unknown name is passed over")
        << QStringList{QStringLiteral("xx"), QStringLiteral("de")} << german;
    QTest::newRow("the C locale") << QStringList{QStringLiteral("C")} << english;
    QTest::newRow("no language at all") << QStringList{} << english;
}

void TestTranslations::choosesLanguage()
{
    QFETCH(QStringList, uiLanguages);
    QFETCH(QString, language);

    {
        // The braces bound the object's life. The translations hold from its construction to the
        // closing brace, and the comparisons after it depend on the object having been destroyed
        // by then.
        const Translations translations(uiLanguages);
        QCOMPARE(translations.language(), language);
        // Expected for English as well, including the rows that fall back to it.
        QVERIFY(translations.hasQtTexts());
        const bool german = language == QLatin1String("de_DE");
        QCOMPARE(addTimerCaption(),
                 german ? QStringLiteral("Hinzufügen") : QStringLiteral("Add Timer"));
        QCOMPARE(yesCaption(), german ? QStringLiteral("&Ja") : QStringLiteral("&Yes"));
        // Made while the translations are in, since a standard button gets its text when the box
        // creates it. This shows that a real box uses the same text as the direct lookup.
        QMessageBox box(QMessageBox::Question, QString(), QString(),
                        QMessageBox::Yes | QMessageBox::No);
        QCOMPARE(box.button(QMessageBox::Yes)->text(), yesCaption());
    }
    // Gone with the object.
    QCOMPARE(addTimerCaption(), QStringLiteral("Add Timer"));
    QCOMPARE(yesCaption(), QStringLiteral("&Yes"));
}

void TestTranslations::followsEnvironment_data()
{
    // An empty languageList means that LANGUAGE is not set at all, not that it is set to nothing.
    // Where it is set it goes before LANG: "en:de" gives English on a German system.
    QTest::addColumn<QString>("lang");
    QTest::addColumn<QString>("languageList");
    QTest::addColumn<QString>("language");

    QTest::newRow("LANG German") << "de_DE.UTF-8"
                                 << ""
                                 << "de_DE";
    QTest::newRow("LANG English") << "en_US.UTF-8"
                                  << ""
                                  << "en";
    QTest::newRow("LANG C") << "C.UTF-8"
                            << ""
                            << "en";
    QTest::newRow("LANGUAGE German over LANG English") << "en_US.UTF-8"
                                                       << "de"
                                                       << "de_DE";
    QTest::newRow("LANGUAGE English first over LANG German") << "de_DE.UTF-8"
                                                             << "en:de"
                                                             << "en";
    QTest::newRow("LANGUAGE list passes over French") << "fr_FR.UTF-8"
                                                      << "fr:de"
                                                      << "de_DE";
}

void TestTranslations::followsEnvironment()
{
    QFETCH(QString, lang);
    QFETCH(QString, languageList);
    QFETCH(QString, language);

    // The rest of the environment is kept so that the probe can start as this test did. The three
    // variables are removed because each would override LANG and make the rows depend on the
    // machine.
    QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
    for (const char* name : {"LC_ALL", "LC_MESSAGES", "LANGUAGE"})
        environment.remove(QLatin1String(name));
    environment.insert(QStringLiteral("LANG"), lang);
    if (!languageList.isEmpty())
        environment.insert(QStringLiteral("LANGUAGE"), languageList);
    // A process of its own, because the variables have to be in place before the program starts.
    QProcess probe;
    probe.setProcessEnvironment(environment);
    probe.start(QStringLiteral(TRANSLATIONS_PROBE), QStringList());
    QVERIFY(probe.waitForFinished(Waits::OutcomeMs));
    // The probe prints the language, the program's caption and Qt's caption, one to a line.
    // value() gives an empty string for a line that is not there, so a probe that printed too
    // little fails the comparison instead of reading past the end.
    const QStringList lines = QString::fromUtf8(probe.readAllStandardOutput()).split(u'\n');
    QCOMPARE(lines.value(0), language);
    const bool german = language == QLatin1String("de_DE");
    QCOMPARE(lines.value(1), german ? QStringLiteral("Hinzufügen") : QStringLiteral("Add Timer"));
    QCOMPARE(lines.value(2), german ? QStringLiteral("&Ja") : QStringLiteral("&Yes"));
}

// Every message of the German source is translated, keeps the markers its English has,
// and the lines and the blanks at its ends.
void TestTranslations::germanIsComplete()
{
    // Reads the XML itself instead of using messagesOf(), which drops the numerus and type
    // attributes that the checks below need.
    QFile file(germanSource());
    QVERIFY2(file.open(QIODevice::ReadOnly), qPrintable(file.fileName()));
    QXmlStreamReader xml(&file);
    int messages = 0;
    QString context;
    QString source;
    bool numerus = false;
    while (!xml.atEnd()) {
        xml.readNext();
        if (!xml.isStartElement())
            continue;
        if (xml.name() == QLatin1String("message")) {
            // Set anew at every message, so that the flag of a plural does not carry over to the
            // plain message after it.
            numerus = xml.attributes().value(QLatin1String("numerus")) == QLatin1String("yes");
        } else if (xml.name() == QLatin1String("name")) {
            context = xml.readElementText();
        } else if (xml.name() == QLatin1String("source")) {
            source = xml.readElementText();
        } else if (xml.name() == QLatin1String("translation")) {
            // Has to be read before translationForms() moves the reader off the start tag. Qt's
            // tools mark a message that is not finished, or no longer used, with this attribute; a
            // finished one has none.
            const QString type = xml.attributes().value(QLatin1String("type")).toString();
            const QString where = context + QStringLiteral(": ") + source;
            ++messages;
            QVERIFY2(type.isEmpty(), qPrintable(where + QStringLiteral(" is ") + type));
            // German has a singular and a plural, as English has; a message that says a
            // number has both, and so has one whose words follow a number ("Remove It").
            const QStringList forms = translationForms(xml);
            QVERIFY2(!source.contains(QLatin1String("%n")) || numerus, qPrintable(where));
            QVERIFY2(forms.size() == (numerus ? 2 : 1), qPrintable(where));
            for (const QString& translation : forms) {
                QVERIFY2(!translation.isEmpty(), qPrintable(where));
                // A message of placeholders and punctuation only ("%1: %2") holds no English;
                // a language may keep it as it is.
                QString words = source;
                // Only numbered markers are taken out. "%1: %2" leaves ": ", which has no letter,
                // so the same text is accepted; "%1 of %2" leaves "of" and must differ. The n of
                // "%n" stays and counts as a letter.
                words.remove(QRegularExpression(QStringLiteral("%\\d+")));
                if (std::any_of(words.cbegin(), words.cend(), [](QChar c) { return c.isLetter(); }))
                    QVERIFY2(translation != source,
                             qPrintable(where + QStringLiteral(" is left English")));
                // A singular may say "that minute" without its number.
                QStringList expected = placeholders(source);
                // For "What should happen to those %n minute(s)?" the singular is "Was soll mit
                // dieser Minute geschehen?", so %n is taken off the expected list and nothing
                // remains to be found. The allowance is for the first form of a plural and for %n
                // alone; numbered markers must still be there.
                if (forms.size() == 2 && translation == forms.first() &&
                    !translation.contains(QLatin1String("%n")))
                    expected.removeAll(QStringLiteral("%n"));
                QCOMPARE(placeholders(translation), expected);
                QCOMPARE(translation.count(u'\n'), source.count(u'\n'));
                QCOMPARE(translation.startsWith(u' '), source.startsWith(u' '));
                QCOMPARE(translation.endsWith(u'?'), source.endsWith(u'?'));
            }
        }
    }
    // The loop also ends at an XML error, so without this check a file broken half way would pass
    // on its first messages. The count below does the same for a file with no messages.
    QVERIFY2(!xml.hasError(), qPrintable(xml.errorString()));
    QVERIFY(messages > 0);
}

void TestTranslations::pluralForms_data()
{
    QTest::addColumn<QString>("language");
    QTest::addColumn<QString>("context");
    QTest::addColumn<QString>("source");
    QTest::addColumn<int>("n");
    QTest::addColumn<QString>("text");
    // The source text is the key of the lookup and must match the program's letter for letter,
    // "(s)" included. English needs plural forms of its own too: without them Qt would fill in the
    // number and leave "15 minute(s)".
    const QString option = QStringLiteral("Ask after %n minute(s) away");
    QTest::newRow("English, one minute")
        << "en"
        << "AwayOption" << option << 1 << "Ask after 1 minute away";
    QTest::newRow("English, fifteen minutes")
        << "en"
        << "AwayOption" << option << 15 << "Ask after 15 minutes away";
    QTest::newRow("German, one minute")
        << "de"
        << "AwayOption" << option << 1 << "Nach 1 Minute Abwesenheit fragen";
    QTest::newRow("German, fifteen minutes")
        << "de"
        << "AwayOption" << option << 15 << "Nach 15 Minuten Abwesenheit fragen";
    QTest::newRow("English, a stop after one hour") << "en"
                                                    << "WorkingDay"
                                                    << "%n hour(s)" << 1 << "1 hour";
    QTest::newRow("German, a stop after two hours") << "de"
                                                    << "WorkingDay"
                                                    << "%n hour(s)" << 2 << "2 Stunden";
    QTest::newRow("German, the away question's one minute")
        << "de"
        << "AwayQuestionWindow"
        << "What should happen to those %n minute(s)?" << 1
        << "Was soll mit dieser Minute geschehen?";
    // Zero takes the plural in English but the singular in French, so "0 seconds" shows that the
    // English rule is used along with the English words.
    QTest::newRow("French, which has no translation, speaks English")
        << "fr"
        << "WorkingDay"
        << "%n second(s)" << 0 << "0 seconds";
}

// Qt's plural forms, in English as in German: "1 minute", "15 minutes".
void TestTranslations::pluralForms()
{
    QFETCH(QString, language);
    QFETCH(QString, context);
    QFETCH(QString, source);
    QFETCH(int, n);
    QFETCH(QString, text);
    // Must live until the comparison is done. The n passed below both chooses the form and
    // replaces %n in it.
    const Translations translations({language});
    QCOMPARE(QCoreApplication::translate(qPrintable(context), qPrintable(source), nullptr, n),
             text);
}

// The same English text says the same in German in every window: a button called Close is
// not "Schließen" in one window and "Fertig" in another.
void TestTranslations::oneCaptionOneTranslation()
{
    const QList<Message> messages = messagesOf(germanSource());
    QVERIFY(!messages.isEmpty());
    // Keyed by the source alone, without its context, so that equal texts of different windows
    // meet in one entry. Each list holds the distinct translations; more than one means the
    // windows disagree.
    QMap<QString, QStringList> translations;
    for (const Message& message : messages) {
        QStringList& seen = translations[message.source];
        if (!seen.contains(message.translation))
            seen << message.translation;
    }
    QStringList differing;
    for (auto it = translations.cbegin(); it != translations.cend(); ++it) {
        if (it.value().size() > 1)
            differing << it.key() + QStringLiteral(" is ") +
                             it.value().join(QStringLiteral(" or "));
    }
    QCOMPARE(differing, QStringList());
}

// A word of the windows keeps its German word in every text it is part of: Save is
// "Speichern" in the main window and in the Save-As window alike.
void TestTranslations::oneWordForOneThing_data()
{
    QTest::addColumn<QString>("english");
    QTest::addColumn<QString>("german");
    // The German side is a part of a word in lower case, found without regard to case, so that
    // "speicher" fits "Speichern" as well as "gespeichert".
    QTest::newRow("save") << "save"
                          << "speicher";
    QTest::newRow("close") << "close"
                           << "schließen";
    QTest::newRow("note") << "note"
                          << "notiz";
    QTest::newRow("row") << "row"
                         << "zeile";
}

void TestTranslations::oneWordForOneThing()
{
    QFETCH(QString, english);
    QFETCH(QString, german);
    // Whole words only: "row" is found in "Remove this row" but not in "rows" or "arrow".
    const QRegularExpression word(QStringLiteral("\\b%1\\b").arg(english),
                                  QRegularExpression::CaseInsensitiveOption);
    // Kept to show that the word was found at all. Without it a row would pass when no message
    // uses the word any more, or when the file could not be read.
    QStringList usedIn;
    QStringList otherwise;
    for (const Message& message : messagesOf(germanSource())) {
        if (!word.match(message.source).hasMatch())
            continue;
        usedIn << message.source;
        if (!message.translation.contains(german, Qt::CaseInsensitive))
            otherwise << message.source + QStringLiteral(" => ") + message.translation;
    }
    QVERIFY2(!usedIn.isEmpty(), qPrintable(english + QStringLiteral(" is in no message")));
    QCOMPARE(otherwise, QStringList());
}

// Each caption, title, accessible name and tooltip, and the texts of the tray and of a
// message box, is German once the German translation is in: a text that stayed English
// was not passed through tr(), or is missing from the translation.
void TestTranslations::windowsSpeakGerman()
{
    // Must be gathered before the German object below exists. The caption checked next shows that
    // this first pass really was in English, without which the comparison would mean little.
    const QMap<QString, QString> english = everyText();
    QVERIFY(!english.isEmpty());
    QCOMPARE(english.value(QStringLiteral("addTimerButton/text")), QStringLiteral("Add Timer"));

    const Translations german({QStringLiteral("de-DE")});
    QCOMPARE(german.language(), QStringLiteral("de_DE"));
    const QMap<QString, QString> translated = everyText();
    // Needed before the loop: value() gives an empty string for a key that is missing, and that
    // would count as different from the English and pass.
    QCOMPARE(translated.keys(), english.keys());
    for (auto it = english.cbegin(); it != english.cend(); ++it) {
        // The program's name is the same in every language.
        if (it.value().isEmpty() || it.value() == ProgramNames::programName())
            continue;
        QVERIFY2(translated.value(it.key()) != it.value(),
                 qPrintable(it.key() + QStringLiteral(" stays \"") + it.value() + u'"'));
    }
}

// The board and the timers file keep their English words under German; only the row
// shows them translated.
void TestTranslations::boardWordsStayEnglish()
{
    const Translations german({QStringLiteral("de-DE")});
    MainWindowFixture w;
    QVERIFY(w.isValid());
    MainWindow& window = w.start();
    window.board().addTimer(QStringLiteral("Report"));
    window.board().addTimer(QStringLiteral("Review"));
    window.board().toggleRun(0);
    window.board().toggleRun(1);
    window.board().toggleRun(1);

    // The same two slots are looked at twice: here through the board, whose words must be the
    // English ones, and then through the rows, which must show them in German. "Disenabled" is the
    // word the board really uses, so the check has to spell it that way.
    const TimerSlot& running = window.board().slot(0);
    const TimerSlot& stopped = window.board().slot(1);
    QCOMPARE(running.statusText(), QStringLiteral("Enabled"));
    QCOMPARE(stopped.statusText(), QStringLiteral("Disenabled"));
    QCOMPARE(running.runCaption(), QStringLiteral("Stop Timer"));
    QCOMPARE(stopped.runCaption(), QStringLiteral("Start Timer"));
    QCOMPARE(w.row(0).status->text(), QStringLiteral("Läuft"));
    QCOMPARE(w.row(1).status->text(), QStringLiteral("Angehalten"));
    QCOMPARE(w.row(0).run->text(), QStringLiteral("Stoppen"));
    QCOMPARE(w.row(1).run->text(), QStringLiteral("Starten"));

    QMessageBox::StandardButton noBox = QMessageBox::NoButton;
    // Here to show that saving raises no question at all; a box would be recorded and fail the
    // check after the click.
    MessageBoxAnswerer answerer(noBox);
    QTest::mouseClick(w.find<QPushButton>(Layout::Main::saveButton), Qt::LeftButton);
    QVERIFY(answerer.boxes().isEmpty());
    const QByteArray saved = TestFiles::read(w.timersPath());
    QVERIFY(saved.startsWith("Report||"));
    for (const char* shown : {"Läuft", "Angehalten", "Stoppen", "Starten"})
        QVERIFY2(!saved.contains(shown), shown);
}

void TestTranslations::filesReadBackInAnotherLanguage_data()
{
    // writtenDate is a regular expression for the short date of the writer's locale: 14.03.11 fits
    // the German one, 3/14/11 the American one.
    QTest::addColumn<QString>("writerLang");
    QTest::addColumn<QString>("readerLang");
    QTest::addColumn<QString>("writtenDate");

    QTest::newRow("written in German, read in English") << "de_DE.UTF-8"
                                                        << "en_US.UTF-8"
                                                        << "\\d\\d\\.\\d\\d\\.\\d\\d";
    QTest::newRow("written in English, read in German") << "en_US.UTF-8"
                                                        << "de_DE.UTF-8"
                                                        << "\\d{1,2}/\\d{1,2}/\\d\\d";
}

// The real program writes the timers file in one language; a run in the other reads it,
// lists it and saves it back byte for byte.
void TestTranslations::filesReadBackInAnotherLanguage()
{
    QFETCH(QString, writerLang);
    QFETCH(QString, readerLang);
    QFETCH(QString, writtenDate);

    QTemporaryDir home;
    QVERIFY(home.isValid());
    const QString dataDir = QDir(home.path()).filePath(QStringLiteral("timers"));
    QVERIFY(QDir().mkpath(dataDir));
    const QString program = QStringLiteral(TALLYWICK_EXECUTABLE);
    // LC_TIME goes as well, since it would override LANG for the form of dates, which is what
    // these rows differ in. The offscreen platform lets the board run without a display.
    const auto environmentFor = [&](const QString& lang) {
        QProcessEnvironment environment = CommandRun::environment(home.path(), false);
        environment.insert(QStringLiteral("QT_QPA_PLATFORM"), QStringLiteral("offscreen"));
        for (const char* name : {"LC_ALL", "LC_MESSAGES", "LC_TIME", "LANGUAGE"})
            environment.remove(QLatin1String(name));
        environment.insert(QStringLiteral("LANG"), lang);
        return environment;
    };
    // Every command names the same data directory as the board, which is how it comes to speak to
    // that board and not to another.
    const auto command = [&](const QString& lang, const QStringList& arguments) {
        return CommandRun::run(program,
                               QStringList{QStringLiteral("--data-dir"), dataDir} + arguments,
                               environmentFor(lang));
    };
    // A board in that language; the first command, one that only a running board answers,
    // is repeated until it does (--list would read the file without a board).
    const auto runBoard = [&](const QString& lang, const QList<QStringList>& commands) {
        // Owned here, so that an early return destroys the QProcess, which also kills a board
        // still running. Failures are returned as text in place of the output, and the caller's
        // comparison then shows what went wrong.
        auto board = std::make_unique<QProcess>();
        board->setProcessEnvironment(environmentFor(lang));
        board->start(program, QStringList{QStringLiteral("--data-dir"), dataDir});
        if (!board->waitForStarted(Waits::OutcomeMs))
            return QByteArray("board did not start");
        QElapsedTimer waited;
        waited.start();
        while (command(lang, commands.first()).exitCode != 0) {
            if (waited.elapsed() > 10000)
                return QByteArray("board did not answer");
            QTest::qWait(50);
        }
        QByteArray output;
        // Starts at 1, as the first command has been run by the loop above; its output is not
        // collected. The last command has to end the board, or the wait below runs out.
        for (qsizetype i = 1; i < commands.size(); ++i) {
            const CommandRun::Result result = command(lang, commands.at(i));
            if (result.exitCode != 0)
                return QByteArray("failed: ") + commands.at(i).join(u' ').toUtf8() + result.err;
            output += result.out;
        }
        if (!board->waitForFinished(Waits::OutcomeMs) || board->exitCode() != 0)
            return QByteArray("board did not end");
        return output;
    };

    const QString stopAll = QStringLiteral("--stop-all");
    const QString quit = QStringLiteral("--quit");
    // The expected output has a single line: the answer to the first --start is dropped by
    // runBoard(), and --stop-all and --quit print nothing. Slots count from 0, so "Report" is in
    // slot 0 and "Review" in slot 1.
    QByteArray output = runBoard(writerLang, {{QStringLiteral("--start"), QStringLiteral("Report")},
                                              {QStringLiteral("--start"), QStringLiteral("Review")},
                                              {stopAll},
                                              {quit}});
    // The command line speaks English whatever the board's language.
    QCOMPARE(output, QByteArray("Added 'Review' in slot 1 and started it.\n"));
    const QString timersPath = QDir(dataDir).filePath(QStringLiteral("Tallywick.txt"));
    const QByteArray written = TestFiles::read(timersPath);
    // Splitting at a single "|" leaves an empty field inside each "||": eight values and seven
    // gaps make 15. The value at place k is therefore at index 2k, so the date, at place 5, is at
    // 10 and the start, at place 6, is at 12.
    const QList<QByteArray> fields = written.split('\n').value(0).split('|');
    // title, hours, minutes, seconds, run state, date, start, stop; "||" between them.
    QCOMPARE(fields.size(), 15);
    QCOMPARE(fields.at(0), QByteArray("Report"));
    const QString date = QString::fromUtf8(fields.at(10));
    // Makes sure the writer really used its own locale's form of the date; otherwise reading the
    // file back in the other language would prove nothing.
    QVERIFY2(QRegularExpression(QLatin1Char('^') + writtenDate + QLatin1Char('$'))
                 .match(date)
                 .hasMatch(),
             qPrintable(date));

    // --show comes first because its output is dropped, which leaves the JSON alone in the result.
    // Any other text mixed in would make the parse fail and the list below come out empty.
    output = runBoard(
        readerLang, {{QStringLiteral("--show")},
                     {QStringLiteral("--list"), QStringLiteral("--format"), QStringLiteral("json")},
                     {quit}});
    const QJsonArray listed = QJsonDocument::fromJson(output).array();
    QCOMPARE(listed.size(), 2);
    // The date and the start must come through as the very text in the file, not converted to the
    // reader's form.
    QCOMPARE(listed.at(0).toObject().value(QLatin1String("date")).toString(), date);
    QCOMPARE(listed.at(0).toObject().value(QLatin1String("start")).toString(),
             QString::fromUtf8(fields.at(12)));
    QCOMPARE(listed.at(1).toObject().value(QLatin1String("counting")).toBool(), false);
    // This can hold because the writer stopped all timers before it quit; a timer still running
    // would have counted on and changed its line.
    QCOMPARE(TestFiles::read(timersPath), written);
}

// Supplies main() with a QApplication, which the windows and message boxes above need. The moc
// file is included after it because the class with Q_OBJECT is declared in this source and not in
// a header.
QTEST_MAIN(TestTranslations)
#include "test_translations.moc"
