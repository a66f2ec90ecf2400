// SPDX-License-Identifier: GPL-3.0-or-later
// SPDX-FileCopyrightText: 2026 The Tallywick developers

#include "ControlReply.h"

#include "storage/PrintableText.h"

#include <QJsonDocument>
#include <QJsonObject>

#include <cmath>

namespace {

const QString ExitKey = QStringLiteral("exit");
const QString OutputKey = QStringLiteral("out");
const QString ErrorKey = QStringLiteral("err");

// A whole number in [0, maximum], or -1.
qint64 wholeNumber(const QJsonValue& value, qint64 maximum)
{
    const double number = value.toDouble(-1);
    if (!value.isDouble() || number < 0 || std::floor(number) != number || number > double(maximum))
        return -1;
    return qint64(number);
}

} // namespace

QByteArray ControlReply::toBytes() const
{
    const QByteArray out = PrintableText::wellFormed(output).toUtf8();
    const QByteArray err = PrintableText::wellFormed(error).toUtf8();
    const QJsonObject head{
        {ExitKey, exitStatus()}, {OutputKey, double(out.size())}, {ErrorKey, double(err.size())}};
    return QJsonDocument(head).toJson(QJsonDocument::Compact) + '\n' + out + err;
}

std::optional<ControlReply::Head> ControlReply::headFromLine(const QByteArray& line)
{
    QJsonParseError parseError;
    const QJsonDocument document = QJsonDocument::fromJson(line, &parseError);
    if (parseError.error != QJsonParseError::NoError || !document.isObject())
        return std::nullopt;
    const QJsonObject object = document.object();
    // 2^53: every whole number up to it is exact in JSON's doubles.
    const qint64 exitCode = wholeNumber(object.value(ExitKey), 255);
    const qint64 outputSize = wholeNumber(object.value(OutputKey), qint64(1) << 53);
    const qint64 errorSize = wholeNumber(object.value(ErrorKey), qint64(1) << 53);
    if (object.size() != 3 || exitCode < 0 || outputSize < 0 || errorSize < 0)
        return std::nullopt;
    return Head{int(exitCode), outputSize, errorSize};
}
