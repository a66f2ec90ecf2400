#pragma once

#include <QByteArray>
#include <QString>

#include <optional>

// The running board's answer to one request: a line of JSON, then the output's bytes.
// {"done": true, "size": N} and N bytes of UTF-8, or {"done": false, "error": "..."}.
// The output follows the line rather than sitting in it, so a list of any size reaches the
// client as it is written, without a JSON string around it.
struct ControlReply
{
    // The longest first line a client reads.
    static constexpr int MaxLineSize = 64 * 1024;

    bool done = true;
    QString output;
    QString error;

    static ControlReply failure(const QString& error) { return {false, {}, error}; }

    // The line and the output after it.
    QByteArray toBytes() const;

    struct Head
    {
        bool done = true;
        QString error;
        // Bytes of output that follow the line.
        qint64 size = 0;
    };
    // The first line, its end already removed.
    static std::optional<Head> headFromLine(const QByteArray& line);
};
