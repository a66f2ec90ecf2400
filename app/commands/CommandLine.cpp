// SPDX-License-Identifier: GPL-3.0-or-later
// SPDX-FileCopyrightText: 2026 The Tallywick developers

#include "CommandLine.h"

#include "app/control/CommandNames.h"
#include "app/control/ProgramRules.h"

#include <QList>

#include <optional>

namespace {

using Command = ControlRequest::Command;
using Target = ControlRequest::Target;

const QLatin1String HelpName("help");
const QLatin1String VersionName("version");
// The names are kept without dashes, because parse() strips the dashes before it compares.
const QLatin1String DataDirName = CommandNames::word(ProgramRules::DataDirOption);
const QLatin1String FormatName = CommandNames::word(ProgramRules::FormatOption);
const QLatin1String SlotName = CommandNames::word(ProgramRules::SlotOption);
// The period and grouping of --report.
const QList<QLatin1String> ReportOptionNames{CommandNames::word(ProgramRules::FromOption),
                                             CommandNames::word(ProgramRules::ToOption),
                                             CommandNames::word(ProgramRules::ByOption)};

// One option as it was given.
struct Given
{
    // Without dashes or value, and with -h and -v already turned into their long names, so later
    // steps compare one spelling only.
    QString name;
    // Absent when the option came without a value; present but empty for a form such as --from=
    // with nothing after the sign.
    std::optional<QString> value;
};

// True for --slot and -slot, alone or with a value as in --slot=3, but not for a longer word such
// as --slots. parse() asks this to tell a missing title from one that begins with a dash.
bool isSlotOption(const QString& argument)
{
    for (const QLatin1String prefix : {QLatin1String("--"), QLatin1String("-")}) {
        if (argument == prefix + SlotName || argument.startsWith(prefix + SlotName + u'='))
            return true;
    }
    return false;
}

struct HelpLine
{
    // The left column of the help; the longest entry decides where the text of all the rows
    // begins.
    QString names;
    QString text;
};

// Builds the rows from the command table, so a new command there gets its help row without a
// change here. Options that are not commands are written out by hand around that loop.
QList<HelpLine> helpLines()
{
    QList<HelpLine> lines{
        {QStringLiteral("-h, --help"), QStringLiteral("Shows this help and exits.")},
        {QStringLiteral("-v, --version"), QStringLiteral("Shows the version and exits.")},
        {QStringLiteral("--data-dir <dir>"),
         QStringLiteral("Keeps the timers, the notes, the backups and the lock in <dir>.")},
    };
    for (const CommandNames::CommandName& command : CommandNames::commands()) {
        QString names = CommandNames::option(command.command);
        if (command.target == Target::TitleOrSlot)
            names += QStringLiteral(" <title>");
        else if (command.target == Target::AwayAnswer)
            names += QStringLiteral(" <answer>");
        lines << HelpLine{names, QString::fromLatin1(command.help)};
        // The --slot row is tied to Stop, so it moves with that command if the table is reordered.
        if (command.command == Command::Stop)
            lines << HelpLine{QStringLiteral("--slot <n>"),
                              QStringLiteral("With --start or --stop: the timer in row <n>, "
                                             "0 to 9 as --list numbers them, instead of a "
                                             "title.")};
    }
    lines << HelpLine{QStringLiteral("--format <form>"),
                      QStringLiteral("The form of --list: %1; of --report: %2.")
                          .arg(CommandNames::formatChoices(Command::List),
                               CommandNames::formatChoices(Command::Report))};
    lines << HelpLine{QStringLiteral("--from <date>, --to <date>"),
                      QStringLiteral("With --report: the first and the last day, as 2026-12-21. "
                                     "Without them, this week (this month by month); --from "
                                     "alone runs to today, --to alone starts with its week.")};
    lines << HelpLine{QStringLiteral("--by <group>"),
                      QStringLiteral("With --report: totals per title per day (the default), "
                                     "week, month, or per title only.")};
    return lines;
}

} // namespace

// All the work is done here: afterwards the object holds either an action with its request or a
// usage error with its text.
CommandLine::CommandLine(const QStringList& arguments)
{
    parse(arguments);
}

// Returns nothing so that parse() can leave with "return usageError(...)"; the first error found
// is thus the one reported. The request may be partly filled by then and must not be used.
void CommandLine::usageError(const QString& text)
{
    m_action = Action::UsageError;
    m_errorText = text;
}

