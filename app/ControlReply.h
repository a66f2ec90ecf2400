#pragma once

#include <QByteArray>
#include <QString>

#include <optional>

// The running board's answer to one request: a single line of JSON,
// {"done": true, "output": "..."} or {"done": false, "error": "..."}.
struct ControlReply
{
    // The most a client reads: a list of ten timers with long notes stays well below.
    static constexpr int MaxSize = 16 * 1024 * 1024;

    bool done = true;
    QString output;
    QString error;

    static ControlReply failure(const QString& error) { return {false, {}, error}; }

    QByteArray toLine() const;
    static std::optional<ControlReply> fromLine(const QByteArray& line);
};
