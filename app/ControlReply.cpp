#include "ControlReply.h"

#include <QJsonDocument>
#include <QJsonObject>

QByteArray ControlReply::toLine() const
{
    QJsonObject object{{QStringLiteral("done"), done}};
    if (!output.isEmpty())
        object.insert(QStringLiteral("output"), output);
    if (!error.isEmpty())
        object.insert(QStringLiteral("error"), error);
    return QJsonDocument(object).toJson(QJsonDocument::Compact) + '\n';
}

std::optional<ControlReply> ControlReply::fromLine(const QByteArray& line)
{
    QJsonParseError parseError;
    const QJsonDocument document = QJsonDocument::fromJson(line, &parseError);
    if (parseError.error != QJsonParseError::NoError || !document.isObject())
        return std::nullopt;
    const QJsonObject object = document.object();
    if (!object.value(QStringLiteral("done")).isBool())
        return std::nullopt;
    return ControlReply{object.value(QStringLiteral("done")).toBool(),
                        object.value(QStringLiteral("output")).toString(),
                        object.value(QStringLiteral("error")).toString()};
}
