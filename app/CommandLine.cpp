/*
 * Turns the program's arguments into one action and, for a command, the request to send to the
 * running board. All the work happens in the constructor, through parse(), which declares the
 * options, renders the help text, parses, and then checks the combination step by step. The first
 * check that fails records a usage error and ends the parse, so a caller looks at the action
 * before trusting the request. helpText() later completes the stored help with the data directory,
 * which is not known while parsing.
 */
#include "CommandLine.h"

#include <QCommandLineParser>

namespace {

// Ties an option to the command it stands for. One table of these serves both to declare the
// options and to find which of them was given, so a new command needs one entry here. An option
// with a value name is one whose value becomes the request's title.
struct CommandOption
{
    ControlRequest::Command command;
    QCommandLineOption option;
};

} // namespace

CommandLine::CommandLine(const QStringList& arguments)
{
    parse(arguments);
}

void CommandLine::parse(const QStringList& arguments)
{
    using Command = ControlRequest::Command;
    QCommandLineParser parser;
    parser.setApplicationDescription(
        QStringLiteral("Tallywick, a board of up to ten named timers.\n"
                       "Without a command it opens the board, or shows the board already\n"
                       "running on the data directory. With a command it tells that board\n"
                       "what to do and exits: 0 when done, 1 when it could not be done,\n"
                       "2 for a wrong command line."));
    const QCommandLineOption help({QStringLiteral("h"), QStringLiteral("help")},
                                  QStringLiteral("Shows this help and exits."));
    const QCommandLineOption version({QStringLiteral("v"), QStringLiteral("version")},
                                     QStringLiteral("Shows the version and exits."));
    const QCommandLineOption dataDir(
        QStringLiteral("data-dir"),
        QStringLiteral("Keeps the timers, the notes, the backups and the lock in <dir>."),
        QStringLiteral("dir"));
    const QCommandLineOption format(QStringLiteral("format"),
                                    QStringLiteral("The form of --list: text, csv or json."),
                                    QStringLiteral("form"), QStringLiteral("text"));
    // The order here is also the order in which commands are looked up, and so the order in which
    // a usage error names them: "--stop A --list" is answered with "not --list and --stop".
    const QList<CommandOption> commands{
        {Command::List,
         QCommandLineOption(QStringLiteral("list"),
                            QStringLiteral("Prints the board, one entry per timer; with no "
                                           "running board, as last saved."))},
        {Command::Start,
         QCommandLineOption(QStringLiteral("start"),
                            QStringLiteral("Starts the timer <title>, adding it first when no "
                                           "timer has that title."),
                            QStringLiteral("title"))},
        {Command::Stop,
         QCommandLineOption(QStringLiteral("stop"), QStringLiteral("Stops the timer <title>."),
                            QStringLiteral("title"))},
        {Command::StopAll,
         QCommandLineOption(QStringLiteral("stop-all"), QStringLiteral("Stops every timer."))},
        {Command::Save, QCommandLineOption(QStringLiteral("save"),
                                           QStringLiteral("Saves the timers (Save Timers)."))},
        {Command::Show,
         QCommandLineOption(QStringLiteral("show"), QStringLiteral("Shows the board's window."))},
        {Command::Hide, QCommandLineOption(QStringLiteral("hide"),
                                           QStringLiteral("Saves and hides the board (Hide)."))},
        {Command::Quit, QCommandLineOption(QStringLiteral("quit"),
                                           QStringLiteral("Saves and closes the board (Close)."))},
    };
    parser.addOption(help);
    parser.addOption(version);
    parser.addOption(dataDir);
    for (const CommandOption& command : commands)
        parser.addOption(command.option);
    parser.addOption(format);
    // Qt's own options, which QApplication takes later: a session manager restores the
    // program with -session, and -platform or -display choose where it shows.
    parser.setSingleDashWordOptionMode(QCommandLineParser::ParseAsLongOptions);
    // Declared with a value so that the word after them is consumed as well. In "-platform
    // offscreen" the second word would otherwise count as a positional argument and be refused
    // below. The values are not used here.
    for (const char* name : {"session", "platform", "display", "style", "qwindowgeometry"}) {
        QCommandLineOption qtOption(QString::fromLatin1(name), QString(), QStringLiteral("value"));
        qtOption.setFlags(QCommandLineOption::HiddenFromHelp);
        parser.addOption(qtOption);
    }
    // Taken before parsing, so help is complete whatever the arguments turn out to be. It has to
    // follow the last addOption(), or options added later would be absent from it.
    m_helpText = parser.helpText();

    // Returns nothing, so "return usageError(...)" both records the error and leaves parse() in
    // one statement.
    const auto usageError = [this](const QString& text) {
        m_action = Action::UsageError;
        m_errorText = text;
    };
    // Unknown options and missing values end here, even when --help is also given.
    if (!parser.parse(arguments))
        return usageError(parser.errorText());
    if (!parser.positionalArguments().isEmpty())
        return usageError(QStringLiteral("Unexpected argument '%1'.")
                              .arg(parser.positionalArguments().constFirst()));
    // The parser's value() would silently take the last of several directories. optionNames()
    // holds one entry per occurrence, which makes the repetition visible.
    if (parser.optionNames().count(dataDir.names().constFirst()) > 1)
        return usageError(QStringLiteral("--data-dir is given more than once."));
    // Read before help and version are handled, so "--help --data-dir x" can still report the
    // directory x.
    if (parser.isSet(dataDir)) {
        m_dataDir = parser.value(dataDir);
        // An empty value is possible with "--data-dir=" or a quoted empty argument, and the parser
        // itself accepts it.
        if (m_dataDir.isEmpty())
            return usageError(QStringLiteral("--data-dir needs a directory."));
    }
    // Help wins over version, and both win over the commands: the checks on commands and --format
    // below are not reached, so "--help --list --save" simply shows help.
    if (parser.isSet(help)) {
        m_action = Action::Help;
        return;
    }
    if (parser.isSet(version)) {
        m_action = Action::Version;
        return;
    }

    // The commands found, with their dashes, kept for the error texts as well as for the count.
    QStringList given;
    for (const CommandOption& command : commands) {
        const QString name = command.option.names().constFirst();
        // Counting by the first name is exact because every command option has just one name.
        const auto times = parser.optionNames().count(name);
        if (times == 0)
            continue;
        given << QStringLiteral("--") + name;
        if (times > 1)
            return usageError(QStringLiteral("%1 is given more than once.").arg(given.last()));
        // With two different commands the later table entry overwrites the earlier one. That does
        // no harm, since the size check after the loop refuses the whole line.
        m_request.command = command.command;
        if (!command.option.valueName().isEmpty())
            m_request.title = parser.value(command.option);
    }
    if (given.size() > 1)
        return usageError(QStringLiteral("Give one command at a time, not %1.")
                              .arg(given.join(QStringLiteral(" and "))));
    // isSet() is false when only the default "text" applies, so a plain --start is not mistaken
    // for one with a format.
    if (parser.isSet(format)) {
        // The empty check comes first because the request's command means something only once a
        // command was given.
        if (given.isEmpty() || m_request.command != ControlRequest::Command::List)
            return usageError(QStringLiteral("--format goes with --list."));
        const std::optional<ControlRequest::Format> named =
            ControlRequest::formatNamed(parser.value(format));
        if (!named)
            return usageError(QStringLiteral("Unknown --format '%1': use text, csv or json.")
                                  .arg(parser.value(format)));
        m_request.format = *named;
    }
    // No command and no error means the board itself is wanted. For --list alone, the list is not
    // empty and the action is Control.
    m_action = given.isEmpty() ? Action::RunBoard : Action::Control;
}

QString CommandLine::helpText(const QString& dataDirectory) const
{
    QString text = m_helpText;
    // Qt writes this placeholder for the program name when no application object exists. If it is
    // absent, the replacement changes nothing.
    text.replace(QLatin1String("<executable_name>"), QLatin1String("tallywick"));
    return text + QStringLiteral("\nData directory: %1\n").arg(dataDirectory);
}

QString CommandLine::versionText()
{
    // TALLYWICK_VERSION must be defined by the build as a string literal, because QStringLiteral
    // accepts nothing else.
    return QStringLiteral("tallywick %1\n"
                          "Copyright (C) 2026 The Tallywick developers\n"
                          "License GPL-3.0-or-later: GNU GPL version 3 or later "
                          "<https://www.gnu.org/licenses/gpl-3.0.html>.\n"
                          "This is free software: you are free to change and redistribute it.\n"
                          "There is NO WARRANTY, to the extent permitted by law.\n")
        .arg(QStringLiteral(TALLYWICK_VERSION));
}
