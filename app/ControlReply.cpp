/*
 * Writes a reply as one JSON line followed by the raw output, and reads that first line back. The
 * size in the line tells the reader how many bytes follow, so the output needs no end mark.
 */
#include "ControlReply.h"

#include "PrintableText.h"

#include <QJsonDocument>
#include <QJsonObject>

#include <cmath>

namespace {

const QString DoneKey = QStringLiteral("done");
const QString SizeKey = QStringLiteral("size");
const QString ErrorKey = QStringLiteral("error");

} // namespace

QByteArray ControlReply::toBytes() const
{
    // The size counts UTF-8 bytes, not characters: "é" with a newline gives "size":3.
    const QByteArray body = done ? PrintableText::wellFormed(output).toUtf8() : QByteArray();
    QJsonObject object{{DoneKey, done}};
    if (done)
        object.insert(SizeKey, double(body.size()));
    else
        object.insert(ErrorKey, PrintableText::wellFormed(error));
    // Compact JSON escapes line breaks inside strings, so the first newline ends the head.
    return QJsonDocument(object).toJson(QJsonDocument::Compact) + '\n' + body;
}

std::optional<ControlReply::Head> ControlReply::headFromLine(const QByteArray& line)
{
    QJsonParseError parseError;
    const QJsonDocument document = QJsonDocument::fromJson(line, &parseError);
    if (parseError.error != QJsonParseError::NoError || !document.isObject())
        return std::nullopt;
    const QJsonObject object = document.object();
    if (!object.value(DoneKey).isBool())
        return std::nullopt;
    Head head;
    head.done = object.value(DoneKey).toBool();
    if (!head.done) {
        head.error = object.value(ErrorKey).toString();
        return head;
    }
    // A missing, negative or fractional size such as 2.5 is refused. Up to 2^53 a double holds
    // whole numbers exactly, so the conversion below loses nothing.
    const QJsonValue size = object.value(SizeKey);
    const double bytes = size.toDouble(-1);
    if (!size.isDouble() || bytes < 0 || std::floor(bytes) != bytes || bytes > double(1LL << 53))
        return std::nullopt;
    head.size = qint64(bytes);
    return head;
}
