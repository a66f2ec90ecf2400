#pragma once

#include <QByteArray>
#include <QString>

#include <optional>

// One command for the running board, as it travels on the control channel: a single line
// of JSON, {"command": "start", "title": "Report"}. Whatever arrives is checked here before
// anything acts on it.
struct ControlRequest
{
    enum class Command
    {
        List,
        Start,
        Stop,
        StopAll,
        Save,
        Show,
        Hide,
        Quit,
    };
    enum class Format
    {
        Text,
        Csv,
        Json,
    };

    // Longest request line accepted, its end included; a title is at most a few hundred
    // characters, so this leaves room for any title a user types.
    static constexpr int MaxSize = 64 * 1024;

    Command command = Command::List;
    QString title;
    Format format = Format::Text;

    // Whether the command acts on a running board; --list also reads the files.
    bool needsRunningBoard() const { return command != Command::List; }

    QByteArray toLine() const;
    // The request in a line (its end already removed); nothing when the line is not a
    // well-formed request: not JSON, an unknown command or field, a missing title.
    static std::optional<ControlRequest> fromLine(const QByteArray& line);

    static std::optional<Format> formatNamed(const QString& name);
};