// Works in passes: the first only splits the arguments, the later ones check how the options fit
// together, so the order in which options are typed does not matter to them. The action of a valid
// command line is set last, except for help and version, which end early.
void CommandLine::parse(const QStringList& arguments)
{
    // 1. Split the arguments into options and their values, as they were given.
    QList<Given> given;
    // Starts at 1 because the first argument is the program's own name.
    for (qsizetype i = 1; i < arguments.size(); ++i) {
        const QString& argument = arguments.at(i);
        // Nothing here takes a free argument, so a closing -- is accepted only as the last one;
        // whatever follows it is an error.
        if (argument == QLatin1String("--")) {
            if (i + 1 < arguments.size())
                return usageError(
                    QStringLiteral("Unexpected argument '%1'.").arg(arguments.at(i + 1)));
            break;
        }
        if (!argument.startsWith(u'-') || argument.size() == 1)
            return usageError(QStringLiteral("Unexpected argument '%1'.").arg(argument));
        // One dash and two mean the same, so -list and --list both give the name list.
        QString name = argument.mid(argument.startsWith(QLatin1String("--")) ? 2 : 1);
        std::optional<QString> inlineValue;
        const qsizetype equals = name.indexOf(u'=');
        // Only the first equals sign separates: --start=a=b is the name start with the value a=b.
        if (equals >= 0) {
            inlineValue = name.mid(equals + 1);
            name.truncate(equals);
        }
        // The short forms count only as exactly two characters; --h is not taken for help.
        if (argument.size() == 2 && name == QLatin1String("h"))
            name = HelpName;
        else if (argument.size() == 2 && name == QLatin1String("v"))
            name = VersionName;

        const std::optional<Command> command = CommandNames::commandNamed(name);
        // Qt's own options among them are QApplication's, taken later from the same arguments.
        const bool takesTitle = command && CommandNames::target(*command) == Target::TitleOrSlot;
        // A title is kept apart from other values because it may be left out in favour of --slot.
        // Any other command with a target needs its value, and for names that are no command
        // ProgramRules decides.
        const bool takesValue =
            !takesTitle && (command ? CommandNames::target(*command) != Target::None
                                    : ProgramRules::takesValue(name.toStdString()));
        if (!takesValue && !takesTitle && !command && name != HelpName && name != VersionName)
            return usageError(QStringLiteral("Unknown option '%1'.").arg(name));
        if (!takesValue && !takesTitle) {
            if (inlineValue)
                return usageError(QStringLiteral("Unexpected value after '%1'.").arg(argument));
            given << Given{name, std::nullopt};
            continue;
        }
        // An empty value after the equals sign is accepted here and left to the checks below.
        if (inlineValue) {
            given << Given{name, inlineValue};
            continue;
        }
        // A title may begin with a dash; only --slot right after --start stands for itself.
        const bool valueFollows =
            i + 1 < arguments.size() && !(takesTitle && isSlotOption(arguments.at(i + 1)));
        // The next argument is taken whatever it looks like: --start --list starts a timer titled
        // "--list". With --start --slot 3 the title stays absent, and --slot takes the 3 on its
        // own turn.
        if (valueFollows)
            given << Given{name, arguments.at(++i)};
        else if (takesTitle)
            given << Given{name, std::nullopt};
        else
            return usageError(QStringLiteral("Missing value after '%1'.").arg(argument));
    }

    // Duplicates are kept in given and counted here, so they can be reported instead of one
    // silently winning.
    const auto times = [&given](QLatin1String name) {
        return std::count_if(given.cbegin(), given.cend(),
                             [name](const Given& g) { return g.name == name; });
    };
    // Gives the first match. An empty result means either that the option was not given or that it
    // had no value, so code that must tell these apart asks times() first.
    const auto value = [&given](QLatin1String name) {
        for (const Given& g : given) {
            if (g.name == name)
                return g.value;
        }
        return std::optional<QString>();
    };

    // 2. Where the data is, then what needs nothing else.
    if (times(DataDirName) > 1)
        return usageError(QStringLiteral("--data-dir is given more than once."));
    if (times(DataDirName) == 1) {
        // Dereferencing relies on ProgramRules::takesValue() being true for this option: the first
        // pass then refuses it without a value. The same holds for the other options read this way
        // below.
        m_dataDir = *value(DataDirName);
        if (m_dataDir.isEmpty())
            return usageError(QStringLiteral("--data-dir needs a directory."));
    }
    // Stands before the command checks, so --list --help shows the help and does not complain. The
    // data directory is read earlier because the help text names it. Help wins over version when
    // both are given.
    if (times(HelpName) > 0) {
        m_action = Action::Help;
        return;
    }
    if (times(VersionName) > 0) {
        m_action = Action::Version;
        return;
    }

    // 3. One command, and what it acts on.
    QStringList commandOptions;
    // Walks the table and not the arguments, so an error about several commands names them in
    // table order, whatever order was typed.
    for (const CommandNames::CommandName& command : CommandNames::commands()) {
        const auto count = times(command.name);
        if (count == 0)
            continue;
        commandOptions << CommandNames::option(command.command);
        if (count > 1)
            return usageError(
                QStringLiteral("%1 is given more than once.").arg(commandOptions.last()));
        // With several commands the last one in the table stays here, but the check after the loop
        // then ends the parse.
        m_request.command = command.command;
    }
    if (commandOptions.size() > 1)
        return usageError(QStringLiteral("Give one command at a time, not %1.")
                              .arg(commandOptions.join(QLatin1String(" and "))));
    const bool hasCommand = !commandOptions.isEmpty();
    // Used only in messages about a command, so it stays empty without one.
    const QString option = hasCommand ? commandOptions.constFirst() : QString();

    if (times(SlotName) > 1)
        return usageError(QStringLiteral("--slot is given more than once."));
    const bool targeted =
        hasCommand && CommandNames::target(m_request.command) == Target::TitleOrSlot;
    if (times(SlotName) == 1) {
        if (!targeted)
            return usageError(QStringLiteral("--slot goes with %1 or %2.")
                                  .arg(CommandNames::option(Command::Start),
                                       CommandNames::option(Command::Stop)));
        const QString slotText = *value(SlotName);
        // Exactly one ASCII digit: 03, +3 and digits of other scripts are refused, and toInt()
        // below cannot fail.
        bool isNumber = slotText.size() == 1 && slotText.at(0) >= u'0' && slotText.at(0) <= u'9';
        if (!isNumber)
            return usageError(QStringLiteral("--slot takes a row number from 0 to 9, as --list "
                                             "numbers them, not '%1'.")
                                  .arg(slotText));
        m_request.slot = slotText.toInt();
    }
    if (targeted) {
        const std::optional<QString> title = value(CommandNames::name(m_request.command));
        // A slot of 0 or more means --slot was given. This relies on the request starting with a
        // negative slot, since row 0 is a real row.
        if (title && m_request.slot >= 0)
            return usageError(QStringLiteral("%1 takes a title or --slot, not both.").arg(option));
        if (!title && m_request.slot < 0)
            return usageError(QStringLiteral("%1 needs a title, or --slot.").arg(option));
        // An untitled timer's time is never saved: the timers file keeps no blank title.
        if (title && title->trimmed().isEmpty())
            return usageError(QStringLiteral("%1 needs a title that is not blank.").arg(option));
        // Trimming serves only the blank check: spaces around a title are kept in the request.
        // With --slot the title is left empty.
        m_request.title = title.value_or(QString());
    }

    if (hasCommand && CommandNames::target(m_request.command) == Target::AwayAnswer) {
        // The value is always there: the first pass refuses a command with this kind of target
        // when nothing follows it.
        const QString answerText = *value(CommandNames::name(m_request.command));
        const std::optional<AwayTracker::Answer> answer = CommandNames::answerNamed(answerText);
        if (!answer)
            return usageError(QStringLiteral("Unknown %1 answer '%2': use %3.")
                                  .arg(option, answerText, CommandNames::answerChoices()));
        m_request.answer = *answer;
    }

    if (times(FormatName) > 1)
        return usageError(QStringLiteral("--format is given more than once."));
    const bool reports = hasCommand && m_request.command == Command::Report;
    if (times(FormatName) == 1) {
        if (!hasCommand || (m_request.command != Command::List && !reports))
            return usageError(QStringLiteral("--format goes with %1 or %2.")
                                  .arg(CommandNames::option(Command::List),
                                       CommandNames::option(Command::Report)));
        const QString formatText = *value(FormatName);
        const std::optional<ControlRequest::Format> named = CommandNames::formatNamed(formatText);
        // Two questions in one: whether the name is a format at all, and whether this command can
        // produce it. Svg is a known format, yet --list refuses it, and the message offers only
        // the choices of the command given.
        if (!named || !CommandNames::takesFormat(m_request.command, *named))
            return usageError(
                QStringLiteral("Unknown %1 --format '%2': use %3.")
                    .arg(option, formatText, CommandNames::formatChoices(m_request.command)));
        m_request.format = *named;
    }

    // 4. The period of a report.
    for (const QLatin1String name : ReportOptionNames) {
        // Goes over all three options even when the command is no report, so that a stray --from
        // or --by is an error and not ignored.
        if (times(name) == 0)
            continue;
        if (times(name) > 1)
            return usageError(QStringLiteral("--%1 is given more than once.").arg(name));
        if (!reports)
            return usageError(QStringLiteral("--%1 goes with %2.")
                                  .arg(name, CommandNames::option(Command::Report)));
    }
    if (reports) {
        // Each name is paired with a pointer to its field, so the parsed date lands in the request
        // directly. An option not given leaves its field untouched.
        for (const auto& [name, date] : {std::pair{ReportOptionNames[0], &m_request.from},
                                         std::pair{ReportOptionNames[1], &m_request.to}}) {
            if (times(name) == 0)
                continue;
            const QString text = *value(name);
            *date = ControlRequest::dateFrom(text);
            if (!*date)
                return usageError(
                    QStringLiteral("--%1 takes a date as 2026-12-21, not '%2'.").arg(name, text));
        }
        // Can be judged here only when both dates are given; with one alone the other end depends
        // on today or on the start of a week or month.
        if (m_request.from && m_request.to && *m_request.to < *m_request.from)
            return usageError(QStringLiteral("The period ends (%1) before it starts (%2).")
                                  .arg(m_request.to->toString(Qt::ISODate),
                                       m_request.from->toString(Qt::ISODate)));
        // More than one --by has already been refused above, so this is the same as asking whether
        // it was given.
        if (times(ReportOptionNames[2]) == 1) {
            const QString text = *value(ReportOptionNames[2]);
            const std::optional<HistoryReport::Grouping> by = HistoryReport::groupingNamed(text);
            if (!by)
                return usageError(
                    QStringLiteral("Unknown --by '%1': use day, week, month or title.").arg(text));
            m_request.by = *by;
        }
    }
    // --show-report opens the board as a plain start does, then its Report window.
    m_action =
        hasCommand && m_request.command != Command::ShowReport ? Action::Control : Action::RunBoard;
}

