// SPDX-License-Identifier: GPL-3.0-or-later
// SPDX-FileCopyrightText: 2026 The Tallywick developers

#include "ControlReply.h"

#include "storage/PrintableText.h"

#include <QJsonDocument>
#include <QJsonObject>

namespace {

const QString ExitKey = QStringLiteral("exit");
const QString OutputKey = QStringLiteral("out");
const QString ErrorKey = QStringLiteral("err");

} // namespace

QByteArray ControlReply::toBytes() const
{
    // Both texts are encoded before the head is built, because the sizes count UTF-8 bytes, not
    // characters: an output of "é" gives 2. Compact JSON holds no line break, so the first '\n'
    // ends the head.
    const QByteArray out = PrintableText::wellFormed(output).toUtf8();
    const QByteArray err = PrintableText::wellFormed(error).toUtf8();
    const QJsonObject head{
        {ExitKey, exitStatus()}, {OutputKey, double(out.size())}, {ErrorKey, double(err.size())}};
    return QJsonDocument(head).toJson(QJsonDocument::Compact) + '\n' + out + err;
}
