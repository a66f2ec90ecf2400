/*
 * Translates a request to one line of JSON and back, using the same keys and name tables in both
 * directions. toLine() writes just the fields its command uses, and fromLine() accepts nothing
 * beyond them. Anything malformed, unknown or surplus gives no request at all rather than a partly
 * filled one. formatNamed() also serves callers that have a format's name from elsewhere.
 */
#include "ControlRequest.h"

#include <QJsonDocument>
#include <QJsonObject>

#include <array>
#include <utility>

namespace {

const QString CommandKey = QStringLiteral("command");
const QString TitleKey = QStringLiteral("title");
const QString FormatKey = QStringLiteral("format");

using Command = ControlRequest::Command;
using Format = ControlRequest::Format;

// A command absent from this table would be written without its key, and fromLine() would refuse
// the line. The array's size has to grow with a new entry.
const std::array<std::pair<Command, QLatin1String>, 8> CommandNames{{
    {Command::List, QLatin1String("list")},
    {Command::Start, QLatin1String("start")},
    {Command::Stop, QLatin1String("stop")},
    {Command::StopAll, QLatin1String("stop-all")},
    {Command::Save, QLatin1String("save")},
    {Command::Show, QLatin1String("show")},
    {Command::Hide, QLatin1String("hide")},
    {Command::Quit, QLatin1String("quit")},
}};

const std::array<std::pair<Format, QLatin1String>, 3> FormatNames{{
    {Format::Text, QLatin1String("text")},
    {Format::Csv, QLatin1String("csv")},
    {Format::Json, QLatin1String("json")},
}};

// Both directions ask this, so the writer and the key count in the reader agree on which commands
// carry a title.
bool takesTitle(Command command)
{
    return command == Command::Start || command == Command::Stop;
}

} // namespace

QByteArray ControlRequest::toLine() const
{
    QJsonObject object;
    for (const auto& [value, name] : CommandNames) {
        if (value == command)
            object.insert(CommandKey, name);
    }
    if (takesTitle(command))
        object.insert(TitleKey, title);
    if (command == Command::List) {
        for (const auto& [value, name] : FormatNames) {
            if (value == format)
                object.insert(FormatKey, name);
        }
    }
    // Starting Tea gives {"command":"start","title":"Tea"} and a newline. A line break inside a
    // title is escaped, so the request stays on one line.
    return QJsonDocument(object).toJson(QJsonDocument::Compact) + '\n';
}

std::optional<ControlRequest> ControlRequest::fromLine(const QByteArray& line)
{
    // Checked before parsing, so an oversized or badly encoded line costs no JSON work.
    if (line.size() >= MaxSize || !line.isValidUtf8())
        return std::nullopt;
    QJsonParseError error;
    const QJsonDocument document = QJsonDocument::fromJson(line, &error);
    if (error.error != QJsonParseError::NoError || !document.isObject())
        return std::nullopt;
    const QJsonObject object = document.object();

    ControlRequest request;
    const QJsonValue command = object.value(CommandKey);
    // Needed because a new request already has some command value, which alone cannot show whether
    // a name matched.
    bool known = false;
    for (const auto& [value, name] : CommandNames) {
        if (command.isString() && command.toString() == name) {
            request.command = value;
            known = true;
        }
    }
    if (!known)
        return std::nullopt;

    // Counts the keys that belong to the command, for comparison with the object's size.
    // {"command":"save","title":"x"} has two keys where one is expected, so it is refused.
    int expectedKeys = 1;
    if (takesTitle(request.command)) {
        const QJsonValue title = object.value(TitleKey);
        if (!title.isString())
            return std::nullopt;
        request.title = title.toString();
        ++expectedKeys;
    }
    // The format may be left out, in which case the request keeps its default; if present, it must
    // be a known name.
    if (request.command == Command::List && object.contains(FormatKey)) {
        const QJsonValue format = object.value(FormatKey);
        const std::optional<Format> named =
            format.isString() ? formatNamed(format.toString()) : std::nullopt;
        if (!named)
            return std::nullopt;
        request.format = *named;
        ++expectedKeys;
    }
    if (object.size() != expectedKeys)
        return std::nullopt;
    return request;
}

std::optional<ControlRequest::Format> ControlRequest::formatNamed(const QString& name)
{
    // The match is exact, so "CSV" finds nothing.
    for (const auto& [value, formatName] : FormatNames) {
        if (name == formatName)
            return value;
    }
    return std::nullopt;
}