// Lays the rows out in two columns and wraps the right one by words. The directory is passed in
// because the one in use may come from elsewhere than --data-dir.
QString CommandLine::helpText(const QString& dataDirectory)
{
    QString text =
        QStringLiteral("Usage: tallywick [options]\n"
                       "Tallywick, a board of up to ten named timers.\n"
                       "Without a command it opens the board, or shows the board already\n"
                       "running on the data directory. With a command it tells that board\n"
                       "what to do and exits: 0 when done, 1 when it was not done and will\n"
                       "not be done later, 2 for a wrong command line. --start and --stop\n"
                       "print which row they acted on.\n"
                       "\n"
                       "Options:\n");
    const QList<HelpLine> lines = helpLines();
    // The left column is as wide as its longest entry. Two spaces stand before it and two after,
    // which makes the indent width + 4: names of up to 20 characters put the text at column 24.
    qsizetype width = 0;
    for (const HelpLine& line : lines)
        width = std::max(width, line.names.size());
    // Wrapped to a terminal of 80 columns, as QCommandLineParser does.
    const qsizetype indent = width + 4;
    for (const HelpLine& line : lines) {
        QString row = QStringLiteral("  ") + line.names.leftJustified(width + 2);
        // Padding makes every row start exactly at indent, so "column > indent" below means that a
        // word already stands on this line.
        qsizetype column = row.size();
        for (const QString& word : line.text.split(u' ')) {
            // The 1 is the space before the word. At column 70 a word of 8 characters ends at 79
            // and stays; one of 9 would reach 80 and moves to the next line. The first word of a
            // line is never moved, so an overlong one runs past the edge instead of leaving an
            // empty line.
            if (column > indent && column + 1 + word.size() > 79) {
                row += u'\n' + QString(indent, u' ');
                column = indent;
            } else if (column > indent) {
                row += u' ';
                ++column;
            }
            row += word;
            column += word.size();
        }
        text += row + u'\n';
    }
    return text + QStringLiteral("\nData directory: %1\n").arg(dataDirectory);
}

QString CommandLine::versionText()
{
    // TALLYWICK_VERSION must be a macro holding a string literal, because QStringLiteral accepts
    // nothing else.
    return QStringLiteral("tallywick %1\n"
                          "Copyright (C) 2026 The Tallywick developers\n"
                          "License GPL-3.0-or-later: GNU GPL version 3 or later "
                          "<https://www.gnu.org/licenses/gpl-3.0.html>.\n"
                          "This is free software: you are free to change and redistribute it.\n"
                          "There is NO WARRANTY, to the extent permitted by law.\n")
        .arg(QStringLiteral(TALLYWICK_VERSION));
}
